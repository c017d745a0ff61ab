// Whole conversions of scripted documents through the exported class, the
// workbooks read back with openpyxl.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <cellark/CGRDXConverter.h>
#include <dovrel/pdf_result.h>

#include "setting_file_writer.h"
#include "support/workbook_facts.h"

namespace {

using namespace TABULON_NAMESPACE;

std::vector<std::pair<int, int>> g_reports;
std::vector<std::pair<int, int>> g_otherReports;
void Record(int done, int selected) { g_reports.emplace_back(done, selected); }
void RecordOther(int done, int selected) { g_otherReports.emplace_back(done, selected); }


// The lines of the read-back that start with key, without the key.
std::vector<std::string> Facts(const std::string& path, const std::string& key) {
  int status = -1;
  const std::vector<std::string> lines = workbook::ReadBack(path, status);
  EXPECT_EQ(status, 0);
  return workbook::Select(lines, key);
}

std::string Num(float v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

// A ruled table of rows x 3 columns (x 50..350), rows 30 high from top;
// every text is prefix + row + column.
std::string Table(const std::string& prefix, int rows, float top = 100) {
  std::string s;
  const float xs[] = {50, 150, 250, 350};
  for (int r = 0; r <= rows; ++r) {
    const float y = top + 30.0f * static_cast<float>(r);
    s += "path segs=m,50," + Num(y) + ";l,350," + Num(y) + " width=0.5\n";
  }
  for (float x : xs) {
    s += "path segs=m," + Num(x) + "," + Num(top) + ";l," + Num(x) + "," + Num(top + 30.0f * static_cast<float>(rows)) +
         " width=0.5\n";
  }
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 3; ++c) {
      s += "text str=\"" + prefix + std::to_string(r + 1) + std::to_string(c + 1) + "\" x=" + Num(xs[c] + 5) +
           " y=" + Num(top + 30.0f * static_cast<float>(r) + 20) + " size=10\n";
    }
  }
  return s;
}

const std::string kFont = "font flags=32 base=Helvetica subtype=Type1\n";
const std::string kPage = "page box=0,0,595,842\n";

class Conversion : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("convert-test-" + std::to_string(getpid()) + "-" +
                                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    g_reports.clear();
    g_otherReports.clear();
  }
  void TearDown() override {
    long none = 0;
    converter_.GRDX_SetCallBack(&none);
    converter_.GRDX_ClosePDFFile();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  void Open(const std::string& script) {
    script_ = std::make_unique<std::istringstream>(script);
    PWDTYPE pwd = PWD_NONE;
    ASSERT_EQ(converter_.GRDX_OpenPDFFile(*script_, pwd, 0, nullptr), GRDX_OK);
  }
  std::string Out(const std::string& name = "out.xlsx") const { return (folder_ / name).string(); }
  void SetCallback(GRDXCALLBACK callback, CGRDXConverter& on) {
    long address = reinterpret_cast<long>(callback);
    on.GRDX_SetCallBack(&address);
  }

  std::filesystem::path folder_;
  CGRDXConverter converter_;
  std::unique_ptr<std::istringstream> script_;
};

TEST_F(Conversion, OptionsZeroOnTwoPagesGivesTwoSheetsAndReportsEachPage) {
  Open(kFont + kPage + Table("a", 4) + kPage + Table("b", 4));
  SetCallback(Record, converter_);
  ASSERT_EQ(converter_.GRDX_ConvertToExcel(0, Out().c_str(), ""), GRDX_OK);
  EXPECT_EQ(g_reports, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
  TESTKIT_REQUIRE(testkit::Openpyxl());
  EXPECT_EQ(Facts(Out(), "sheets"), std::vector<std::string>{"sheet1 sheet2"});
  const auto cells = Facts(Out(), "cells");
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_NE(cells[0].find("1,1=s:a11|General"), std::string::npos) << cells[0];
  EXPECT_NE(cells[1].find("4,3=s:b43|General"), std::string::npos) << cells[1];
}

TEST_F(Conversion, ContinuedTableWithPageBreaksAndWithoutContinuing) {
  const std::string script = kFont + kPage + Table("a", 4) + kPage + Table("b", 4);
  Open(script);
  ASSERT_EQ(converter_.GRDX_ConvertToExcel(0x2 | 0x10, Out("joined.xlsx").c_str(), ""), GRDX_OK);
  // A second conversion on the same object starts afresh.
  ASSERT_EQ(converter_.GRDX_ConvertToExcel(0, Out("split.xlsx").c_str(), ""), GRDX_OK);
  TESTKIT_REQUIRE(testkit::Openpyxl());
  EXPECT_EQ(Facts(Out("joined.xlsx"), "sheets"), std::vector<std::string>{"sheet1"});
  // After the first page's last row and at the end of every appended page.
  EXPECT_EQ(Facts(Out("joined.xlsx"), "breaks"), std::vector<std::string>{"sheet1 4 8"});
  const auto cells = Facts(Out("joined.xlsx"), "cells");
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_NE(cells[0].find("5,1=s:b11"), std::string::npos) << cells[0];
  EXPECT_EQ(Facts(Out("split.xlsx"), "sheets"), std::vector<std::string>{"sheet1 sheet2"});
}

TEST_F(Conversion, PageSelections) {
  const std::string three = kFont + kPage + Table("a", 4) + kPage + Table("b", 4) + kPage + Table("c", 4);
  struct Case {
    const char* name;
    std::vector<int> pages;
    OPTMODE mode;
    int answer;
    std::vector<std::pair<int, int>> reports;
    std::string sheets;
  };
  const Case cases[] = {
      {"range clamped", {0, 99}, OPT_PAGE_RANGE, GRDX_OK, {{1, 3}, {2, 3}, {3, 3}}, "sheet1 sheet2 sheet3"},
      {"list", {3, 1}, OPT_PAGE_LIST, GRDX_OK, {{1, 1}, {1, 1}}, "sheet1 sheet2"},
      {"unknown mode", {1}, static_cast<OPTMODE>(7), GRDX_ERR_INTERNAL, {}, ""},
      {"range of one value", {2}, OPT_PAGE_RANGE, GRDX_ERR_INTERNAL, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(three);
    SetCallback(Record, converter_);
    g_reports.clear();
    std::vector<int> pages = c.pages;
    ASSERT_EQ(converter_.GRDX_SetConvertPage(pages, c.mode), GRDX_OK);
    const std::string out = Out(std::string(c.name) + ".xlsx");
    EXPECT_EQ(converter_.GRDX_ConvertToExcel(0, out.c_str(), ""), c.answer);
    EXPECT_EQ(g_reports, c.reports);
    if (c.answer != GRDX_OK || !testkit::Check(testkit::Openpyxl())) continue;
    EXPECT_EQ(Facts(out, "sheets"), std::vector<std::string>{c.sheets});
    if (c.mode == OPT_PAGE_LIST) {
      const auto cells = Facts(out, "cells");
      ASSERT_EQ(cells.size(), 2u);
      EXPECT_NE(cells[0].find("=s:c11"), std::string::npos) << cells[0];
      EXPECT_NE(cells[1].find("=s:a11"), std::string::npos) << cells[1];
    }
  }
}

TEST_F(Conversion, SettingsAndOutputPathCodes) {
  Open(kFont + kPage + Table("a", 4));
  const std::string settingsPath = Out("settings.bin");
  settings::Writer().Save(settingsPath);
  // The settings file is read before the missing output path is noticed.
  EXPECT_EQ(converter_.GRDX_ConvertToExcel(0, nullptr, Out("missing.bin").c_str()), GRDX_ERR_UNEXPECTED);
  EXPECT_EQ(converter_.GRDX_ConvertToExcel(0, nullptr, settingsPath.c_str()), GRDX_ERR_INPUT);
  // A workbook that cannot be saved is a writer failure.
  EXPECT_EQ(converter_.GRDX_ConvertToExcel(0, Out("no/such/folder.xlsx").c_str(), ""), GRDX_ERR_OUTPUT);
}

TEST_F(Conversion, TheLastCallbackSetServesEveryConverter) {
  CGRDXConverter second;
  SetCallback(Record, converter_);
  SetCallback(RecordOther, second);
  Open(kFont + kPage + Table("a", 4));
  ASSERT_EQ(converter_.GRDX_ConvertToExcel(0, Out().c_str(), ""), GRDX_OK);
  EXPECT_TRUE(g_reports.empty());
  EXPECT_EQ(g_otherReports, (std::vector<std::pair<int, int>>{{1, 1}}));
}

TEST_F(Conversion, DocumentPropertiesReachTheWorkbook) {
  Open(kFont + "info Title \"Quarter\"\ninfo Author \"Ann\"\ninfo Subject \"\"\ninfo Keywords \"k1 k2\"\n" + kPage +
       Table("a", 4));
  ASSERT_EQ(converter_.GRDX_ConvertToExcel(0, Out().c_str(), ""), GRDX_OK);
  TESTKIT_REQUIRE(testkit::Openpyxl());
  EXPECT_EQ(Facts(Out(), "properties"), std::vector<std::string>{"Quarter|Ann|None|k1 k2"});
}

TEST_F(Conversion, NumbersAreWrittenAsNumbersWithTheirFormat) {
  Open(kFont + kPage + "path segs=m,50,100;l,350,100 width=0.5\npath segs=m,50,130;l,350,130 width=0.5\n"
               "path segs=m,50,160;l,350,160 width=0.5\npath segs=m,50,100;l,50,160 width=0.5\n"
               "path segs=m,200,100;l,200,160 width=0.5\npath segs=m,350,100;l,350,160 width=0.5\n"
               "text str=\"Price\" x=55 y=120 size=10\ntext str=\"Total\" x=205 y=120 size=10\n"
               "text str=\"12\" x=55 y=150 size=10\ntext str=\"1,234.50\" x=205 y=150 size=10\n");
  ASSERT_EQ(converter_.GRDX_ConvertToExcel(0, Out().c_str(), ""), GRDX_OK);
  TESTKIT_REQUIRE(testkit::Openpyxl());
  const auto cells = Facts(Out(), "cells");
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_NE(cells[0].find("2,1=n:12|"), std::string::npos) << cells[0];
  EXPECT_NE(cells[0].find("2,2=n:1234.5|#,##0.00"), std::string::npos) << cells[0];
  EXPECT_EQ(Facts(Out(), "top"), std::vector<std::string>{"sheet1 A1 B1 A2 B2"});
}

// Words of one font set apart on a row share a cell; the space put between
// them is in their font, so the cell is written in one font.
TEST_F(Conversion, WordsSetApartInOneFontGiveAOneFontCell) {
  Open(kFont + kPage + "text str=\"Left\" x=55 y=120 size=10\ntext str=\"Right\" x=80 y=120 size=10\n");
  ASSERT_EQ(converter_.GRDX_ConvertToExcel(0, Out().c_str(), ""), GRDX_OK);
  TESTKIT_REQUIRE(testkit::Openpyxl());
  const auto cells = Facts(Out(), "cells");
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_NE(cells[0].find("1,1=s:Left"), std::string::npos) << cells[0];
  EXPECT_NE(cells[0].find(" Right|"), std::string::npos) << cells[0];
  EXPECT_EQ(Facts(Out(), "richstrings"), std::vector<std::string>{"0"});
}

TEST_F(Conversion, VerticalTextBecomesATextBox) {
  Open(kFont + kPage + "text str=\"Upright\" x=300 y=400 size=12 vertical=1\n" + Table("a", 4, 500));
  ASSERT_EQ(converter_.GRDX_ConvertToExcel(0x100, Out().c_str(), ""), GRDX_OK);
  TESTKIT_REQUIRE(testkit::Openpyxl());
  EXPECT_EQ(Facts(Out(), "textbox"), std::vector<std::string>{"Upright"});
}

}  // namespace

namespace {

// Three pages of a four-row table (y 100..220) with a header text above it
// and a footer text below it.
std::string HeaderPages() {
  std::string s = kFont;
  for (const char* prefix : {"a", "b", "c"}) {
    s += kPage + Table(prefix, 4);
    s += "text str=\"Page 1/3 Head & Co\" x=60 y=60 size=10\n";
    s += "text str=\"Foot\" x=60 y=300 size=10\n";
  }
  return s;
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

TEST_F(Conversion, HeaderDefinitionNamesSheetsAndMakesPageTexts) {
  Open(HeaderPages());
  settings::Writer w;
  w.Header(SalesDefinition());
  const std::string settingsPath = Out("settings.bin");
  w.Save(settingsPath);
  ASSERT_EQ(converter_.GRDX_ConvertToExcel(0, Out().c_str(), settingsPath.c_str()), GRDX_OK);
  TESTKIT_REQUIRE(testkit::Openpyxl());
  EXPECT_EQ(Facts(Out(), "sheets"), std::vector<std::string>{"sheet1 Sales0001 Sales0002"});
  const auto texts = Facts(Out(), "pagetexts");
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "sheet1 ||/||");
  // The page number is stripped, the '&' escaped, the footer centred with
  // the page number on the right.
  EXPECT_EQ(texts[1], "Sales0001 | Head && Co|/|Foot|- &P -");
  const auto cells = Facts(Out(), "cells");
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_NE(cells[1].find("1,1=s:b11"), std::string::npos) << cells[1];
  // Only the table band's characters stay: no header or footer cells.
  EXPECT_EQ(cells[1].find("Foot"), std::string::npos) << cells[1];
}

// A definition whose area 1 keeps no row would empty its pages: the
// conversion is refused before anything is written, whichever way the area
// fails.
TEST_F(Conversion, HeaderDefinitionWhoseArea1KeepsNoRowIsRefused) {
  Open(HeaderPages());
  const settings::Writer::Area areas[] = {{0, 95 * 20, 225 * 20, 45 * 20, 355 * 20}, {1, 0, 0, 0, 0},
                                          {1, 16000, 0, 45 * 20, 355 * 20}};
  for (const auto& area : areas) {
    SCOPED_TRACE(testing::Message() << area.used << " " << area.first << ".." << area.second);
    settings::Writer::HeaderDef d = SalesDefinition();
    d.area1 = area;
    settings::Writer w;
    w.Header(d);
    const std::string settingsPath = Out("settings.bin");
    w.Save(settingsPath);
    EXPECT_EQ(converter_.GRDX_ConvertToExcel(0, Out().c_str(), settingsPath.c_str()), GRDX_ERR_INPUT);
    EXPECT_FALSE(std::filesystem::exists(Out()));
  }
}

TEST_F(Conversion, HeaderDefinitionContinuingItsTables) {
  Open(HeaderPages());
  settings::Writer::HeaderDef d = SalesDefinition();
  d.continueTables = 1;
  settings::Writer w;
  w.Header(d);
  const std::string settingsPath = Out("settings.bin");
  w.Save(settingsPath);
  ASSERT_EQ(converter_.GRDX_ConvertToExcel(0, Out().c_str(), settingsPath.c_str()), GRDX_OK);
  TESTKIT_REQUIRE(testkit::Openpyxl());
  // The plain first page has the same columns, so the definition's pages
  // continue its sheet, which takes the definition's name.
  EXPECT_EQ(Facts(Out(), "sheets"), std::vector<std::string>{"Sales"});
}

TEST_F(Conversion, HeaderDefinitionBoundByHeaderStrings) {
  Open(HeaderPages());
  settings::Writer::HeaderDef d = SalesDefinition();
  d.firstPage = 0;
  d.area2 = {1, 95 * 20, 135 * 20, 45 * 20, 355 * 20};
  d.strings = {u"b11", u"   "};
  settings::Writer w;
  w.Header(d);
  const std::string settingsPath = Out("settings.bin");
  w.Save(settingsPath);
  ASSERT_EQ(converter_.GRDX_ConvertToExcel(0, Out().c_str(), settingsPath.c_str()), GRDX_OK);
  TESTKIT_REQUIRE(testkit::Openpyxl());
  // Only the second page's header row holds b11.
  EXPECT_EQ(Facts(Out(), "sheets"), std::vector<std::string>{"sheet1 Sales0001 sheet2"});
}

TEST_F(Conversion, HeaderMatchedPageWithoutColumnsAnswersFive) {
  // Rules only: rows but no cells, so the page has no columns.
  std::string s = kFont + kPage + Table("a", 4);
  s += kPage;
  for (int r = 0; r < 6; ++r)
    s += "path segs=m,50," + Num(100.0f + 30.0f * static_cast<float>(r)) + ";l,350," +
         Num(100.0f + 30.0f * static_cast<float>(r)) + " width=0.5\n";
  Open(s);
  settings::Writer::HeaderDef d = SalesDefinition();
  settings::Writer w;
  w.Header(d);
  const std::string settingsPath = Out("settings.bin");
  w.Save(settingsPath);
  EXPECT_EQ(converter_.GRDX_ConvertToExcel(0, Out().c_str(), settingsPath.c_str()), GRDX_ERR_INTERNAL);
  EXPECT_FALSE(std::filesystem::exists(Out()));  // nothing saved
}

}  // namespace

namespace {

// A page whose ruled table (columns 50..350, rules at 100, 130, 190, 220,
// 250) has a tall second row: its first cell holds one line, or two lines
// that become two rows. The definition's band ends above the last row.
std::string TallRowPage(const std::string& prefix, bool twoLines) {
  std::string s = kPage;
  for (float y : {100.0f, 130.0f, 190.0f, 220.0f, 250.0f})
    s += "path segs=m,50," + Num(y) + ";l,350," + Num(y) + " width=0.5\n";
  for (float x : {50.0f, 150.0f, 250.0f, 350.0f}) s += "path segs=m," + Num(x) + ",100;l," + Num(x) + ",250 width=0.5\n";
  const auto text = [&](const std::string& what, float x, float y) {
    s += "text str=\"" + prefix + what + "\" x=" + Num(x) + " y=" + Num(y) + " size=10\n";
  };
  text("1", 55, 120);
  text("2", 55, 150);
  if (twoLines) text("2b", 55, 175);
  text("v", 155, 150);
  text("3", 55, 210);
  text("4", 55, 240);
  return s;
}

TEST_F(Conversion, HeaderAreasAreLaidOutWithFillerRows) {
  Open(kFont + TallRowPage("a", false) + TallRowPage("b", true) + TallRowPage("c", false));
  settings::Writer::HeaderDef d = SalesDefinition();
  d.options = 1;
  settings::Writer w;
  w.Header(d);
  const std::string settingsPath = Out("settings.bin");
  w.Save(settingsPath);
  ASSERT_EQ(converter_.GRDX_ConvertToExcel(0, Out().c_str(), settingsPath.c_str()), GRDX_OK);
  TESTKIT_REQUIRE(testkit::Openpyxl());
  EXPECT_EQ(Facts(Out(), "sheets"), std::vector<std::string>{"sheet1 Sales0001 Sales0002"});
  // The plain page keeps its rows; on the definition's pages every row is
  // 13 points high, and the tall row of one line, set against the two rows
  // of the same area on page 2, gets a filler row after it.
  EXPECT_EQ(Facts(Out(), "heights"),
            (std::vector<std::string>{"sheet1 30 60 30 30", "Sales0001 13 13 13 13", "Sales0002 13 13 13 13"}));
  const auto cells = Facts(Out(), "cells");
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_NE(cells[1].find("3,1=s:b2b"), std::string::npos) << cells[1];
  EXPECT_EQ(cells[2], "Sales0002 1,1=s:c1|General 2,1=s:c2|General 2,2=s:cv|General 4,1=s:c3|General");
}

TEST_F(Conversion, PageBreaksCountTheFillerRowsBeforeThem) {
  Open(kFont + TallRowPage("a", false) + TallRowPage("b", true) + TallRowPage("c", false));
  settings::Writer::HeaderDef d = SalesDefinition();
  d.firstPage = 1;
  d.continueTables = 1;
  d.options = 1;
  settings::Writer w;
  w.Header(d);
  const std::string settingsPath = Out("settings.bin");
  w.Save(settingsPath);
  ASSERT_EQ(converter_.GRDX_ConvertToExcel(0x2 | 0x10, Out().c_str(), settingsPath.c_str()), GRDX_OK);
  TESTKIT_REQUIRE(testkit::Openpyxl());
  EXPECT_EQ(Facts(Out(), "sheets"), std::vector<std::string>{"Sales"});
  // Pages 1 and 3 each get a filler row: every page ends four rows later.
  EXPECT_EQ(Facts(Out(), "breaks"), std::vector<std::string>{"Sales 4 8 12"});
  // Written 2 points lower with the writer layout of option 0x10.
  EXPECT_EQ(Facts(Out(), "heights"), std::vector<std::string>{"Sales 11 11 11 11 11 11 11 11 11 11 11 11"});
}

}  // namespace

// Each page read is filed by what it was: cut short by the library (its
// cause kept, and its text: a cut page is not also called without text),
// scanned (no text, an image drawn), blank (neither). A page begun out of
// memory is cut by memory, and the conversion still writes the workbook.
TEST_F(Conversion, PagesAreNamedCutScannedOrBlank) {
  const std::string image = "image state=2 x=10 y=10 w=100 h=100 hex=FFD8FFD9\n";
  const std::string script = kFont + "fail call=Pdf_PageBegin code=5000 at=6\n" +
                             kPage + Table("a", 2) +                         // 1: whole
                             "page cut=1\n" +                                // 2: document bound, empty
                             "page cut=2\n" + Table("c", 2) +                // 3: page bound, text kept
                             "page cut=3\n" + Table("d", 2) + image +        // 4: text runs
                             kPage + image +                                 // 5: scanned
                             kPage + Table("f", 2) +                         // 6: out of memory at begin
                             kPage +                                         // 7: blank
                             kPage + "path segs=m,0,0;l,100,0 width=1\n";    // 8: blank, a line drawn
  Open(script);
  ASSERT_EQ(converter_.GRDX_ConvertToExcel(0, Out().c_str(), ""), GRDX_OK);
  std::vector<GRDXPageCut> cut;
  std::vector<int> scanned, blank, withoutText;
  ASSERT_EQ(converter_.GRDX_GetCutPages(cut), GRDX_OK);
  ASSERT_EQ(converter_.GRDX_GetScannedPages(scanned), GRDX_OK);
  ASSERT_EQ(converter_.GRDX_GetBlankPages(blank), GRDX_OK);
  ASSERT_EQ(converter_.GRDX_GetPagesWithoutText(withoutText), GRDX_OK);
  std::vector<std::pair<int, int>> cuts;
  for (const GRDXPageCut& page : cut) cuts.emplace_back(page.page, page.cause);
  EXPECT_EQ(cuts, (std::vector<std::pair<int, int>>{{2, GRDX_CUT_DOCUMENT_WORK},
                                                    {3, GRDX_CUT_PAGE_WORK},
                                                    {4, GRDX_CUT_TEXT_RUNS},
                                                    {6, GRDX_CUT_MEMORY}}));
  EXPECT_EQ(scanned, std::vector<int>{5});
  EXPECT_EQ(blank, (std::vector<int>{7, 8}));
  EXPECT_EQ(withoutText, (std::vector<int>{2, 5, 6, 7, 8}));
  TESTKIT_REQUIRE(testkit::Openpyxl());
  const auto cells = Facts(Out(), "cells");
  std::string all;
  for (const std::string& sheet : cells) all += sheet + "\n";
  EXPECT_NE(all.find("=s:c11"), std::string::npos) << all;  // what the cut pages read is written
  EXPECT_NE(all.find("=s:d22"), std::string::npos) << all;

  // A later conversion starts its lists afresh.
  ASSERT_EQ(converter_.GRDX_ConvertToExcel(0, Out("again.xlsx").c_str(), ""), GRDX_OK);
  ASSERT_EQ(converter_.GRDX_GetCutPages(cut), GRDX_OK);
  EXPECT_EQ(cut.size(), 3u);  // the failure was injected once
}

// A page the library refuses alone (its contents damaged, or a value past
// the library's bounds) is named as cut with that cause; the pages around
// it are still read and written, and the conversion succeeds.
TEST_F(Conversion, APageTheLibraryRefusesIsCutAndTheOthersKept) {
  for (const int code : {PDF_ERR_SYNTAX, PDF_ERR_READ, PDF_ERR_FILTER, PDF_ERR_STATE}) {
    SCOPED_TRACE(code);
    Open(kFont + "fail call=Pdf_PageBegin code=" + std::to_string(code) + " at=2\n" + kPage + Table("a", 2) +
         kPage + Table("b", 2) + kPage + Table("c", 2));
    ASSERT_EQ(converter_.GRDX_ConvertToExcel(0, Out().c_str(), ""), GRDX_OK);
    std::vector<GRDXPageCut> cut;
    ASSERT_EQ(converter_.GRDX_GetCutPages(cut), GRDX_OK);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].page, 2);
    EXPECT_EQ(cut[0].cause, GRDX_CUT_REFUSED);
    std::vector<int> withoutText;
    ASSERT_EQ(converter_.GRDX_GetPagesWithoutText(withoutText), GRDX_OK);
    EXPECT_EQ(withoutText, std::vector<int>{2});
    TESTKIT_REQUIRE(testkit::Openpyxl());
    std::string all;
    for (const std::string& sheet : Facts(Out(), "cells")) all += sheet + "\n";
    EXPECT_NE(all.find("=s:a11"), std::string::npos) << all;
    EXPECT_NE(all.find("=s:c22"), std::string::npos) << all;
    converter_.GRDX_ClosePDFFile();
  }
}
