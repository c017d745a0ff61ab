/*
 * These tests pin down how a printed text is classified as plain text, number or currency amount,
 * and which spreadsheet format shows it again as printed. Most of them parse a text first and then
 * read the kind, flags, digits and format that the parse left in the object. The tables at the end
 * call the static shape check and format builders directly, with no parse before them. Expected
 * formats are compared as ASCII, after Narrow has spelled out the other characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "3_analysis/CGRDXNumberFormat.h"

namespace {

// Characters outside ASCII become their code, as in <U+25B2>, so that expected strings and failure
// messages stay readable. It works on single UTF-16 units: the longest result has 8 characters and
// a terminator, which fits the buffer.
std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      char buf[12];
      snprintf(buf, sizeof buf, "<U+%04X>", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out;
}

struct ParseCase {
  const char16_t* text;
  // The kind is 1 for text, 2 for a number and 3 for a currency amount.
  int kind;
  // The flags are a sum of bits, as the cases show: 2 for a minus, 4 for a decimal point, 8 for
  // brackets, 16 for grouping, 32 for percent, 64 and 128 for the black and white triangle, 256
  // for a plus and 512 for U+2212. Thus "(12.5%)" has 32 + 8 + 4 = 44, and a U+2212 before "1.3"
  // gives 512 + 4 + 2 = 518.
  int flags;
  int decimals;
  // Signs, grouping and percent are left out, so "1,234.50" gives "1234.50". For a text that turns
  // out to be no number this holds what was read so far, as "1" for "1-2".
  const char* digits;
  const char* format;     // nullptr: not checked
  // An int and not a bool, because it needs a third state for the cases that leave it open.
  int needsReal;          // -1: not checked
};

class ParseNumberCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumberCases, KindFlagsAndFormat) {
  const ParseCase& c = GetParam();
  CGRDXNumberFormat f(c.text);
  // The parse has to come first, since the calls after it report what it found.
  EXPECT_EQ(f.ParseNumberText(), c.kind);
  EXPECT_EQ(f.Kind(), c.kind);
  EXPECT_EQ(f.Flags(), c.flags);
  EXPECT_EQ(f.Decimals(), c.decimals);
  EXPECT_EQ(f.Digits(), c.digits);
  if (c.format) {
    EXPECT_EQ(Narrow(f.BuildFormat()), c.format);
  }
  if (c.needsReal >= 0) {
    EXPECT_EQ(f.NeedsRealValue(), c.needsReal != 0);
  }
}

// Pairs of cases mark the limits. Fifteen digits are a number and sixteen stay text, in line with
// the 15 decimal digits a double is sure to keep. Among whole numbers 536870912 needs no real
// value and 536870913 does. A text that fails late, such as "1,23", still reports the flags and
// digits it had collected. The test names count the cases from 0, so a case put in the middle
// renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseNumberCases,
    ::testing::Values(
        ParseCase{u"1,234.50", 2, 20, 2, "1234.50", "#,##0.00", 1},
        ParseCase{u"-42", 2, 2, 0, "42", "0", 0},
        ParseCase{u"-0.5", 2, 6, 1, "0.5", "###0.0", 1},
        ParseCase{u"(1,234)", 2, 24, 0, "1234", "#,##0_);(#,##0)", 0},
        ParseCase{u"0.5", 2, 4, 1, "0.5", "###0.0", 1},
        ParseCase{u"007", 1, 0, 0, "007", nullptr, -1},
        ParseCase{u"1,23", 1, 16, 0, "123", nullptr, -1},
        ParseCase{u"12%", 2, 32, 0, "12", "0%", 1},
        ParseCase{u"(12%)", 2, 40, 0, "12", "0%_);(0%)", -1},
        ParseCase{u"1.2.3", 1, 4, 3, "1.2", nullptr, -1},
        ParseCase{u"123456789012345", 2, 0, 0, "123456789012345", "0", 1},
        ParseCase{u"1234567890123456", 1, 0, 0, "1234567890123456", nullptr, -1},
        ParseCase{u"536870912", 2, 0, 0, "536870912", "0", 0},
        ParseCase{u"536870913", 2, 0, 0, "536870913", "0", 1},
        ParseCase{u"12,345,678", 2, 16, 0, "12345678", "##,##0", 0},
        ParseCase{u"12,34,567", 1, 16, 0, "1234567", nullptr, -1},
        ParseCase{u"(1,234.50)", 2, 28, 2, "1234.50", "#,##0.00_);(#,##0.00)", 1},
        ParseCase{u"(1)x", 1, 0, 0, "", nullptr, -1},  // "(" opens nothing that ")" closes at the end
        ParseCase{u"1-2", 1, 0, 0, "1", nullptr, -1},
        ParseCase{u"\u25B2100", 1, 66, 0, "100", nullptr, -1},
        ParseCase{u"abc", 1, 0, 0, "", nullptr, -1},
        // Marks without a digit are no number.
        ParseCase{u".", 1, 4, 0, ".", nullptr, -1},
        ParseCase{u"-.", 1, 6, 0, ".", nullptr, -1},
        ParseCase{u".%", 1, 36, 0, ".", nullptr, -1},
        ParseCase{u"\uFF11\uFF12", 1, 0, 0, "", nullptr, -1}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return "case" + std::to_string(info.index); });

// Each text of one numeric meaning is typed, with a format that shows it
// as printed; a column of them is typed alike.
INSTANTIATE_TEST_SUITE_P(
    SignsPercentsAndBrackets, ParseNumberCases,
    ::testing::Values(
        ParseCase{u"0.7%", 2, 36, 1, "0.7", "#,##0.0%", 1},
        ParseCase{u"12.5%", 2, 36, 1, "12.5", "#,##0.0%", 1},
        ParseCase{u"0%", 2, 32, 0, "0", "0%", 1},
        ParseCase{u"100%", 2, 32, 0, "100", "0%", 0},
        ParseCase{u"1,234%", 2, 48, 0, "1234", "#,##0%", 1},
        ParseCase{u"-3.25%", 2, 38, 2, "3.25", "#,##0.00%", 1},
        ParseCase{u"(12.5%)", 2, 44, 1, "12.5", "0.0%_);(0.0%)", 1},
        ParseCase{u"+1.8", 2, 260, 1, "1.8", "+0.0;-0.0", 1},
        ParseCase{u"+42", 2, 256, 0, "42", "+0;-0", 0},
        ParseCase{u"+12.5%", 2, 292, 1, "12.5", "+0.0%;-0.0%", 1},
        ParseCase{u"+0.5", 2, 260, 1, "0.5", "+0.0;-0.0", 1},
        ParseCase{u"\u22121.3", 2, 518, 1, "1.3", "0.0;\\<U+2212>0.0", 1},
        ParseCase{u"\u22121,204", 2, 530, 0, "1204", "#,##0;\\<U+2212>#,##0", 0},
        ParseCase{u"(4,952.71)", 2, 28, 2, "4952.71", "#,##0.00_);(#,##0.00)", 1},
        // A zero behind a minus would lose its sign.
        ParseCase{u"-0", 1, 2, 0, "0", nullptr, -1},
        ParseCase{u"\u22120.00", 1, 518, 2, "0.00", nullptr, -1},
        // A percent sign within the text, twice, or behind a comma that
        // groups nothing: no percentage.
        ParseCase{u"1%2", 1, 0, 0, "1", nullptr, -1},
        ParseCase{u"12%%", 1, 0, 0, "12", nullptr, -1},
        ParseCase{u"1,23%", 1, 48, 0, "123", nullptr, -1},
        ParseCase{u"12,5%", 1, 48, 0, "125", nullptr, -1},
        // Two signs, a sign within, a sign behind a currency sign, and the
        // plus-minus sign: no value of one meaning.
        ParseCase{u"+-5", 1, 256, 0, "", nullptr, -1},
        ParseCase{u"5+", 1, 0, 0, "5", nullptr, -1},
        ParseCase{u"$+5", 1, 0, 0, "", nullptr, -1},
        ParseCase{u"\u00B15", 1, 0, 0, "", nullptr, -1},
        ParseCase{u"0012", 1, 0, 0, "0012", nullptr, -1},
        // Left as they were: a plain point, and a decimal comma read
        // after its thousands points.
        ParseCase{u"8.919", 2, 4, 3, "8.919", "###0.000", 1},
        ParseCase{u"1.047,29", 2, 20, 2, "1047.29", "#,##0.00", 1}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return "case" + std::to_string(info.index); });

// Both orders are refused, sign first and currency first. An ASCII hyphen behind the currency sign
// is accepted, as the yen case further down shows.
TEST(ParseNumberText, SignsBehindACurrencySignStayText) {
  // The currency formats have no place for "+" or U+2212.
  for (const char16_t* t : {u"+$5", u"\u2212$5", u"$\u22125", u"$+5"}) {
    CGRDXNumberFormat f(t);
    EXPECT_EQ(f.ParseNumberText(), 1) << Narrow(t);
  }
}

TEST(ParseNumberText, NoteMarksStayText) {
  for (const char16_t* t : {u"(1)", u"(56)"}) {
    CGRDXNumberFormat f(t);
    EXPECT_EQ(f.ParseNumberText(), 1) << Narrow(t);
    // "@" is the spreadsheet format for text, which keeps "(1)" from being read as minus one.
    EXPECT_EQ(Narrow(f.GetSecondText()), "@") << Narrow(t);
  }
}

// The return value and Kind differ here: the call answers 0 for nothing to parse, while Kind says
// text. Code that must tell an empty text from other text needs the return value.
TEST(ParseNumberText, EmptyTextAnswersZero) {
  CGRDXNumberFormat f;
  EXPECT_EQ(f.ParseNumberText(), 0);
  EXPECT_EQ(f.Kind(), 1);
}

// Brackets alone do not make a negative amount. "(1,234)" and "(12%)" are numbers in the tables
// above because of the comma or the percent sign, while "(123)" and "(1.2)" have neither and stay
// text.
TEST(ParseNumberText, DigitsInParenthesesAreTextWithTextFormat) {
  for (const char16_t* t : {u"(123)", u"(1.2)", u"(-5)", u"()"}) {
    CGRDXNumberFormat f(t);
    EXPECT_EQ(f.ParseNumberText(), 1) << Narrow(t);
    EXPECT_EQ(Narrow(f.GetSecondText()), "@") << Narrow(t);
  }
  CGRDXNumberFormat plain(u"12");
  EXPECT_EQ(plain.ParseNumberText(), 2);
  EXPECT_EQ(plain.GetSecondText(), u"");
}

// The currency part keeps its own prefix, digits and flags. The prefix is stored already escaped
// for the format, and the flags use the same bits: 20 is 16 for grouping plus 4 for the point. The
// format repeats the prefix in its positive and negative sections.
TEST(ParseNumberText, CurrencyNumbers) {
  CGRDXNumberFormat dollars(u"$1,234.50");
  EXPECT_EQ(dollars.ParseNumberText(), 3);
  EXPECT_EQ(Narrow(dollars.Currency().prefix), "\\$");
  EXPECT_EQ(dollars.Currency().digits, "1234.50");
  EXPECT_EQ(dollars.Currency().flags, 20);
  EXPECT_EQ(Narrow(dollars.BuildFormat()), "\\$#,##0.00;\\$#,##0.00");

  // A currency sign needs at least one digit; a point or a minus does not replace it.
  for (const char16_t* t : {u"$", u"$.", u"-$."}) {
    CGRDXNumberFormat alone(t);
    EXPECT_EQ(alone.ParseNumberText(), 1) << Narrow(t);
  }

  // A sign may follow the currency sign; yen and backslash share a prefix.
  CGRDXNumberFormat yen(u"\u00A5-500");
  EXPECT_EQ(yen.ParseNumberText(), 3);
  EXPECT_EQ(yen.Currency().flags, 2);
  // The minus shows only in the second section, as an escaped hyphen behind the prefix.
  EXPECT_EQ(Narrow(yen.BuildFormat()), "\\<U+00A5>###0;\\<U+00A5>\\-###0");
  CGRDXNumberFormat backslash(u"\\7");
  EXPECT_EQ(backslash.ParseNumberText(), 3);
  EXPECT_EQ(backslash.Currency().prefix, yen.Currency().prefix);

  // More than 15 digits behind a currency sign stay text.
  CGRDXNumberFormat big(u"$1234567890123456");
  EXPECT_EQ(big.ParseNumberText(), 1);
}

// Copies carry the currency part as their own: a value parsed into a copy
// leaves the original's format as it was, and a plain number has none.
TEST(ParseNumberText, CopiesKeepTheirOwnCurrency) {
  CGRDXNumberFormat dollars(u"$1,234.50");
  ASSERT_EQ(dollars.ParseNumberText(), 3);
  CGRDXNumberFormat copy(dollars);
  // The target starts with a text of its own, so the assignment has to replace an existing state
  // and not just fill an empty one.
  CGRDXNumberFormat assigned(u"x");
  assigned = dollars;
  for (const CGRDXNumberFormat* f : {&copy, &assigned}) {
    EXPECT_EQ(f->Kind(), 3);
    EXPECT_EQ(f->Currency().digits, "1234.50");
    EXPECT_EQ(Narrow(f->BuildFormat()), "\\$#,##0.00;\\$#,##0.00");
  }
  copy.SetText(u"\u00A5-500");
  // The new text is parsed in a fresh object and then assigned, so the copy's currency part is
  // replaced as a whole: its flags become 2 while the original keeps 20.
  CGRDXNumberFormat reparsed(copy.Text());
  ASSERT_EQ(reparsed.ParseNumberText(), 3);
  copy = reparsed;
  EXPECT_EQ(copy.Currency().flags, 2);
  EXPECT_EQ(dollars.Currency().flags, 20);
  EXPECT_EQ(Narrow(dollars.Currency().prefix), "\\$");

  CGRDXNumberFormat plain(u"12");
  ASSERT_EQ(plain.ParseNumberText(), 2);
  EXPECT_EQ(plain.Currency().prefix, u"");
  EXPECT_EQ(plain.Currency().flags, 0);
  // The original is moved from only here, after the last check that reads it.
  CGRDXNumberFormat moved(std::move(dollars));
  EXPECT_EQ(moved.Currency().digits, "1234.50");
}

// A triangle counts as a minus, so its bit comes together with 2: the black one gives 64 + 2 = 66
// and the white one 128 + 2 = 130. Without a currency sign such a text is still text, although the
// flags are set.
TEST(ParseNumberText, TriangleSigns) {
  CGRDXNumberFormat black(u"$\u25B2100");
  EXPECT_EQ(black.ParseNumberText(), 3);
  EXPECT_EQ(black.Currency().flags, 66);
  CGRDXNumberFormat white(u"\u25B3100");
  white.ParseNumberText();
  EXPECT_EQ(white.Flags(), 130);
  // Only kind 2 answers a triangle sign.
  EXPECT_FALSE(white.HasTriangleSign());
  EXPECT_FALSE(black.HasTriangleSign());
  // A plus sign's flag is no triangle mark.
  CGRDXNumberFormat plus(u"+100");
  ASSERT_EQ(plus.ParseNumberText(), 2);
  EXPECT_FALSE(plus.HasTriangleSign());
  // Not allowed after the first position.
  CGRDXNumberFormat inner(u"1\u25B2");
  EXPECT_EQ(inner.ParseNumberText(), 1);
  EXPECT_EQ(inner.Flags(), 0);
}

// A percentage is stored as its hundredth part, so what counts is whether that is whole: 1200% is
// 12 and needs no real value, while 1250% is 12.5 and 5% is 0.05.
TEST(NeedsRealValue, PercentDigits) {
  struct {
    const char16_t* text;
    bool real;
  } cases[] = {{u"(1200%)", false}, {u"(1250%)", true}, {u"(5%)", true}, {u"(10%)", true}};
  for (const auto& c : cases) {
    CGRDXNumberFormat f(c.text);
    f.ParseNumberText();
    // If the percent sign had not been recognised, 1200 would itself be a whole number and the
    // check below could pass for the wrong reason.
    ASSERT_TRUE(f.Flags() & kNumPercent) << Narrow(c.text);
    EXPECT_EQ(f.NeedsRealValue(), c.real) << Narrow(c.text);
  }
}

// The check only finds broken shapes, such as a group of four digits, leading zeros or characters
// behind a closing bracket. Passing it does not make a text a number: "x", "+" and "%" pass as
// well, so a caller needs a further test.
TEST(FailsNumberShape, Rules) {
  struct {
    const char16_t* text;
    bool fails;
  } cases[] = {
      {u"7", false},         {u"x", false},          {u"1,234", false},   {u"1,2345", true},
      {u"1,234,5", true},    {u"(1)2", true},        {u"(1) ", true},    {u"007", true},
      {u"0.5", false},       {u"0\\", false},        {u"\uFF10.", false}, {u"(1,234)", false},
      {u"-5", false},        {u"5x", true},          {u"x5", true},       {u"1,234.5", false},
      {u"12,345.67", false}, {u"1,23.45", true},
      // A closing percent sign is no digit: the number before it decides.
      {u"12.5%", false},     {u"0%", false},         {u"05%", true},      {u"1,234%", false},
      {u"1,23%", true},      {u"(1,23%)", true},     {u"+1.8", false},    {u"\u22121.3", false},
      {u"+", false},         {u"%", false},          {u"+x", true},
  };
  for (const auto& c : cases) EXPECT_EQ(CGRDXNumberFormat::FailsNumberShape(c.text), c.fails) << Narrow(c.text);
}

// The flags are the bits of the parse, plus 1 for a red negative section, and every row is built
// with two decimals. The formats cannot be put together bit by bit: 1 alone gives "General", 2
// alone changes nothing against 0, and brackets look different with and without grouping. A change
// to one combination should therefore be checked against the whole table.
TEST(BuildFormat, NumberTable) {
  struct {
    int flags;
    const char* format;
  } table[] = {
      {0, "0"},
      {2, "0"},
      {3, "###0;[Red]\\-###0"},
      {4, "###0.00"},
      {6, "###0.00"},
      {7, "###0.00;[Red]\\-###0.00"},
      {8, "###0;(###0)"},
      {9, "(###0);[Red](###0)"},
      {11, "###0.00;[Red]###0.00"},
      {12, "(###0.00);(###0.00)"},
      {13, "(###0.00);[Red](###0.00)"},
      {16, "##,##0"},
      {18, "##,##0"},
      {20, "#,##0.00"},
      {22, "#,##0.00"},
      {24, "#,##0_);(#,##0)"},
      {32, "0%"},
      {34, "0%"},
      {36, "#,##0.00%"},
      {38, "#,##0.00%"},
      {37, "#,##0.00%;[Red]#,##0.00%"},
      {66, "###0;<U+25B2>###0"},
      {82, "#,##0;<U+25B2>#,##0"},
      {130, "###0;<U+25B3>###0"},
      {146, "#,##0;<U+25B3>#,##0"},
      {1, "General"},
      {40, "0.00%_);(0.00%)"},
  };
  for (const auto& row : table)
    EXPECT_EQ(Narrow(CGRDXNumberFormat::BuildNumberFormat(row.flags, 2)), row.format) << row.flags;
  // With the decimal flag set the point stays even when no decimals follow it.
  EXPECT_EQ(Narrow(CGRDXNumberFormat::BuildNumberFormat(4, 0)), "###0.");
}

// The rows use one decimal and the prefix "P", which makes it easy to see where the prefix lands:
// inside the brackets and again in the second section. Flags 2 and 66 give the same format, so a
// black triangle is shown as a minus in currency amounts.
TEST(BuildFormat, CurrencyTable) {
  struct {
    int flags;
    const char* format;
  } table[] = {
      {0, "P###0;P###0"},
      {4, "P###0.0;P###0.0"},
      {8, "(P###0);(P###0)"},
      {9, "(P###0);[Red](P###0)"},
      {12, "(P###0.0);(P###0.0)"},
      {13, "(P###0.0);[Red](P###0.0)"},
      {16, "P#,##0;P\\#,##0"},
      {17, "P#,###0;[Red]P#,##0"},
      {20, "P#,##0.0;P#,##0.0"},
      {21, "P#,##0.0;[Red]P#,##0.0"},
      {24, "(P#,##0);(P#,##0)"},
      {25, "(P#,##0);[Red](P#,##0)"},
      {28, "(P#,##0.0);(P#,##0.0)"},
      {29, "(P#,##0.0);[Red](P#,##0.0)"},
      {2, "P###0;P\\-###0"},
      {66, "P###0;P\\-###0"},
  };
  for (const auto& row : table)
    EXPECT_EQ(Narrow(CGRDXNumberFormat::BuildCurrencyFormat(row.flags, 1, u"P")), row.format) << row.flags;
}

}  // namespace
