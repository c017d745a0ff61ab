/*
 * Remembers the decoded output of image streams so that a repeated image need not be decoded
 * again. Storing works in two steps: the first Store or StoreLength for a key leaves a note
 * without data, the next one fills that note and marks it held, and Find answers held entries
 * alone. Entries live until Clear; when a limit is reached new output is refused rather than older
 * output dropped.
 */
#include "graphics/image_chain_cache.h"

#include <dovrel/pdf_content.h>

namespace {

// The globals are compared by address and length, not content. A new parameter that changes what a
// filter makes must be added here, or images that differ in it alone would share one output.
bool SameParams(const FilterParamsTD& a, const FilterParamsTD& b) {
  return a.kind == b.kind && a.columns == b.columns && a.rows == b.rows && a.blackIs1 == b.blackIs1 &&
         a.colors == b.colors && a.k == b.k && a.encodedByteAlign == b.encodedByteAlign &&
         a.predictor == b.predictor && a.bitsPerComponent == b.bitsPerComponent &&
         a.jbig2Globals == b.jbig2Globals && a.jbig2GlobalsLength == b.jbig2GlobalsLength &&
         a.lzwForm == b.lzwForm && a.earlyChange == b.earlyChange && a.gifParam == b.gifParam &&
         a.dctOption == b.dctOption && a.jpxOption1 == b.jpxOption1 && a.jpxOption2 == b.jpxOption2 &&
         a.jpxIndexed == b.jpxIndexed && a.flags == b.flags && a.samplesUnwanted == b.samplesUnwanted;
}

bool SameKey(const ImageChainCacheTD::Key& a, const ImageChainCacheTD::Key& b) {
  if (a.ref.objectNumber != b.ref.objectNumber || a.ref.generation != b.ref.generation ||
      a.components != b.components || a.width != b.width || a.height != b.height ||
      a.bitsPerComponent != b.bitsPerComponent || a.pixelsUnwanted != b.pixelsUnwanted ||
      a.samplesUnheld != b.samplesUnheld ||
      a.filters.size() != b.filters.size())
    return false;
  for (size_t i = 0; i < a.filters.size(); ++i)
    if (!SameParams(a.filters[i], b.filters[i])) return false;
  return true;
}

// The entry for the key, noted or held; const or not as the entries are.
template <class Entries>
auto LookupIn(Entries& entries, const ImageChainCacheTD::Key& key) -> decltype(&entries.begin()->second) {
  // One object number can have several entries, because generation, sizes and filters may differ;
  // each is compared in full.
  auto [first, last] = entries.equal_range(key.ref.objectNumber);
  for (auto it = first; it != last; ++it)
    if (SameKey(it->second.key, key)) return &it->second;
  return nullptr;
}

}  // namespace

bool ImageChainCacheTD::CanKeep(const FilterListTD& list) {
  bool decodes = false;
  for (const FilterParamsTD& entry : list.entries) {
    if (entry.jbig2Globals != nullptr) return false;
    switch (entry.kind) {
      case FILTER_NONE: break;
      case FILTER_FLATE:
      case FILTER_LZW:
      case FILTER_ASCIIHEX:
      case FILTER_ASCII85:
      case FILTER_RUNLENGTH: decodes = true; break;
      default: return false;
    }
  }
  // A list that is empty or holds just FILTER_NONE decodes nothing, so there is no work to save.
  return decodes;
}

const ImageChainCacheTD::Entry* ImageChainCacheTD::Find(const Key& key) const {
  const Entry* entry = LookupIn(entries_, key);
  return entry != nullptr && entry->held ? entry : nullptr;
}

ImageChainCacheTD::Entry* ImageChainCacheTD::EntryToHold(const Key& key) {
  Entry* entry = LookupIn(entries_, key);
  if (entry == nullptr) {
    if (entries_.size() >= kMostEntries) return nullptr;
    Entry noted;
    noted.key = key;
    entries_.emplace(key.ref.objectNumber, std::move(noted));
    return nullptr;
  }
  return entry->held ? nullptr : entry;
}

void ImageChainCacheTD::Store(const Key& key, const ByteBufferTD& output, const FilterListTD& after) {
  if (output.data == nullptr || output.length <= 0) return;
  Entry* entry = EntryToHold(key);
  const size_t size = static_cast<size_t>(output.length);
  // bytes_ never exceeds kMostBytes, so the subtraction cannot wrap. An entry refused here stays a
  // note and may be filled by a later call.
  if (entry == nullptr || size > kMostEntryBytes || size > kMostBytes - bytes_) return;
  entry->bytes.assign(output.data, output.data + size);
  entry->position = output.position;
  entry->filters = after.entries;
  entry->held = true;
  bytes_ += size;
}

void ImageChainCacheTD::StoreLength(const Key& key, int32_t length, const FilterListTD& after) {
  if (length <= 0) return;
  Entry* entry = EntryToHold(key);
  if (entry == nullptr) return;
  // No bytes are held, so bytes_ does not change.
  entry->unheldLength = length;
  entry->filters = after.entries;
  entry->held = true;
}

void ImageChainCacheTD::Clear() {
  entries_.clear();
  bytes_ = 0;
}
