#include "interactive/appearance_stream.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include <dovrel/pdf_result.h>

#include "interactive/appearance_items.h"
#include "interactive/interactive_reading.h"
#include "interactive/interactive_types.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "bytes/status.h"

APInfoTD::APInfoTD() : bbox{0.0f, 0.0f, 0.0f, 0.0f}, matrix{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},
                       items(new (std::nothrow) std::vector<ContentItemTD>()) {}

APInfoTD::APInfoTD(const APInfoTD& other) : APInfoTD() { *this = other; }

APInfoTD& APInfoTD::operator=(const APInfoTD& other) {
  offState = other.offState;
  for (int i = 0; i < 4; ++i) bbox[i] = other.bbox[i];
  for (int i = 0; i < 6; ++i) matrix[i] = other.matrix[i];
  if (items != other.items && items != nullptr && other.items != nullptr) {
    try {
      *items = *other.items;
    } catch (const std::bad_alloc&) {
      items->clear();  // the exported members throw nothing: a copy that cannot be made is empty
    }
  }
  return *this;
}

APInfoTD::~APInfoTD() { delete items; }

void ResetAppearanceBudget(AppearanceBudgetTD* budget) {
  if (budget != nullptr) *budget = AppearanceBudgetTD{};
}

bool AppearanceBudgetSpent(const AppearanceBudgetTD& budget) {
  return budget.decodedBytes > kAppearanceDecodedBudget || budget.items >= kAppearanceItemBudget;
}

namespace {

// Reads one appearance into a local record and appends it to list with
// the offState given. A failing read is returned, its record dropped.
template <typename ReadFn>
Status AppendAppearance(std::vector<APInfoTD>* list, int32_t offState, ReadFn read) {
  APInfoTD local;
  if (local.items == nullptr) return Status::kNoMemory;
  Status r = read(&local);
  if (Ok(r)) {
    local.offState = offState;
    if (list == nullptr) {
      r = Status::kOk;  // no list to hold it
    } else {
      try {
        list->push_back(local);
        // The copy now owns the items' buffers, unless its array could not
        // be made (then it holds none and the local record still does).
        const std::vector<ContentItemTD>* copied = list->back().items;
        if (copied != nullptr && copied->size() == local.items->size()) return Status::kOk;
        list->pop_back();
        r = Status::kNoMemory;
      } catch (const std::bad_alloc&) {
        r = Status::kNoMemory;
      }
    }
  }
  FreeAppearanceItems(local.items);
  return r;
}

// The AP dictionary's N, R and D entries.
template <typename ReadFn>
Status ReadAppearanceDict(const InteractiveReadTD* ctx, const PdfValue& value, AppearanceListsTD lists, ReadFn read) {
  const ResolvedValue dict = Resolve(ctx->file, value);
  Status r = dict.reach();
  if (!Ok(r)) return r;
  const struct {
    const char* key;
    std::vector<APInfoTD>* list;
  } kinds[] = {{"N", lists.normal}, {"R", lists.rollover}, {"D", lists.down}};
  for (const auto& kind : kinds) {
    // As written: a state's stream is kept by the object that holds it.
    if (!dict.Has(kind.key) || kind.list == nullptr) continue;
    const PdfValue& entry = dict.Written(kind.key);
    r = AppendAppearance(kind.list, 0, [&](APInfoTD* out) { return read(entry, out); });
    if (!Ok(r)) return r;
  }
  return Status::kOk;
}

}  // namespace

Status ReadAppearanceStream(const InteractiveReadTD* ctx, const PdfValue& value, WidgetTD* /*widget*/, APInfoTD* out) {
  if (ctx == nullptr) return Status::kHandle;
  return ctx->services.readAppearance(ctx->file, value, AppearanceOf::kWidget, out);
}

Status ReadAnnotAppearanceStream(const InteractiveReadTD* ctx, const PdfValue& value, APInfoTD* out) {
  if (ctx == nullptr) return Status::kHandle;
  return ctx->services.readAppearance(ctx->file, value, AppearanceOf::kAnnotation, out);
}

Status ReadWidgetAppearanceDict(const InteractiveReadTD* ctx, const PdfValue& value, WidgetTD* widget,
                                AppearanceListsTD lists) {
  return ReadAppearanceDict(ctx, value, lists, [&](const PdfValue& entry, APInfoTD* out) {
    return ReadAppearanceStream(ctx, entry, widget, out);
  });
}

Status ReadAnnotAppearanceDict(const InteractiveReadTD* ctx, const PdfValue& value, AppearanceListsTD lists) {
  return ReadAppearanceDict(ctx, value, lists, [&](const PdfValue& entry, APInfoTD* out) {
    return ReadAnnotAppearanceStream(ctx, entry, out);
  });
}

Status ReadAppearanceStates(const InteractiveReadTD* ctx, const PdfValue& value, WidgetTD* widget,
                            std::vector<APInfoTD>* list, ByteBufferTD* stateNames) {
  const ResolvedValue states = Resolve(ctx->file, value);
  Status r = states.reach();
  if (!Ok(r)) return r;
  // One stream serves every state.
  if (states->IsStream()) {
    return AppendAppearance(list, 0, [&](APInfoTD* out) { return ReadAppearanceStream(ctx, value, widget, out); });
  }
  // The states are listed, and their names kept, in the order written.
  for (const auto& item : states->Entries()) {
    const std::string& name = item.key;
    if (name.size() + 1 > kMaxAppearanceStateName) return Status::kNotApplicable;
    const PdfValue& entry = item.value;
    const bool off = name == "Off";
    if (!off && stateNames != nullptr) {
      const std::string slashed = "/" + name;
      r = AppendByteBuffer(stateNames, slashed.data(), static_cast<int32_t>(slashed.size()));
      if (!Ok(r)) return r;
    }
    r = AppendAppearance(list, off ? 1 : 0,
                         [&](APInfoTD* out) { return ReadAppearanceStream(ctx, entry, widget, out); });
    if (!Ok(r)) return r;
  }
  return Status::kOk;
}
