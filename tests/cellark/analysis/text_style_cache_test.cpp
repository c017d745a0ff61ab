/*
 * Checks that runs loaded through one CTextStyleCache may share a style object without any visible
 * difference from loading a style each. The first test alters an item byte by byte and compares
 * the cache's answer, field by field, with a freshly loaded style. The second starts from two runs
 * holding the same style object, changes one, and checks that the other keeps its values. It then
 * shows the opposite case, where pieces of one split run are meant to change together.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "3_analysis/CGRDXTextCollector.h"
#include "3_analysis/CTextStyleCache.h"
#include "text_test_util.h"

namespace {

using namespace texttest;

// Bits rather than ==, because the byte changes below can put odd values in a float: == takes -0
// and 0 as equal and finds a NaN unequal to itself. A colour is compared whole this way.
template <typename T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Every field of two styles, floats by their bits.
void ExpectSameStyle(const CGRDXTextStyle& a, const CGRDXTextStyle& b, size_t offset) {
  EXPECT_EQ(a.displayFontName, b.displayFontName) << offset;
  EXPECT_EQ(a.cmapName, b.cmapName) << offset;
  EXPECT_EQ(a.languageName, b.languageName) << offset;
  EXPECT_EQ(a.fontName, b.fontName) << offset;
  EXPECT_TRUE(SameBits(a.size, b.size)) << offset;
  EXPECT_EQ(a.fontIndex, b.fontIndex) << offset;
  EXPECT_EQ(a.fontSlot, b.fontSlot) << offset;
  EXPECT_TRUE(SameBits(a.strokeColor, b.strokeColor)) << offset;
  EXPECT_TRUE(SameBits(a.fillColor, b.fillColor)) << offset;
  EXPECT_TRUE(SameBits(a.charSpacing, b.charSpacing)) << offset;
  EXPECT_TRUE(SameBits(a.wordSpacing, b.wordSpacing)) << offset;
  EXPECT_TRUE(SameBits(a.hScaling, b.hScaling)) << offset;
  EXPECT_TRUE(SameBits(a.leading, b.leading)) << offset;
  EXPECT_TRUE(SameBits(a.rise, b.rise)) << offset;
  EXPECT_EQ(a.vertical, b.vertical) << offset;
  EXPECT_EQ(a.styleBits, b.styleBits) << offset;
  const CGRDXTextStyle::Rendering& r = a.rendering;
  const CGRDXTextStyle::Rendering& s = b.rendering;
  EXPECT_TRUE(SameBits(r.decorationColor, s.decorationColor)) << offset;
  EXPECT_TRUE(SameBits(r.lineWidth, s.lineWidth)) << offset;
  EXPECT_EQ(r.decoration, s.decoration) << offset;
  EXPECT_EQ(r.renderingMode, s.renderingMode) << offset;
  EXPECT_EQ(r.knockout, s.knockout) << offset;
  EXPECT_TRUE(SameBits(r.strokeAlpha, s.strokeAlpha)) << offset;
  EXPECT_TRUE(SameBits(r.fillAlpha, s.fillAlpha)) << offset;
  EXPECT_EQ(r.lineCap, s.lineCap) << offset;
  EXPECT_EQ(r.lineJoin, s.lineJoin) << offset;
  EXPECT_TRUE(SameBits(r.miterLimit, s.miterLimit)) << offset;
  EXPECT_EQ(r.textObject, s.textObject) << offset;
  EXPECT_EQ(a.readsUpward, b.readsUpward) << offset;
}

TextItemTD SampleItem() {
  TextItemTD item{};
  // The copies leave out the terminator; item{} has already zeroed the arrays, so the names still
  // end. The base name takes only the first 9 characters, "Helvetica", so that mixing up the two
  // name fields would show.
  const char16_t name[] = u"Helvetica-Bold";
  std::copy(name, name + 14, item.displayFontName);
  std::copy(name, name + 9, item.baseFontName);
  std::strcpy(item.converterName, "WinAnsiEncoding");
  std::strcpy(item.languageName, "English");
  item.fontSize = 9.5f;
  item.fontIndex = 2;
  item.fillColor.red = 0.5f;
  item.strokeColor.blue = 0.25f;
  item.charSpacing = 0.1f;
  item.textObject = 7;
  return item;
}

TEST(TextStyleCache, AStyleIsSharedOnlyWhereLoadingGivesTheSame) {
  // One byte of the item changed at a time, each of them: the cache answers
  // what loading the changed item gives, whatever that byte is.
  const TextItemTD base = SampleItem();
  for (size_t offset = 0; offset < sizeof(TextItemTD); ++offset) {
    TextItemTD changed = base;
    // XOR with a nonzero value changes the byte whatever it held, so no offset passes by leaving
    // the item as it was.
    reinterpret_cast<unsigned char*>(&changed)[offset] ^= 0x5A;
    // A new cache for each offset holds only the base style when the changed item is looked up, so
    // a style kept from an earlier offset cannot answer.
    CTextStyleCache cache;
    const std::shared_ptr<CGRDXTextStyle> first = cache.StyleFor(base);
    const std::shared_ptr<CGRDXTextStyle> second = cache.StyleFor(changed);
    CGRDXTextStyle fresh;
    fresh.LoadFromTextItem(changed);
    ExpectSameStyle(*second, fresh, offset);
    if (CGRDXTextStyle::LoadsAlike(base, changed)) {
      EXPECT_EQ(second.get(), first.get()) << offset;
    }
    // The first style is kept beside the second.
    EXPECT_EQ(cache.StyleFor(base).get(), first.get()) << offset;
    // ExpectSameStyle only records failures and returns; this stops at the first bad offset
    // instead of repeating the messages for those that follow.
    ASSERT_FALSE(HasFailure()) << offset;
  }
}

TEST(TextStyleCache, AChangeThroughOneRunLeavesTheOthersAlike) {
  CTextStyleCache cache;
  TextItem a(u"ab", 10, 100, 9, 5);
  TextItem b(u"ab", 60, 100, 9, 5);
  CTextRunPtr ra(new CGRDXTextRun());
  CTextRunPtr rb(new CGRDXTextRun());
  ra->LoadFromTextRecord(a.record, &cache);
  rb->LoadFromTextRecord(b.record, &cache);
  // The checks below mean something only if both runs start on one style object. The items differ
  // in their origin alone, 10 against 60, which must not keep them from sharing.
  ASSERT_EQ(ra->Style().get(), rb->Style().get());

  // Drawn twice: the run becomes bold, the other run of the style does not.
  (void)ra->AbsorbDuplicate(*a.Load(), true);
  EXPECT_EQ(ra->Style()->styleBits & CGRDXTextStyle::kBold, CGRDXTextStyle::kBold);
  EXPECT_EQ(rb->Style()->styleBits, 0);
  ra->SetVerticalWriting(1);
  EXPECT_TRUE(ra->IsVertical());
  EXPECT_FALSE(rb->IsVertical());

  // Pieces split after OwnStyle share the run's own style: a change through
  // one is seen by all of them and by nothing else.
  TextItem c(u"x y z", 0, 200, 9, 5);
  c.record.item.wordSpacing = 20.0f;
  CTextRunPtr rc(new CGRDXTextRun());
  rc->LoadFromTextRecord(c.record, &cache);
  CTextRunPtr rd(new CGRDXTextRun());
  rd->LoadFromTextRecord(c.record, &cache);
  // Must come before the split: pieces take over the style pointer of their run, so without it
  // they would hold the cached style that rd uses too, and the change through pieces[1] would
  // reach rd.
  rc->OwnStyle();
  const CTextRunList pieces = rc->SplitSpacedRun();
  ASSERT_EQ(pieces.size(), 3u);
  pieces[1]->SetVerticalWriting(1);
  for (const CTextRunPtr& p : pieces) EXPECT_TRUE(p->IsVertical());
  EXPECT_FALSE(rd->IsVertical());
}

}  // namespace
