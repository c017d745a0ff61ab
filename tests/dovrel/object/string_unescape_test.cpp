#include "object/string_unescape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Fn = void (*)(std::string*, int32_t*);

struct Case {
  std::string in;
  std::string full;   // UnescapeLiteralString
  std::string basic;  // UnescapeLiteralBasic
};

TEST(StringUnescapeTest, LiteralEscapes) {
  const Case cases[] = {
      {"a\\nb", "a\nb", "a\nb"},
      {"\\r\\t\\f\\(\\)\\\\", "\r\t\f()\\", "\r\t\f()\\"},
      {"\\b", "\b", "\\b"},
      {"\\101", "A", "\\101"},
      {"\\0612", "12", "\\0612"},          // three digits at most
      {"\\7x", "\x07x", "\\7x"},           // one digit ends at a non-octal
      {"\\777", "\xFF", "\\777"},          // taken modulo 256
      {"ab\\\ncd", "abcd", "abcd"},         // continuation with LF
      {"ab\\\n\rcd", "abcd", "abcd"},       // LF and the CR right after it
      {"ab\\\r\ncd", "ab\ncd", "ab\ncd"},   // a CR alone is dropped; the LF stays
      {"\\q", "\\q", "\\q"},               // unknown escapes keep both
      {"end\\", "end\\", "end\\"},          // a lone backslash at the end
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    for (auto [fn, expected] : {std::pair<Fn, std::string>{UnescapeLiteralString, c.full},
                                std::pair<Fn, std::string>{UnescapeLiteralBasic, c.basic}}) {
      std::string s = c.in;
      int32_t n = static_cast<int32_t>(s.size());
      fn(&s, &n);
      EXPECT_EQ(s, expected);
      EXPECT_EQ(n, static_cast<int32_t>(expected.size()));
    }
  }
}

TEST(StringUnescapeTest, OnlyTheFirstNBytesAreWalked) {
  std::string s = "a\\nb\\n";
  int32_t n = 3;  // "a" and one escape; the rest is not taken
  UnescapeLiteralString(&s, &n);
  EXPECT_EQ(s, "a\n");
  s = "abc";
  n = 99;  // beyond the string: no overrun
  UnescapeLiteralString(&s, &n);
  EXPECT_EQ(s, "abc");
}

TEST(StringUnescapeTest, Utf16EscapesAtEvenPositions) {
  struct U {
    std::string in;
    std::string out;
  };
  const U cases[] = {
      {std::string("\\\\"), "\\"},
      {std::string("\\r\\n\\f"), "rnf"},
      {std::string("x\\\\"), "x\\\\"},     // odd index: copied
      {std::string("\\x"), "\\x"},
      {std::string("\\"), "\\"},          // nothing after it reads as 0
  };
  for (const U& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    std::string s = c.in;
    int32_t n = static_cast<int32_t>(s.size());
    UnescapeUtf16String(&s, &n);
    EXPECT_EQ(s, c.out);
    EXPECT_EQ(n, static_cast<int32_t>(c.out.size()));
  }
}

}  // namespace
