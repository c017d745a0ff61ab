#pragma once
// A parsed CMap: code space, code-to-CID ranges, notdef ranges, writing mode
// and the CMap it builds on (usecmap). Immutable once built.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace resvault {

// One code-space range: codes of `length` bytes whose every byte lies
// between the bytes of low and high at the same place.
struct CodespaceRangeTD {
  int32_t length = 0;  // 1 to 4
  uint8_t low[4] = {};
  uint8_t high[4] = {};
};

// Codes low..high of one byte length map to cid, cid + 1, ... (a notdef
// range maps them all to cid).
struct CidRangeTD {
  uint32_t low = 0;
  uint32_t high = 0;
  uint32_t cid = 0;
  int32_t length = 0;
};

// The fourth bytes that 4-byte ranges allow past the prefixes they share,
// one bit per byte value.
using FourthBytesTD = std::array<uint64_t, 4>;

// 4-byte ranges that share the span of their first three bytes, merged.
struct PrefixSpanTD {
  uint8_t low[3] = {};
  uint8_t high[3] = {};
  FourthBytesTD fourth{};
};

// The code space laid out for lookups, by length: a few ranges are walked;
// more are laid out as one bit per code (per 3-byte prefix for 4-byte
// codes). Past a prefix that some holds, the fourth byte is looked up by
// the prefix among ranges of one prefix, and among the spans the others
// share. Built once the code space is read: a lookup then costs little
// whatever the count of ranges.
struct CodespaceIndexTD {
  std::vector<CodespaceRangeTD> walked[4];  // by length - 1
  std::vector<uint64_t> bits[4];            // by length - 1; 2^24 bits for 4
  std::unordered_map<uint32_t, FourthBytesTD> fourthByPrefix;  // ranges of one 3-byte prefix
  std::vector<PrefixSpanTD> fourthBySpan;                      // the other 4-byte ranges
  // Per fourth byte: the spans that allow it, and when they are many, the
  // first two bytes they cover (one bit each), so that a code is held
  // against the few spans that can hold it, not every span.
  std::array<std::vector<uint32_t>, 256> spansByFourth;
  std::array<std::vector<uint64_t>, 256> spanPairsByFourth;
};

struct CMapTD {
  std::string name;
  std::string registry;
  std::string ordering;
  int32_t supplement = 0;
  int32_t writingMode = 0;  // 1 vertical
  bool identity = false;    // two-byte codes are their own CIDs
  std::vector<CodespaceRangeTD> codespace;
  std::vector<CidRangeTD> cids;     // sorted by (length, low)
  std::vector<CidRangeTD> notdefs;  // sorted by (length, low)
  std::string useCMapName;          // as the text named it
  std::shared_ptr<const CMapTD> parent;
  // Of codespace; null (the ranges are then walked) until IndexCodespace.
  std::shared_ptr<const CodespaceIndexTD> codespaceIndex;
};

// Lays the code space out for MatchCodespace; without room the ranges stay
// walked, with the same answers.
void IndexCodespace(CMapTD& cmap);

// The CID of a code of `length` bytes (1 to 4); 0 when nothing maps it.
// A code this CMap does not map is looked up in the CMap it builds on.
[[nodiscard]] uint32_t MapCodeToCid(const CMapTD& cmap, uint32_t code, int32_t length);

// True when the bytes at data (up to available bytes) start a code of the
// code space; *length is then its byte count. Codes are matched shortest
// first, as CMaps lay them out.
[[nodiscard]] bool MatchCodespace(const CMapTD& cmap, const uint8_t* data, size_t available, int32_t* length);

}  // namespace resvault
