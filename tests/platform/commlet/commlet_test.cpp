// Commlet: which reading wins, and that nothing is written past the buffer.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commlet/commlet.h"

namespace {

// Converts into exactly strlen + 1 units followed by guard units.
std::u16string Convert(const std::string& src) {
  const size_t room = src.size() + 1;
  std::vector<char16_t> buffer(room + 4, 0xBEEF);
  std::fill_n(buffer.begin(), room, 0);
  commlet::convert(buffer.data(), src.c_str());
  for (size_t i = room; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xBEEF) << "written past the buffer";
  return std::u16string(buffer.data());
}

TEST(Commlet, Utf8ThenCp932ThenLatin1) {
  struct Case {
    std::string in;
    std::u16string out;
  };
  const Case cases[] = {
      {"\xC3\xA9", u"\u00E9"},                        // "é" in UTF-8
      {"\x8A\xBF", u"\u6F22"},                        // a kanji in Shift-JIS
      {"\xE9", u"\u00E9"},                            // a lone 0xE9: Latin-1
      {"abc", u"abc"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},            // four bytes, two units
      {"a\xE6", u"a\u00E6"},                          // truncated UTF-8, truncated CP932
      {"\x82\xA0x", u"\u3042x"},                      // Shift-JIS hiragana and ASCII
      {"\x81", u"\u0081"},                            // truncated Shift-JIS
      {"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(Convert(c.in), c.out);
}

TEST(Commlet, NullSourceWritesNothing) {
  char16_t buffer[2] = {0x41, 0x42};
  commlet::convert(buffer, nullptr);
  EXPECT_EQ(buffer[0], 0x41);
}

}  // namespace
