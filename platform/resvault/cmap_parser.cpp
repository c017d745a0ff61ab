/*
 * Turns CMap text into sorted, searchable mapping tables. ParseCMapText pulls tokens one at a time
 * and remembers the previous one, because a value is recognised by the name before it. When a
 * block opens, a reader takes over the same tokenizer, so the main loop resumes wherever that
 * reader stopped. Entries are appended in text order; sorting and indexing come last, since binary
 * search needs the order and the index needs the full code space.
 */
#include "resvault/cmap_parser.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "resvault/cmap_tokens.h"

namespace resvault {
namespace {

// A decimal CID or number; false for anything else or beyond 32 bits.
bool ParseUnsigned(const CMapTokenTD& token, uint32_t* value) {
  // Numbers arrive as keywords. Ten characters are enough for 4294967295 and keep the 64-bit sum
  // from overflowing before the range check at the end.
  if (token.kind != CMapTokenKind::Keyword || token.text.empty() || token.text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : token.text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFull) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

// A code from a hexadecimal string of 1 to 4 bytes.
bool CodeFromHex(const CMapTokenTD& token, uint32_t* code, int32_t* length) {
  if (token.kind != CMapTokenKind::HexString || token.text.empty() || token.text.size() > 4) return false;
  uint32_t v = 0;
  // The first byte is the most significant: 8140 gives 0x81, then 0x8140. Without the cast, a
  // signed char holding 0x81 would set all the higher bits.
  for (char c : token.text) v = v << 8 | static_cast<uint8_t>(c);
  *code = v;
  *length = static_cast<int32_t>(token.text.size());
  return true;
}

bool IsEnd(const CMapTokenTD& token, const char* keyword) {
  return token.kind == CMapTokenKind::End || (token.kind == CMapTokenKind::Keyword && token.text == keyword);
}

// Each entry is `arity` tokens; an entry that does not parse is dropped and
// reading goes on with the token after it. Every token read consumes input,
// so the block ends with the data at the latest.
template <typename Entry>
void ReadBlock(CMapTokenizer& tokens, const char* endKeyword, int arity, Entry&& entry) {
  CMapTokenTD parts[3];
  for (;;) {
    for (int k = 0; k < arity; ++k) {
      parts[k] = tokens.Next();
      // The end is looked for at every token, so an entry cut short is never passed on: two codes
      // followed by the end keyword store no range.
      if (IsEnd(parts[k], endKeyword)) return;
    }
    entry(parts);
  }
}

void ReadCodespace(CMapTokenizer& tokens, CMapTD& cmap) {
  ReadBlock(tokens, "endcodespacerange", 2, [&](const CMapTokenTD* p) {
    if (p[0].kind != CMapTokenKind::HexString || p[0].text.size() != p[1].text.size()) return;
    if (p[0].text.empty() || p[0].text.size() > 4) return;
    CodespaceRangeTD r;
    const size_t n = std::min(p[0].text.size(), sizeof r.low);  // at most 4, checked above
    r.length = static_cast<int32_t>(n);
    // Bytes stay separate because each is bounded on its own. With 8140 to 9FFC, the code 0x8205
    // lies between the two as a number but is outside, as its second byte is below 0x40.
    std::memcpy(r.low, p[0].text.data(), n);
    std::memcpy(r.high, p[1].text.data(), n);
    cmap.codespace.push_back(r);
  });
}

void ReadRanges(CMapTokenizer& tokens, const char* endKeyword, bool notdef, std::vector<CidRangeTD>& out) {
  ReadBlock(tokens, endKeyword, 3, [&](const CMapTokenTD* p) {
    CidRangeTD r;
    int32_t highLength = 0;
    if (!CodeFromHex(p[0], &r.low, &r.length) || !CodeFromHex(p[1], &r.high, &highLength)) return;
    // With low 0x20, high 0x7E and CID 1, the last code gets 1 + 94 = 95. Rejecting high below low
    // first keeps the subtraction that follows from wrapping.
    if (highLength != r.length || r.high < r.low || !ParseUnsigned(p[2], &r.cid)) return;
    // The last CID of the range must stay within 32 bits.
    if (!notdef && r.high - r.low > 0xFFFFFFFFu - r.cid) return;
    out.push_back(r);
  });
}

void ReadCidChars(CMapTokenizer& tokens, std::vector<CidRangeTD>& out) {
  ReadBlock(tokens, "endcidchar", 2, [&](const CMapTokenTD* p) {
    CidRangeTD r;
    if (!CodeFromHex(p[0], &r.low, &r.length) || !ParseUnsigned(p[1], &r.cid)) return;
    r.high = r.low;
    out.push_back(r);
  });
}

void SortRanges(std::vector<CidRangeTD>& ranges) {
  // The length comes first since 20 and 0020 are different codes with the same number. Stability
  // keeps text order among equal starts, and the lookup takes the last of them, so a later entry
  // wins.
  std::stable_sort(ranges.begin(), ranges.end(), [](const CidRangeTD& a, const CidRangeTD& b) {
    return a.length < b.length || (a.length == b.length && a.low < b.low);
  });
}

}  // namespace

bool ParseCMapText(const uint8_t* data, size_t length, CMapTD& cmap) {
  if (data == nullptr) return false;
  CMapTokenizer tokens(data, length);
  CMapTokenTD previous;
  for (CMapTokenTD token = tokens.Next(); token.kind != CMapTokenKind::End; token = tokens.Next()) {
    if (token.kind == CMapTokenKind::Keyword) {
      const std::string& word = token.text;
      if (word == "begincodespacerange") {
        ReadCodespace(tokens, cmap);
      } else if (word == "begincidrange") {
        ReadRanges(tokens, "endcidrange", false, cmap.cids);
      } else if (word == "begincidchar") {
        ReadCidChars(tokens, cmap.cids);
      } else if (word == "beginnotdefrange") {
        ReadRanges(tokens, "endnotdefrange", true, cmap.notdefs);
      } else if (word == "beginnotdefchar") {
        std::vector<CidRangeTD> chars;
        ReadCidChars(tokens, chars);
        cmap.notdefs.insert(cmap.notdefs.end(), chars.begin(), chars.end());
      } else if (word == "usecmap" && previous.kind == CMapTokenKind::Name) {
        cmap.useCMapName = previous.text;
      } else if (word == "endcmap") {
        break;
      } else if (previous.kind == CMapTokenKind::Name) {
        uint32_t value = 0;
        // In "/WMode 1 def" the value is the token right after the name. A number other than 1
        // gives 0; a word that is not a number changes nothing.
        if (previous.text == "WMode" && ParseUnsigned(token, &value)) cmap.writingMode = value == 1 ? 1 : 0;
        if (previous.text == "Supplement" && ParseUnsigned(token, &value) && value <= 0x7FFFFFFF)
          cmap.supplement = static_cast<int32_t>(value);
      }
    } else if (token.kind == CMapTokenKind::LiteralString && previous.kind == CMapTokenKind::Name) {
      if (previous.text == "Registry") cmap.registry = token.text;
      if (previous.text == "Ordering") cmap.ordering = token.text;
    } else if (token.kind == CMapTokenKind::Name && previous.kind == CMapTokenKind::Name &&
               previous.text == "CMapName") {
      cmap.name = token.text;
    }
    previous = std::move(token);
  }
  SortRanges(cmap.cids);
  SortRanges(cmap.notdefs);
  IndexCodespace(cmap);
  return !cmap.cids.empty() || !cmap.notdefs.empty() || !cmap.codespace.empty() || !cmap.useCMapName.empty();
}

}  // namespace resvault
