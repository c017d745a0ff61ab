#pragma once
// The character classes every reader of PDF bytes shares: one table, and a
// named test for each set a reader uses. The sets differ on purpose: the
// object tokenizer's white space is TAB, LF, CR and space; content streams
// also pass over NUL; hexadecimal data also over form feed; the
// file-structure reader uses the C library's set.

#include <array>
#include <cstdint>

namespace char_class {

enum : uint8_t {
  kWhite = 0x01,      // TAB LF CR space
  kNul = 0x02,        // NUL
  kFormFeed = 0x04,   // FF
  kVerticalTab = 0x08,
  kDelimiter = 0x10,  // ( ) < > [ ] { }
  kSlash = 0x20,      // '/'
  kHexDigit = 0x40,   // 0-9 a-f A-F
};

constexpr std::array<uint8_t, 256> MakeTable() {
  std::array<uint8_t, 256> t{};
  for (unsigned char c : {'\t', '\n', '\r', ' '}) t[c] |= kWhite;
  t[0] |= kNul;
  t['\f'] |= kFormFeed;
  t['\v'] |= kVerticalTab;
  for (unsigned char c : {'(', ')', '<', '>', '[', ']', '{', '}'}) t[c] |= kDelimiter;
  t['/'] |= kSlash;
  for (int c = '0'; c <= '9'; ++c) t[c] |= kHexDigit;
  for (int c = 'a'; c <= 'f'; ++c) t[c] |= kHexDigit;
  for (int c = 'A'; c <= 'F'; ++c) t[c] |= kHexDigit;
  return t;
}

inline constexpr std::array<uint8_t, 256> kTable = MakeTable();

constexpr bool Has(uint8_t c, uint8_t classes) { return (kTable[c] & classes) != 0; }

}  // namespace char_class

// White space between object tokens.
constexpr bool IsTokenWhite(uint8_t c) { return char_class::Has(c, char_class::kWhite); }
// White space between content-stream tokens (NUL too).
constexpr bool IsContentWhite(uint8_t c) { return char_class::Has(c, char_class::kWhite | char_class::kNul); }
// White space inside hexadecimal data (NUL and form feed too).
constexpr bool IsHexDataWhite(uint8_t c) {
  return char_class::Has(c, char_class::kWhite | char_class::kNul | char_class::kFormFeed);
}
// The C library's white space (form feed and vertical tab too, no NUL).
constexpr bool IsCWhite(uint8_t c) {
  return char_class::Has(c, char_class::kWhite | char_class::kFormFeed | char_class::kVerticalTab);
}
// ( ) < > [ ] { }
constexpr bool IsDelimiter(uint8_t c) { return char_class::Has(c, char_class::kDelimiter); }
// A delimiter, or the '/' that starts a name.
constexpr bool IsDelimiterOrSlash(uint8_t c) { return char_class::Has(c, char_class::kDelimiter | char_class::kSlash); }

// 0 to 15 for a hexadecimal digit, -1 for any other byte.
constexpr int HexDigitValue(uint8_t c) {
  if (!char_class::Has(c, char_class::kHexDigit)) return -1;
  if (c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}
