#include "interactive/widget_readers.h"

#include <initializer_list>
#include <optional>

#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "interactive/action_description.h"
#include "interactive/appearance_stream.h"
#include "interactive/default_appearance.h"
#include "interactive/form_value_readers.h"
#include "interactive/interactive_types.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "bytes/status.h"

namespace {

// One key of a widget (or of a field that is its own widget) shared by all
// types. `within` holds value; actions receive A and AA descriptions.
// Nothing for a key it does not handle, else the handler's status.
std::optional<Status> ReadWidgetKey(DocContextTD* ctx, WidgetTD* widget, std::string_view key, const PdfValue& value,
                                    const ResolvedValue& within, std::vector<ActionDescriptionTD>* actions);

// A number entry (following a reference) as an integer, truncated and
// saturated; anything else 0.
int32_t IntOf(const PdfValue& value, const ResolvedValue& within) {
  const ResolvedValue number = within.Follow(value);
  if (number.unreached()) return 0;
  return number->AsInt32();
}

float FloatOf(const PdfValue& value, const ResolvedValue& within) {
  const ResolvedValue number = within.Follow(value);
  if (number.unreached()) return 0.0f;
  return FiniteFloat(*number);
}

Status ReadDefaultAppearanceKey(DocContextTD* ctx, const PdfValue& value, const ResolvedValue& within,
                                WidgetTD* widget) {
  widget->hasDefaultAppearance = 1;
  const ResolvedValue da = within.Follow(value);
  const Status r = da.reach();
  if (!Ok(r)) return r;
  return ParseDefaultAppearance(ctx, *da, &widget->defaultAppearance);
}

// The store takes the texts of the entries the description made: they are
// final once described.
Status DescribeTriggered(const PdfValue& action, const ResolvedValue& within, int32_t trigger,
                         std::vector<ActionDescriptionTD>* actions, ByteStore* store) {
  const size_t first = actions->size();
  ActionDescriptionTD entry;
  entry.trigger = trigger;
  actions->push_back(entry);
  const Status r = DescribeAction(action, within, actions);
  for (size_t i = first; i < actions->size(); ++i) store->Adopt(&(*actions)[i].text);
  return r;
}

// A BS dictionary: W and S.
Status ReadWidgetBorderStyle(const ResolvedValue& bs, WidgetTD* widget) {
  Status r = bs.reach();
  if (!Ok(r)) return r;
  if (!bs->IsDict()) return Status::kOk;
  // Of a repeated key the last stands.
  if (const PdfValue* width = bs->FindLast("W")) {
    const ResolvedValue entry = bs.Follow(*width);
    r = entry.reach();
    if (!Ok(r)) return r;
    widget->borderWidth = FiniteFloat(*entry);
  }
  if (const PdfValue* style = bs->FindLast("S")) {
    const ResolvedValue entry = bs.Follow(*style);
    r = entry.reach();
    if (!Ok(r)) return r;
    widget->borderStyle = BorderStyleCode(entry->Text());
  }
  return Status::kOk;
}

// An AA dictionary: one described action per trigger key D, E, X, Fo, Bl
// and F.
Status ReadWidgetAdditionalActions(const ResolvedValue& aa, std::vector<ActionDescriptionTD>* actions, ByteStore* store) {
  Status r = aa.reach();
  if (!Ok(r)) return r;
  if (!aa->IsDict()) return Status::kOk;
  static const struct {
    const char* key;
    int32_t trigger;
  } kTriggers[] = {{"D", 2}, {"E", 3}, {"X", 4}, {"Fo", 5}, {"Bl", 6}, {"F", 7}};
  // The actions are listed in the order their triggers are written.
  for (const auto& entry : aa->Entries()) {
    for (const auto& t : kTriggers) {
      if (entry.key != t.key) continue;
      r = DescribeTriggered(entry.value, aa, t.trigger, actions, store);
      if (!Ok(r)) return r;
    }
  }
  return Status::kOk;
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

Status ReadAppearanceCharacteristics(const PdfValue& value, const ResolvedValue& within, MkKind kind,
                                     MkTargets targets) {
  const ResolvedValue mk = within.Follow(value);
  Status r = mk.reach();
  if (!Ok(r)) return r;
  if (!mk->IsDict()) return Status::kOk;
  // Of a repeated key the last stands.
  if (const PdfValue* rotation = mk->FindLast("R")) targets.widget->rotation = IntOf(*rotation, mk);
  if (const PdfValue* border = mk->FindLast("BC")) {
    r = ReadColorArray(mk.Follow(*border), targets.widget->borderColor);
    if (!Ok(r)) return r;
  }
  if (const PdfValue* background = mk->FindLast("BG")) {
    r = ReadColorArray(mk.Follow(*background), targets.widget->background);
    if (!Ok(r)) return r;
  }
  if (kind == MkKind::kPushButton) {
    if (const PdfValue* position = mk->FindLast("TP")) targets.button->textPosition = IntOf(*position, mk);
    const struct {
      const char* key;
      ByteBufferTD* caption;
    } captions[] = {{"CA", &targets.button->caption},
                    {"AC", &targets.button->downCaption},
                    {"RC", &targets.button->rolloverCaption}};
    for (const auto& c : captions) {
      const PdfValue* text = mk->FindLast(c.key);
      if (text == nullptr) continue;
      r = ReadFormString(mk.Follow(*text), c.caption, nullptr);
      if (!Ok(r)) return r;
    }
  } else if (kind == MkKind::kCheckBox) {
    if (const PdfValue* text = mk->FindLast("CA")) {
      const ResolvedValue caption = mk.Follow(*text);
      r = caption.reach();
      if (!Ok(r)) return r;
      if (caption->IsString()) StyleFromCaption(caption->Text(), targets.style);
    }
  }
  return Status::kOk;
}

// The states of a check box's or radio button's AP: N and D with their
// state names; R is not kept for these widgets.
Status ReadToggleAppearance(DocContextTD* ctx, const PdfValue& value, const ResolvedValue& within, ToggleWidgetTD* widget) {
  const ResolvedValue ap = within.Follow(value);
  Status r = ap.reach();
  if (!Ok(r)) return r;
  if (!ap->IsDict()) return Status::kOk;
  // States are listed in the order written, a repeated N or D adding more.
  for (const auto& entry : ap->Entries()) {
    const std::string& key = entry.key;
    std::vector<APInfoTD>* list = key == "N" ? &widget->widget.normal : key == "D" ? &widget->widget.down : nullptr;
    if (list == nullptr) continue;
    r = ReadAppearanceStates(ctx, entry.value, &widget->widget, list, &widget->stateNames);
    if (!Ok(r)) return r;
  }
  return Status::kOk;
}

// The keys of a widget record's head (before its WidgetTD) that every type
// but the text widget shares.
struct WidgetHead {
  int32_t* hasPage = nullptr;
  ObjRefTD* ref = nullptr;
};

Status RequireType(const PdfValue& value, const ResolvedValue& within, const char* type) {
  const ResolvedValue name = within.Follow(value);
  const Status r = name.reach();
  if (!Ok(r)) return r;
  return name->IsName(type) ? Status::kOk : Status::kSyntax;
}

// Walks a widget dictionary: the shared keys first, then `own` for the
// keys the shared reader does not take (or failed on). The form keeps the
// texts read, the widget's and those in `filled`, also of a widget that
// fails.
template <typename OwnKey>
Status WalkWidget(DocContextTD* ctx, const ResolvedValue& dict, WidgetTD* widget,
                  std::vector<ActionDescriptionTD>* actions, bool ownAppearance,
                  std::initializer_list<ByteBufferTD*> filled, OwnKey own) {
  if (!dict->IsDict()) return Status::kOk;
  Status r = Status::kOk;
  // In file order: the first failing entry ends the read, and a repeated
  // key is read again.
  for (const auto& entry : dict->Entries()) {
    const std::string& key = entry.key;
    const PdfValue& value = entry.value;
    // A shared key that fails is offered to the type's own reader.
    if (!(ownAppearance && key == "AP") && ReadWidgetKey(ctx, widget, key, value, dict, actions) == Status::kOk) {
      continue;
    }
    r = own(key, value);
    if (!Ok(r)) break;
  }
  AcroFormTD& form = ctx->interactive.acroForm;
  form.Keep({&widget->name, &widget->alternateName});
  form.Keep(filled);
  return r;
}

void ReadPage(const PdfValue& value, WidgetHead head) {
  *head.hasPage = 1;
  *head.ref = ReadObjectRefAt(value);
}

Status ReadToggle(DocContextTD* ctx, const ResolvedValue& dict, ToggleWidgetTD* widget, MkKind kind) {
  return WalkWidget(ctx, dict, &widget->widget, &widget->widget.actions, true, {&widget->stateNames},
                    [&](const std::string& key, const PdfValue& value) -> Status {
                      if (key == "AP") return ReadToggleAppearance(ctx, value, dict, widget);
                      if (key == "FT") return RequireType(value, dict, "Btn");
                      if (key == "P") ReadPage(value, {&widget->hasPage, &widget->ref});
                      if (key == "AS") widget->on = value.IsName("Off") ? 0 : 1;
                      if (key == "MK")
                        return ReadAppearanceCharacteristics(value, dict, kind,
                                                             {&widget->widget, nullptr, &widget->style});
                      return Status::kOk;
                    });
}

std::optional<Status> ReadWidgetKey(DocContextTD* ctx, WidgetTD* widget, std::string_view key, const PdfValue& value,
                                    const ResolvedValue& within, std::vector<ActionDescriptionTD>* actions) {
  if (key == "Rect") return ReadRectArray(within.Follow(value), widget->rect);
  if (key == "Ff") {
    widget->fieldFlags = IntOf(value, within);
    return Status::kOk;
  }
  if (key == "F") {
    widget->flags = IntOf(value, within);
    return Status::kOk;
  }
  if (key == "BS") return ReadWidgetBorderStyle(within.Follow(value), widget);
  if (key == "DA") return ReadDefaultAppearanceKey(ctx, value, within, widget);
  if (key == "DR") return ReadDRResources(ctx, value);
  if (key == "AP") {
    return ReadWidgetAppearanceDict(ctx, value, widget,
                                    AppearanceListsTD{&widget->normal, &widget->rollover, &widget->down});
  }
  if (key == "T") return ReadFormString(within.Follow(value), &widget->name, nullptr);
  if (key == "TU") return ReadFormString(within.Follow(value), &widget->alternateName, nullptr);
  if (key == "V") {
    OwnedByteBuffer scratch;  // the widget keeps no value of its own
    return ReadFormString(within.Follow(value), scratch.get(), nullptr);
  }
  if (key == "CA") {
    widget->opacity = FloatOf(value, within);
    return Status::kOk;
  }
  if (key == "NM") {
    OwnedByteBuffer bytes;
    const Status r = ReadStringForObject(ctx, value, bytes.get(), 1);
    if (!Ok(r)) return r;
    const ByteBufferTD& b = *bytes.get();
    widget->uniqueName.assign(b.data == nullptr ? "" : reinterpret_cast<const char*>(b.data),
                              b.data == nullptr ? 0 : static_cast<size_t>(b.length));
    return Status::kOk;
  }
  ByteStore* store = &ctx->interactive.acroForm.bytes;
  if (key == "A") return DescribeTriggered(value, within, 1, actions, store);
  if (key == "AA") return ReadWidgetAdditionalActions(within.Follow(value), actions, store);
  return std::nullopt;
}

}  // namespace

Status ReadPushButtonWidget(DocContextTD* ctx, const ResolvedValue& dict, PushButtonWidgetTD* widget) {
  return WalkWidget(ctx, dict, &widget->widget, &widget->widget.actions, false,
                    {&widget->caption, &widget->downCaption, &widget->rolloverCaption},
                    [&](const std::string& key, const PdfValue& value) -> Status {
                      if (key == "FT") return RequireType(value, dict, "Btn");
                      if (key == "P") ReadPage(value, {&widget->hasPage, &widget->ref});
                      if (key == "MK")
                        return ReadAppearanceCharacteristics(value, dict, MkKind::kPushButton,
                                                             {&widget->widget, widget, nullptr});
                      return Status::kOk;
                    });
}

Status ReadCheckBoxWidget(DocContextTD* ctx, const ResolvedValue& dict, ToggleWidgetTD* widget) {
  return ReadToggle(ctx, dict, widget, MkKind::kCheckBox);
}

Status ReadRadioWidget(DocContextTD* ctx, const ResolvedValue& dict, ToggleWidgetTD* widget) {
  return ReadToggle(ctx, dict, widget, MkKind::kRadio);
}

Status ReadChoiceWidget(DocContextTD* ctx, const ResolvedValue& dict, ChoiceWidgetTD* widget) {
  return WalkWidget(ctx, dict, &widget->widget, &widget->widget.actions, false, {},
                    [&](const std::string& key, const PdfValue& value) -> Status {
                      if (key == "FT") return RequireType(value, dict, "Ch");
                      if (key == "P") ReadPage(value, {&widget->hasPage, &widget->ref});
                      if (key == "MK")
                        return ReadAppearanceCharacteristics(value, dict, MkKind::kPlain,
                                                             {&widget->widget, nullptr, nullptr});
                      return Status::kOk;
                    });
}

Status ReadTextWidget(DocContextTD* ctx, const ResolvedValue& dict, TextWidgetTD* widget,
                      std::vector<ActionDescriptionTD>* fieldActions) {
  return WalkWidget(ctx, dict, &widget->widget, fieldActions, false, {},
                    [&](const std::string& key, const PdfValue& value) -> Status {
                      if (key == "P") ReadPage(value, {&widget->hasPage, &widget->ref});
                      if (key == "Q") {
                        const ResolvedValue q = dict.Follow(value);
                        const Status r = q.reach();
                        if (!Ok(r)) return r;
                        if (q->IsNumber()) {
                          const double v = q->AsReal();
                          if (v == 0.0 || v == 1.0 || v == 2.0) widget->quadding = static_cast<int32_t>(v);
                        }
                      }
                      if (key == "MK")
                        return ReadAppearanceCharacteristics(value, dict, MkKind::kPlain,
                                                             {&widget->widget, nullptr, nullptr});
                      return Status::kOk;
                    });
}
