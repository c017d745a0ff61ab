#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

#include <dovrel/pdf_result.h>

#include "interactive/interactive_reading.h"
#include "interactive/action_reader.h"
#include "interactive/form_value_readers.h"
#include "interactive/interactive_readers.h"
#include "interactive/interactive_types.h"
#include "interactive/text_string_value.h"
#include "object/object_resolver.h"
#include "object/file_context.h"
#include "object/pdf_value.h"
#include "state/content_budget.h"
#include "bytes/status.h"

namespace {

// An item being read: freed unless it reaches the outline list.
struct ItemGuard {
  OutlineItemTD item;
  bool kept = false;
  ~ItemGuard() {
    if (kept) return;
    std::free(item.title);
    delete item.children;
    FreeActionChain(&item.action);
  }
};

// What the walk knows of each object number met: whether it was entered,
// and the list index of the first item with that id (-1: none). Open
// addressing in one array: a long outline's lookups stay within a few
// cache lines each and inserting allocates nothing per item.
class SeenTable {
 public:
  struct Seen {
    bool entered = false;
    int64_t item = -1;
  };

  // The entry of number, added when missing; valid until the next At.
  Seen& At(int32_t number) {
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    Slot& slot = slots_[Probe(number)];
    if (!slot.used) {
      slot.used = true;
      slot.number = number;
      ++used_;
    }
    return slot.seen;
  }
  const Seen* Find(int32_t number) const {
    if (slots_.empty()) return nullptr;
    const Slot& slot = slots_[Probe(number)];
    return slot.used ? &slot.seen : nullptr;
  }

 private:
  struct Slot {
    int32_t number = 0;
    bool used = false;
    Seen seen;
  };

  // The slot holding number, or the empty one where it would go.
  size_t Probe(int32_t number) const {
    // Neighbouring numbers (the usual outline) land in neighbouring slots;
    // the bits above the index are mixed in, so numbers that share their
    // low bits still spread.
    const size_t mask = slots_.size() - 1;
    const uint32_t n = static_cast<uint32_t>(number);
    size_t i = (n + (n >> bits_) * 2654435769u) & mask;
    while (slots_[i].used && slots_[i].number != number) i = (i + 1) & mask;
    return i;
  }
  void Grow() {
    std::vector<Slot> old(slots_.size() < 64 ? 64 : slots_.size() * 2);
    old.swap(slots_);
    bits_ = 0;
    for (size_t n = slots_.size(); n > 1; n >>= 1) ++bits_;
    for (const Slot& slot : old)
      if (slot.used) slots_[Probe(slot.number)] = slot;
  }

  std::vector<Slot> slots_;  // a power of two, at most half used
  size_t used_ = 0;
  int bits_ = 0;
};

class OutlineWalk {
 public:
  OutlineWalk(const InteractiveReadTD* ctx, OutlineVisitListTD* visited) : ctx_(ctx), visited_(visited) {
    // Objects entered by earlier calls, and the items that children may
    // name as Parent (the first of an id counts).
    for (const auto& [index, number] : *visited_) seen_.At(number).entered = true;
    const std::deque<OutlineItemTD>& list = ctx_->interactive.outlines;
    for (size_t i = 0; i < list.size(); ++i) {
      SeenTable::Seen& seen = seen_.At(list[i].id);
      if (seen.item < 0) seen.item = static_cast<int64_t>(i);
    }
  }

  Status Run(const ObjRefTD& start) {
    // A stack gives each item's neighbours right after it, in order.
    std::vector<ObjRefTD> pending{start};
    std::vector<ObjRefTD> neighbours;
    while (!pending.empty()) {
      const ObjRefTD ref = pending.back();
      pending.pop_back();
      if (ref.objectNumber <= 0 || Entered(ref.objectNumber)) continue;
      // Each item counts as an item of the document's work: past it the
      // outline keeps what was read.
      if (!ChargeContentItem(ctx_->budget)) return Status::kOk;
      neighbours.clear();
      // A dropped item's neighbours are not reached through it.
      if (ReadItem(ref, &neighbours) == Status::kNoMemory) return Status::kNoMemory;
      // Each item is read once: kept, a long outline's bodies would fill the
      // object cache and be evicted long after, cold, at a cost per item
      // that grows with the outline.
      ctx_->file->file.objectCache.Forget(ref);
      for (auto it = neighbours.rbegin(); it != neighbours.rend(); ++it)
        if (it->objectNumber > 0 && !Entered(it->objectNumber)) pending.push_back(*it);
    }
    return Status::kOk;
  }

 private:
  bool Entered(int32_t number) const {
    const SeenTable::Seen* seen = seen_.Find(number);
    return seen != nullptr && seen->entered;
  }

  static ObjRefTD RefOf(const PdfValue& value) { return value.IsRef() ? value.AsRef() : ObjRefTD{}; }

  Status ReadItem(const ObjRefTD& ref, std::vector<ObjRefTD>* neighbours) {
    // Entered once per document, whatever becomes of the reading: a damaged
    // item met again through another neighbour is not read twice.
    seen_.At(ref.objectNumber).entered = true;
    const ResolvedValue body = ResolveReference(ctx_->file, ref);
    Status r = body.reach();
    if (!Ok(r)) return r;
    std::deque<OutlineItemTD>& list = ctx_->interactive.outlines;
    visited_->emplace_back(static_cast<int32_t>(list.size()), ref.objectNumber);

    ItemGuard guard;
    OutlineItemTD& item = guard.item;
    item.id = ref.objectNumber;
    item.children = new std::vector<int32_t>();
    ObjRefTD first{}, last{}, prev{}, next{};
    // Of a repeated key the last stands. The neighbours and Parent are
    // taken as written: each names the item object it leads to. A and Dest
    // as written too: their readers follow them and keep the objects they
    // enter.
    const auto written = [&body](const char* key) -> const PdfValue& { return body.Written(key); };
    if (body.Has("Title")) {
      r = ReadTextStringValue(body.Get("Title"), "UTF-16", &item.title, &item.titleLength);
      if (!Ok(r)) return r;  // the item is dropped
    }
    if (const ResolvedValue colour = body.GetArray("C"); colour->IsArray()) {
      item.colour.red = FiniteFloat(*colour.At(0));
      item.colour.green = FiniteFloat(*colour.At(1));
      item.colour.blue = FiniteFloat(*colour.At(2));
    }
    if (const ResolvedValue flags = body.Get("F"); flags->IsNumber()) item.styleFlags = flags->AsInt32();
    first = RefOf(written("First"));
    last = RefOf(written("Last"));
    prev = RefOf(written("Prev"));
    next = RefOf(written("Next"));
    if (const ObjRefTD parent = RefOf(written("Parent")); parent.objectNumber > 0) item.parent = parent.objectNumber;
    if (const ResolvedValue count = body.Get("Count"); count->IsNumber() && count->AsInt32() > 0) item.open = 1;
    if (const PdfValue& action = written("A"); !action.IsNull()) {
      r = ReadAction(ctx_, action, body, &item.action);
      if (!Ok(r)) return r;
    }
    if (const PdfValue& dest = written("Dest"); !dest.IsNull()) {
      r = ctx_->services.readDestination(ctx_->file, dest, body, &item.destination);
      if (!Ok(r)) return r;
    }

    const int32_t parent = item.parent;
    list.push_back(std::move(item));
    guard.kept = true;
    SeenTable::Seen& self = seen_.At(ref.objectNumber);
    if (self.item < 0) self.item = static_cast<int64_t>(list.size() - 1);
    if (parent > 0) {
      const SeenTable::Seen* found = seen_.Find(parent);
      if (found != nullptr && found->item >= 0) {
        OutlineItemTD& holder = list[static_cast<size_t>(found->item)];
        if (holder.children == nullptr) holder.children = new std::vector<int32_t>();
        holder.children->push_back(ref.objectNumber);
      }
    }
    *neighbours = {first, last, prev, next};
    return Status::kOk;
  }

  const InteractiveReadTD* ctx_;
  OutlineVisitListTD* visited_;
  SeenTable seen_;
};

}  // namespace

Status ReadOutlineTree(const InteractiveReadTD* ctx, int32_t objectNumber, int32_t generation,
                       OutlineVisitListTD* visited, int32_t* /*counter*/) {
  if (ctx == nullptr || visited == nullptr) return Status::kOk;
  OutlineWalk walk(ctx, visited);
  return walk.Run(ObjRefTD{objectNumber, generation});
}
