#include "sheetwright/sheet_names.h"

#include <gtest/gtest.h>

#include <string>

using namespace sheetwright;

namespace {

// Four sheets written before the one named.
SheetNames FourTaken() {
  SheetNames names;
  for (const char* taken : {"Data", "Sheet3", "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", "\xC3\x84rger"}) names.Add(taken);
  return names;
}

TEST(SheetwrightSheetNames, NamesAreValidAndUniqueIgnoringCase) {
  const struct {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"a[b]", "a_b_"},
      {u"x:y*z?/\\", "x_y_z___"},
      {u"''quoted''", "quoted"},
      {u"'''", "Sheet5"},
      {u"", "Sheet5"},
      {u"data", "data (2)"},
      {std::u16string(40, u'n'), std::string(27, 'n') + " (2)"},
      {u"\u00e4rger", "\xC3\xA4rger (2)"},  // case folding beyond ASCII
      {u"Line\nbreak", "Line_break"},
  };
  for (const auto& c : cases) {
    SheetNames names = FourTaken();
    EXPECT_EQ(names.Take(c.in), c.out);
  }
  // A name cut to 31 units never ends in half a pair.
  std::u16string astral(30, u'a');
  astral += std::u16string{0xD83D, 0xDE00};
  EXPECT_EQ(SheetNames().Take(astral), std::string(30, 'a'));
}

TEST(SheetwrightSheetNames, RepeatedNamesTakeTheFirstFreeSuffix) {
  SheetNames names;
  EXPECT_EQ(names.Take(u"Table (3)"), "Table (3)");
  EXPECT_EQ(names.Take(u"Table"), "Table");
  EXPECT_EQ(names.Take(u"TABLE"), "TABLE (2)");
  EXPECT_EQ(names.Take(u"table"), "table (4)");  // (3) was taken as asked
  EXPECT_EQ(names.Take(u"Table (5)"), "Table (5)");
  EXPECT_EQ(names.Take(u"Table"), "Table (6)");
  EXPECT_EQ(names.Take(u""), "Sheet7");
  EXPECT_EQ(names.Count(), 7u);

  // Thousands of sheets of one long name: each gets its own suffix, cut to fit.
  SheetNames many;
  const std::u16string name(31, u'p');
  EXPECT_EQ(many.Take(name), std::string(31, 'p'));
  for (int i = 2; i <= 3000; ++i) {
    const std::string suffix = " (" + std::to_string(i) + ")";
    ASSERT_EQ(many.Take(name), std::string(31 - suffix.size(), 'p') + suffix);
  }
}

}  // namespace
