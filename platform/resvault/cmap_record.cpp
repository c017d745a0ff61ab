#include "resvault/cmap_record.h"

#include <algorithm>
#include <array>
#include <map>
#include <new>

namespace resvault {
namespace {

// Ranges are sorted by (length, low); the candidate is the last range that
// starts at or before the code.
const CidRangeTD* FindRange(const std::vector<CidRangeTD>& ranges, uint32_t code, int32_t length) {
  auto after = std::upper_bound(ranges.begin(), ranges.end(), std::make_pair(length, code),
                                [](const std::pair<int32_t, uint32_t>& key, const CidRangeTD& r) {
                                  return key.first < r.length || (key.first == r.length && key.second < r.low);
                                });
  if (after == ranges.begin()) return nullptr;
  const CidRangeTD& r = *(after - 1);
  if (r.length != length || code > r.high) return nullptr;
  return &r;
}

// usecmap chains are bounded when they are built; this is a second stop.
constexpr int kMaxChain = 16;

// Up to this many ranges of one length are walked: laying them out would
// cost more than walking them does.
constexpr size_t kWalkedRanges = 8;

bool BitAt(const std::vector<uint64_t>& bits, uint32_t at) { return ((bits[at >> 6] >> (at & 63)) & 1) != 0; }

// The codes (or prefixes) of `dims` bytes (1 to 3) that some range's first
// dims bytes hold, one bit each: a sweep over the first byte carrying a 2D
// difference table of the other two, so the work is 2^(8 * dims) plus a
// few steps per range, whatever the ranges cover.
std::vector<uint64_t> CoverBits(const std::vector<const CodespaceRangeTD*>& ranges, int dims) {
  constexpr int kSide = 257;  // one past the last byte value, for the closing edges
  const size_t cells = size_t{1} << (8 * dims);
  std::vector<uint64_t> bits((cells + 63) / 64, 0);
  // Bytes past dims count as the full span, so one sweep serves every length.
  const auto lo = [dims](const CodespaceRangeTD* r, int k) { return k < dims ? r->low[k] : 0; };
  const auto hi = [dims](const CodespaceRangeTD* r, int k) { return k < dims ? r->high[k] : 0; };
  std::vector<std::vector<std::pair<const CodespaceRangeTD*, int>>> events(kSide);
  for (const CodespaceRangeTD* r : ranges) {
    bool empty = false;
    for (int k = 0; k < dims; ++k) empty = empty || r->low[k] > r->high[k];
    if (empty) continue;
    events[r->low[0]].emplace_back(r, 1);
    events[r->high[0] + 1].emplace_back(r, -1);
  }
  std::vector<int32_t> difference(size_t{kSide} * kSide, 0);
  std::vector<int32_t> row(kSide, 0);
  for (int first = 0; first < 256; ++first) {
    for (const auto& [r, sign] : events[first]) {
      const int a = lo(r, 1), b = hi(r, 1) + 1, c = lo(r, 2), d = hi(r, 2) + 1;
      difference[static_cast<size_t>(a) * kSide + c] += sign;
      difference[static_cast<size_t>(a) * kSide + d] -= sign;
      difference[static_cast<size_t>(b) * kSide + c] -= sign;
      difference[static_cast<size_t>(b) * kSide + d] += sign;
    }
    // Prefix sums over the two other bytes give how many ranges hold each code.
    std::fill(row.begin(), row.end(), 0);
    const int second = dims >= 2 ? 256 : 1;
    const int third = dims >= 3 ? 256 : 1;
    for (int x = 0; x < second; ++x) {
      int32_t across = 0;
      for (int y = 0; y < third; ++y) {
        across += difference[static_cast<size_t>(x) * kSide + y];
        row[static_cast<size_t>(y)] += across;
        if (row[static_cast<size_t>(y)] <= 0) continue;
        const uint32_t code = (static_cast<uint32_t>(first) << (8 * (dims - 1))) |
                              (dims >= 2 ? static_cast<uint32_t>(x) << (8 * (dims - 2)) : 0) |
                              (dims >= 3 ? static_cast<uint32_t>(y) : 0);
        bits[code >> 6] |= uint64_t{1} << (code & 63);
      }
    }
  }
  return bits;
}

bool Inside(const CodespaceRangeTD& r, const uint8_t* data, int32_t n) {
  for (int32_t k = 0; k < n; ++k) {
    if (data[k] < r.low[k] || data[k] > r.high[k]) return false;
  }
  return true;
}

bool FourthAllowed(const FourthBytesTD& fourth, uint8_t byte) { return ((fourth[byte >> 6] >> (byte & 63)) & 1) != 0; }

bool InsideSpan(const PrefixSpanTD& span, const uint8_t* data) {
  for (int k = 0; k < 3; ++k) {
    if (data[k] < span.low[k] || data[k] > span.high[k]) return false;
  }
  return true;
}

void AllowFourth(FourthBytesTD& fourth, uint8_t low, uint8_t high) {
  for (uint32_t b = low; b <= high; ++b) fourth[b >> 6] |= uint64_t{1} << (b & 63);
}

// The 4-byte ranges laid out past their prefix bits: merged per prefix when
// their first three bytes are one prefix, else per span of those bytes. A
// code space whose ranges share a prefix then costs one look per code,
// however many they are.
void IndexFourthBytes(const std::vector<const CodespaceRangeTD*>& ranges, CodespaceIndexTD& index) {
  std::map<std::array<uint8_t, 6>, size_t> spans;
  for (const CodespaceRangeTD* r : ranges) {
    if (r->low[0] > r->high[0] || r->low[1] > r->high[1] || r->low[2] > r->high[2] || r->low[3] > r->high[3]) {
      continue;  // holds no code
    }
    if (r->low[0] == r->high[0] && r->low[1] == r->high[1] && r->low[2] == r->high[2]) {
      const uint32_t prefix = static_cast<uint32_t>(r->low[0]) << 16 | static_cast<uint32_t>(r->low[1]) << 8 | r->low[2];
      AllowFourth(index.fourthByPrefix[prefix], r->low[3], r->high[3]);
      continue;
    }
    const std::array<uint8_t, 6> key{r->low[0], r->low[1], r->low[2], r->high[0], r->high[1], r->high[2]};
    const auto [at, added] = spans.emplace(key, index.fourthBySpan.size());
    if (added) {
      PrefixSpanTD span;
      for (int k = 0; k < 3; ++k) {
        span.low[k] = r->low[k];
        span.high[k] = r->high[k];
      }
      index.fourthBySpan.push_back(span);
    }
    AllowFourth(index.fourthBySpan[at->second].fourth, r->low[3], r->high[3]);
  }
  std::vector<CodespaceRangeTD> covered;
  std::vector<const CodespaceRangeTD*> pointers;
  for (int byte = 0; byte < 256; ++byte) {
    std::vector<uint32_t>& spans = index.spansByFourth[static_cast<size_t>(byte)];
    for (size_t i = 0; i < index.fourthBySpan.size(); ++i) {
      if (FourthAllowed(index.fourthBySpan[i].fourth, static_cast<uint8_t>(byte))) spans.push_back(static_cast<uint32_t>(i));
    }
    if (spans.size() <= kWalkedRanges) continue;
    covered.clear();
    for (const uint32_t i : spans) {
      CodespaceRangeTD r;
      r.length = 2;
      for (int k = 0; k < 2; ++k) {
        r.low[k] = index.fourthBySpan[i].low[k];
        r.high[k] = index.fourthBySpan[i].high[k];
      }
      covered.push_back(r);
    }
    pointers.clear();
    for (const CodespaceRangeTD& r : covered) pointers.push_back(&r);
    index.spanPairsByFourth[static_cast<size_t>(byte)] = CoverBits(pointers, 2);
  }
}

// Whether the first n bytes at data are a code of the indexed code space.
bool IndexedCode(const CodespaceIndexTD& index, const uint8_t* data, int32_t n) {
  const auto at = static_cast<size_t>(n - 1);
  if (!index.bits[at].empty()) {
    uint32_t code = 0;
    for (int32_t k = 0; k < n && k < 3; ++k) code = (code << 8) | data[k];
    if (!BitAt(index.bits[at], code)) return false;
    if (n <= 3) return true;
    // Laid out 4-byte ranges: the fourth byte among those the prefix allows.
    const uint8_t fourth = data[3];
    const auto found = index.fourthByPrefix.find(code);
    if (found != index.fourthByPrefix.end() && FourthAllowed(found->second, fourth)) return true;
    const std::vector<uint64_t>& pairs = index.spanPairsByFourth[fourth];
    if (!pairs.empty() && !BitAt(pairs, static_cast<uint32_t>(data[0]) << 8 | data[1])) return false;
    for (const uint32_t i : index.spansByFourth[fourth]) {
      if (InsideSpan(index.fourthBySpan[i], data)) return true;
    }
    return false;
  }
  for (const CodespaceRangeTD& r : index.walked[at]) {
    if (Inside(r, data, n)) return true;
  }
  return false;
}

}  // namespace

uint32_t MapCodeToCid(const CMapTD& cmap, uint32_t code, int32_t length) {
  if (length < 1 || length > 4) return 0;
  const CMapTD* current = &cmap;
  for (int depth = 0; current != nullptr && depth < kMaxChain; ++depth) {
    if (current->identity) return length == 2 && code <= 0xFFFF ? code : 0;
    if (const CidRangeTD* r = FindRange(current->cids, code, length)) return r->cid + (code - r->low);
    if (const CidRangeTD* r = FindRange(current->notdefs, code, length)) return r->cid;
    current = current->parent.get();
  }
  return 0;
}

bool MatchCodespace(const CMapTD& cmap, const uint8_t* data, size_t available, int32_t* length) {
  const CMapTD* current = &cmap;
  for (int depth = 0; current != nullptr && depth < kMaxChain; ++depth) {
    if (current->identity) {
      if (available < 2) return false;
      *length = 2;
      return true;
    }
    if (!current->codespace.empty()) {
      if (const CodespaceIndexTD* index = current->codespaceIndex.get()) {
        for (int32_t n = 1; n <= 4 && static_cast<size_t>(n) <= available; ++n) {
          if (IndexedCode(*index, data, n)) {
            *length = n;
            return true;
          }
        }
        return false;
      }
      for (int32_t n = 1; n <= 4 && static_cast<size_t>(n) <= available; ++n) {
        for (const CodespaceRangeTD& r : current->codespace) {
          if (r.length != n) continue;
          bool inside = true;
          for (int32_t k = 0; k < n && inside; ++k) inside = data[k] >= r.low[k] && data[k] <= r.high[k];
          if (inside) {
            *length = n;
            return true;
          }
        }
      }
      return false;
    }
    current = current->parent.get();
  }
  return false;
}

void IndexCodespace(CMapTD& cmap) {
  cmap.codespaceIndex.reset();
  try {
    auto index = std::make_shared<CodespaceIndexTD>();
    std::array<std::vector<const CodespaceRangeTD*>, 4> byLength;
    for (const CodespaceRangeTD& r : cmap.codespace) {
      if (r.length >= 1 && r.length <= 4) byLength[static_cast<size_t>(r.length - 1)].push_back(&r);
    }
    for (size_t at = 0; at < 4; ++at) {
      const std::vector<const CodespaceRangeTD*>& ranges = byLength[at];
      if (ranges.size() > kWalkedRanges) {
        index->bits[at] = CoverBits(ranges, std::min<int>(static_cast<int>(at) + 1, 3));
        if (at == 3) IndexFourthBytes(ranges, *index);
      } else {
        for (const CodespaceRangeTD* r : ranges) index->walked[at].push_back(*r);
      }
    }
    cmap.codespaceIndex = std::move(index);
  } catch (const std::bad_alloc&) {
    // The ranges stay walked.
  }
}

}  // namespace resvault
