// The two page queries on a scripted page: the header texts of a band and
// the column boundaries, kept until their release.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cellark/CGRDXConverter.h>

namespace {

using namespace tabulon;

// Builds a script of one page with a ruled table and asks the converter for the header texts
// inside a vertical band and for the x positions of the column lines. The helpers write script
// rows in points, while the queries take and answer twips, 20 to the point. Both queries hand out
// storage that the converter keeps, and results pile up over calls until the matching release. The
// fixture opens the page before each test and checks the close after it.
std::string Num(float v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

// The text goes between quotes unescaped, so it must not hold a quote itself. Backslash escapes
// pass through for the script reader to decode.
std::string Text(const std::string& s, float x, float y, float size = 10) {
  return "text str=\"" + s + "\" x=" + Num(x) + " y=" + Num(y) + " size=" + Num(size) + "\n";
}

std::string Line(float x1, float y1, float x2, float y2) {
  return "path segs=m," + Num(x1) + "," + Num(y1) + ";l," + Num(x2) + "," + Num(y2) + " width=0.5\n";
}

// Three ruled columns at 50, 150, 250, 350; rows at 100, 130, 160, 190.
std::string ThreeColumns(const std::string& third = "Note") {
  const float columns[] = {50, 150, 250, 350};
  const float rows[] = {100, 130, 160, 190};
  std::string s = "font flags=32 base=Helvetica subtype=Type1\npage box=0,0,595,842\n";
  s += Text("Date", 55, 120);
  // Size 2 keeps the long text in its column: 40 characters of half an em take about 40 points of
  // the 100 available. At size 10 they would run over the next rule.
  s += Text(std::string(40, 'L'), 155, 120, 2);
  s += Text(third, 255, 120);
  // Starts at row 1 because row 0 holds the three header texts.
  for (int r = 1; r < 3; ++r)
    for (int c = 0; c < 3; ++c) s += Text("v" + std::to_string(r) + std::to_string(c), columns[c] + 5, rows[r] + 20);
  for (float y : rows) s += Line(columns[0], y, columns[3], y);
  for (float x : columns) s += Line(x, rows[0], x, rows[3]);
  return s;
}

std::vector<std::u16string> Strings(unsigned short* out, int n) {
  std::vector<std::u16string> v;
  // The declared type does not fit the content: out addresses an array of pointers to UTF-16
  // strings, each ended by a 0 unit. The copies made here stay valid after a release.
  const auto* const* array = reinterpret_cast<const char16_t* const*>(out);
  for (int i = 0; i < n; ++i) v.emplace_back(array[i]);
  return v;
}

class PageQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    in_.str(ThreeColumns());
    PWDTYPE pwd;
    ASSERT_EQ(conv_.GRDX_OpenPDFFile(in_, pwd, 0, nullptr), GRDX_OK);
  }
  void TearDown() override { EXPECT_EQ(conv_.GRDX_ClosePDFFile(), GRDX_OK); }

  std::istringstream in_;
  CGRDXConverter conv_;
};

TEST_F(PageQueries, HeaderStringsOfTheBandAccumulateUntilRelease) {
  // The first row, 100 to 130 points, in twips.
  const QORPDF_RANGE range{1, 1990, 2610, 0, 0};
  unsigned short* out = nullptr;
  const int n = conv_.GRDX_GetTableHeaderString(1, range, &out);
  ASSERT_EQ(n, 3);
  const std::vector<std::u16string> first = Strings(out, n);
  EXPECT_EQ(first[0], u"Date");
  EXPECT_EQ(first[1], std::u16string(32, u'L'));  // 40 cut to 32
  EXPECT_EQ(first[2], u"Note");
  // A second call without release answers both calls' strings.
  unsigned short* again = nullptr;
  // The answer is the total kept, 3+3, and not the count of this call; index 3 is where the second
  // call's strings begin.
  ASSERT_EQ(conv_.GRDX_GetTableHeaderString(1, range, &again), 6);
  EXPECT_EQ(Strings(again, 6)[3], u"Date");
  conv_.GRDX_ReleaseTableHeaderString();
  conv_.GRDX_ReleaseTableHeaderString();
  ASSERT_EQ(conv_.GRDX_GetTableHeaderString(1, range, &again), 3);
}

TEST(PageQueriesBlank, TextOfBlankUnitsIsNotReturned) {
  // No-break spaces and a Latin-1 control: a cell text that trims to nothing.
  std::istringstream in(ThreeColumns("\\u00a0\\u0085\\u00a0"));
  CGRDXConverter conv;
  PWDTYPE pwd;
  ASSERT_EQ(conv.GRDX_OpenPDFFile(in, pwd, 0, nullptr), GRDX_OK);
  unsigned short* out = nullptr;
  const int n = conv.GRDX_GetTableHeaderString(1, QORPDF_RANGE{1, 1990, 2610, 0, 0}, &out);
  // The blank header leaves no empty string behind. It is missing from the count, and the other
  // two keep their order.
  ASSERT_EQ(n, 2);
  EXPECT_EQ(Strings(out, n), (std::vector<std::u16string>{u"Date", std::u16string(32, u'L')}));
  EXPECT_EQ(conv.GRDX_ClosePDFFile(), GRDX_OK);
}

TEST_F(PageQueries, ColumnBoundariesInTwips) {
  long* out = nullptr;
  ASSERT_EQ(conv_.CGDXGetCellxs(1, &out, 0), 4);
  // The array is handed out as long but holds floats, so it must be read through a float pointer.
  const auto* values = reinterpret_cast<const float*>(out);
  // Three columns have four boundaries: 50*20 = 1000 up to 350*20 = 7000.
  EXPECT_EQ(std::vector<float>(values, values + 4), (std::vector<float>{1000, 3000, 5000, 7000}));
  // Appended after the first call's values, answering only its own count.
  ASSERT_EQ(conv_.CGDXGetCellxs(1, &out, 360), 4);
  // Fetched again from out, since appending may have moved the storage. The answer was 4, unlike
  // the header query's running total, so the caller must skip the earlier values itself.
  values = reinterpret_cast<const float*>(out);
  EXPECT_EQ(values[4], 1000.0f);
  EXPECT_EQ(values[7], 7000.0f);
  conv_.CGDXReleaseCellxs();
  EXPECT_EQ(conv_.CGDXGetCellxs(0, &out, 0), 0);
}

}  // namespace
