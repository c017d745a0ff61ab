// The outline and action exports: copies of outline items, and the
// catalog's and pages' additional actions read on first request.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <dovrel/pdf_navigation.h>
#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "document/document_records.h"
#include "document/export_guard.h"
#include "interactive/action_reader.h"
#include "interactive/interactive_types.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "bytes/status.h"

namespace {

constexpr int kCountLimit = 0xFFFF;

// Copies item into the caller's record, which owns the copied title and
// children from then on (what it held before is released).
Status CopyOutlineItem(const OutlineItemTD& item, OutlineItemTD* out) {
  uint8_t* title = nullptr;
  if (item.title != nullptr) {
    title = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(item.titleLength) + 1, 1));
    if (title == nullptr) return Status::kNoMemory;
    if (item.titleLength > 0) std::memcpy(title, item.title, static_cast<size_t>(item.titleLength));
  }
  std::vector<int32_t>* children = item.children != nullptr ? new std::vector<int32_t>(*item.children) : nullptr;
  std::free(out->title);
  delete out->children;
  *out = item;  // the action's strings and Next list copied, its buffers shared
  out->title = title;
  out->children = children;
  return Status::kOk;
}

void FreeActions(std::vector<PageActionTD>* actions) {
  for (PageActionTD& entry : *actions) FreeActionChain(&entry.action);
  actions->clear();
}

// Reads the actions of a catalog or page dictionary: its /AA value (or /A
// without one), whose keys among `keys` each name an action, read in the
// order of `keys`. kNotApplicable when neither key is there; kOk; or
// the status of a failing read (the actions read before it stay in *out).
Status ReadKeyedActions(DocContextTD* ctx, const ObjRefTD& ref, const char* const* keys,
                        std::vector<PageActionTD>* out) {
  const ResolvedValue dict = ResolveReference(ctx, ref);
  Status r = dict.reach();
  if (!Ok(r)) return r;
  const char* holder = dict.Has("AA") ? "AA" : dict.Has("A") ? "A" : nullptr;
  if (holder == nullptr) return Status::kNotApplicable;
  const ResolvedValue actions = dict.Get(holder);
  r = actions.reach();
  if (!Ok(r)) return r;
  for (const char* const* key = keys; *key != nullptr; ++key) {
    if (!actions.Has(*key)) continue;
    out->push_back(PageActionTD{*key, ActionTD()});
    const InteractiveReadTD reading = InteractiveReadOf(ctx);
    // As written: the action chain is bounded by the objects it enters.
    r = ReadAction(&reading, actions.Written(*key), actions, &out->back().action);
    if (!Ok(r)) return r;
  }
  return Status::kOk;
}

// Frees what a list of actions read so far owns, however the reading ends.
class ActionsRelease {
 public:
  explicit ActionsRelease(std::vector<PageActionTD>* actions) : actions_(actions) {}
  ~ActionsRelease() { FreeActions(actions_); }
  ActionsRelease(const ActionsRelease&) = delete;
  ActionsRelease& operator=(const ActionsRelease&) = delete;

 private:
  std::vector<PageActionTD>* actions_;
};

}  // namespace

int Pdf_GetOutlineCount(DocContextTD* handle, int* count) try {
  if (handle == nullptr || count == nullptr) return PDF_ERR_HANDLE;
  *count = 0;
  std::deque<OutlineItemTD>& list = handle->interactive.outlines;
  // Only the root placeholder is dropped, so asking again changes nothing.
  if (!list.empty() && list.front().parent == -1) {
    // The chain first: freeing it allocates, and a failure must leave a
    // record that the document's release can still free.
    FreeActionChain(&list.front().action);
    std::free(list.front().title);
    delete list.front().children;
    list.pop_front();
  }
  if (list.size() >= static_cast<size_t>(kCountLimit)) {
    *count = static_cast<int>(std::min<size_t>(list.size(), INT32_MAX));
    return kCountLimit;
  }
  *count = static_cast<int>(list.size());
  return PDF_OK;
} catch (...) {
  return CaughtExportResult();
}

int Pdf_GetOutline(DocContextTD* handle, OutlineItemTD* out, int index) try {
  if (handle == nullptr || out == nullptr) return PDF_ERR_HANDLE;
  const std::deque<OutlineItemTD>& list = handle->interactive.outlines;
  if (list.empty()) return PDF_OK;
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return kCountLimit;
  return ToPdfResult(CopyOutlineItem(list[static_cast<size_t>(index)], out));
} catch (...) {
  return CaughtExportResult();
}

int Pdf_GetOutlines(DocContextTD* handle, OutlineItemTD* out) try {
  if (handle == nullptr || out == nullptr) return PDF_ERR_HANDLE;
  const std::deque<OutlineItemTD>& list = handle->interactive.outlines;
  return list.empty() ? PDF_OK : ToPdfResult(CopyOutlineItem(list.front(), out));
} catch (...) {
  return CaughtExportResult();
}

int Pdf_GetOutlineContent(DocContextTD* handle, OutlineItemTD* out, int id) try {
  if (handle == nullptr || out == nullptr) return PDF_ERR_HANDLE;
  for (const OutlineItemTD& item : handle->interactive.outlines)
    if (item.id == id) return ToPdfResult(CopyOutlineItem(item, out));
  return PDF_OK;
} catch (...) {
  return CaughtExportResult();
}

const std::vector<PageActionTD>* Pdf_GetPDFFileOpenAction(DocContextTD* handle) try {
  if (handle == nullptr) return nullptr;
  std::vector<PageActionTD>& list = handle->interactive.openActions;
  if (!list.empty()) return &list;
  static const char* const kKeys[] = {"DP", "DS", "WC", "WP", "WS", nullptr};
  std::vector<PageActionTD> actions;
  const ActionsRelease release(&actions);  // empty once handed to the document
  const Status r = ReadKeyedActions(handle, handle->file.rootRef, kKeys, &actions);
  // Nothing half read for want of memory is kept: the next call reads afresh.
  if (r == Status::kNoMemory) return nullptr;
  list = std::move(actions);
  if (!Ok(r)) return nullptr;
  return list.empty() ? nullptr : &list;
} catch (...) {
  return nullptr;
}

const std::vector<PageActionTD>* Pdf_GetSpecifyPageActions(DocContextTD* handle, int page) try {
  if (handle == nullptr) return nullptr;
  auto& map = handle->interactive.pageActions;
  if (const auto known = map.find(page); known != map.end()) return known->second.empty() ? nullptr : &known->second;
  const auto pageRef = handle->doc.pageMap.find(page);
  if (pageRef == handle->doc.pageMap.end()) return nullptr;
  static const char* const kKeys[] = {"O", "C", "K", "F", "V", nullptr};
  std::vector<PageActionTD> actions;
  const ActionsRelease release(&actions);  // empty once handed to the document
  if (!Ok(ReadKeyedActions(handle, pageRef->second, kKeys, &actions))) return nullptr;
  std::vector<PageActionTD>& entered = map[page];
  entered = std::move(actions);
  return &entered;
} catch (...) {
  return nullptr;
}
