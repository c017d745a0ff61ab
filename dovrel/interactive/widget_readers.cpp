#include "interactive/widget_readers.h"

#include <initializer_list>
#include <string_view>

#include <dovrel/pdf_result.h>

#include "interactive/interactive_reading.h"
#include "interactive/action_description.h"
#include "interactive/appearance_stream.h"
#include "interactive/default_appearance.h"
#include "interactive/entry_reads.h"
#include "interactive/form_value_readers.h"
#include "interactive/interactive_types.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "bytes/status.h"

namespace {

// The keys of a widget (or of a field that is its own widget) all types
// share; actions receive A and AA descriptions. One that fails is passed
// over: only a type's own keys end the read.
void ReadSharedWidgetKeys(const InteractiveReadTD* ctx, const ResolvedValue& dict, WidgetTD* widget, bool ownAppearance,
                          std::vector<ActionDescriptionTD>* actions);

Status ReadDefaultAppearanceKey(const InteractiveReadTD* ctx, const ResolvedValue& da, WidgetTD* widget) {
  widget->hasDefaultAppearance = 1;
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
  // Of a repeated key the last stands; a value of another kind counts as 0.
  if (bs.Has("W")) {
    const ResolvedValue width = bs.Get("W");
    if (width.unreached()) return width.reach();
    widget->borderWidth = FiniteFloat(*width);
  }
  if (bs.Has("S")) {
    const ResolvedValue style = bs.Get("S");
    if (style.unreached()) return style.reach();
    widget->borderStyle = BorderStyleCode(style->Text());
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
  // In the order of the triggers; as written: each action chain is bounded
  // by the objects it enters.
  for (const auto& t : kTriggers) {
    if (!aa.Has(t.key)) continue;
    r = DescribeTriggered(aa.Written(t.key), aa, t.trigger, actions, store);
    if (!Ok(r)) return r;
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

Status ReadAppearanceCharacteristics(const ResolvedValue& mk, MkKind kind, MkTargets targets) {
  Status r = mk.reach();
  if (!Ok(r)) return r;
  if (!mk->IsDict()) return Status::kOk;
  // Of a repeated key the last stands; a value of another kind counts as 0.
  if (mk.Has("R")) targets.widget->rotation = mk.Get("R")->AsInt32();
  r = ReadColorArray(mk.Get("BC"), targets.widget->borderColor);
  if (!Ok(r)) return r;
  r = ReadColorArray(mk.Get("BG"), targets.widget->background);
  if (!Ok(r)) return r;
  if (kind == MkKind::kPushButton) {
    if (mk.Has("TP")) targets.button->textPosition = mk.Get("TP")->AsInt32();
    const struct {
      const char* key;
      ByteBufferTD* caption;
    } captions[] = {{"CA", &targets.button->caption},
                    {"AC", &targets.button->downCaption},
                    {"RC", &targets.button->rolloverCaption}};
    for (const auto& c : captions) {
      r = ReadFormString(mk.Get(c.key), c.caption, nullptr);
      if (!Ok(r)) return r;
    }
  } else if (kind == MkKind::kCheckBox) {
    const ResolvedValue caption = mk.Get("CA");
    r = caption.reach();
    if (!Ok(r)) return r;
    if (caption->IsString()) StyleFromCaption(caption->Text(), targets.style);
  }
  return Status::kOk;
}

// The states of a check box's or radio button's AP: N and D with their
// state names; R is not kept for these widgets.
Status ReadToggleAppearance(const InteractiveReadTD* ctx, const ResolvedValue& ap, ToggleWidgetTD* widget) {
  Status r = ap.reach();
  if (!Ok(r)) return r;
  if (!ap->IsDict()) return Status::kOk;
  // N, then D; as written: each state's stream is kept by the object that
  // holds it, the states in the order their dictionary lists them.
  for (const char* key : {"N", "D"}) {
    if (!ap.Has(key)) continue;
    std::vector<APInfoTD>* list = key[0] == 'N' ? &widget->widget.normal : &widget->widget.down;
    r = ReadAppearanceStates(ctx, ap.Written(key), &widget->widget, list, &widget->stateNames);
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

Status RequireType(const ResolvedValue& name, const char* type) {
  const Status r = name.reach();
  if (!Ok(r)) return r;
  return name->IsName(type) ? Status::kOk : Status::kSyntax;
}

// Reads a widget dictionary: the shared keys, then `own` the type's own
// keys, the first of them that fails ending the read. The form keeps the
// texts read, the widget's and those in `filled`, also of a widget that
// fails.
template <typename OwnKeys>
Status ReadWidget(const InteractiveReadTD* ctx, const ResolvedValue& dict, WidgetTD* widget,
                  std::vector<ActionDescriptionTD>* actions, bool ownAppearance,
                  std::initializer_list<ByteBufferTD*> filled, OwnKeys own) {
  if (!dict->IsDict()) return Status::kOk;
  ReadSharedWidgetKeys(ctx, dict, widget, ownAppearance, actions);
  EntryReads keys(dict, EntryReads::NotApplicable::kFails);
  own(keys);
  AcroFormTD& form = ctx->interactive.acroForm;
  form.Keep({&widget->name, &widget->alternateName});
  form.Keep(filled);
  return keys.status();
}

void ReadPage(const PdfValue& value, WidgetHead head) {
  *head.hasPage = 1;
  *head.ref = ReadObjectRefAt(value);
}

// FT, which must name the type's field type.
Status ReadFieldType(EntryReads& keys, const char* type) {
  keys.OnFollowed("FT", [&](const ResolvedValue& name) { return RequireType(name, type); });
  return keys.status();
}

// P, the page the widget lies on: as written, the reference names the page object.
void ReadPageKey(EntryReads& keys, WidgetHead head) {
  keys.On("P", [&](const PdfValue& value) {
    ReadPage(value, head);
    return Status::kOk;
  });
}

// MK, the appearance characteristics.
void ReadMkKey(EntryReads& keys, MkKind kind, MkTargets targets) {
  keys.OnFollowed("MK", [&](const ResolvedValue& mk) { return ReadAppearanceCharacteristics(mk, kind, targets); });
}

Status ReadToggle(const InteractiveReadTD* ctx, const ResolvedValue& dict, ToggleWidgetTD* widget, MkKind kind) {
  return ReadWidget(ctx, dict, &widget->widget, &widget->widget.actions, true, {&widget->stateNames},
                    [&](EntryReads& keys) {
                      ReadFieldType(keys, "Btn");
                      keys.OnFollowed("AP",
                                      [&](const ResolvedValue& ap) { return ReadToggleAppearance(ctx, ap, widget); });
                      ReadPageKey(keys, {&widget->hasPage, &widget->ref});
                      keys.OnFollowed("AS", [&](const ResolvedValue& value) {
                        widget->on = value->IsName("Off") ? 0 : 1;
                        return Status::kOk;
                      });
                      ReadMkKey(keys, kind, {&widget->widget, nullptr, &widget->style});
                    });
}

void ReadSharedWidgetKeys(const InteractiveReadTD* ctx, const ResolvedValue& dict, WidgetTD* widget, bool ownAppearance,
                          std::vector<ActionDescriptionTD>* actions) {
  // The last of a repeated key. As written: DR (its fonts are registered
  // by their objects), AP and A (their readers follow references and keep
  // the objects they name), NM (decrypted with the object that holds it).
  auto read = [&dict](std::string_view key, auto&& reader) {
    if (dict.Has(key)) (void)reader(dict.Written(key));
  };
  auto followed = [&dict](std::string_view key, auto&& reader) {
    if (dict.Has(key)) (void)reader(dict.Get(key));
  };
  followed("Rect", [&](const ResolvedValue& v) { return ReadRectArray(v, widget->rect); });
  // A number, truncated and saturated; a value of another kind counts as 0.
  followed("Ff", [&](const ResolvedValue& v) {
    widget->fieldFlags = v->AsInt32();
    return Status::kOk;
  });
  followed("F", [&](const ResolvedValue& v) {
    widget->flags = v->AsInt32();
    return Status::kOk;
  });
  followed("BS", [&](const ResolvedValue& v) { return ReadWidgetBorderStyle(v, widget); });
  followed("DA", [&](const ResolvedValue& v) { return ReadDefaultAppearanceKey(ctx, v, widget); });
  read("DR", [&](const PdfValue& value) { return ReadDRResources(ctx, value); });
  if (!ownAppearance) {
    read("AP", [&](const PdfValue& value) {
      return ReadWidgetAppearanceDict(ctx, value, widget,
                                      AppearanceListsTD{&widget->normal, &widget->rollover, &widget->down});
    });
  }
  followed("T", [&](const ResolvedValue& v) { return ReadFormString(v, &widget->name, nullptr); });
  followed("TU", [&](const ResolvedValue& v) { return ReadFormString(v, &widget->alternateName, nullptr); });
  followed("V", [&](const ResolvedValue& v) {
    OwnedByteBuffer scratch;  // the widget keeps no value of its own
    return ReadFormString(v, scratch.get(), nullptr);
  });
  followed("CA", [&](const ResolvedValue& v) {
    widget->opacity = FiniteFloat(*v);
    return Status::kOk;
  });
  read("NM", [&](const PdfValue& value) {
    OwnedByteBuffer bytes;
    const Status r = ReadStringForObject(ctx, value, bytes.get(), 1);
    if (!Ok(r)) return r;
    const ByteBufferTD& b = *bytes.get();
    widget->uniqueName.assign(b.data == nullptr ? "" : reinterpret_cast<const char*>(b.data),
                              b.data == nullptr ? 0 : static_cast<size_t>(b.length));
    return Status::kOk;
  });
  ByteStore* store = &ctx->interactive.acroForm.bytes;
  read("A", [&](const PdfValue& value) { return DescribeTriggered(value, dict, 1, actions, store); });
  followed("AA", [&](const ResolvedValue& v) { return ReadWidgetAdditionalActions(v, actions, store); });
}

}  // namespace

Status ReadPushButtonWidget(const InteractiveReadTD* ctx, const ResolvedValue& dict, PushButtonWidgetTD* widget) {
  return ReadWidget(ctx, dict, &widget->widget, &widget->widget.actions, false,
                    {&widget->caption, &widget->downCaption, &widget->rolloverCaption}, [&](EntryReads& keys) {
                      ReadFieldType(keys, "Btn");
                      ReadPageKey(keys, {&widget->hasPage, &widget->ref});
                      ReadMkKey(keys, MkKind::kPushButton, {&widget->widget, widget, nullptr});
                    });
}

Status ReadCheckBoxWidget(const InteractiveReadTD* ctx, const ResolvedValue& dict, ToggleWidgetTD* widget) {
  return ReadToggle(ctx, dict, widget, MkKind::kCheckBox);
}

Status ReadRadioWidget(const InteractiveReadTD* ctx, const ResolvedValue& dict, ToggleWidgetTD* widget) {
  return ReadToggle(ctx, dict, widget, MkKind::kRadio);
}

Status ReadChoiceWidget(const InteractiveReadTD* ctx, const ResolvedValue& dict, ChoiceWidgetTD* widget) {
  return ReadWidget(ctx, dict, &widget->widget, &widget->widget.actions, false, {}, [&](EntryReads& keys) {
    ReadFieldType(keys, "Ch");
    ReadPageKey(keys, {&widget->hasPage, &widget->ref});
    ReadMkKey(keys, MkKind::kPlain, {&widget->widget, nullptr, nullptr});
  });
}

Status ReadTextWidget(const InteractiveReadTD* ctx, const ResolvedValue& dict, TextWidgetTD* widget,
                      std::vector<ActionDescriptionTD>* fieldActions, const ResolvedValue& quaddingAbove) {
  return ReadWidget(ctx, dict, &widget->widget, fieldActions, false, {}, [&](EntryReads& keys) {
    ReadPageKey(keys, {&widget->hasPage, &widget->ref});
    keys.OnInheritable("Q", quaddingAbove, [&](const ResolvedValue& q) {
      const Status r = q.reach();
      if (!Ok(r)) return r;
      if (q->IsNumber()) {
        const double v = q->AsReal();
        if (v == 0.0 || v == 1.0 || v == 2.0) widget->quadding = static_cast<int32_t>(v);
      }
      return Status::kOk;
    });
    ReadMkKey(keys, MkKind::kPlain, {&widget->widget, nullptr, nullptr});
  });
}
