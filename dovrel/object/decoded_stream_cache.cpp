/*
 * Keeps decoded stream bytes and hands them out again when the same encoded bytes arrive with an
 * equal filter chain. Find copies a kept result into the caller's buffer, while Share hands out
 * the block itself; both look it up through Match, which also stamps the entry as just used. Store
 * drops the entries with the oldest stamps until the new one fits both limits. heldBytes_ must
 * change together with entries_, since the eviction loop relies on it.
 */
#include "object/decoded_stream_cache.h"

#include <dovrel/pdf_result.h>

#include <algorithm>
#include <cstring>

#include "bytes/byte_buffer.h"

namespace {

// Leaves out the jbig2Globals pointer, which CanKeep requires to be null. A parameter added to
// FilterParamsTD that affects decoding must be compared here too, or two different results would
// pass as one.
bool SameParams(const FilterParamsTD& a, const FilterParamsTD& b) {
  return a.kind == b.kind && a.columns == b.columns && a.rows == b.rows && a.blackIs1 == b.blackIs1 &&
         a.colors == b.colors && a.k == b.k && a.encodedByteAlign == b.encodedByteAlign &&
         a.predictor == b.predictor && a.bitsPerComponent == b.bitsPerComponent &&
         a.jbig2GlobalsLength == b.jbig2GlobalsLength && a.lzwForm == b.lzwForm &&
         a.earlyChange == b.earlyChange && a.gifParam == b.gifParam && a.dctOption == b.dctOption &&
         a.jpxOption1 == b.jpxOption1 && a.jpxOption2 == b.jpxOption2 && a.jpxIndexed == b.jpxIndexed &&
         a.flags == b.flags;
}

bool SameChain(const std::vector<FilterParamsTD>& kept, const FilterListTD& list) {
  return kept.size() == list.entries.size() &&
         std::equal(kept.begin(), kept.end(), list.entries.begin(), SameParams);
}

}  // namespace

CDecodedStreamCache::CDecodedStreamCache(size_t maxEntries, size_t maxBytes)
    : maxEntries_(std::max<size_t>(maxEntries, 1)), maxBytes_(maxBytes) {}

bool CDecodedStreamCache::CanKeep(const FilterListTD& list) {
  return std::none_of(list.entries.begin(), list.entries.end(), [](const FilterParamsTD& entry) {
    return entry.kind == FILTER_JBIG2 || entry.jbig2Globals != nullptr || entry.jbig2GlobalsLength != 0;
  });
}

// The result points into entries_, so it holds only until Store or Clear changes the vector.
CDecodedStreamCache::Entry* CDecodedStreamCache::Match(const ByteBufferTD& encoded, const FilterListTD& list) {
  if (encoded.length <= 0 || encoded.data == nullptr || !CanKeep(list)) return nullptr;
  const size_t length = static_cast<size_t>(encoded.length);
  for (Entry& entry : entries_) {
    // The cheap tests of length and chain come first, so the bytes are compared only for likely
    // entries.
    if (entry.encoded.size() != length || !SameChain(entry.filters, list)) continue;
    if (std::memcmp(entry.encoded.data(), encoded.data, length) != 0) continue;
    entry.lastUse = ++useClock_;
    return &entry;
  }
  return nullptr;
}

bool CDecodedStreamCache::Find(const ByteBufferTD& encoded, const FilterListTD& list, ByteBufferTD* out) {
  const Entry* entry = Match(encoded, list);
  if (entry == nullptr) return false;
  // The kept block has one extra zero, so 251 kept bytes give a size of 250.
  const int32_t size = static_cast<int32_t>(entry->decoded->size() - 1);
  if (!Ok(ResetByteBuffer(out, size + 1))) return false;
  if (size > 0) std::memcpy(out->data, entry->decoded->data(), static_cast<size_t>(size));
  out->length = size;
  out->position = std::clamp(entry->position, 0, size);
  return true;
}

std::shared_ptr<const std::vector<uint8_t>> CDecodedStreamCache::Share(const ByteBufferTD& encoded,
                                                                     const FilterListTD& list) {
  const Entry* entry = Match(encoded, list);
  return entry == nullptr ? nullptr : entry->decoded;
}

void CDecodedStreamCache::Store(const std::vector<uint8_t>& encoded, const FilterListTD& list,
                                const ByteBufferTD& decoded) {
  if (encoded.empty() || decoded.length < 0 || (decoded.length > 0 && decoded.data == nullptr) || !CanKeep(list))
    return;
  const size_t bytes = encoded.size() + static_cast<size_t>(decoded.length);
  // Checked before evicting: a result over the whole limit would otherwise empty the cache and
  // still not fit.
  if (bytes > maxBytes_) return;
  while (!entries_.empty() && (entries_.size() >= maxEntries_ || heldBytes_ + bytes > maxBytes_)) {
    const auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                         [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    // Takes off what Store added: 100 encoded and 250 decoded bytes count as 350, and 100 + 251 -
    // 1 gives 350 back.
    heldBytes_ -= oldest->encoded.size() + oldest->decoded->size() - 1;
    entries_.erase(oldest);
  }
  Entry entry;
  entry.filters = list.entries;
  for (FilterParamsTD& params : entry.filters) params.jbig2Globals = nullptr;
  entry.encoded = encoded;
  auto kept = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(decoded.length) + 1, uint8_t{0});
  if (decoded.length > 0) std::memcpy(kept->data(), decoded.data, static_cast<size_t>(decoded.length));
  entry.decoded = std::move(kept);
  entry.position = decoded.position;
  entry.lastUse = ++useClock_;
  heldBytes_ += bytes;
  entries_.push_back(std::move(entry));
}

void CDecodedStreamCache::Clear() {
  entries_.clear();
  heldBytes_ = 0;
}
