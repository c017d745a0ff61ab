#include "interactive/field_readers.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <set>
#include <string>
#include <vector>

#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "interactive/interactive_reading.h"
#include "interactive/action_description.h"
#include "interactive/default_appearance.h"
#include "interactive/entry_reads.h"
#include "interactive/form_value_readers.h"
#include "interactive/interactive_types.h"
#include "interactive/widget_readers.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "bytes/status.h"

namespace {

struct RefLess {
  bool operator()(const ObjRefTD& a, const ObjRefTD& b) const {
    return a.objectNumber != b.objectNumber ? a.objectNumber < b.objectNumber : a.generation < b.generation;
  }
};

// The keys every field type takes from its own dictionary (DR before DA,
// whose font it may name; DA, when the field has none, from above). T and TU
// go to the field defaults too, so a field with kids keeps its name.
void ReadSharedFieldKeys(const InteractiveReadTD* ctx, EntryReads& keys, const InheritedFieldTD& from,
                         WidgetTD* defaults, int32_t* hasKids) {
  // DR as written: its fonts are registered by their objects.
  keys.On("DR", [&](const PdfValue& value) { return ReadDRResources(ctx, value); })
      .OnInheritable("DA", from.HolderOf(InheritedKey::kDA),
                  [&](const ResolvedValue& da) {
                    defaults->hasDefaultAppearance = 1;
                    if (da.unreached()) return da.reach();
                    const Status r = ParseDefaultAppearance(ctx, *da, &defaults->defaultAppearance);
                    // A font name too long to keep is no failure of the field.
                    return r == Status::kNotApplicable ? Status::kOk : r;
                  })
      .On("Kids",
          [&](const PdfValue&) {
            *hasKids = 1;
            return Status::kOk;
          })
      .OnFollowed("T", [&](const ResolvedValue& v) { return ReadFormString(v, &defaults->name, nullptr); })
      .OnFollowed("TU", [&](const ResolvedValue& v) { return ReadFormString(v, &defaults->alternateName, nullptr); });
}

// Reads the field dictionary: shared keys, then `own` the type's own, the
// first failure ending the read. The form keeps the texts read, the
// defaults' and those in `filled`, also of a field that fails.
template <typename OwnKeys>
Status ReadField(const InteractiveReadTD* ctx, const ResolvedValue& field, const InheritedFieldTD& from,
                 WidgetTD* defaults, int32_t* hasKids, std::initializer_list<ByteBufferTD*> filled, OwnKeys own) {
  if (!field->IsDict()) return Status::kOk;
  EntryReads keys(field, EntryReads::NotApplicable::kFails);
  AcroFormTD& form = ctx->interactive.acroForm;
  // Also when an allocation fails: the texts read so far have no other
  // owner, and those the store cannot take go at once.
  const auto keep = [&] {
    try {
      form.Keep({&defaults->name, &defaults->alternateName});
    } catch (const std::bad_alloc&) {
      for (ByteBufferTD* buffer : filled) FreeByteBuffer(buffer);
      throw;
    }
    form.Keep(filled);
  };
  try {
    ReadSharedFieldKeys(ctx, keys, from, defaults, hasKids);
    own(keys);
  } catch (...) {
    keep();
    throw;
  }
  keep();
  return keys.status();
}

// Appends a widget read from dict; a widget that names no page is known by
// its own object, and one without DA takes its field's.
template <typename Widget, typename ReadWidget>
Status AddWidget(const ResolvedValue& dict, const ObjRefTD& ref, const WidgetTD& defaults, std::vector<Widget>* widgets,
                 ReadWidget read) {
  widgets->emplace_back();
  widgets->back().ref = ref;
  const Status r = read(dict, &widgets->back());
  WidgetTD& widget = widgets->back().widget;
  if (widget.hasDefaultAppearance == 0 && defaults.hasDefaultAppearance != 0) {
    widget.hasDefaultAppearance = 1;
    widget.defaultAppearance = defaults.defaultAppearance;
  }
  if (!Ok(r)) return r;
  if (widgets->back().hasPage == 0) widgets->back().ref = ref;
  return Status::kOk;
}

// The field's widgets: each kid once (a kid listed again is the same
// widget), or the field itself without Kids. A kid object with a name of
// its own is a field, which the tree walk reads as one. widgetRefs (when
// given) receives the objects read as widgets, whatever page they name.
template <typename Widget, typename ReadWidget>
Status ReadWidgets(const InteractiveReadTD* ctx, const FormFieldTD& entry, const ResolvedValue& field,
                   const WidgetTD& defaults, int32_t hasKids, std::vector<Widget>* widgets,
                   std::vector<ObjRefTD>* widgetRefs, ReadWidget read) {
  auto readObject = [&](const ResolvedValue& dict, const ObjRefTD& ref) {
    if (widgetRefs != nullptr) widgetRefs->push_back(ref);
    return AddWidget(dict, ref, defaults, widgets, read);
  };
  if (hasKids == 0) return readObject(field, entry.ref);
  const ResolvedValue kids = field.Get("Kids");
  Status r = kids.reach();
  if (!Ok(r)) return r;
  if (kids->IsDict()) {
    // Written in place it has no object of its own to record: a widget, whatever it holds.
    if (kids.reference().objectNumber == 0) return AddWidget(kids, kids.object(), defaults, widgets, read);
    return IsFieldKid(*kids) ? Status::kOk : readObject(kids, kids.object());
  }
  if (!kids->IsArray()) return Status::kOk;
  std::set<ObjRefTD, RefLess> seen;
  for (const PdfValue& kid : kids->Items()) {
    if (kid.IsDict()) {
      r = AddWidget(kids.Follow(kid), kids.object(), defaults, widgets, read);
    } else if (kid.IsRef()) {
      if (!seen.insert(kid.AsRef()).second) continue;
      const ResolvedValue dict = ResolveReference(ctx->file, kid.AsRef());
      r = dict.reach();
      if (Ok(r) && dict->IsDict() && !IsFieldKid(*dict)) r = readObject(dict, kid.AsRef());
    }
    if (!Ok(r)) return r;
  }
  return Status::kOk;
}

// The F action of a field's AA: its format script.
Status ReadFieldFormat(const ResolvedValue& aa, FormatScriptTD* format) {
  if (aa.unreached()) return aa.reach();
  return ReadFormatScript(aa.Get("F"), format);
}

// Between the values of a list that selects several. A line feed: no
// option's display text holds one, and a value read as text splits there.
constexpr char kValueSeparator = '\n';

// The selected values of a list: one string, or an array of them joined by
// kValueSeparator. Values in UTF-16 (after their mark) make the whole text
// UTF-16 with one mark, the plain ones widened byte by byte.
Status ReadChoiceValue(const ResolvedValue& selected, ByteBufferTD* out) {
  Status r = selected.reach();
  if (!Ok(r)) return r;
  if (!selected->IsArray()) return ReadFormString(selected, out, nullptr);
  std::vector<std::string> values;
  bool wide = false;
  for (const PdfValue& element : selected->Items()) {
    OwnedByteBuffer one;
    r = ReadFormString(selected.Follow(element), one.get(), nullptr);
    if (!Ok(r)) return r;
    if (one->data == nullptr || one->length <= 0) continue;
    values.emplace_back(reinterpret_cast<const char*>(one->data), static_cast<size_t>(one->length));
    wide = wide || values.back().rfind("\xFE\xFF", 0) == 0;
  }
  std::string joined = wide ? std::string("\xFE\xFF") : std::string();
  for (const std::string& v : values) {
    if (!wide) {
      if (!joined.empty()) joined += kValueSeparator;
      joined += v;
      continue;
    }
    if (joined.size() > 2) joined += std::string{'\0', kValueSeparator};
    if (v.rfind("\xFE\xFF", 0) == 0) {
      joined.append(v, 2, std::string::npos);
    } else {
      for (const char c : v) joined += std::string{'\0', c};
    }
  }
  if (joined.empty()) return Status::kOk;
  return AppendByteBuffer(out, joined.data(), static_cast<int32_t>(std::min<size_t>(joined.size(), INT32_MAX)));
}

// The first number of I (an array, or one number).
int32_t FirstSelection(const ResolvedValue& selection, int32_t current) {
  if (selection.unreached()) return current;
  if (selection->IsNumber()) return selection->AsInt32();
  if (selection->IsArray() && selection->size() > 0 && (*selection)[0].IsNumber()) return (*selection)[0].AsInt32();
  return current;
}

}  // namespace

bool IsFieldKid(const PdfValue& kid) { return kid.IsDict() && kid.Has("T"); }

Status ReadPushButtonField(const InteractiveReadTD* ctx, FormFieldTD* entry, const ResolvedValue& field,
                           const InheritedFieldTD& from, std::vector<ObjRefTD>* widgetRefs) {
  entry->type = FIELD_PUSHBUTTON;
  PushButtonFieldTD* record = ctx->interactive.acroForm.NewRecord<PushButtonFieldTD>();
  entry->pushButton = record;
  const Status r = ReadField(ctx, field, from, &record->defaults, &record->hasKids, {}, [](EntryReads&) {});
  if (!Ok(r)) return r;
  return ReadWidgets(ctx, *entry, field, record->defaults, record->hasKids, &record->widgets, widgetRefs,
                     [ctx](const ResolvedValue& dict, PushButtonWidgetTD* w) { return ReadPushButtonWidget(ctx, dict, w); });
}

Status ReadCheckBoxField(const InteractiveReadTD* ctx, FormFieldTD* entry, const ResolvedValue& field,
                         const InheritedFieldTD& from, std::vector<ObjRefTD>* widgetRefs) {
  entry->type = FIELD_CHECKBOX;
  CheckBoxFieldTD* record = ctx->interactive.acroForm.NewRecord<CheckBoxFieldTD>();
  entry->checkBox = record;
  const Status r = ReadField(ctx, field, from, &record->defaults, &record->hasKids, {&record->value}, [&](EntryReads& keys) {
    keys.OnInheritable("V", from.HolderOf(InheritedKey::kV), [&](const ResolvedValue& name) {
      return name.unreached() ? name.reach() : ReadNameBytes(*name, &record->value);
    });
  });
  if (!Ok(r)) return r;
  return ReadWidgets(ctx, *entry, field, record->defaults, record->hasKids, &record->widgets, widgetRefs,
                     [ctx](const ResolvedValue& dict, ToggleWidgetTD* w) { return ReadCheckBoxWidget(ctx, dict, w); });
}

Status ReadRadioField(const InteractiveReadTD* ctx, FormFieldTD* entry, const ResolvedValue& field,
                      const InheritedFieldTD& from, std::vector<ObjRefTD>* widgetRefs) {
  entry->type = FIELD_RADIOBUTTON;
  RadioFieldTD* record = ctx->interactive.acroForm.NewRecord<RadioFieldTD>();
  entry->radio = record;
  const Status r = ReadField(ctx, field, from, &record->defaults, &record->hasKids, {}, [&](EntryReads& keys) {
    keys.OnInheritable("V", from.HolderOf(InheritedKey::kV), [&](const ResolvedValue& value) {
      if (value->IsName()) record->value = value->Text();
      return Status::kOk;
    });
  });
  if (!Ok(r)) return r;
  return ReadWidgets(ctx, *entry, field, record->defaults, record->hasKids, &record->widgets, widgetRefs,
                     [ctx](const ResolvedValue& dict, ToggleWidgetTD* w) { return ReadRadioWidget(ctx, dict, w); });
}

Status ReadChoiceField(const InteractiveReadTD* ctx, FormFieldTD* entry, const ResolvedValue& field,
                       const InheritedFieldTD& from, std::vector<ObjRefTD>* widgetRefs) {
  entry->type = FIELD_CHOICE;
  ChoiceFieldTD* record = ctx->interactive.acroForm.NewRecord<ChoiceFieldTD>();
  entry->choice = record;
  auto own = [&](EntryReads& keys) {
    keys.OnInheritable("V", from.HolderOf(InheritedKey::kV),
                       [&](const ResolvedValue& v) { return ReadChoiceValue(v, &record->value); })
        .OnInheritable("DV", from.HolderOf(InheritedKey::kDV),
                       [&](const ResolvedValue& v) { return ReadChoiceValue(v, &record->defaultValue); })
        .OnFollowed("Opt",
                    [&](const ResolvedValue& options) {
                      return ReadChoiceOptions(options, &record->options, &ctx->interactive.acroForm.bytes);
                    })
        .OnFollowed("I",
                    [&](const ResolvedValue& v) {
                      record->selected = FirstSelection(v, record->selected);
                      return Status::kOk;
                    })
        .OnFollowed("AA", [&](const ResolvedValue& v) { return ReadFieldFormat(v, &record->format); });
  };
  const Status r = ReadField(ctx, field, from, &record->defaults, &record->hasKids,
                             {&record->value, &record->defaultValue, &record->format.dateFormat,
                              &record->format.otherScript},
                             own);
  if (!Ok(r)) return r;
  return ReadWidgets(ctx, *entry, field, record->defaults, record->hasKids, &record->widgets, widgetRefs,
                     [ctx](const ResolvedValue& dict, ChoiceWidgetTD* w) { return ReadChoiceWidget(ctx, dict, w); });
}

Status ReadTextField(const InteractiveReadTD* ctx, FormFieldTD* entry, const ResolvedValue& field,
                     const InheritedFieldTD& from, std::vector<ObjRefTD>* widgetRefs) {
  entry->type = FIELD_TEXT;
  TextFieldTD* record = ctx->interactive.acroForm.NewRecord<TextFieldTD>();
  entry->text = record;
  auto own = [&](EntryReads& keys) {
    keys.OnFollowed("FT", [](const ResolvedValue& value) { return value->IsName("Tx") ? Status::kOk : Status::kSyntax; })
        .OnInheritable("V", from.HolderOf(InheritedKey::kV),
                       [&](const ResolvedValue& v) { return ReadFormString(v, &record->value, nullptr); })
        .OnInheritable("DV", from.HolderOf(InheritedKey::kDV),
                       [&](const ResolvedValue& v) { return ReadFormString(v, &record->defaultValue, nullptr); })
        .OnInheritable("MaxLen", from.HolderOf(InheritedKey::kMaxLen),
                    [&](const ResolvedValue& n) {
                      if (n.unreached()) return n.reach();
                      record->maxLength = n->AsInt32();
                      return Status::kOk;
                    })
        .OnFollowed("AA", [&](const ResolvedValue& v) { return ReadFieldFormat(v, &record->format); });
  };
  const Status r = ReadField(ctx, field, from, &record->defaults, &record->hasKids,
                             {&record->value, &record->defaultValue, &record->format.dateFormat,
                              &record->format.otherScript},
                             own);
  if (!Ok(r)) return r;
  // Q is the widgets' own; one without takes the field's, else the one handed down.
  const ResolvedValue& quadding = field.Has("Q") ? field : from.HolderOf(InheritedKey::kQ);
  return ReadWidgets(ctx, *entry, field, record->defaults, record->hasKids, &record->widgets, widgetRefs,
                     [ctx, record, &quadding](const ResolvedValue& dict, TextWidgetTD* w) {
                       return ReadTextWidget(ctx, dict, w, &record->defaults.actions, quadding);
                     });
}
