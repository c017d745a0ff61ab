// Choosing a page's table-header definition and naming its sheets.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "5_compose/CGRDXSheet.h"
#include "6_driver/CGRDXHeaderMatcher.h"

namespace {

using DefPtr = CGRDXHeaderMatcher::DefPtr;
using Strings = std::vector<std::u16string>;

DefPtr Def(int first, int last, Strings strings = {}, std::u16string name = u"") {
  DefPtr d(new CGRDXHeaderDef);
  d->code = 1;
  d->name = std::move(name);
  d->firstPage = first;
  d->lastPage = last;
  d->headerStrings = std::move(strings);
  d->stringCount = static_cast<int>(d->headerStrings.size());
  return d;
}

struct Found {
  bool ok = false;
  DefPtr pointer;
  CGRDXHeaderDef def;
  int cursor = 0;
};

Found Find(CGRDXHeaderMatcher& m, int page, int pageCount, const Strings& strings, int cursor = 0) {
  Found f;
  f.cursor = cursor;
  f.ok = m.FindHeaderDef(page, pageCount, strings, f.pointer, f.def, f.cursor);
  return f;
}

TEST(HeaderMatcher, BlankAndSubstringMatching) {
  EXPECT_TRUE(IsBlankText(u""));
  EXPECT_TRUE(IsBlankText(u"  \t\u00A0"));
  EXPECT_FALSE(IsBlankText(u" a "));
  EXPECT_TRUE(MatchHeaderString(u"  Date of entry ", u"Date"));
  EXPECT_TRUE(MatchHeaderString(u"anything", u"   "));
  EXPECT_FALSE(MatchHeaderString(u"Dat", u"Date"));
  // Every definition string occurs in some page string; blanks take no part.
  EXPECT_TRUE(MatchHeaderLists({u"Date", u"   ", u"Amount"}, {u"Date of entry", u"Amount (USD)", u"Note"}));
  EXPECT_FALSE(MatchHeaderLists({u"Date", u"Total"}, {u"Date of entry", u"Amount (USD)", u"Note"}));
  EXPECT_FALSE(MatchHeaderLists({u"Date"}, {u"   ", u"Amount"}));
}

TEST(HeaderMatcher, PageHeaderStringIsTrimmedAndCut) {
  const std::u16string forty(40, u'x');
  EXPECT_EQ(PageHeaderString(u"  " + forty + u" "), std::u16string(32, u'x'));
  EXPECT_EQ(PageHeaderString(u"    "), u"");
}

TEST(HeaderMatcher, SpecsOnlyForDefinitionsBoundByStrings) {
  CGRDXHeaderMatcher m;
  EXPECT_FALSE(m.PrepareHeaderSpecs({}));
  DefPtr byPage = Def(2, 0);
  DefPtr byStrings = Def(0, 0, {u"Date"});
  byStrings->area2 = CGRDXHeaderArea{true, 10, 20, 30, 40};
  DefPtr noArea = Def(0, 0, {u"Date"});
  ASSERT_TRUE(m.PrepareHeaderSpecs({byPage, noArea, byStrings}));
  ASSERT_EQ(m.Specs().size(), 1u);
  EXPECT_EQ(m.Specs()[0].definitionIndex, 2);
  EXPECT_EQ(m.Specs()[0].third, 30);
  // A second page loop appends the specs again.
  EXPECT_TRUE(m.PrepareHeaderSpecs({byPage, noArea, byStrings}));
  EXPECT_EQ(m.Specs().size(), 2u);
}

TEST(HeaderMatcher, PageRangeWithOpenEnd) {
  CGRDXHeaderMatcher m;
  DefPtr d = Def(2, 0);
  ASSERT_FALSE(m.PrepareHeaderSpecs({d}));
  EXPECT_FALSE(Find(m, 1, 5, {}).ok);
  for (int page = 2; page <= 5; ++page) {
    const Found f = Find(m, page, 5, {});
    ASSERT_TRUE(f.ok) << page;
    EXPECT_EQ(f.def.lastPage, 5);
    EXPECT_EQ(f.pointer.get(), d.get());
    EXPECT_EQ(d->lastPage, 0);  // only the copy is closed
  }
  EXPECT_FALSE(Find(m, 6, 5, {}).ok);
  // A closed range ends at its last page; the walk goes on to later ones.
  CGRDXHeaderMatcher two;
  (void)two.PrepareHeaderSpecs({Def(1, 2), Def(3, 4)});
  const Found f = Find(two, 3, 5, {});
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.cursor, 1);
  EXPECT_FALSE(Find(two, 3, 5, {}, 2).ok);
}

TEST(HeaderMatcher, StringsChooseAndAreRemembered) {
  CGRDXHeaderMatcher m;
  (void)m.PrepareHeaderSpecs({Def(0, 0, {u"Total"}), Def(0, 0, {u"Date", u"Amount"})});
  const Strings page = {u"Date of entry", u"Amount (USD)", u"Note"};
  const Found f = Find(m, 1, 3, page);
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.cursor, 1);
  ASSERT_EQ(m.Memory().count(1), 1u);
  EXPECT_EQ(m.Memory().at(1).definition, 1);
  EXPECT_FALSE(Find(m, 2, 3, {}).ok);  // no page strings
  EXPECT_FALSE(Find(m, 2, 3, {u"Other"}).ok);
  // Remembering keeps the first entry of a page.
  (void)Find(m, 1, 3, {u"Total"});
  EXPECT_EQ(m.Memory().at(1).definition, 1);
}

TEST(HeaderMatcher, UnboundDefinitionFollowsEarlierPages) {
  CGRDXHeaderMatcher m;
  DefPtr first = Def(0, 0, {}, u"First");
  DefPtr second = Def(0, 0, {}, u"Second");
  DefPtr third = Def(0, 0, {}, u"Third");
  (void)m.PrepareHeaderSpecs({first, second, third});
  // Nothing remembered yet: the first unbound definition takes the page.
  Found f = Find(m, 1, 4, {u"Date", u"Amount"});
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.pointer.get(), first.get());
  // A page whose strings stand in the remembered ones takes that definition.
  f = Find(m, 2, 4, {u"Dat", u" ", u"Amount"});
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.pointer.get(), first.get());
  EXPECT_EQ(f.def.name, u"First");
  EXPECT_EQ(m.Memory().count(2), 0u);
  // No remembered page matches: the next definition's contents, and the
  // pointer follows them while the cursor stays.
  f = Find(m, 3, 4, {u"Cost"}, 1);
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.cursor, 1);
  EXPECT_EQ(f.pointer.get(), third.get());
  EXPECT_EQ(f.def.name, u"Third");
  EXPECT_EQ(m.Memory().at(3).definition, 1);
  // At the last definition nothing is left to move to.
  EXPECT_FALSE(Find(m, 4, 4, {u"Other"}, 2).ok);
}

TEST(HeaderMatcher, NameCounter) {
  CGRDXHeaderMatcher m;
  std::u16string a = u"Sales", b = u"Sales", c = u"Cost";
  m.AppendNameCounter(a, false);
  m.AppendNameCounter(b, true);
  m.AppendNameCounter(c, false);
  EXPECT_EQ(a, u"Sales0001");
  EXPECT_EQ(b, u"Sales0002");
  EXPECT_EQ(c, u"Cost0001");
}

TEST(HeaderMatcher, AlignDefColumns) {
  std::vector<int> columns = {100, 200};
  EXPECT_FALSE(CGRDXHeaderMatcher::AlignDefColumns(nullptr, columns));
  CGRDXSheet sheet;
  EXPECT_FALSE(CGRDXHeaderMatcher::AlignDefColumns(&sheet, columns));
  CGRDXSheetColumnPtr column(new CGRDXSheetColumn);
  column->SetEdges(CFuzzyFloat(97.5f), CFuzzyFloat(150.0f));
  sheet.columns.push_back(column);
  std::vector<int> none;
  EXPECT_TRUE(CGRDXHeaderMatcher::AlignDefColumns(&sheet, none));
  EXPECT_TRUE(none.empty());
  // 2.5 points apart: the list stays.
  EXPECT_TRUE(CGRDXHeaderMatcher::AlignDefColumns(&sheet, columns));
  EXPECT_EQ(columns, (std::vector<int>{100, 200}));
  // 3.5 points apart: the sheet's left, truncated, goes in front.
  std::vector<int> later = {101, 200};
  EXPECT_TRUE(CGRDXHeaderMatcher::AlignDefColumns(&sheet, later));
  EXPECT_EQ(later, (std::vector<int>{97, 101, 200}));
}

}  // namespace
