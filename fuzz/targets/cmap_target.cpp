// CMap text as fonts give it: the ToUnicode parser and the CMap parser of
// embedded /Encoding streams read the same bytes, then codes taken from the
// input are mapped through what they built.

#include <algorithm>
#include <memory>

#include "fuzz_targets.h"
#include "resvault/cmap_parser.h"
#include "resvault/cmap_record.h"
#include "resvault/resvault.h"
#include "text/cid_font.h"
#include "text/cid_font_reader.h"
#include "text/font_types.h"
#include "text/glyph_widths.h"

namespace fuzz_cmap {

// Codes looked up per input; the lookups are cheap, the bound keeps a large
// input from spending its time there.
constexpr size_t kMaxLookups = 1024;

enum CMapFault : int {
  kFaultToUnicodeOrder = 1,   // entries not sorted by source code
  kFaultCodespaceLength = 2,  // a code-space range outside 1..4 bytes
  kFaultCidRangeOrder = 3,    // CID ranges not sorted by (length, low)
  kFaultMatchLength = 4,      // a matched code longer than the bytes given
};

int CheckToUnicode(const uint8_t* data, size_t size) {
  FontTD font;
  if (!Ok(ParseToUnicodeCMap(&font, static_cast<int32_t>(size), data))) return 0;
  const auto& entries = font.toUnicode.entries();
  for (size_t i = 1; i < entries.size(); ++i) {
    if (entries[i].sourceCode < entries[i - 1].sourceCode) return kFaultToUnicodeOrder;
  }
  const int32_t count = static_cast<int32_t>(entries.size());
  for (size_t i = 0; i + 1 < size && i < kMaxLookups; ++i) {
    uint16_t other = 0;
    (void)LookupToUnicodeValue(&font, entries.data(), count, data[i], 1, &other);
    const uint16_t code = static_cast<uint16_t>(data[i] << 8 | data[i + 1]);
    (void)LookupToUnicodeValue(&font, entries.data(), count, code, 2, &other);
  }
  return 0;
}

bool RangeBefore(const resvault::CidRangeTD& a, const resvault::CidRangeTD& b) {
  return a.length != b.length ? a.length < b.length : a.low < b.low;
}

int CheckCMap(const resvault::CMapTD& cmap, const uint8_t* data, size_t size) {
  for (const auto& range : cmap.codespace) {
    if (range.length < 1 || range.length > 4) return kFaultCodespaceLength;
  }
  for (const auto* list : {&cmap.cids, &cmap.notdefs}) {
    if (!std::is_sorted(list->begin(), list->end(), RangeBefore)) return kFaultCidRangeOrder;
  }
  size_t at = 0;
  for (size_t n = 0; at < size && n < kMaxLookups; ++n) {
    int32_t length = 0;
    if (resvault::MatchCodespace(cmap, data + at, size - at, &length)) {
      if (length < 1 || static_cast<size_t>(length) > size - at) return kFaultMatchLength;
      uint32_t code = 0;
      for (int32_t k = 0; k < length; ++k) code = code << 8 | data[at + k];
      (void)resvault::MapCodeToCid(cmap, code, length);
      at += static_cast<size_t>(length);
    } else {
      (void)resvault::MapCodeToCid(cmap, data[at], 1);
      ++at;
    }
  }
  return 0;
}

}  // namespace fuzz_cmap

int FuzzCMapOne(const uint8_t* data, size_t size) {
  using namespace fuzz_cmap;
  if (size > kFuzzMaxInputSize) return 0;
  if (int fault = CheckToUnicode(data, size)) return fault;

  resvault::CMapTD parsed;
  if (resvault::ParseCMapText(data, size, parsed)) {
    if (int fault = CheckCMap(parsed, data, size)) return fault;
  }
  // The embedded path resolves usecmap among the predefined CMaps.
  std::shared_ptr<const resvault::CMapTD> embedded;
  if (Resvault_ParseEmbeddedCMap(data, size, &embedded) == 0 && embedded) {
    if (int fault = CheckCMap(*embedded, data, size)) return fault;
  }
  return 0;
}
