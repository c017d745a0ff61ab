/*
 * Checks the operations that join, split, copy and overwrite single text runs, with positions
 * small enough to work out by hand. Runs are mostly laid out from a start, a baseline, a size and
 * an equal width per character, so "ab" from 0 at 5 each has glyph ends 5 and 10. Many operations
 * change the run they are called on, and some also change their argument or share its style, so
 * the tests look at both sides.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "text_test_util.h"

namespace {

using namespace texttest;

// The gap must stay below 15 times the size: at size 10, a gap of 149 joins and exactly 150 does
// not.
TEST(TextRunOps, CanJoinWithinFifteenSizes) {
  CTextRunPtr a = MakeRun(u"ab", 0, 50, 10, 5);  // ends at 10
  EXPECT_TRUE(a->CanJoin(*MakeRun(u"c", 10 + 149, 50, 10, 5)));
  EXPECT_FALSE(a->CanJoin(*MakeRun(u"c", 10 + 150, 50, 10, 5)));
  EXPECT_FALSE(a->CanJoin(*MakeRun(u"c", -1, 50, 10, 5)));  // starts before
  EXPECT_FALSE(a->CanJoin(*MakeRun(u"c", 0, 50, 10, 5)));   // same start
  EXPECT_FALSE(a->CanJoin(*MakeRun(u"c", 12, 50, 12, 5)));  // size 2 points larger
  // The limit scales with the size, so at size 0 even a gap of 2 is too wide.
  CTextRunPtr zero = MakeRun(u"ab", 0, 50, 0, 5);
  EXPECT_FALSE(zero->CanJoin(*MakeRun(u"c", 12, 50, 0, 5)));
}

TEST(TextRunOps, AppendJoinsTextEndsAndMarks) {
  CTextRunPtr a = MakeRun(u"ab", 0, 50, 10, 5);
  CTextRunPtr b = MakeRun(u"cd", 14, 50, 10, 5);
  a->SetSpaceCount(1);
  b->SetSpaceCount(2);
  b->SetRightMark(4);
  // The gap is closed by stretching the last glyph of the first run: its end moves from 10 to 14,
  // where the second run starts, and the appended ends 5 and 10 become 19 and 24. Space counts add
  // up, and the right mark comes from the appended run.
  a->Append(*b);
  EXPECT_EQ(Narrow(a->Text()), "abcd");
  EXPECT_EQ(a->SpaceCount(), 3);
  EXPECT_EQ(EndsOf(*a), (std::vector<float>{5, 14, 19, 24}));
  EXPECT_FLOAT_EQ(a->GetWidth(), 24.0f);
  EXPECT_EQ(a->RightMark(), 4);
}

TEST(TextRunOps, AbsorbDuplicate) {
  CTextRunPtr a = MakeRun(u"ab", 0, 50, 10, 5);
  // The same text at the same place is not added again; it turns the run bold and nothing is
  // returned.
  EXPECT_EQ(a->AbsorbDuplicate(*MakeRun(u"ab", 0, 50, 10, 5), true).get(), nullptr);
  EXPECT_EQ(a->Style()->styleBits, CGRDXTextStyle::kBold);
  a->AbsorbDuplicate(*MakeRun(u"x", 10, 50, 10, 5), false);
  EXPECT_EQ(Narrow(a->Text()), "ab");
  a->AbsorbDuplicate(*MakeRun(u"x", 10, 50, 10, 5), true);  // the bold style now differs
  EXPECT_EQ(Narrow(a->Text()), "ab");
  // A fresh run is needed because the first one has been bold since its duplicate. Here the styles
  // still match, so the touching "x" is appended.
  CTextRunPtr c = MakeRun(u"ab", 0, 50, 10, 5);
  c->AbsorbDuplicate(*MakeRun(u"x", 10, 50, 10, 5), true);
  EXPECT_EQ(Narrow(c->Text()), "abx");
}

TEST(TextRunOps, SplitAtKeepsTheNearerSide) {
  CTextRunPtr run = MakeRun(u"ABCD", 0, 50, 10, 10);  // ends 10, 20, 30, 40
  // "B" covers 10 to 20 and the cut at 16 is nearer its end, so it stays left. The right run
  // starts 0.01 past the cut. A cut at 14, as below, is nearer 10 and sends "B" to the right.
  CTextRunPtr right = run->SplitAt(16);
  ASSERT_NE(right.get(), nullptr);
  EXPECT_EQ(Narrow(run->Text()), "AB");
  EXPECT_EQ(Narrow(right->Text()), "CD");
  EXPECT_FLOAT_EQ(right->GetStart(), 16.01f);
  EXPECT_EQ(EndsOf(*run), (std::vector<float>{10, 20}));
  ASSERT_EQ(right->GlyphEnds().size(), 2u);
  EXPECT_FLOAT_EQ(right->GlyphEnds()[0], 26.01f);
  EXPECT_FLOAT_EQ(right->GlyphEnds()[1], 40.01f);
  EXPECT_FLOAT_EQ(run->GetWidth(), 20.0f);
  EXPECT_FLOAT_EQ(right->GetWidth(), 20.0f);
  // Both halves share one style object, so a style change made through one shows in the other.
  EXPECT_EQ(right->Style().get(), run->Style().get());

  CTextRunPtr near = MakeRun(u"ABCD", 0, 50, 10, 10);
  ASSERT_NE(near->SplitAt(14).get(), nullptr);
  EXPECT_EQ(Narrow(near->Text()), "A");

  // A single character cannot be divided: the result is null, which callers must expect.
  EXPECT_EQ(MakeRun(u"A", 0, 50, 10, 10)->SplitAt(5).get(), nullptr);
}

TEST(TextRunOps, SplitAtAWideCharacter) {
  // A, a wide character from 10 to 30 and C; size 10 (0.6 sizes = 6).
  auto make = [] {
    CTextRunPtr run = MakeRun(u"A\u4E2DC", 0, 50, 10, 10);
    // MakeRun gives every character the same width, so the wide one's ends, and the total width
    // with them, are set by hand.
    run->SetGlyphEnds({10, 30, 40});
    run->SetWidth(40);
    return run;
  };
  CTextRunPtr early = make();
  early->SplitAt(15);  // 15 + 6 lies before the wide character's end: it moves
  EXPECT_EQ(Narrow(early->Text()), "A");
  CTextRunPtr late = make();
  CTextRunPtr right = late->SplitAt(25);  // 25 + 6 lies beyond it: it stays
  EXPECT_EQ(late->Text(), u"A\u4E2D");
  EXPECT_EQ(Narrow(right->Text()), "C");
}

TEST(TextRunOps, SplitIntoCharactersSkipsSpaces) {
  CTextRunPtr run = MakeRun(u"a b", 10, 50, 10, 5);
  // The space yields no run but keeps its room: "a" covers 10 to 15, the space 15 to 20, and "b"
  // starts at 20.
  CTextRunList chars = run->SplitIntoCharacters();
  ASSERT_EQ(chars.size(), 2u);
  EXPECT_EQ(Narrow(chars[0]->Text()), "a");
  EXPECT_FLOAT_EQ(chars[0]->GetStart(), 10.0f);
  EXPECT_FLOAT_EQ(chars[0]->GetWidth(), 5.0f);
  EXPECT_EQ(Narrow(chars[1]->Text()), "b");
  EXPECT_FLOAT_EQ(chars[1]->GetStart(), 20.0f);
  EXPECT_FLOAT_EQ(chars[1]->GetWidth(), 5.0f);
  EXPECT_NE(chars[1]->Style().get(), run->Style().get());  // each its own style

  // Text longer than its glyph ends stays within them.
  CTextRunPtr shorter = MakeRun(u"abcd", 0, 50, 10, 5);
  // Four characters now have a single glyph end. All four still become runs, and the last starts
  // at 20, the right edge of the run as laid out (4 times 5).
  shorter->SetGlyphEnds({5});
  CTextRunList parts = shorter->SplitIntoCharacters();
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_FLOAT_EQ(parts[3]->GetStart(), 20.0f);
}

TEST(TextRunOps, CopyWithoutEdgeSpaces) {
  CTextRunPtr run = MakeRun(u" ab ", 0, 50, 10, 5);
  run->SetRightMark(3);
  // The source keeps its spaces, and its right mark is not carried over. A run of nothing but
  // spaces gives an empty run, not null.
  CTextRunPtr copy = run->CopyWithoutEdgeSpaces();
  EXPECT_EQ(Narrow(copy->Text()), "ab");
  EXPECT_EQ(copy->RightMark(), 0);
  EXPECT_EQ(Narrow(run->Text()), " ab ");
  EXPECT_EQ(Narrow(MakeRun(u"  ", 0, 0, 10, 5)->CopyWithoutEdgeSpaces()->Text()), "");
}

TEST(TextRunOps, OverlayTextOverSpaces) {
  CTextRunPtr spaces = MakeRun(u"Total      ", 0, 50, 10, 5);  // spaces from 25 on
  CTextRunPtr value = MakeRun(u"12", 32, 50, 10, 5);
  // 32 lies in the seventh character cell (30 to 35), so "12" replaces the spaces at indexes 6 and
  // 7 and the length stays 11. The overlaid run is emptied, so its text does not appear twice.
  spaces->OverlayText(*value);
  EXPECT_EQ(Narrow(spaces->Text()), "Total 12   ");
  EXPECT_TRUE(value->Text().empty());

  // Not enough room after the text that follows the spaces.
  CTextRunPtr tight = MakeRun(u"a  b", 0, 50, 10, 5);
  CTextRunPtr wide = MakeRun(u"xyz", 6, 50, 10, 5);
  // "xyz" would cover 6 to 21 but "b" starts at 15, so neither run is changed.
  tight->OverlayText(*wide);
  EXPECT_EQ(Narrow(tight->Text()), "a  b");
  EXPECT_EQ(Narrow(wide->Text()), "xyz");

  // Written only within the run.
  CTextRunPtr edge = MakeRun(u"ab ", 0, 50, 10, 5);
  CTextRunPtr over = MakeRun(u"xyz", 11, 50, 10, 5);
  // Only the space from 10 to 15 is free: "x" takes it, and "yz" is dropped rather than
  // lengthening the run.
  edge->OverlayText(*over);
  EXPECT_EQ(Narrow(edge->Text()), "abx");
}

TEST(TextRunOps, MakeBlank) {
  CGRDXTextRun one;
  // A width below that of one space (2.35) still gives one space. A width of 10 gives four, which
  // fill 9.4.
  EXPECT_EQ(one.MakeBlank(1.0f), 1);
  EXPECT_EQ(Narrow(one.Text()), " ");
  EXPECT_FLOAT_EQ(one.GetWidth(), 2.35f);
  EXPECT_FLOAT_EQ(one.GetFontSize(), 8.0f);
  EXPECT_EQ(one.Style()->fontIndex, 0);

  CTextRunPtr kept = MakeRun(u"ab", 0, 50, 10, 5);
  // A negative width yields no spaces and leaves text and size as they were.
  EXPECT_EQ(kept->MakeBlank(-0.02f), 0);
  EXPECT_EQ(Narrow(kept->Text()), "ab");
  EXPECT_FLOAT_EQ(kept->GetFontSize(), 10.0f);

  CGRDXTextRun many;
  EXPECT_EQ(many.MakeBlank(10.0f), 4);
  CGRDXTextRun huge;
  // The count has to be capped before it becomes an integer, since converting infinity or 1e30 to
  // int is undefined. NaN gives 0.
  EXPECT_EQ(huge.MakeBlank(std::numeric_limits<float>::infinity()), CGRDXTextRun::kMaxBlankSpaces);
  EXPECT_EQ(huge.MakeBlank(1e30f), CGRDXTextRun::kMaxBlankSpaces);
  CGRDXTextRun nan;
  EXPECT_EQ(nan.MakeBlank(NAN), 0);
}

TEST(TextRunOps, AssignmentCopiesOnlyTheListedFields) {
  CTextRunPtr source = MakeRun(u"ab", 3, 50, 10, 5);
  source->SetRightMark(2);
  source->SetRotation(90);
  CGRDXTextRun target;
  // Set beforehand to show that assignment leaves the target's own index alone.
  target.SetIndex(7);
  target = *source;
  EXPECT_EQ(Narrow(target.Text()), "ab");
  EXPECT_FLOAT_EQ(target.GetStart(), 3.0f);
  // The style is shared, not cloned.
  EXPECT_EQ(target.Style().get(), source->Style().get());
  EXPECT_EQ(target.RightMark(), 0);
  EXPECT_EQ(target.Rotation(), 0);
  EXPECT_EQ(target.GetIndex(), 7);
  // An assigned run has text but no glyph ends, so code using it cannot count on one end per
  // character.
  EXPECT_TRUE(target.GlyphEnds().empty());
}

}  // namespace
