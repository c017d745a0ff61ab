#include "interactive/form_fields.h"

#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include <dovrel/pdf_result.h>

#include "interactive/interactive_reading.h"
#include "interactive/appearance_stream.h"
#include "interactive/default_appearance.h"
#include "interactive/entry_reads.h"
#include "interactive/field_readers.h"
#include "interactive/form_value_readers.h"
#include "interactive/interactive_types.h"
#include "interactive/signature_reader.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "state/content_budget.h"
#include "bytes/status.h"

namespace {

constexpr int32_t kButtonFlagPush = 0x10000;
constexpr int32_t kButtonFlagRadio = 0x8000;

struct RefLess {
  bool operator()(const ObjRefTD& a, const ObjRefTD& b) const {
    return a.objectNumber != b.objectNumber ? a.objectNumber < b.objectNumber : a.generation < b.generation;
  }
};

// Objects of the field tree already read (and the widgets read with their
// fields): a node listed twice, or a Kids loop, is read once.
using VisitedSet = std::set<ObjRefTD, RefLess>;

// A reference waiting in the walk, with what its parents pass down (shared
// by every kid of one node: a list may name thousands).
struct PendingNodeTD {
  ObjRefTD ref;
  std::shared_ptr<const InheritedFieldTD> from;
};

// The walk's queue: each object is queued once, by the first list that
// names it (the one the walk would read it from).
struct FieldQueueTD {
  std::deque<PendingNodeTD> work;
  VisitedSet queued;
};

// Appends the references of a Fields or Kids value as written: one
// reference, or those of an array up to its first element that is none.
// Each element is counted against the document's work; false once that is
// spent.
bool AppendReferences(ContentBudgetTD& budget, const PdfValue& value, const VisitedSet& visited,
                      const std::shared_ptr<const InheritedFieldTD>& from, FieldQueueTD* queue) {
  auto add = [&](const ObjRefTD& ref) {
    if (visited.count(ref) == 0 && queue->queued.insert(ref).second) queue->work.push_back(PendingNodeTD{ref, from});
  };
  if (value.IsRef()) {
    add(value.AsRef());
    return true;
  }
  if (!value.IsArray()) return true;
  for (const PdfValue& element : value.Items()) {
    if (!element.IsRef()) break;
    if (!ChargeContentItem(budget)) return false;
    add(element.AsRef());
  }
  return true;
}

// Whether the dictionary holds any of the entries besides FT and Ff that
// pass down.
bool HoldsInheritedEntry(const ResolvedValue& node) {
  for (const std::string_view key : kInheritedKeys)
    if (node.Has(key)) return true;
  return false;
}

// What a node passes to its kids: its own FT, Ff and inheritable entries,
// else what it got.
std::shared_ptr<const InheritedFieldTD> PassedDown(const ResolvedValue& node,
                                                   const std::shared_ptr<const InheritedFieldTD>& from) {
  if (!node->IsDict()) return from;
  const std::optional<std::string> type = node.GetName("FT");
  const ResolvedValue flags = node.Get("Ff");
  if (!type && !flags->IsNumber() && !HoldsInheritedEntry(node)) return from;
  auto down = std::make_shared<InheritedFieldTD>(*from);
  if (type) down->type = *type;
  if (flags->IsNumber()) {
    down->hasFlags = true;
    down->flags = flags->AsInt32();
  }
  for (size_t i = 0; i < kInheritedKeys.size(); ++i)
    if (node.Has(kInheritedKeys[i])) down->holders[i] = node;
  return down;
}

// What the form hands every field: its DA and Q.
std::shared_ptr<const InheritedFieldTD> FormDefaults(const ResolvedValue& form) {
  auto defaults = std::make_shared<InheritedFieldTD>();
  for (const InheritedKey key : {InheritedKey::kDA, InheritedKey::kQ})
    if (form.Has(kInheritedKeys[static_cast<size_t>(key)])) defaults->holders[static_cast<size_t>(key)] = form;
  return defaults;
}

// DA, DR and SigFlags of the AcroForm dictionary.
Status ReadFormKeys(const InteractiveReadTD* ctx, const ResolvedValue& form) {
  AcroFormTD& acroForm = ctx->interactive.acroForm;
  // DR before DA: the default appearance names a font of the resources.
  EntryReads keys(form, EntryReads::NotApplicable::kFails);
  keys.On("DR", [&](const PdfValue& value) { return ReadDRResources(ctx, value); })
      .OnFollowed("DA",
                  [&](const ResolvedValue& da) {
                    const Status r = da.reach();
                    return Ok(r) ? ParseDefaultAppearance(ctx, *da, &acroForm.defaultAppearance) : r;
                  })
      .OnFollowed("SigFlags", [&](const ResolvedValue& flags) {
        const Status r = flags.reach();
        if (Ok(r)) acroForm.sigFlags = flags->AsInt32();
        return r;
      });
  return keys.status();
}

}  // namespace

FIELDTYPE DetectFieldType(const ResolvedValue& field, const InheritedFieldTD& from) {
  if (!field->IsDict()) return FIELD_NONE;
  FIELDTYPE type = FIELD_NONE;
  bool button = false;
  bool typed = false;
  bool flagged = false;
  int32_t flags = 0;
  // Another name leaves the type as it was.
  auto takeType = [&](std::string_view ft) {
    typed = true;
    button = ft == "Btn";
    if (ft == "Ch") type = FIELD_CHOICE;
    if (ft == "Sig") type = FIELD_SIGNATURE;
    if (ft == "Tx") type = FIELD_TEXT;
    if (button) type = FIELD_NONE;
  };
  if (field.Has("FT")) {
    const ResolvedValue ft = field.Get("FT");
    takeType(ft->IsName() ? std::string_view(ft->Text()) : std::string_view());
  }
  if (field.Has("Ff")) {
    flagged = true;
    flags = field.Get("Ff")->AsInt32();
  }
  if (IsFieldKid(*field)) {
    if (!typed && !from.type.empty()) takeType(from.type);
    if (!flagged && from.hasFlags) flags = from.flags;
  }
  if (!button) return type;
  if ((flags & kButtonFlagPush) != 0) return FIELD_PUSHBUTTON;
  if ((flags & kButtonFlagRadio) != 0) return FIELD_RADIOBUTTON;
  return FIELD_CHECKBOX;
}

namespace {

// The reader of the field's type fills entry (whose ref is set); a type
// without a reader reads nothing. widgetRefs (may be null) receives the
// objects read as the field's widgets. kOk or the reader's status.
Status ReadFieldByType(const InteractiveReadTD* ctx, FormFieldTD* entry, const ResolvedValue& field,
                       const InheritedFieldTD& from, std::vector<ObjRefTD>* widgetRefs) {
  switch (DetectFieldType(field, from)) {
    case FIELD_PUSHBUTTON: return ReadPushButtonField(ctx, entry, field, from, widgetRefs);
    case FIELD_CHECKBOX: return ReadCheckBoxField(ctx, entry, field, from, widgetRefs);
    case FIELD_RADIOBUTTON: return ReadRadioField(ctx, entry, field, from, widgetRefs);
    case FIELD_CHOICE: return ReadChoiceField(ctx, entry, field, from, widgetRefs);
    case FIELD_TEXT: return ReadTextField(ctx, entry, field, from, widgetRefs);
    case FIELD_SIGNATURE: return ReadSignatureField(ctx, entry, field);
    default: return Status::kOk;
  }
}

}  // namespace

Status ReadAcroForm(const InteractiveReadTD* ctx, const PdfValue& value) {
  if (ctx == nullptr) return Status::kHandle;
  // A begin made again (after a failed one, say) reads the fields afresh
  // rather than after those already listed.
  ctx->interactive.acroForm.Clear();
  ResetAppearanceBudget(&ctx->interactive.appearanceBudget);
  const ResolvedValue form = Resolve(ctx->file, value);
  Status r = form.reach();
  if (!Ok(r)) return r;
  if (!form->IsDict()) return Status::kOk;
  r = ReadFormKeys(ctx, form);
  if (!Ok(r)) return r;
  // As written: the walk queues field objects by reference.
  const PdfValue& fields = form.Written("Fields");
  if (fields.IsNull()) return Status::kOk;

  std::vector<FormFieldTD>& list = ctx->interactive.acroForm.fields;
  VisitedSet visited;
  FieldQueueTD queue;
  bool within = AppendReferences(ctx->budget, fields, visited, FormDefaults(form), &queue);
  Status first = Status::kOk;
  std::vector<ObjRefTD> widgetRefs;
  for (; within && !queue.work.empty(); queue.work.pop_front()) {
    const ObjRefTD ref = queue.work.front().ref;
    const std::shared_ptr<const InheritedFieldTD> from = queue.work.front().from;
    if (!visited.insert(ref).second) continue;
    const ResolvedValue node = ResolveReference(ctx->file, ref);
    r = node.reach();
    if (Ok(r)) {
      if (node->IsArray()) {
        within = AppendReferences(ctx->budget, *node, visited, from, &queue);
      } else if (node->IsDict() && node.Has("Kids")) {
        // As written: a reference to an array of kids is itself a node of the tree.
        within = AppendReferences(ctx->budget, node.Written("Kids"), visited, PassedDown(node, from), &queue);
      }
    }
    if (Ok(r)) {
      list.emplace_back();
      list.back().ref = ref;
      widgetRefs.clear();
      r = ReadFieldByType(ctx, &list.back(), node, *from, &widgetRefs);
      // Widgets read with their field are not read again as fields. Each is
      // known by its own object, also one that names its page.
      visited.insert(widgetRefs.begin(), widgetRefs.end());
    }
    // A damaged field costs only itself.
    if (!Ok(r) && Ok(first)) first = r;
  }
  return first;
}
