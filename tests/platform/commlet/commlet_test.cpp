// Commlet: which reading wins, and that nothing is written past the buffer.

#include <iconv.h>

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

// The C library's converter from `charset` to UTF-16LE; false when it
// refuses the bytes.
bool ConvertedByIconv(iconv_t cd, const std::string& in, std::u16string* out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::vector<char16_t> units(in.size() + 1);
  char* from = const_cast<char*>(in.data());
  size_t fromLeft = in.size();
  char* to = reinterpret_cast<char*>(units.data());
  size_t toLeft = units.size() * sizeof(char16_t);
  if (iconv(cd, &from, &fromLeft, &to, &toLeft) == static_cast<size_t>(-1) || fromLeft != 0) return false;
  if (iconv(cd, nullptr, nullptr, &to, &toLeft) == static_cast<size_t>(-1)) return false;
  out->assign(units.data(), units.size() - toLeft / sizeof(char16_t));
  return true;
}

// UTF-8 is read exactly as the C library's converter reads it: every lead
// byte, with continuation bytes at and just past the edges that decide
// overlong forms, surrogates, the end of Unicode and cut sequences.
TEST(Commlet, ReadsUtf8AsTheCLibraryDoes) {
  const iconv_t utf8 = iconv_open("UTF-16LE", "UTF-8");
  const iconv_t cp932 = iconv_open("UTF-16LE", "CP932");
  ASSERT_NE(utf8, reinterpret_cast<iconv_t>(-1));
  ASSERT_NE(cp932, reinterpret_cast<iconv_t>(-1));
  const auto expected = [&](const std::string& in) {
    std::u16string out;
    if (ConvertedByIconv(utf8, in, &out) || ConvertedByIconv(cp932, in, &out)) return out;
    out.clear();
    for (const char c : in) out += static_cast<char16_t>(static_cast<unsigned char>(c));
    return out;
  };
  const unsigned char edges[] = {0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
  int checked = 0;
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    for (const unsigned char second : edges) {
      std::string in{static_cast<char>(lead), static_cast<char>(second)};
      EXPECT_EQ(Convert(in), expected(in)) << std::hex << lead << " " << int{second};
      ++checked;
      if (lead < 0xE0) continue;
      for (const unsigned char third : edges) {
        in.resize(2);
        in += static_cast<char>(third);
        EXPECT_EQ(Convert(in), expected(in)) << std::hex << lead << " " << int{second} << " " << int{third};
        if (lead < 0xF0) continue;
        for (const unsigned char fourth : edges) {
          in.resize(3);
          in += static_cast<char>(fourth);
          EXPECT_EQ(Convert(in + "z"), expected(in + "z")) << std::hex << lead << " " << int{second};
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 17000);
  iconv_close(utf8);
  iconv_close(cp932);
}

TEST(Commlet, NullSourceWritesNothing) {
  char16_t buffer[2] = {0x41, 0x42};
  commlet::convert(buffer, nullptr);
  EXPECT_EQ(buffer[0], 0x41);
}

}  // namespace
