// Table-header definitions end to end on test-kit PDFs read by the document
// library itself: sheet names, page header and footer texts, continued
// tables and matching by header strings, read back with openpyxl.

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cellark/CGRDXConverter.h>

#include "support/pdf_builder.h"
#include "support/setting_file_writer.h"
#include "support/workbook_facts.h"

namespace {

using namespace TABULON_NAMESPACE;

constexpr float kPageHeight = 842.0f;

std::string Num(float v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

// Text at x and baseline y, y counted from the top of the page.
std::string Show(const std::string& text, float x, float y) {
  return "BT /F1 10 Tf " + Num(x) + " " + Num(kPageHeight - y) + " Td (" + text + ") Tj ET\n";
}

std::string Stroke(float x1, float y1, float x2, float y2) {
  return Num(x1) + " " + Num(kPageHeight - y1) + " m " + Num(x2) + " " + Num(kPageHeight - y2) + " l S\n";
}

// A ruled table of rows x 3 columns (x 50..350, rows 30 high from y 100);
// every text is prefix + row + column. Without columns only the horizontal
// rules and no text are drawn.
std::string Table(const std::string& prefix, int rows, bool columns = true) {
  std::string s = "0.5 w 0 G\n";
  const float xs[] = {50, 150, 250, 350};
  const float bottom = 100.0f + 30.0f * static_cast<float>(rows);
  for (int r = 0; r <= rows; ++r) {
    const float y = 100.0f + 30.0f * static_cast<float>(r);
    s += Stroke(50, y, 350, y);
  }
  if (!columns) return s;
  for (float x : xs) s += Stroke(x, 100, x, bottom);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 3; ++c) {
      s += Show(prefix + std::to_string(r + 1) + std::to_string(c + 1), xs[c] + 5,
                100.0f + 30.0f * static_cast<float>(r) + 20.0f);
    }
  }
  return s;
}

// A ruled table (columns 50..350, rules at 100, 130, 190, 220, 250) whose
// tall second row holds one line in its first cell, or two lines that
// become two rows.
std::string TallRowTable(const std::string& prefix, bool twoLines) {
  std::string s = "0.5 w 0 G\n";
  for (float y : {100.0f, 130.0f, 190.0f, 220.0f, 250.0f}) s += Stroke(50, y, 350, y);
  for (float x : {50.0f, 150.0f, 250.0f, 350.0f}) s += Stroke(x, 100, x, 250);
  s += Show(prefix + "1", 55, 120) + Show(prefix + "2", 55, 150) + Show(prefix + "v", 155, 150);
  if (twoLines) s += Show(prefix + "2b", 55, 175);
  return s + Show(prefix + "3", 55, 210) + Show(prefix + "4", 55, 240);
}

// The page header text above the table and the footer text below it.
std::string PageTexts() { return Show("Page 1/3 Head & Co", 60, 60) + Show("Foot", 60, 300); }

std::string Pdf(const std::vector<std::string>& contents) {
  testkit::PdfBuilder b;
  std::vector<testkit::PageSpec> pages;
  for (const std::string& content : contents) {
    pages.push_back(testkit::PageSpec{.content = content,
                                      .resources = "<< /Font << /F1 100 0 R >> >>",
                                      .mediaBox = "[0 0 595 842]"});
  }
  (void)testkit::AddDocument(b, pages);
  b.Object(100, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  return b.Build();
}

settings::Writer::HeaderDef SalesDefinition() {
  settings::Writer::HeaderDef d;
  d.code = 1;
  d.name = u"Sales";
  d.firstPage = 2;
  d.lastPage = 0;
  d.area1 = {1, 95 * 20, 225 * 20, 45 * 20, 355 * 20};
  d.flagA = 1;
  d.valueA = 2;
  d.flagB = 1;
  d.valueB = 2;
  d.columns = {50 * 20, 150 * 20, 250 * 20, 350 * 20};
  return d;
}

// The header row of the table, as area 2.
constexpr settings::Writer::Area kHeaderRow{1, 95 * 20, 135 * 20, 45 * 20, 355 * 20};

class HeaderDefinitionPdf : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "header-pdf-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    converter_.GRDX_ClosePDFFile();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Converts the document with the definitions; answers the converter's
  // result and keeps the workbook's facts.
  int Convert(const std::vector<std::string>& contents, const std::vector<settings::Writer::HeaderDef>& definitions) {
    source_ = std::make_unique<std::istringstream>(Pdf(contents));
    PWDTYPE pwd = PWD_NONE;
    EXPECT_EQ(converter_.GRDX_OpenPDFFile(*source_, pwd, 0, nullptr), GRDX_OK);
    settings::Writer w;
    for (const auto& d : definitions) w.Header(d);
    const std::string settingsPath = (folder_ / "settings.bin").string();
    w.Save(settingsPath);
    const int result = converter_.GRDX_ConvertToExcel(0, Out().c_str(), settingsPath.c_str());
    if (result == GRDX_OK && workbook::ReaderAvailable()) {
      int status = -1;
      facts_ = workbook::ReadBack(Out(), status);
      EXPECT_EQ(status, 0);
    }
    return result;
  }
  std::string Out() const { return (folder_ / "out.xlsx").string(); }
  std::vector<std::string> Facts(const std::string& key) const { return workbook::Select(facts_, key); }

  std::filesystem::path folder_;
  CGRDXConverter converter_;
  std::unique_ptr<std::istringstream> source_;
  std::vector<std::string> facts_;
};

TEST_F(HeaderDefinitionPdf, PagesOfTheDefinitionGetNamedSheetsWithPageTexts) {
  ASSERT_EQ(Convert({Table("a", 4) + PageTexts(), Table("b", 4) + PageTexts(), Table("c", 4) + PageTexts()},
                    {SalesDefinition()}),
            GRDX_OK);
  TESTKIT_REQUIRE(testkit::Openpyxl());
  EXPECT_EQ(Facts("sheets"), std::vector<std::string>{"sheet1 Sales0001 Sales0002"});
  // The page number is stripped and the '&' escaped in the header; the
  // footer is centred with the page number on the right.
  EXPECT_EQ(Facts("pagetexts"), (std::vector<std::string>{"sheet1 ||/||", "Sales0001 | Head && Co|/|Foot|- &P -",
                                                          "Sales0002 | Head && Co|/|Foot|- &P -"}));
  const auto cells = Facts("cells");
  ASSERT_EQ(cells.size(), 3u);
  // The plain page keeps its page texts as cells; the definition's pages
  // keep only the table band.
  EXPECT_NE(cells[0].find("=s:Foot"), std::string::npos) << cells[0];
  for (size_t i = 1; i < 3; ++i) {
    const std::string prefix = i == 1 ? "b" : "c";
    EXPECT_NE(cells[i].find("1,1=s:" + prefix + "11"), std::string::npos) << cells[i];
    EXPECT_NE(cells[i].find("4,3=s:" + prefix + "43"), std::string::npos) << cells[i];
    EXPECT_EQ(cells[i].find("Foot"), std::string::npos) << cells[i];
    EXPECT_EQ(cells[i].find("Head"), std::string::npos) << cells[i];
  }
}

TEST_F(HeaderDefinitionPdf, ContinuedPagesLeaveOutTheirHeaderArea) {
  settings::Writer::HeaderDef d = SalesDefinition();
  d.firstPage = 1;
  d.continueTables = 1;
  d.area2 = kHeaderRow;
  ASSERT_EQ(Convert({Table("a", 4) + PageTexts(), Table("b", 4) + PageTexts(), Table("c", 4) + PageTexts()}, {d}),
            GRDX_OK);
  TESTKIT_REQUIRE(testkit::Openpyxl());
  EXPECT_EQ(Facts("sheets"), std::vector<std::string>{"Sales"});
  const auto cells = Facts("cells");
  ASSERT_EQ(cells.size(), 1u);
  // The first page keeps its header row; the pages that continue it start
  // with their second row.
  for (const char* expected : {"1,1=s:a11", "4,3=s:a43", "5,1=s:b21", "7,3=s:b43", "8,1=s:c21", "10,3=s:c43"}) {
    EXPECT_NE(cells[0].find(expected), std::string::npos) << expected << " in " << cells[0];
  }
  EXPECT_EQ(cells[0].find("b11"), std::string::npos) << cells[0];
  EXPECT_EQ(cells[0].find("c11"), std::string::npos) << cells[0];
  EXPECT_EQ(cells[0].find(" 11,"), std::string::npos) << cells[0];  // ten rows
}

TEST_F(HeaderDefinitionPdf, DefinitionBoundByHeaderStringsMatchesThePagesHoldingThem) {
  settings::Writer::HeaderDef d = SalesDefinition();
  d.firstPage = 0;
  d.area2 = kHeaderRow;
  d.strings = {u"b11", u"   "};
  // "xb11" holds "b11" too.
  ASSERT_EQ(Convert({Table("a", 4) + PageTexts(), Table("b", 4) + PageTexts(), Table("xb", 4) + PageTexts()}, {d}),
            GRDX_OK);
  TESTKIT_REQUIRE(testkit::Openpyxl());
  EXPECT_EQ(Facts("sheets"), std::vector<std::string>{"sheet1 Sales0001 Sales0002"});
  const auto cells = Facts("cells");
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_NE(cells[1].find("1,1=s:b11"), std::string::npos) << cells[1];
  // A later page of the same definition leaves its header area without
  // cells (the area's test is not 0): the row stays, empty.
  EXPECT_EQ(cells[2].find("xb11"), std::string::npos) << cells[2];
  EXPECT_NE(cells[2].find("2,1=s:xb21"), std::string::npos) << cells[2];
}

TEST_F(HeaderDefinitionPdf, SmallTableIsEmittedOnceWithoutADefinition) {
  settings::Writer::HeaderDef sales = SalesDefinition();
  sales.firstPage = 0;
  sales.area2 = kHeaderRow;
  sales.strings = {u"a11"};
  settings::Writer::HeaderDef cost = sales;
  cost.name = u"Cost";
  cost.strings = {u"b11"};
  // The first page's table of 3 rows and 3 columns holds Sales' string.
  ASSERT_EQ(Convert({Table("a", 3), Table("b", 4)}, {sales, cost}), GRDX_OK);
  TESTKIT_REQUIRE(testkit::Openpyxl());
  EXPECT_EQ(Facts("sheets"), std::vector<std::string>{"sheet1 Cost0001"});
  const auto cells = Facts("cells");
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_NE(cells[0].find("3,3=s:a33"), std::string::npos) << cells[0];
}

TEST_F(HeaderDefinitionPdf, HeaderAreasAreLaidOutWithFillerRows) {
  settings::Writer::HeaderDef d = SalesDefinition();
  d.options = 1;
  ASSERT_EQ(Convert({TallRowTable("a", false), TallRowTable("b", true), TallRowTable("c", false)}, {d}), GRDX_OK);
  TESTKIT_REQUIRE(testkit::Openpyxl());
  EXPECT_EQ(Facts("sheets"), std::vector<std::string>{"sheet1 Sales0001 Sales0002"});
  // On the definition's pages every row is 13 points high; the tall row of
  // one line, set against the two rows of that area on page 2, gets a
  // filler row after it. The band ends above the last row.
  EXPECT_EQ(Facts("heights"),
            (std::vector<std::string>{"sheet1 30 60 30 30", "Sales0001 13 13 13 13", "Sales0002 13 13 13 13"}));
  const auto cells = Facts("cells");
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_NE(cells[1].find("3,1=s:b2b"), std::string::npos) << cells[1];
  EXPECT_EQ(cells[2], "Sales0002 1,1=s:c1|General 2,1=s:c2|General 2,2=s:cv|General 4,1=s:c3|General");
}

TEST_F(HeaderDefinitionPdf, MatchedPageWithoutColumnsAnswersFiveAndSavesNothing) {
  ASSERT_EQ(Convert({Table("a", 4), Table("", 5, false)}, {SalesDefinition()}), GRDX_ERR_INTERNAL);
  EXPECT_FALSE(std::filesystem::exists(Out()));
}

}  // namespace
