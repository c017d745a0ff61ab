#include "interactive/action_reader.h"

#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include <dovrel/pdf_result.h>

#include "bytes/byte_store.h"
#include "interactive/interactive_reading.h"
#include "interactive/entry_reads.h"
#include "interactive/interactive_types.h"
#include "object/graphics_stream_reader.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "state/content_budget.h"
#include "bytes/status.h"

namespace {

// A file reference (a string, or a dictionary whose /UF wins over its
// first /F) appended in UTF-16 to the action's text, a drive path written
// as one ("/C/docs/a.pdf" becomes "C:/docs/a.pdf").
Status ReadFileSpecForAction(const InteractiveReadTD* ctx, const ResolvedValue& fileEntry, ActionTD* action);

struct TypeRow {
  const char* name;
  int32_t type;
};

const TypeRow kTypes[] = {
    {"GoTo", ACTION_GOTO},       {"GoToR", ACTION_GOTOR},        {"GoToE", ACTION_GOTOE},
    {"Launch", ACTION_LAUNCH},   {"Thread", ACTION_THREAD},      {"URI", ACTION_URI},
    {"Sound", ACTION_SOUND},     {"Movie", ACTION_MOVIE},        {"Hide", ACTION_HIDE},
    {"Named", ACTION_NAMED},     {"SubmitForm", ACTION_SUBMITFORM}, {"ResetForm", ACTION_RESETFORM},
    {"ImportData", ACTION_IMPORTDATA}, {"JavaScript", ACTION_JAVASCRIPT}, {"SetOCGState", ACTION_OTHER},
    {"Rendition", ACTION_OTHER}, {"Trans", ACTION_OTHER},        {"GoTo3DView", ACTION_OTHER},
};

// A string value's bytes, resolved; empty for anything else.
Status StringOf(const ResolvedValue& string, std::string* out) {
  out->clear();
  if (string->IsString()) *out = string->Text();
  return string.reach();
}

void SetFlag(const PdfValue& value, uint8_t* flag) {
  if (value.kind() == ValueKind::kBool) *flag = value.AsBool() ? 1 : 0;
}

// Drive paths in drive form: "/C/x" as "C:/x", and the same in UTF-16
// names with a byte-order mark.
void RewriteDrivePath(std::string* name) {
  std::string& s = *name;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  if (s.size() >= 2 && s[0] == '/' && static_cast<signed char>(s[1]) >= 'A') {
    s[0] = s[1];
    s[1] = ':';
  } else if (s.size() > 8 && byte(0) == 0xFF && byte(1) == 0xFE && s[2] == '/') {
    s[2] = s[4];
    s[4] = ':';
  } else if (s.size() > 8 && byte(0) == 0xFE && byte(1) == 0xFF && s[3] == '/') {
    s[3] = s[5];
    s[5] = ':';
  }
}

Status ReadScript(const InteractiveReadTD* ctx, const ResolvedValue& script, ActionTD* action) {
  if (script.unreached()) return script.reach();
  if (script->IsString()) {
    const std::string& bytes = script->Text();
    if (bytes.empty()) return Status::kOk;
    return AppendByteBuffer(&action->script, bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  // A stream counts only when a reference led to it.
  if (script->IsStream() && script.reference().objectNumber != 0) {
    StreamBodyTD walk;
    const Status r = ReadStreamBody(ctx->file, *script, &action->script, &walk);
    return !Ok(r) ? r : walk.dataResult;
  }
  return Status::kOk;
}

Status ReadWinLaunch(const ResolvedValue& dict, ActionTD* action) {
  Status r = dict.reach();
  if (!Ok(r) || !dict->IsDict()) return r;
  struct Slot {
    const char* key;
    std::string LaunchParamsTD::*field;
  };
  static const Slot kSlots[] = {{"F", &LaunchParamsTD::fileName},
                                {"D", &LaunchParamsTD::directory},
                                {"O", &LaunchParamsTD::operation},
                                {"P", &LaunchParamsTD::parameters}};
  // Of a repeated key the last stands; the fields start empty, so an absent
  // key leaves its field as it was.
  for (const Slot& slot : kSlots) {
    r = StringOf(dict.Get(slot.key), &(action->launch.*slot.field));
    if (!Ok(r)) return r;
  }
  return Status::kOk;
}

// Text of a name or string value; empty otherwise.
std::string NameOrString(const PdfValue& value) {
  return value.IsName() || value.IsString() ? value.Text() : std::string();
}

// The keys of one action dictionary except /Next; *next receives the /Next
// value as written, each action object of the chain entered once (null
// when there is none).
Status ReadActionKeys(const InteractiveReadTD* ctx, const ResolvedValue& dict, ActionTD* action,
                      const PdfValue** next) {
  *next = dict.Has("Next") ? &dict.Written("Next") : nullptr;
  EntryReads keys(dict, EntryReads::NotApplicable::kFails);
  auto flag = [&keys](const char* key, uint8_t* field) {
    keys.OnFollowed(key, [field](const ResolvedValue& value) {
      SetFlag(*value, field);
      return Status::kOk;
    });
  };
  auto fileName = [&](const ResolvedValue& value) {
    const std::string text = NameOrString(*value);
    return text.empty() ? Status::kOk : ctx->services.convertFileName(ctx->file, text, &action->text);
  };
  keys.OnFollowed("S",
          [&](const ResolvedValue& value) {
            if (value->IsName()) SetActionType(value->Text().c_str(), action);
            return Status::kOk;
          })
      .OnFollowed("N", fileName)
      .OnFollowed("Base", fileName)
      // An unreadable file name or script leaves the text.
      .OnFollowed("F",
                  [&](const ResolvedValue& file) {
                    (void)ReadFileSpecForAction(ctx, file, action);
                    return Status::kOk;
                  })
      .OnFollowed("JS", [&](const ResolvedValue& script) {
        (void)ReadScript(ctx, script, action);
        return Status::kOk;
      });
  flag("NewWindow", &action->newWindow);
  flag("IsMap", &action->isMap);
  flag("H", &action->hide);
  keys.OnFollowed("Win",
                  [&](const ResolvedValue& launch) {
                    (void)ReadWinLaunch(launch, action);
                    return Status::kOk;
                  })
      .OnFollowed("URI",
                  [&](const ResolvedValue& value) {
                    std::string uri;
                    Status r = StringOf(value, &uri);
                    if (Ok(r) && !uri.empty()) r = ctx->services.convertFileName(ctx->file, uri, &action->text);
                    return r;
                  })
      .OnFollowed("Operation",
          [&](const ResolvedValue& value) {
            action->operation = NameOrString(*value);
            return Status::kOk;
          })
      // As written: a named destination is looked up by its name, and the
      // destination reader follows a reference itself.
      .On("D", [&](const PdfValue& value) {
        return ctx->services.readDestination(ctx->file, value, dict, &action->destination);
      });
  return keys.status();
}

// One action waiting to be read: its record, its dictionary, and how deep
// it stands in direct /Next dictionaries.
struct PendingAction {
  ActionTD* action;
  ResolvedValue dict;
  int32_t directDepth;
};

struct NextEntry {
  ResolvedValue dict;
  int32_t directDepth;
};

// The action objects one read has entered: a /Next naming one again is not
// read again, which ends loops and keeps a shared action from multiplying.
class NextCollector {
 public:
  explicit NextCollector(const InteractiveReadTD* ctx) : ctx_(ctx) {}

  void Enter(const ObjRefTD& ref) { entered_.insert(ref.objectNumber); }

  // The actions a /Next value names, in order, no more than room: the
  // objects of a longer list are not entered.
  Status Collect(const PdfValue& next, const ResolvedValue& within, int32_t depth, size_t room,
                 std::vector<NextEntry>* out) {
    if (room == 0) return Status::kOk;
    if (next.IsRef()) {
      ResolvedValue held;
      const Status r = Admit(next.AsRef(), &held);
      if (!Ok(r) || held.holder() == nullptr) return r;
      if (held->IsDict()) out->push_back({held, 0});
      else if (held->IsArray()) return Elements(held, depth, room, out);
      return Status::kOk;  // neither: no next action
    }
    if (next.IsArray()) return Elements(within.Follow(next), depth, room, out);
    if (next.IsDict() && depth + 1 <= kMaxDirectNextDepth)
      out->push_back({within.Follow(next), depth + 1});
    return Status::kOk;
  }

 private:
  // Loads a referenced object not entered before; *held stays null for one
  // already entered.
  Status Admit(const ObjRefTD& ref, ResolvedValue* held) {
    *held = ResolvedValue();
    if (ref.objectNumber <= 0 || !entered_.insert(ref.objectNumber).second) return Status::kOk;
    *held = ResolveReference(ctx_->file, ref);
    return held->reach();
  }

  Status Elements(const ResolvedValue& array, int32_t depth, size_t room, std::vector<NextEntry>* out) {
    for (const PdfValue& element : array->Items()) {
      if (out->size() >= room) return Status::kOk;
      if (element.IsRef()) {
        ResolvedValue held;
        const Status r = Admit(element.AsRef(), &held);
        if (!Ok(r)) return r;
        if (held.holder() != nullptr && held->IsDict()) out->push_back({held, 0});
      } else if (element.IsDict() && depth + 1 <= kMaxDirectNextDepth) {
        out->push_back({array.Follow(element), depth + 1});
      }
    }
    return Status::kOk;
  }

  const InteractiveReadTD* ctx_;
  std::unordered_set<int32_t> entered_;
};

}  // namespace

void SetActionType(const char* name, ActionTD* action) {
  for (const TypeRow& row : kTypes) {
    if (std::strcmp(name, row.name) == 0) {
      action->type = row.type;
      return;
    }
  }
}

namespace {

Status ReadFileSpecForAction(const InteractiveReadTD* ctx, const ResolvedValue& fileEntry, ActionTD* action) {
  Status r = fileEntry.reach();
  if (!Ok(r)) return r;
  std::string name;
  if (fileEntry->IsString()) {
    name = fileEntry->Text();
  } else if (fileEntry->IsDict()) {
    r = StringOf(fileEntry.Get(fileEntry.Has("UF") ? "UF" : "F"), &name);
    if (!Ok(r)) return r;
  }
  if (name.empty()) return Status::kOk;
  RewriteDrivePath(&name);
  return ctx->services.convertFileName(ctx->file, name, &action->text);
}

}  // namespace

Status ReadAction(const InteractiveReadTD* ctx, const PdfValue& value, const ResolvedValue& within, ActionTD* action) {
  const ResolvedValue top = within.Follow(value);
  Status r = top.reach();
  if (!Ok(r)) return r;
  if (!top->IsDict()) return Status::kOk;
  NextCollector collector(ctx);
  if (value.IsRef()) collector.Enter(value.AsRef());

  // A work list rather than recursion: a chain of referenced actions may be
  // as long as the file makes it, within the tree's bound. Each action read
  // counts as an item of the document's work: many holders may name one
  // large tree. Once that is spent the actions still queued stay empty.
  std::deque<PendingAction> pending{{action, top, 0}};
  int32_t total = 1;
  std::vector<NextEntry> entries;
  while (!pending.empty()) {
    PendingAction current = std::move(pending.front());
    pending.pop_front();
    if (!ChargeContentItem(ctx->budget)) return Status::kOk;
    const PdfValue* next = nullptr;
    r = ReadActionKeys(ctx, current.dict, current.action, &next);
    if (!Ok(r)) return r;
    if (next == nullptr) continue;
    entries.clear();
    const size_t room = static_cast<size_t>(kMaxActionsPerTree - total);
    r = collector.Collect(*next, current.dict, current.directDepth, room, &entries);
    if (!Ok(r)) return r;
    total += static_cast<int32_t>(entries.size());
    // Sized once, so the records queued below stay where they are.
    current.action->next.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
      pending.push_back({&current.action->next[i], std::move(entries[i].dict), entries[i].directDepth});
  }
  return Status::kOk;
}

void KeepActionChainBytes(ActionTD* action, ByteStore* store) {
  // A list rather than recursion: trees come from the file. Every action
  // is listed before any is adopted: when the list cannot be made the
  // tree's bytes go at once, so none is left without an owner.
  std::vector<ActionTD*> all;
  try {
    all.push_back(action);
    for (size_t i = 0; i < all.size(); ++i)
      for (ActionTD& next : all[i]->next) all.push_back(&next);
  } catch (const std::bad_alloc&) {
    FreeActionChain(action);
    throw;
  }
  for (ActionTD* a : all) {
    store->Adopt(&a->text);
    store->Adopt(&a->script);
  }
}
