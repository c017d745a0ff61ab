// The content tokenizer, string operands and device colours.

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_result.h>

#include "content/content_interpreter.h"
#include "content/content_operands.h"
#include "content/content_operators.h"
#include "content/content_run.h"
#include "graphics/device_color.h"
#include "content/string_operand.h"
#include "content_test_util.h"
#include "object/tokenizer.h"

namespace {

using contenttest::ContentDoc;

// Reads tokens until the empty one that marks the end of the content; ReadContentToken moves
// position forward itself. The guard ends the loop after 100 tokens, so a tokenizer that stopped
// advancing would give a wrong list and not a hang.
std::vector<std::string> Tokens(const std::string& content) {
  ContentDoc doc;
  ContentRunTD run(&doc.ctx);
  ByteBufferTD buffer{};
  EXPECT_EQ(AppendByteBuffer(&buffer, content.data(), static_cast<int32_t>(content.size())), Status::kOk);
  std::vector<std::string> out;
  int32_t position = 0;
  std::string token;
  for (int guard = 0; guard < 100; ++guard) {
    EXPECT_EQ(ToPdfResult(ReadContentToken(run, &buffer, &position, token)), 0);
    if (token.empty()) break;
    out.push_back(token);
  }
  FreeByteBuffer(&buffer);
  return out;
}

TEST(ContentToken, Splitting) {
  using V = std::vector<std::string>;
  // Doubled angle brackets come out as one token, while single brackets and braces stand alone and
  // end the token before them without any space, as in 3] and x}.
  EXPECT_EQ(Tokens("<</A 1>>[2 3]{x}"), (V{"<<", "/A", "1", ">>", "[", "2", "3", "]", "{", "x", "}"}));
  // A slash ends the name before it and opens a new one, so of two slashes in a row the first is
  // left as a name with no letters.
  EXPECT_EQ(Tokens("/a/b//c"), (V{"/a", "/b", "/", "/c"}));
  EXPECT_EQ(Tokens("  \t\r\n%c re\f"), (V{"%c", "re\f"}));  // % is plain, form feed is no space
  // The length 5 is given because a plain literal would end at the NUL. The NUL does not split the
  // token: a, NUL and b stay together, and only the space ends them.
  EXPECT_EQ(Tokens(std::string("a\0b c", 5)), (V{std::string("a\0b", 3), "c"}));
  EXPECT_EQ(Tokens("(x)<ab>"), (V{"(", "x", ")", "<", "ab", ">"}));
  EXPECT_EQ(Tokens(""), V{});
}

TEST(ContentToken, Numbers) {
  for (const char* yes : {"0", "-1", "1.5", ".5", "-.5", "1.2.3", "-"}) {
    // The lone minus sits among the accepted spellings but is expected to be refused: a sign needs
    // something after it, though -.5 with no leading digit passes.
    EXPECT_EQ(IsContentNumber(yes), std::string(yes) != "-") << yes;
  }
  for (const char* no : {"+1", "1e5", "", "a1", "1-"}) EXPECT_FALSE(IsContentNumber(no)) << no;
  // Conversion stops at the second point, so 1.2.3 passes as a number and reads as 1.2.
  EXPECT_FLOAT_EQ(OperandFloat("1.2.3"), 1.2f);
  EXPECT_FLOAT_EQ(OperandFloat(""), 0.0f);
  // The fraction is cut towards zero; rounding down would give -8.
  EXPECT_EQ(OperandInt("-7.9"), -7);

  // Operands are kept as numbers; they read as their text did.
  for (const char* text : {"1.2.3", "-7.9", "0.5", "-.5", ".", "16777217", "2147483647.9", "99999999999",
                           "-99999999999", "-0"}) {
    // A fresh area for each text keeps count at 1 and the value at index 0.
    OperandAreaTD ops;
    ops.PushNumber(text);
    EXPECT_EQ(ops.count, 1);
    EXPECT_FLOAT_EQ(ops.Float(0), OperandFloat(text)) << text;
    // Several texts lie beyond 32 bits, where both paths must still agree. 16777217 is 2^24 + 1,
    // the first whole number a float cannot hold, so an Int taken from a stored float would give
    // 16777216.
    EXPECT_EQ(ops.Int(0), OperandInt(text)) << text;
  }
  OperandAreaTD ops;
  EXPECT_EQ(ops.Float(0), 0.0f);  // none met
  ops.PushNumber(std::string(kOperandSlotBytes, '1'));
  EXPECT_TRUE(ops.Overflowed());  // too long for an operand: the operator is skipped
  ops.ClearNumbers();
  // The loop runs to kOperandSlots inclusive, which pushes one operand more than there are slots.
  for (int i = 0; i <= kOperandSlots; ++i) ops.PushNumber("1");
  EXPECT_TRUE(ops.Overflowed());  // more than an operator takes
}

TEST(ContentToken, NumbersReadInOnePass) {
  // Against the two steps it replaces, over seeded random tokens of number
  // bytes and a few others (NUL included, which content tokens may hold).
  const char alphabet[] = {'0', '1', '5', '9', '.', '-', '0', '7', '.', 'e', '+', 'a', '\0', '3'};
  // The fixed seed gives the same million tokens on each run, so a failing token can be met again.
  std::mt19937 random(51);
  std::string token;
  for (int i = 0; i < 1000000; ++i) {
    token.clear();
    // Lengths run from 0 to 25, so the empty token is covered too.
    const int length = static_cast<int>(random() % 26);
    for (int k = 0; k < length; ++k) {
      // Mostly digits, so that long digit runs and single points are common.
      token.push_back(random() % 4 != 0 ? static_cast<char>('0' + random() % 10) : alphabet[random() % sizeof alphabet]);
    }
    double value = 0.0;
    const bool number = ReadContentNumber(token, &value);
    ASSERT_EQ(number, IsContentNumber(token)) << token;
    if (!number) continue;
    const double expected = ConvertTextToDouble(token.c_str());
    // The bits are compared, not the values: == would let -0.0 pass for 0.0 and hide a lost sign.
    ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << token;
  }
}

TEST(ContentToken, OperatorsByPackedKey) {
  // The whole token decides. BD is only the start of BDC, and scnx is scn with one letter more;
  // both must be unknown, so a key built from the first three bytes alone would fail here. Case
  // counts as well: scn sets the fill colour and SCN the stroke colour.
  const std::pair<const char*, ContentOp> cases[] = {
      {"q", ContentOp::kSave},        {"cm", ContentOp::kConcat},       {"scn", ContentOp::kFillColorN},
      {"SCN", ContentOp::kStrokeColorN}, {"W*", ContentOp::kClipEvenOdd}, {"re", ContentOp::kRectangle},
      {"Tq", ContentOp::kTextState},  {"T*", ContentOp::kTextState},    {"ET", ContentOp::kEndText},
      {"BDC", ContentOp::kBeginMarkedProperties}, {"BMC", ContentOp::kBeginMarked}, {"EMC", ContentOp::kEndMarked},
      {"BD", ContentOp::kUnknown},    {"qq", ContentOp::kUnknown},      {"scnx", ContentOp::kUnknown},
      {"", ContentOp::kUnknown},      {"d0", ContentOp::kGlyphWidth},   {"d", ContentOp::kDash},
  };
  for (const auto& [token, op] : cases) EXPECT_EQ(ContentOperatorOf(token), op) << token;
}

TEST(ContentToken, StringOperand) {
  struct Case {
    std::string data;  // after the opening delimiter
    std::string bytes;
    // Where reading stops: just past the closing delimiter, or at the end of the data if there is
    // none. For a(b)c) that is 6, since the inner pair is nested and does not close the string.
    int32_t consumed;
  };
  // An octal escape takes at most three digits, so \0601 is the character 0 followed by a plain 1.
  // A backslash before a line end removes both, and one before an unknown letter such as q stays
  // in the result.
  const Case cases[] = {
      {"a(b)c) rest", "a(b)c", 6},
      {"a\\(b\\)c) x", "a(b)c", 8},
      {"\\n\\r\\t\\b\\f\\\\)", "\n\r\t\b\f\\", 13},
      {"\\101\\0601)", "A01", 10},
      {"\\1x\\12)", "x", 7},  // short octal: no font takes it here
      {"line\\\ncont)", "linecont", 11},
      {"\\q)", "\\q", 3},
      {"cut at end", "cut at end", 10},
  };
  ContentDoc doc;
  for (const Case& c : cases) {
    std::string out;
    int32_t position = 0;
    const int n = ReadStringOperand(doc.ctx.text.fonts, -1, c.data.data(), '(', ')', &out, &position,
                                    static_cast<int32_t>(c.data.size()));
    EXPECT_EQ(out, c.bytes) << c.data;
    // The return value counts decoded bytes while position counts source bytes; with the two
    // escaped brackets these are 6 and 8.
    EXPECT_EQ(n, static_cast<int>(c.bytes.size())) << c.data;
    EXPECT_EQ(position, c.consumed) << c.data;
  }
}

TEST(ContentToken, SkippedStringEndsWhereReadOneDoes) {
  // Strings that are only passed over (inside TJ arrays) must end exactly
  // where reading them would: escapes, octal runs, nesting, a cut end.
  const char alphabet[] = {'a', '(', ')', '<', '>', '\\', '\\', '0', '1', '7', '8', 'n', '\r', '\n'};
  std::mt19937 random(7);
  ContentDoc doc;
  std::string data;
  std::string out;
  for (int i = 0; i < 200000; ++i) {
    data.clear();
    const int length = static_cast<int>(random() % 20);
    for (int k = 0; k < length; ++k) data.push_back(alphabet[random() % sizeof alphabet]);
    const bool literal = random() % 2 == 0;
    const char open = literal ? '(' : '<';
    const char close = literal ? ')' : '>';
    // The start may lie past the end of the data, for example 2 with an empty string, and both
    // functions must leave the same position then.
    const int32_t start = static_cast<int32_t>(random() % 3);
    int32_t position = start;
    ReadStringOperand(doc.ctx.text.fonts, -1, data.data(), open, close, &out, &position, static_cast<int32_t>(data.size()));
    // Only the end position is compared; the decoded text does not matter to a caller that skips
    // the string.
    ASSERT_EQ(SkipStringOperand(data.data(), open, close, start, static_cast<int32_t>(data.size())), position)
        << data;
  }
  EXPECT_EQ(SkipStringOperand("ab)", '(', ')', -1, 3), -1);  // no valid start: left as it was
}

TEST(ContentToken, PassingOverMatchesReading) {
  // The tokenizer that only passes over tokens walks random content exactly
  // as the one that copies them: same starts, positions, lengths, first bytes.
  const char alphabet[] = {'a', '1', '.', '-', ' ', '\n', '\0', '\f', '(', ')', '<', '<', '>', '[', ']', '/', '{'};
  std::mt19937 random(99);
  ContentDoc doc;
  ContentRunTD run(&doc.ctx);
  for (int i = 0; i < 20000; ++i) {
    std::string content;
    const int length = static_cast<int>(random() % 40);
    for (int k = 0; k < length; ++k) content.push_back(alphabet[random() % sizeof alphabet]);
    ByteBufferTD buffer{};
    // Empty content leaves the buffer zero-initialised, so both tokenizers also meet a buffer that
    // nothing was appended to.
    if (!content.empty()) {
      ASSERT_EQ(AppendByteBuffer(&buffer, content.data(), static_cast<int32_t>(content.size())), Status::kOk);
    }
    int32_t read = 0;
    int32_t passed = 0;
    std::string token;
    // Content is at most 39 bytes and each token uses at least one, so 64 rounds are enough to
    // reach the end.
    for (int guard = 0; guard < 64; ++guard) {
      int32_t readStart = -1;
      int32_t passedStart = -1;
      ContentTokenShapeTD shape;
      ASSERT_EQ(ToPdfResult(ReadContentTokenAt(run, &buffer, &read, token, &readStart)), 0);
      ASSERT_EQ(ToPdfResult(PassContentTokenAt(run, &buffer, &passed, &shape, &passedStart)), 0);
      ASSERT_EQ(passed, read) << content;
      ASSERT_EQ(passedStart, readStart) << content;
      ASSERT_EQ(shape.length, static_cast<int32_t>(token.size())) << content;
      // The lengths have already been compared, so both walks ended together; an empty token has
      // no first byte to check.
      if (token.empty()) break;
      ASSERT_EQ(shape.first, static_cast<uint8_t>(token[0])) << content;
    }
    FreeByteBuffer(&buffer);
  }
}

TEST(ContentToken, LongTokensStopAtTheLimit) {
  // A regular token is cut at the limit; the rest reads as the next token,
  // and white space right at the limit still ends the token.
  const std::string limit(kMaxContentToken, 'a');
  using V = std::vector<size_t>;
  const auto sizes = [](const std::string& content) {
    ContentDoc doc;
    ContentRunTD run(&doc.ctx);
    ByteBufferTD buffer{};
    EXPECT_EQ(AppendByteBuffer(&buffer, content.data(), static_cast<int32_t>(content.size())), Status::kOk);
    V out;
    int32_t position = 0;
    std::string token;
    for (int guard = 0; guard < 10; ++guard) {
      EXPECT_EQ(ToPdfResult(ReadContentToken(run, &buffer, &position, token)), 0);
      if (token.empty()) break;
      out.push_back(token.size());
    }
    FreeByteBuffer(&buffer);
    return out;
  };
  // The space right after a full token is consumed without yielding an empty token, which would
  // have ended the loop before b was counted.
  EXPECT_EQ(sizes(limit + " b"), (V{limit.size(), 1}));
  EXPECT_EQ(sizes(limit + "aa b"), (V{limit.size(), 2, 1}));
  EXPECT_EQ(sizes(limit + "(x"), (V{limit.size(), 1, 1}));
  EXPECT_EQ(sizes("x" + limit), (V{limit.size(), 1}));
}

TEST(DeviceColor, Conversions) {
  float r, g, b;
  CmykToRgb(0.0f, 0.5f, 1.0f, 0.0f, &r, &g, &b);
  EXPECT_FLOAT_EQ(r, 1.0f);
  EXPECT_FLOAT_EQ(g, 0.5f);
  EXPECT_FLOAT_EQ(b, 0.0f);
  // With cyan at -1 and no black, red becomes 1 - (-1) = 2; the result is not clamped to 1.
  CmykToRgb(-1.0f, 0.0f, 0.0f, 0.0f, &r, &g, &b);  // no lower limit
  EXPECT_FLOAT_EQ(r, 2.0f);

  ContentDoc doc;
  const float v[4] = {0.2f, 0.4f, 0.6f, 0.5f};
  struct Case {
    int32_t count;
    int32_t family;
    float red;
  };
  // Four components give a red of 0.4, which agrees with (1 - 0.2) * (1 - 0.5) from cyan and
  // black. Two components match no device space, so that case expects the preset values back.
  for (const Case& c : {Case{1, CS_DEVICEGRAY, 0.2f}, Case{3, CS_DEVICERGB, 0.2f},
                        Case{4, CS_DEVICECMYK, 1.0f - 0.6f}, Case{2, 99, 7.0f}}) {
    ColorValueTD color;
    // Family 99 and red 7 are marks no conversion here produces; if they survive, the call left
    // the colour untouched.
    color.family = 99;
    color.red = 7.0f;
    MakeDeviceColor(doc.ctx.colour, &color, v, c.count, 1);
    EXPECT_EQ(color.family, c.family) << c.count;
    EXPECT_FLOAT_EQ(color.red, c.red) << c.count;
    if (c.family != 99) {
      EXPECT_EQ(color.componentCount, c.count);
      // The last component is checked because it shows that copying reached the end of the
      // operands.
      EXPECT_FLOAT_EQ(color.components[c.count - 1], v[c.count - 1]);
    }
  }
}

}  // namespace
