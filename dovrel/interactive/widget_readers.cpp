#include "interactive/widget_readers.h"

#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "interactive/action_description.h"
#include "interactive/appearance_stream.h"
#include "interactive/default_appearance.h"
#include "interactive/form_value_readers.h"
#include "interactive/value_resolve.h"
#include "object/pdf_value.h"

namespace {

// A number entry (following a reference) as the token readers take it:
// truncated and saturated; anything else 0.
int32_t IntOf(DocContextTD* ctx, const PdfValue& value, const ResolvedValue& within) {
  ResolvedValue number;
  if (ResolveForReading(ctx, value, within, &number) != PDF_OK) return 0;
  return number->AsInt32();
}

float FloatOf(DocContextTD* ctx, const PdfValue& value, const ResolvedValue& within) {
  ResolvedValue number;
  if (ResolveForReading(ctx, value, within, &number) != PDF_OK) return 0.0f;
  return FiniteFloat(*number);
}

int ReadDefaultAppearanceKey(DocContextTD* ctx, const PdfValue& value, const ResolvedValue& within,
                             WidgetTD* widget) {
  widget->hasDefaultAppearance = 1;
  ResolvedValue da;
  const int r = ResolveForReading(ctx, value, within, &da);
  if (r != PDF_OK) return r;
  return ParseDefaultAppearance(ctx, *da, &widget->defaultAppearance);
}

int DescribeTriggered(DocContextTD* ctx, const PdfValue& action, int32_t trigger,
                      std::vector<ActionDescriptionTD>* actions) {
  ActionDescriptionTD entry;
  entry.trigger = trigger;
  actions->push_back(entry);
  return DescribeAction(ctx, action, actions);
}

// Which MK entries a widget type reads.
enum class MkKind { kPushButton, kCheckBox, kRadio, kPlain };

// The check-box style a caption character names.
void StyleFromCaption(const std::string& caption, std::string* style) {
  size_t first = caption.find_first_not_of(" \t\r\n\f");
  size_t last = caption.find_last_not_of(" \t\r\n\f");
  if (first == std::string::npos) return;
  const std::string glyph = caption.substr(first, last - first + 1);
  static const struct {
    const char* glyph;
    const char* style;
  } kStyles[] = {{"4", "check"}, {"8", "cross"}, {"l", "circle"}, {"u", "diamond"}, {"n", "square"}, {"H", "star"}};
  for (const auto& s : kStyles)
    if (glyph == s.glyph) *style = s.style;
}

struct MkTargets {
  WidgetTD* widget = nullptr;
  PushButtonWidgetTD* button = nullptr;
  std::string* style = nullptr;
};

int ReadAppearanceCharacteristics(DocContextTD* ctx, const PdfValue& value, const ResolvedValue& within, MkKind kind,
                                  MkTargets targets) {
  ResolvedValue mk;
  int r = ResolveForReading(ctx, value, within, &mk);
  if (r != PDF_OK) return r;
  if (!mk->IsDict()) return PDF_OK;
  for (size_t i = 0; i < mk->size(); ++i) {
    const std::string& key = mk->KeyAt(i);
    const PdfValue& entry = (*mk)[i];
    r = PDF_OK;
    if (key == "BC") {
      r = ReadColorArray(ctx, entry, targets.widget->borderColor);
    } else if (key == "BG") {
      r = ReadColorArray(ctx, entry, targets.widget->background);
    } else if (key == "R") {
      targets.widget->rotation = IntOf(ctx, entry, mk);
    } else if (kind == MkKind::kPushButton && key == "TP") {
      targets.button->textPosition = IntOf(ctx, entry, mk);
    } else if (kind == MkKind::kPushButton && (key == "CA" || key == "AC" || key == "RC")) {
      ByteBufferTD* caption = key == "CA"   ? &targets.button->caption
                              : key == "AC" ? &targets.button->downCaption
                                            : &targets.button->rolloverCaption;
      r = ReadFormString(ctx, entry, mk, caption, nullptr);
    } else if (kind == MkKind::kCheckBox && key == "CA") {
      ResolvedValue caption;
      r = ResolveForReading(ctx, entry, mk, &caption);
      if (r == PDF_OK && caption->IsString()) StyleFromCaption(caption->Text(), targets.style);
    }
    if (r != PDF_OK) return r;
  }
  return PDF_OK;
}

// The states of a check box's or radio button's AP: N and D with their
// state names; R is not kept for these widgets.
int ReadToggleAppearance(DocContextTD* ctx, const PdfValue& value, const ResolvedValue& within, ToggleWidgetTD* widget) {
  ResolvedValue ap;
  int r = ResolveForReading(ctx, value, within, &ap);
  if (r != PDF_OK) return r;
  if (!ap->IsDict()) return PDF_OK;
  for (size_t i = 0; i < ap->size(); ++i) {
    const std::string& key = ap->KeyAt(i);
    std::vector<APInfoTD>* list = key == "N" ? &widget->widget.normal : key == "D" ? &widget->widget.down : nullptr;
    if (list == nullptr) continue;
    r = ReadAppearanceStates(ctx, (*ap)[i], &widget->widget, list, &widget->stateNames);
    if (r != PDF_OK) return r;
  }
  return PDF_OK;
}

// The keys of a widget record's head (before its WidgetTD) that every type
// but the text widget shares.
struct WidgetHead {
  int32_t* hasPage = nullptr;
  ObjRefTD* ref = nullptr;
};

int RequireType(DocContextTD* ctx, const PdfValue& value, const ResolvedValue& within, const char* type) {
  ResolvedValue name;
  const int r = ResolveForReading(ctx, value, within, &name);
  if (r != PDF_OK) return r;
  return name->IsName(type) ? PDF_OK : PDF_ERR_SYNTAX;
}

// Walks a widget dictionary: the shared keys first, then `own` for the
// keys the shared reader does not take (or failed on).
template <typename OwnKey>
int WalkWidget(DocContextTD* ctx, const ResolvedValue& dict, WidgetTD* widget,
               std::vector<ActionDescriptionTD>* actions, bool ownAppearance, OwnKey own) {
  if (!dict->IsDict()) return PDF_OK;
  for (size_t i = 0; i < dict->size(); ++i) {
    const std::string& key = dict->KeyAt(i);
    const PdfValue& value = (*dict)[i];
    if (!(ownAppearance && key == "AP") && ReadWidgetKey(ctx, widget, key, value, dict, actions) == PDF_OK) continue;
    const int r = own(key, value);
    if (r != PDF_OK) return r;
  }
  return PDF_OK;
}

void ReadPage(const PdfValue& value, WidgetHead head) {
  *head.hasPage = 1;
  *head.ref = ReadObjectRefAt(value);
}

int ReadToggle(DocContextTD* ctx, const ResolvedValue& dict, ToggleWidgetTD* widget, MkKind kind) {
  return WalkWidget(ctx, dict, &widget->widget, &widget->widget.actions, true,
                    [&](const std::string& key, const PdfValue& value) -> int {
                      if (key == "AP") return ReadToggleAppearance(ctx, value, dict, widget);
                      if (key == "FT") return RequireType(ctx, value, dict, "Btn");
                      if (key == "P") ReadPage(value, {&widget->hasPage, &widget->ref});
                      if (key == "AS") widget->on = value.IsName("Off") ? 0 : 1;
                      if (key == "MK")
                        return ReadAppearanceCharacteristics(ctx, value, dict, kind,
                                                             {&widget->widget, nullptr, &widget->style});
                      return PDF_OK;
                    });
}

}  // namespace

int ReadWidgetKey(DocContextTD* ctx, WidgetTD* widget, std::string_view key, const PdfValue& value,
                  const ResolvedValue& within, std::vector<ActionDescriptionTD>* actions) {
  if (key == "Rect") return ReadRectArray(ctx, value, widget->rect);
  if (key == "Ff") {
    widget->fieldFlags = IntOf(ctx, value, within);
    return PDF_OK;
  }
  if (key == "F") {
    widget->flags = IntOf(ctx, value, within);
    return PDF_OK;
  }
  if (key == "BS") return ReadWidgetBorderStyle(ctx, value, widget);
  if (key == "DA") return ReadDefaultAppearanceKey(ctx, value, within, widget);
  if (key == "DR") return ReadDRResources(ctx, value);
  if (key == "AP") {
    return ReadWidgetAppearanceDict(ctx, value, widget,
                                    AppearanceListsTD{&widget->normal, &widget->rollover, &widget->down});
  }
  if (key == "T") return ReadFormString(ctx, value, within, &widget->name, nullptr);
  if (key == "TU") return ReadFormString(ctx, value, within, &widget->alternateName, nullptr);
  if (key == "V") {
    OwnedByteBuffer scratch;  // the widget keeps no value of its own
    return ReadFormString(ctx, value, within, scratch.get(), nullptr);
  }
  if (key == "CA") {
    widget->opacity = FloatOf(ctx, value, within);
    return PDF_OK;
  }
  if (key == "NM") {
    OwnedByteBuffer bytes;
    const int r = ReadStringForObject(ctx, value, bytes.get(), 1);
    if (r != PDF_OK) return r;
    const ByteBufferTD& b = *bytes.get();
    widget->uniqueName.assign(b.data == nullptr ? "" : reinterpret_cast<const char*>(b.data),
                              b.data == nullptr ? 0 : static_cast<size_t>(b.length));
    return PDF_OK;
  }
  if (key == "A") return DescribeTriggered(ctx, value, 1, actions);
  if (key == "AA") return ReadWidgetAdditionalActions(ctx, value, actions);
  return 1;
}

int ReadWidgetBorderStyle(DocContextTD* ctx, const PdfValue& value, WidgetTD* widget) {
  ResolvedValue bs;
  int r = ResolveForReading(ctx, value, ResolvedValue(), &bs);
  if (r != PDF_OK) return r;
  if (!bs->IsDict()) return PDF_OK;
  for (size_t i = 0; i < bs->size(); ++i) {
    const std::string& key = bs->KeyAt(i);
    ResolvedValue entry;
    r = ResolveForReading(ctx, (*bs)[i], bs, &entry);
    if (r != PDF_OK) return r;
    if (key == "W") widget->borderWidth = FiniteFloat(*entry);
    if (key == "S") widget->borderStyle = BorderStyleCode(entry->Text());
  }
  return PDF_OK;
}

int ReadWidgetAdditionalActions(DocContextTD* ctx, const PdfValue& value, std::vector<ActionDescriptionTD>* actions) {
  ResolvedValue aa;
  int r = ResolveForReading(ctx, value, ResolvedValue(), &aa);
  if (r != PDF_OK) return r;
  if (!aa->IsDict()) return PDF_OK;
  static const struct {
    const char* key;
    int32_t trigger;
  } kTriggers[] = {{"D", 2}, {"E", 3}, {"X", 4}, {"Fo", 5}, {"Bl", 6}, {"F", 7}};
  for (size_t i = 0; i < aa->size(); ++i) {
    for (const auto& t : kTriggers) {
      if (aa->KeyAt(i) != t.key) continue;
      r = DescribeTriggered(ctx, (*aa)[i], t.trigger, actions);
      if (r != PDF_OK) return r;
    }
  }
  return PDF_OK;
}

int ReadPushButtonWidget(DocContextTD* ctx, const ResolvedValue& dict, PushButtonWidgetTD* widget) {
  return WalkWidget(ctx, dict, &widget->widget, &widget->widget.actions, false,
                    [&](const std::string& key, const PdfValue& value) -> int {
                      if (key == "FT") return RequireType(ctx, value, dict, "Btn");
                      if (key == "P") ReadPage(value, {&widget->hasPage, &widget->ref});
                      if (key == "MK")
                        return ReadAppearanceCharacteristics(ctx, value, dict, MkKind::kPushButton,
                                                             {&widget->widget, widget, nullptr});
                      return PDF_OK;
                    });
}

int ReadCheckBoxWidget(DocContextTD* ctx, const ResolvedValue& dict, ToggleWidgetTD* widget) {
  return ReadToggle(ctx, dict, widget, MkKind::kCheckBox);
}

int ReadRadioWidget(DocContextTD* ctx, const ResolvedValue& dict, ToggleWidgetTD* widget) {
  return ReadToggle(ctx, dict, widget, MkKind::kRadio);
}

int ReadChoiceWidget(DocContextTD* ctx, const ResolvedValue& dict, ChoiceWidgetTD* widget) {
  return WalkWidget(ctx, dict, &widget->widget, &widget->widget.actions, false,
                    [&](const std::string& key, const PdfValue& value) -> int {
                      if (key == "FT") return RequireType(ctx, value, dict, "Ch");
                      if (key == "P") ReadPage(value, {&widget->hasPage, &widget->ref});
                      if (key == "MK")
                        return ReadAppearanceCharacteristics(ctx, value, dict, MkKind::kPlain,
                                                             {&widget->widget, nullptr, nullptr});
                      return PDF_OK;
                    });
}

int ReadTextWidget(DocContextTD* ctx, const ResolvedValue& dict, TextWidgetTD* widget,
                   std::vector<ActionDescriptionTD>* fieldActions) {
  return WalkWidget(ctx, dict, &widget->widget, fieldActions, false,
                    [&](const std::string& key, const PdfValue& value) -> int {
                      if (key == "P") ReadPage(value, {&widget->hasPage, &widget->ref});
                      if (key == "Q") {
                        ResolvedValue q;
                        const int r = ResolveForReading(ctx, value, dict, &q);
                        if (r != PDF_OK) return r;
                        if (q->IsNumber()) {
                          const double v = q->AsReal();
                          if (v == 0.0 || v == 1.0 || v == 2.0) widget->quadding = static_cast<int32_t>(v);
                        }
                      }
                      if (key == "MK")
                        return ReadAppearanceCharacteristics(ctx, value, dict, MkKind::kPlain,
                                                             {&widget->widget, nullptr, nullptr});
                      return PDF_OK;
                    });
}
