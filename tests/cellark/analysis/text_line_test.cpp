#include <gtest/gtest.h>

#include "3_analysis/CGRDXTextLine.h"
#include "text_test_util.h"

namespace {

using namespace texttest;

const CRulingList kNoRulings;

TEST(TextLine, SameStartAlwaysContinues) {
  CTextRunPtr a = MakeRun(u"ab", 10, 100, 10, 5);
  a->SetRightMark(2);
  CTextRunPtr b = MakeRun(u"cd", 10.15f, 100, 10, 5);
  b->SetLeftMark(1);
  CGRDXTextLine line(a);
  EXPECT_TRUE(line.MayContinue(*b));
  EXPECT_TRUE(line.CanAppend(*b, false));
  CTextRunPtr c = MakeRun(u"cd", 10.25f, 100, 10, 5);
  c->SetLeftMark(1);
  EXPECT_FALSE(line.MayContinue(*c));
  EXPECT_FALSE(line.CanAppend(*c, false));
  CGRDXTextLine empty;
  EXPECT_FALSE(empty.MayContinue(*c));
}

TEST(TextLine, CanAppendByGap) {
  CGRDXTextLine line(MakeRun(u"ab", 0, 100, 10, 5));  // ends at 10; ASCII: 0.18 sizes
  EXPECT_TRUE(line.CanAppend(*MakeRun(u"c", 11.8f, 100, 10, 5), false));
  EXPECT_FALSE(line.CanAppend(*MakeRun(u"c", 11.82f, 100, 10, 5), false));
  EXPECT_TRUE(line.CanAppend(*MakeRun(u"\u4E00", 15.9f, 100, 10, 5), false));  // 0.6 sizes
  EXPECT_TRUE(line.CanAppend(*MakeRun(u"c", 50, 100, 10, 5), true));          // header mode
}

TEST(TextLine, NumberPartsJoinBetweenRulings) {
  auto left = [](const std::u16string& t) {
    CTextRunPtr r = MakeRun(t, 0, 100, 10, 5, true);
    r->SetLeftMark(1);
    return r;
  };
  auto right = [](const std::u16string& t) {
    CTextRunPtr r = MakeRun(t, 40, 100, 10, 5, true);  // far beyond the gap rule
    r->SetRightMark(2);
    return r;
  };
  CGRDXTextLine joined(left(u"12"));
  EXPECT_TRUE(joined.CanAppend(*right(u".5"), false));
  EXPECT_TRUE(joined.JoinedNumber());

  CGRDXTextLine two(left(u"1.2"));
  EXPECT_FALSE(two.CanAppend(*right(u".5"), false));
  EXPECT_FALSE(two.JoinedNumber());

  CGRDXTextLine words(left(u"ab"));  // neither numeric: within 10 points
  CTextRunPtr near = MakeRun(u"cd", 19.9f, 100, 10, 5, true);
  near->SetRightMark(2);
  EXPECT_TRUE(words.CanAppend(*near, false));
}

TEST(TextLine, OverprintEntersCharacterMode) {
  // "AB" then "B" drawn again over the last character.
  CTextRunPtr first = MakeRun(u"AB", 0, 100, 10, 5);
  CGRDXTextLine line(first);
  line.AddRun(MakeRun(u"B", 5, 100, 10, 5), false, kNoRulings);
  EXPECT_TRUE(line.InCharacterMode());
  line.Finish();
  // The B drawn twice became bold, so it no longer joins the A.
  ASSERT_EQ(line.Runs().size(), 2u);
  EXPECT_EQ(Narrow(line.Runs()[0]->Text()), "A");
  EXPECT_EQ(Narrow(line.Runs()[1]->Text()), "B");
  EXPECT_EQ(line.Runs()[1]->Style()->styleBits, CGRDXTextStyle::kBold);
  EXPECT_EQ(line.Runs()[0]->Style()->styleBits, 0);
  CGRDXTextLine check(MakeRun(u"A", 0, 100, 10, 5));
  check.AddRun(MakeRun(u"A", 0.6f, 100, 10, 5), false, kNoRulings);
  check.Finish();
  EXPECT_TRUE(check.InCharacterMode());
  ASSERT_EQ(check.Runs().size(), 1u);
  EXPECT_EQ(Narrow(check.Runs()[0]->Text()), "A");
  EXPECT_EQ(check.Runs()[0]->Style()->styleBits & CGRDXTextStyle::kBold, CGRDXTextStyle::kBold);
}

TEST(TextLine, AdjacentRunJoinsWithoutCharacterMode) {
  CGRDXTextLine line(MakeRun(u"ab", 0, 100, 10, 5));
  line.AddRun(MakeRun(u"cd", 10.2f, 100, 10, 5), false, kNoRulings);
  EXPECT_FALSE(line.InCharacterMode());
  line.Finish();
  ASSERT_EQ(line.Runs().size(), 1u);
  EXPECT_EQ(Narrow(line.GetText()), "abcd");
}

TEST(TextLine, HeaderModeLeadingSpaces) {
  CGRDXTextLine line(MakeRun(u"ab", 0, 100, 10, 5));  // last character starts at 5
  line.AddRun(MakeRun(u"cd", 5 + 31, 100, 10, 5), true, kNoRulings);
  line.Finish();
  ASSERT_EQ(line.Runs().size(), 1u);
  EXPECT_EQ(Narrow(line.GetText()), "ab  cd");
}

TEST(TextLine, RuledCellLeadingSpaces) {
  CTextRunPtr a = MakeRun(u"ab", 0, 100, 10, 5);
  a->SetLeftMark(1);
  CTextRunPtr b = MakeRun(u"cd", 35, 100, 10, 5);
  b->SetRightMark(2);
  CGRDXTextLine line(a);
  line.AddRun(b, false, kNoRulings);
  line.Finish();
  // trunc((35 - 5) / 10) - 1 spaces.
  EXPECT_EQ(Narrow(line.GetText()), "ab  cd");
  EXPECT_EQ(line.LeftRule(), 1);
  EXPECT_EQ(line.RightRule(), 2);
}

TEST(TextLine, FarRunStaysSeparate) {
  CGRDXTextLine line(MakeRun(u"ab", 0, 100, 10, 5));
  line.AddRun(MakeRun(u"cd", 200, 100, 10, 5), false, kNoRulings);  // 19 sizes away
  line.Finish();
  EXPECT_EQ(line.Runs().size(), 2u);
  EXPECT_EQ(line.DetectKind(), 1);
}

TEST(TextLine, RunsOfTwoFontsKeepTheSpaceBetweenThem) {
  // A sign in a symbol font, then its words in the text font: the runs stay
  // apart (their styles differ). The space between them stays, whether a
  // run shows it or the page only left its width (the blank item dropped);
  // the line's outer edges lose theirs, and of two spaces one stays.
  struct Case {
    const char16_t* left;
    const char16_t* right;
    float gap;
    const char* text;
  };
  const Case cases[] = {
      {u"(\u2265", u"18yrs)", 3.0f, "(? 18yrs)"},     // a word space apart
      {u"(\u2265", u"18yrs)", 1.0f, "(?18yrs)"},      // kerning only
      {u" (\u2265", u" 18yrs) ", 0.0f, "(? 18yrs)"},  // shown spaces
      {u"(\u2265 ", u"18yrs)", 0.0f, "(? 18yrs)"},
      {u"(\u2265 ", u" 18yrs)", 0.0f, "(? 18yrs)"},
      {u"\u4E00", u"\u4E8C", 3.0f, "??"},             // ideographs take no spaces
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    const std::u16string left = k.left;
    CTextRunPtr sign = MakeRun(left, 0, 100, 10, 5);
    std::shared_ptr<CGRDXTextStyle> symbol = Style(10);
    symbol->fontIndex = 7;
    sign->SetStyle(symbol);
    CGRDXTextLine line(sign);
    line.AddRun(MakeRun(k.right, 5.0f * static_cast<float>(left.size()) + k.gap, 100, 10, 5), false, kNoRulings);
    line.Finish();
    ASSERT_EQ(line.Runs().size(), 2u);
    EXPECT_EQ(Narrow(line.GetText()), k.text);
  }
}

TEST(TextLine, MergeAddsABlankOverThreePoints) {
  // Up to 3 points apart runs join without a blank while the gap is no
  // wider than a word gap (1 point at 10 points), digits as letters.
  CGRDXTextLine a(MakeRun(u"12", 0, 100, 10, 5));
  CGRDXTextLine b(MakeRun(u"34", 10.8f, 100, 10, 5));
  a.Merge(b);
  EXPECT_EQ(a.Runs().size(), 2u);
  CGRDXTextLine wide(MakeRun(u"12", 0, 100, 10, 5));
  wide.Merge(CGRDXTextLine(MakeRun(u"34", 13, 100, 10, 5)));
  ASSERT_EQ(wide.Runs().size(), 3u);
  EXPECT_EQ(Narrow(wide.GetText()), "12 34");
  CGRDXTextLine c(MakeRun(u"ab", 0, 100, 10, 5));
  CTextRunPtr far = MakeRun(u"cd", 13.5f, 100, 10, 5);
  CGRDXTextLine d(far);
  d.Finish();
  c.Merge(d);
  ASSERT_EQ(c.Runs().size(), 3u);
  EXPECT_EQ(Narrow(c.Runs()[1]->Text()), " ");
  EXPECT_FLOAT_EQ(c.Runs()[1]->GetWidth(), 2.35f);
}

// A space between merged words is shown in the words' font, not in a
// default face and size of its own.
TEST(TextLine, BlankRunsTakeTheFontBesideThem) {
  CTextRunPtr left = MakeRun(u"ab", 0, 100, 10, 5);
  left->Style()->styleBits = CGRDXTextStyle::kBold;
  left->Style()->fillColor.red = 0.5f;
  CGRDXTextLine a(left);
  CTextRunPtr right = MakeRun(u"cd", 13.5f, 100, 12, 5);
  right->Style()->fontIndex = 2;
  CGRDXTextLine b(right);
  a.Merge(b);
  ASSERT_EQ(a.Runs().size(), 3u);
  const CGRDXTextRun& blank = *a.Runs()[1];
  EXPECT_FALSE(blank.Style()->DiffersFrom(*left->Style()));
  EXPECT_EQ(blank.Style()->fontIndex, 1);
  EXPECT_FLOAT_EQ(blank.GetFontSize(), 10.0f);
  EXPECT_EQ(blank.Style()->styleBits, CGRDXTextStyle::kBold);
  EXPECT_FLOAT_EQ(blank.Style()->fillColor.red, 0.5f);
  EXPECT_FLOAT_EQ(blank.GetWidth(), 2.35f);
  // The blank has its own style: the word's style is not changed through it.
  EXPECT_NE(blank.Style().get(), left->Style().get());

  // At the front of a line the blank takes the font of the run after it.
  CGRDXTextLine c(MakeRun(u"ef", 0, 100, 12, 5));
  c.Runs()[0]->Style()->fontIndex = 3;
  ASSERT_TRUE(c.InsertBlankRun(5.0f, 0));
  EXPECT_EQ(c.Runs()[0]->Style()->fontIndex, 3);
  EXPECT_FLOAT_EQ(c.Runs()[0]->GetFontSize(), 12.0f);
  // Inserted after a run, it takes that run's font.
  ASSERT_TRUE(c.InsertBlankRun(5.0f, 2));
  EXPECT_EQ(c.Runs()[2]->Style()->fontIndex, 3);

  // A line without runs has no font to give: the default stays.
  CGRDXTextLine empty;
  ASSERT_TRUE(empty.InsertBlankRun(1.0f, 0));
  EXPECT_EQ(empty.Runs()[0]->Style()->fontIndex, 0);
  EXPECT_FLOAT_EQ(empty.Runs()[0]->GetFontSize(), 8.0f);
}

// Words whose space the page drew as a blank item (dropped on loading) or
// as a gap of about a space width keep one space between them.
TEST(TextLine, WordGapsKeepASpace) {
  struct Case {
    const char16_t* left;
    const char16_t* right;
    float gap;
    const char* text;
  };
  const Case cases[] = {
      {u"Apellido", u"y", 2.8f, "Apellido y"},    // 10 pt, a space width apart
      {u"AALAEI,", u"BEHZAD", 2.4f, "AALAEI, BEHZAD"},  // after a comma
      {u"ab", u"cd", 1.0f, "abcd"},               // kerning, not a word gap
      {u"12", u"34", 2.8f, "12 34"},              // numbers a word space apart too
      {u"12", u"34", 0.8f, "1234"},               // digits set closer than a word gap
      {u"with", u"and", 1.5f, "with and"},        // a word gap narrower than the face's space
      {u"with", u"and", 1.0f, "withand"},         // a tenth of the size: kerning
      {u"ab ", u"cd", 2.8f, "ab cd"},             // its edge space goes in Finish
      {u"files\u201D", u"means", 2.5f, "files? means"},  // after a closing quote
      {u"with", u"\u2018*.\u2019", 2.5f, "with ?*.?"},   // before an opening quote
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    const std::u16string l = k.left;
    CGRDXTextLine a(MakeRun(l, 0, 100, 10, 5));
    a.Finish();
    CGRDXTextLine b(MakeRun(k.right, 5.0f * static_cast<float>(l.size()) + k.gap, 100, 10, 5));
    b.Finish();
    ASSERT_TRUE(a.CanMergeLines(b));
    a.Merge(b);
    EXPECT_EQ(Narrow(a.GetText()), k.text);
  }
  // A space the run shows counts only where narrower than a fifth of the
  // size: one widened by word spacing (5 of 10 points) would hide the gap
  // before the next word ("All other" "Loans" as "All otherLoans").
  struct Spaced {
    float width;  // of each glyph, the space's too
    float gap;
    const char* text;
  };
  const Spaced spacedCases[] = {
      {5.0f, 2.8f, "a b cd"},  // wider than a fifth of the size
      {5.0f, 0.8f, "a bcd"},   // kerning
      {1.5f, 1.8f, "a b cd"},  // a narrow face's own space
  };
  for (const Spaced& k : spacedCases) {
    CGRDXTextLine spaced(MakeRun(u"a b", 0, 100, 10, k.width));
    spaced.AddRun(MakeRun(u"cd", 3 * k.width + k.gap, 100, 10, k.width), false, kNoRulings);
    spaced.Finish();
    EXPECT_EQ(Narrow(spaced.GetText()), k.text) << k.width << " " << k.gap;
  }
  // Inside a ruled cell the run is joined to the last one.
  CTextRunPtr first = MakeRun(u"Nombre", 0, 100, 10, 5);
  first->SetLeftMark(1);
  CTextRunPtr second = MakeRun(u"Entidad", 32.5f, 100, 10, 5);
  second->SetRightMark(2);
  CGRDXTextLine cell(first);
  ASSERT_TRUE(cell.CanAppend(*second, false));
  cell.AddRun(second, false, kNoRulings);
  cell.Finish();
  EXPECT_EQ(Narrow(cell.GetText()), "Nombre Entidad");
}

// Runs joined on one line keep their characters where they are: a space
// put into the text by a join has no place of its own, and the next run in
// a ruled cell is not pushed off by the width of the whole line.
TEST(TextLine, JoinAfterAddedSpaceKeepsItsPlace) {
  CTextRunPtr day = MakeRun(u"23rd", 100, 100, 10, 5);
  day->SetLeftMark(1);
  CGRDXTextLine line(day);
  // "23rd" ends at 120; a word gap, then one run a character.
  line.AddRun(MakeRun(u"J", 122.5f, 100, 10, 5), false, kNoRulings);
  line.AddRun(MakeRun(u"u", 127.5f, 100, 10, 5), false, kNoRulings);
  line.AddRun(MakeRun(u"l", 132.5f, 100, 10, 5), false, kNoRulings);
  CTextRunPtr y = MakeRun(u"y", 137.5f, 100, 10, 5);
  y->SetRightMark(2);
  line.AddRun(y, false, kNoRulings);
  line.Finish();
  EXPECT_EQ(Narrow(line.GetText()), "23rd July");
}

// Per-character runs of one word touch and stay one word; a per-character
// line with a word gap takes one space there.
TEST(TextLine, CharacterRunsJoinIntoWords) {
  const std::u16string text = u"files";
  CGRDXTextLine line(MakeRun(text.substr(0, 1), 0, 100, 10, 5));
  for (size_t i = 1; i < text.size(); ++i)
    line.AddRun(MakeRun(text.substr(i, 1), 5.0f * static_cast<float>(i) + 0.3f, 100, 10, 5), false, kNoRulings);
  line.AddRun(MakeRun(u"means", line.GetEnd() + 1.6f, 100, 10, 5), false, kNoRulings);
  line.Finish();
  EXPECT_EQ(Narrow(line.GetText()), "files means");
}

// Capitals set a letter at a time with wide letter spacing stay whole
// words: a gap is a word gap by what it holds beyond the spacing of the
// letters beside it ("M" 1.45 before "A", "A" 0.78 before "R", at 8.6
// points), while the gap between the words still takes a space.
TEST(TextLine, LetterSpacedCapitalsStayWords) {
  const float size = 8.6f;
  const struct {
    const char16_t* letter;
    float start;
    float width;
  } letters[] = {{u"F", 261.35f, 4.63f}, {u"E", 266.15f, 5.11f}, {u"B", 270.95f, 5.58f},
                 {u"M", 286.13f, 6.54f}, {u"A", 294.11f, 5.58f}, {u"R", 300.47f, 5.58f}};
  CTextRunList runs;
  for (const auto& l : letters) runs.push_back(MakeRun(l.letter, l.start, 100, size, l.width));
  CGRDXTextLine line(runs.front());
  for (size_t i = 1; i < runs.size(); ++i)
    line.AddRun(runs[i], false, kNoRulings, i + 1 < runs.size() ? runs[i + 1].get() : nullptr);
  line.Finish();
  EXPECT_EQ(Narrow(line.GetText()), "FEB MAR");
}

TEST(TextLine, FinishTrimsARunHeldElsewhereOnlyInACopy) {
  // The same run twice: one also held here, one the line alone holds. Both
  // lines end alike, a fresh run of the trimmed text, and the run held here
  // stays as it was.
  auto run = [] {
    CTextRunPtr r = MakeRun(u" ab ", 10, 100, 10, 5);
    r->SetLeftMark(1);
    r->SetRightMark(2);
    r->SetIndex(3);
    r->SetRotation(90);
    return r;
  };
  CTextRunPtr held = run();
  CGRDXTextLine shared(held);
  CGRDXTextLine alone(run());
  shared.Finish();
  alone.Finish();
  for (const CGRDXTextLine* line : {&shared, &alone}) {
    ASSERT_EQ(line->Runs().size(), 1u);
    const CGRDXTextRun& r = *line->Runs()[0];
    EXPECT_EQ(Narrow(r.Text()), "ab");
    EXPECT_TRUE(r.GlyphEnds().empty());
    EXPECT_EQ(r.LeftMark(), 0);
    EXPECT_EQ(r.RightMark(), 0);
    EXPECT_EQ(r.Index(), 0);
    EXPECT_EQ(r.Rotation(), 0);
    EXPECT_FLOAT_EQ(r.X(), 10.0f);
    EXPECT_FLOAT_EQ(r.GetWidth(), 20.0f);
    EXPECT_EQ(line->LeftRule(), 1);
    EXPECT_EQ(line->RightRule(), 2);
  }
  EXPECT_NE(shared.Runs()[0].get(), held.get());
  EXPECT_EQ(Narrow(held->Text()), " ab ");
  EXPECT_EQ(held->GlyphEnds().size(), 4u);
  EXPECT_EQ(held->LeftMark(), 1);
  EXPECT_EQ(held->Rotation(), 90);
}

TEST(TextLine, MergeAndJoinTests) {
  auto line = [](const std::u16string& t, float start, int left, int right) {
    CTextRunPtr r = MakeRun(t, start, 100, 10, 5);
    r->SetLeftMark(left);
    r->SetRightMark(right);
    CTextLinePtr l(new CGRDXTextLine(r));
    l->Finish();
    return l;
  };
  // ASCII on both sides: within 2 sizes.
  EXPECT_TRUE(line(u"ab", 0, 0, 0)->CanMergeLines(*line(u"cd", 30, 0, 0)));
  EXPECT_FALSE(line(u"ab", 0, 0, 0)->CanMergeLines(*line(u"cd", 30.02f, 0, 0)));
  EXPECT_FALSE(line(u"ab", 0, 0, 0)->CanMergeLines(*line(u"\u4E00", 30, 0, 0)));  // 0.8 sizes
  EXPECT_FALSE(line(u"ab", 0, 0, 3)->CanMergeLines(*line(u"cd", 12, 0, 0)));
  EXPECT_TRUE(line(u"ab", 0, 1, 0)->CanJoinRuled(*line(u"cd", 31.9f, 0, 2)));
  EXPECT_FALSE(line(u"ab", 0, 1, 0)->CanJoinRuled(*line(u"cd", 32, 0, 2)));
  EXPECT_FALSE(line(u"ab", 0, 0, 0)->CanJoinRuled(*line(u"cd", 12, 0, 2)));
}

// Values of one table row side by side: two numbers part beyond a word
// space, a number and a word beyond the words of one text; words keep the
// two-size merge. Size 10, so the gaps read in tenths of the size.
TEST(TextLine, ValuesSideBySideStayApart) {
  struct Case {
    const char16_t* left;
    const char16_t* right;
    float gap;
    bool apart;
  };
  const Case cases[] = {
      {u"6,530", u"148.6", 6, true},     // number columns 0.6 sizes apart
      {u"6,530", u"148.6", 4, false},    // a word space: one text
      {u"4,065", u"(21.9)", 12, true},   // bracketed number
      {u"$49,497", u"$51,295", 8, true}, // currency
      {u"-12.5", u"-3", 8, true},        // signs
      {u"31/12/2020", u"7", 8, true},    // date
      {u"63", u"(18.5%)", 3, false},     // one typed text
      {u"Total", u"1,234", 10, true},    // word beside number
      {u"1,234", u"Total", 10, true},
      {u"0129", u"El Carmen", 10, true}, // a code column beside names
      {u"3.2", u"Social", 10, false},    // a heading's number and title
      {u"2.1.1", u"Drive", 12, false},
      {u"4.", u"Results", 10, false},
      {u"3.2", u"year", 10, true},       // no title: two values
      {u"12", u"Alabama", 10, true},     // a rank beside a name
      {u"0.5", u"Total", 10, true},      // a decimal, no section
      {u"Total", u"1,234", 7, false},    // within the words of one text
      {u"(", u"1,234", 19, false},       // a bracket is no word
      {u"ab", u"cd", 19, false},         // words: the two-size merge
      {u"1.2.3a", u"4b", 19, false},     // neither a number nor a date
      {u"12.4", u"56.7%", 6, true},      // percentages, which the reader leaves as text
      {u"56.7%", u"-1.2%", 6, true},
      {u"+3.4", u"\u22120.5", 6, true},   // signs the reader does not take
      {u"-0.5", u"12", 6, true},         // a negative zero
      {u"63.2", u"(12.0\u201314.5)", 6, true},  // a bracketed range
      {u"12.0\u201314.5", u"7", 6, true},
      {u"(12.0", u"14.5)", 6, true},     // one bracket of a pair each
      {u"56.7%", u"-1.2%", 4, false},    // a word space: one text
      {u"(405) 680-3701", u"2014/09/14", 5.7f, true},  // a telephone number and a date
      {u"-", u"2014/08/20", 6, true},    // a dash for no value
      {u"0.99 ........", u"1,360", 5, true},  // leader dots end a cell, even a word space before a value
      {u"Male. . . .", u"17.9", 1, true},
      {u"0.99 ........", u"1,360", 8, true},  // nearer than a value beside words parts
      {u"and so on...", u"The", 5, false},   // only a value parts after dots
      {u"1,204,550", u"1,213,080", 4, true},  // grouped numbers each complete
      {u"1,204,550", u"1,213,080", 1, false},  // within a word gap: the parts of one text
      {u"1,204", u"550", 4, false},
  };
  for (const Case& c : cases) {
    const std::u16string left(c.left);
    const float end = 5.0f * static_cast<float>(left.size());
    CTextLinePtr a(new CGRDXTextLine(MakeRun(left, 0, 100, 10, 5)));
    a->Finish();
    CTextLinePtr b(new CGRDXTextLine(MakeRun(c.right, end + c.gap, 100, 10, 5)));
    b->Finish();
    const std::string what = Narrow(left) + " | " + Narrow(c.right);
    EXPECT_EQ(a->KeepsValuesApart(*b), c.apart) << what;
    EXPECT_EQ(a->CanMergeLines(*b), !c.apart) << what;
    // Between the rulings of one cell the runs part the same way.
    CTextRunPtr first = MakeRun(left, 0, 100, 10, 5);
    first->SetLeftMark(1);
    CTextRunPtr second = MakeRun(c.right, end + c.gap, 100, 10, 5);
    second->SetRightMark(2);
    CGRDXTextLine cell(first);
    EXPECT_EQ(cell.CanAppend(*second, false), !c.apart) << what;
    EXPECT_TRUE(cell.CanAppend(*second, true)) << what;  // header mode joins as before
  }
}

TEST(TextLine, KindsAndText) {
  CGRDXTextLine empty;
  EXPECT_EQ(empty.DetectKind(), 0);
  CGRDXTextLine number(MakeRun(u"1,234.50", 0, 100, 10, 5));
  number.Finish();
  EXPECT_EQ(number.DetectKind(), 2);
  EXPECT_EQ(number.Kind(), 2);
  EXPECT_FALSE(number.HasTriangleSign());
  CGRDXTextLine text(MakeRun(u"abc", 0, 100, 10, 5));
  text.Finish();
  EXPECT_EQ(text.DetectKind(), 1);
  EXPECT_EQ(Narrow(text.GetText()), "abc");
}

TEST(TextLine, BlankRuns) {
  CGRDXTextLine line(MakeRun(u"ab", 0, 100, 10, 5));
  EXPECT_FALSE(line.InsertBlankRun(-1.0f, 0));
  EXPECT_TRUE(line.InsertBlankRun(5.0f, 0));
  ASSERT_EQ(line.Runs().size(), 2u);
  EXPECT_EQ(Narrow(line.Runs()[0]->Text()), "  ");
  EXPECT_TRUE(line.InsertBlankRun(1.0f, 99));  // past the end: appended
  EXPECT_EQ(line.Runs().size(), 3u);
}

TEST(TextLine, StartsFarRight) {
  CGRDXTextLine line(MakeRun(u"*", 290, 100, 10, 5));  // one character ending at 295
  EXPECT_TRUE(line.StartsFarRight(*MakeRun(u"ab", 310, 100, 10, 5)));
  EXPECT_FALSE(line.StartsFarRight(*MakeRun(u"ab", 310.02f, 100, 10, 5)));  // more than 15 after it
  CGRDXTextLine left(MakeRun(u"*", 200, 100, 10, 5));
  EXPECT_FALSE(left.StartsFarRight(*MakeRun(u"ab", 210, 100, 10, 5)));  // not beyond 300
  CGRDXTextLine two(MakeRun(u"**", 290, 100, 10, 5));
  EXPECT_FALSE(two.StartsFarRight(*MakeRun(u"ab", 305, 100, 10, 5)));
}

TEST(TextLine, SameColumnsJoinInHeaderMode) {
  CRulingList rulings{Ruling(0, 0, 200, 1), Ruling(100, 0, 200, 2), Ruling(400, 0, 200, 3)};
  CTextRunPtr a = MakeRun(u"ab", 110, 100, 10, 5);
  CTextRunPtr b = MakeRun(u"cd", 300, 100, 10, 5);  // 19 sizes away: no join by distance
  ASSERT_FALSE(a->CanJoin(*b));
  CGRDXTextLine header(a);
  header.AddRun(b, true, rulings);
  EXPECT_FALSE(header.SameColumns(*a, *b, {}));
  EXPECT_TRUE(header.SameColumns(*a, *b, rulings));
  header.Finish();
  ASSERT_EQ(header.Runs().size(), 1u);  // joined, with leading spaces
  EXPECT_EQ(Narrow(header.GetText()).substr(0, 2), "ab");

  CTextRunPtr c = MakeRun(u"ab", 50, 100, 10, 5);  // another column
  CGRDXTextLine apart(c);
  apart.AddRun(MakeRun(u"cd", 300, 100, 10, 5), true, rulings);
  apart.Finish();
  EXPECT_EQ(apart.Runs().size(), 2u);
}

TEST(TextLine, ManyJoinedRunsStillFindALateSpace) {
  // Thousands of touching runs join into one tail; a narrow space that comes
  // late sets the word space for the gap after it.
  constexpr int kRuns = 20000;
  const float afterSpaced = 5.0f * kRuns + 4.5f;
  const struct {
    float gap;
    const char* tail;
  } cases[] = {{1.8f, "c d e"}, {0.8f, "c de"}};
  for (const auto& k : cases) {
    CGRDXTextLine line(MakeRun(u"a", 0, 100, 10, 5));
    for (int i = 1; i < kRuns; ++i) line.AddRun(MakeRun(u"a", 5.0f * i, 100, 10, 5), false, kNoRulings);
    line.AddRun(MakeRun(u"c d", 5.0f * kRuns, 100, 10, 1.5f), false, kNoRulings);
    line.AddRun(MakeRun(u"e", afterSpaced + k.gap, 100, 10, 5), false, kNoRulings);
    line.Finish();
    ASSERT_EQ(line.Runs().size(), 1u);
    EXPECT_EQ(Narrow(line.GetText()), std::string(kRuns, 'a') + k.tail) << k.gap;
  }
}

TEST(TextLine, LongRunInCharacterModeStaysFast) {
  // 100,000 characters overprinted: character mode must not go quadratic.
  std::u16string text(100000, u'x');
  CGRDXTextLine line(MakeRun(text, 0, 100, 10, 5));
  line.AddRun(MakeRun(u"x", 499995, 100, 10, 5), false, kNoRulings);
  ASSERT_TRUE(line.InCharacterMode());
  line.Finish();
  // The last x, drawn twice, is bold and stands alone.
  ASSERT_EQ(line.Runs().size(), 2u);
  EXPECT_EQ(line.Runs()[0]->Text().size(), 99999u);
  EXPECT_EQ(Narrow(line.Runs()[1]->Text()), "x");
}

}  // namespace
