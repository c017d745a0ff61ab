#include <gtest/gtest.h>

#include "codec_test_util.h"
#include "decode/codec_ascii.h"

namespace {

using namespace codectest;

struct DecodeCase {
  const char* in;
  int rc;
  Bytes out;
};

void RunDecodeCases(int32_t kind, const std::vector<DecodeCase>& cases) {
  for (const DecodeCase& c : cases) {
    Result r = Decode(Params(kind), B(c.in));
    EXPECT_EQ(r.rc, c.rc) << '"' << c.in << '"';
    EXPECT_EQ(r.out, c.out) << '"' << c.in << '"';
  }
}

TEST(CodecAsciiHex, Decode) {
  RunDecodeCases(FILTER_ASCIIHEX, {
      {"4 1 4>", CODEC_OK, {0x41, 0x40}},            // last single digit counts as followed by 0
      {"4G", CODEC_ERR_HEXDIGIT, {}},
      {"41>42", CODEC_OK, {0x41}},                   // stops at '>'
      {"", CODEC_OK, {}},
      {"\t\n\f\r 6a6B\r\n", CODEC_OK, {0x6A, 0x6B}},  // whitespace skipped, both cases
      {"4142 zz", CODEC_ERR_HEXDIGIT, {0x41, 0x42}},  // bytes before the bad character stay
  });
  // NUL is whitespace too.
  Result r = Decode(Params(FILTER_ASCIIHEX), Bytes{'7', 0, 'f'});
  EXPECT_EQ(r.rc, CODEC_OK);
  EXPECT_EQ(r.out, Bytes{0x7F});
}

TEST(CodecAscii85, Decode) {
  RunDecodeCases(FILTER_ASCII85, {
      {"9jqo^~>", CODEC_OK, B("Man ")},
      {"9jqo~>", CODEC_OK, B("Man")},                 // partial group of 4: three bytes
      {"9j~>", CODEC_OK, B("M")},
      {"9~>", CODEC_OK, {}},                          // a single character yields nothing
      {"z~>", CODEC_OK, {0, 0, 0, 0}},
      {"9jqo^z~>", CODEC_OK, {'M', 'a', 'n', ' ', 0, 0, 0, 0}},
      {"9jqz", CODEC_ERR_ASCII85, {}},                // 'z' inside a group
      {"9jqo^~", CODEC_OK, B("Man ")},                // the character after '~' is not examined
      {"9jqo^", CODEC_ERR_ASCII85, B("Man ")},        // no '~'
      {"9jqo^9jq", CODEC_ERR_ASCII85, B("Man Ma")},   // partial group kept
      {" 9j\nqo\x7f^{~>", CODEC_OK, B("Man ")},       // blanks, DEL and '{' skipped
      {"s8W-!~>", CODEC_OK, {0xFF, 0xFF, 0xFF, 0xFF}},
      // Five 'u' are 85^5 - 1: taken modulo 2^32.
      {"uuuuu~>", CODEC_OK, {0x08, 0x78, 0x0E, 0xC4}},
  });
}

TEST(CodecAscii85, EncodeLayout) {
  struct Case {
    Bytes in;
    int terminator;
    std::string out;
  };
  const std::vector<Case> cases = {
      {B("Man "), 2, "9jqo^~>\n"},
      {B("Man"), 0, "9jqo\n"},
      {{0, 0, 0, 0, 'M'}, 2, "z9`~>\n"},
      {{0, 0, 0}, 0, "!!!!\n"},  // a short last group is never 'z'
      {{}, 2, "~>\n"},
  };
  for (const Case& c : cases) {
    Result r = Encode(Params(FILTER_ASCII85), c.in, c.terminator);
    EXPECT_EQ(r.rc, CODEC_OK);
    EXPECT_EQ(std::string(r.out.begin(), r.out.end()), c.out);
  }
  // Lines break once 65 characters or more were written: 13 groups of 5.
  Result r = Encode(Params(FILTER_ASCII85), Bytes(14 * 4, 'x'), 0);
  std::string text(r.out.begin(), r.out.end());
  EXPECT_EQ(text.find('\n'), 65u);
  EXPECT_EQ(text.size(), 14u * 5 + 2);
}

TEST(CodecAsciiHex, EncodeLowerCaseWithoutTerminator) {
  Result r = Encode(Params(FILTER_ASCIIHEX), {0x00, 0xAB, 0x7F});
  EXPECT_EQ(r.rc, CODEC_OK);
  EXPECT_EQ(r.out, B("00ab7f"));
}

}  // namespace
