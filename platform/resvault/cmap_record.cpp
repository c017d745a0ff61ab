#include "resvault/cmap_record.h"

#include <algorithm>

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

}  // namespace resvault
