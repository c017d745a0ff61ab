// A page read through the document library itself and composed.

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "5_compose/CGRDXGridComposer.h"
#include "6_driver/CGRDXConverterImp.h"
#include "support/pdf_builder.h"
#include "support/test_paths.h"

namespace {

std::string Num(float v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

// The 5 x 4 grid of 0.5-point strokes, columns 100..500 every 100 and rows
// 100..200 every 20 from the top of a 792 high page.
std::string GridContent() {
  std::string s = "0.5 w 0 G\n";
  for (float y = 100; y <= 200; y += 20) s += "100 " + Num(792 - y) + " m 500 " + Num(792 - y) + " l\n";
  for (float x = 100; x <= 500; x += 100) s += Num(x) + " " + Num(792 - 100) + " m " + Num(x) + " " + Num(792 - 200) + " l\n";
  return s + "S\n";
}

TEST(ComposePdf, PathOnlyGridGivesFiveRowsOfFourEmptyBorderedCells) {
  testkit::PdfBuilder b;
  testkit::AddDocument(b, {testkit::PageSpec{.content = GridContent()}});
  std::istringstream source(b.Build());

  CGRDXConverterImp imp;
  TABULON_NAMESPACE::PWDTYPE pwd;
  imp.OpenPDFFile(source, pwd, 0, nullptr);
  imp.ReadPageContent(1);
  auto& composer = static_cast<CGRDXGridComposer&>(*imp.Composer());
  CGRDXReader& reader = imp.Reader();
  composer.pageWidth = static_cast<float>(reader.PageWidth());
  composer.pageHeight = static_cast<float>(reader.PageHeight());
  composer.ComposePage(reader.LineStore(), reader.Images(), reader.TextCollector(), reader.PageRegions());
  CGRDXSheetPtr sheet = composer.BuildSheet();
  reader.ClearPage();
  composer.Clear();

  ASSERT_EQ(sheet->rows.size(), 5u);
  ASSERT_EQ(sheet->columns.size(), 4u);
  for (size_t c = 0; c < 4; ++c) {
    EXPECT_FLOAT_EQ(sheet->columns[c]->GetLeft().Value(), 100.0f + 100.0f * static_cast<float>(c));
  }
  for (size_t r = 0; r < 5; ++r) {
    const CGRDXSheetRow& row = *sheet->rows[r];
    EXPECT_FLOAT_EQ(row.top.Value(), 100.0f + 20.0f * static_cast<float>(r));
    ASSERT_EQ(row.cells.size(), 4u) << "row " << r;
    for (size_t c = 0; c < 4; ++c) {
      const CGRDXSheetCell& cell = *row.cells[c];
      EXPECT_TRUE(cell.GetText().empty());
      for (int k = 0; k < 4; ++k) EXPECT_TRUE(cell.LinePresent(k)) << "row " << r << " cell " << c << " side " << k;
      EXPECT_EQ(cell.format.firstColumn, static_cast<int>(c));
      EXPECT_EQ(cell.format.lastColumn, static_cast<int>(c));
    }
  }
}

}  // namespace

namespace {

// Composes page 1 of the document.
CGRDXSheetPtr ComposeFirstPage(const std::string& pdf) {
  std::istringstream source(pdf);
  CGRDXConverterImp imp;
  TABULON_NAMESPACE::PWDTYPE pwd;
  imp.OpenPDFFile(source, pwd, 0, nullptr);
  imp.ReadPageContent(1);
  auto& composer = static_cast<CGRDXGridComposer&>(*imp.Composer());
  CGRDXReader& reader = imp.Reader();
  composer.pageWidth = static_cast<float>(reader.PageWidth());
  composer.pageHeight = static_cast<float>(reader.PageHeight());
  composer.ComposePage(reader.LineStore(), reader.Images(), reader.TextCollector(), reader.PageRegions());
  CGRDXSheetPtr sheet = composer.BuildSheet();
  reader.ClearPage();
  composer.Clear();
  return sheet;
}

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += static_cast<char>(c < 128 ? c : '?');
  return out;
}

// Rows of a table whose shaded rows are painted as a narrow strip before
// the name, a box behind the name and a box behind the number, the name
// drawn over its box (as office suites print banded tables).
std::string BandedRowsPdf() {
  testkit::PdfBuilder b;
  const testkit::Ref font = testkit::AddStandardFont(b, "Helvetica");
  std::string s = "0 g 36 592 0.5 100 re f 220 592 0.5 100 re f 36 692 184.5 0.5 re f 36 592 184.5 0.5 re f\n";
  const char* names[] = {"Andhra", "Assam", "Bihar", "Delhi"};
  for (int i = 0; i < 4; ++i) {
    const float bottom = 672 - 20.0f * static_cast<float>(i);
    if (i % 2 == 0) {
      s += "q 0.8 0.9 0.95 rg 36.5 " + Num(bottom) + " 4.5 20 re f 41 " + Num(bottom) + " 110 20 re f 151 " +
           Num(bottom) + " 6 20 re f 157 " + Num(bottom) + " 62 20 re f Q\n";
    }
    s += "BT /F1 10 Tf 41 " + Num(bottom + 6) + " Td (" + names[i] + ") Tj ET\n";
    s += "BT /F1 10 Tf 170 " + Num(bottom + 6) + " Td (" + std::to_string(100 + i) + ") Tj ET\n";
  }
  testkit::AddDocument(b, {testkit::PageSpec{.content = s, .resources = "<< /Font << /F1 " + font.R() + " >> >>"}});
  return b.Build();
}

TEST(ComposePdf, TextOverAShadedRowKeepsItsOwnColumn) {
  CGRDXSheetPtr sheet = ComposeFirstPage(BandedRowsPdf());
  std::vector<std::string> names;
  for (const CGRDXSheetRowPtr& row : sheet->rows) {
    const size_t count = std::min(row->cells.size(), static_cast<size_t>(std::max(row->cellCount, 0)));
    for (size_t i = 0; i < count; ++i) {
      const CGRDXSheetCell& cell = *row->cells[i];
      const std::string text = Narrow(cell.GetText());
      // The writer keeps the first content of a place: no cell before this
      // one may stand on its first column.
      for (size_t k = 0; k < i && !text.empty(); ++k) {
        EXPECT_NE(row->cells[k]->format.firstColumn, cell.format.firstColumn) << text << " hidden";
      }
      if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') names.push_back(text.substr(0, text.find(' ')));
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Andhra", "Assam", "Bihar", "Delhi"}));
}

// A chart's label "1960s", drawn as the pieces "1", "960" and "s", over a
// bar whose stroked outline crosses it: the bar's sides cut the label into
// cells narrower than a column, and the narrow one is merged away.
TEST(ComposePdf, LabelCutByABarOutlineKeepsAllItsText) {
  testkit::PdfBuilder b;
  const testkit::Ref font = testkit::AddStandardFont(b, "Helvetica-Bold");
  const std::string s =
      "0 G 339.18 430.26 13.56 80.76 re S\n"
      "BT /F1 6.8 Tf 1 0 0 1 336.6 475.8 Tm [(1) 8.78557 (960) 8.78199 (s)] TJ ET\n";
  testkit::AddDocument(b, {testkit::PageSpec{.content = s, .resources = "<< /Font << /F1 " + font.R() + " >> >>"}});
  CGRDXSheetPtr sheet = ComposeFirstPage(b.Build());
  std::string text;
  for (const CGRDXSheetRowPtr& row : sheet->rows) {
    const size_t count = std::min(row->cells.size(), static_cast<size_t>(std::max(row->cellCount, 0)));
    for (size_t i = 0; i < count; ++i) {
      const CGRDXSheetCell& cell = *row->cells[i];
      // The writer keeps the first content of a place.
      for (size_t k = 0; k < i; ++k) {
        if (row->cells[k]->format.firstColumn == cell.format.firstColumn) text += "|hidden:";
      }
      text += Narrow(cell.GetText());
    }
  }
  EXPECT_EQ(text, "1960s");
}

}  // namespace

namespace {

// Two tall ruled cells, each holding text turned a quarter anticlockwise
// (climbing the page) or clockwise (running down it) and drawn in pieces,
// as a TJ array with kerning shows it: a number and a word.
std::string TurnedTextPdf(bool clockwise) {
  testkit::PdfBuilder b;
  const testkit::Ref font = testkit::AddStandardFont(b, "Helvetica");
  std::string s = "0.5 w 0 G\n";
  for (float x : {100.0f, 130.0f, 160.0f}) s += Num(x) + " 492 m " + Num(x) + " 692 l\n";
  for (float y : {492.0f, 692.0f}) s += "100 " + Num(y) + " m 160 " + Num(y) + " l\n";
  s += "S\n";
  const std::string turn = clockwise ? "0 -1 1 0 112 680" : "0 1 -1 0 122 520";
  const std::string next = clockwise ? "0 -1 1 0 142 680" : "0 1 -1 0 152 520";
  s += "BT /F1 10 Tf " + turn + " Tm [(1)-40(,)-40(363)] TJ ET\n";
  s += "BT /F1 10 Tf " + next + " Tm [(T)-30(o)-30(t)(al)] TJ ET\n";
  testkit::AddDocument(b, {testkit::PageSpec{.content = s, .resources = "<< /Font << /F1 " + font.R() + " >> >>"}});
  return b.Build();
}

TEST(ComposePdf, TextTurnedAQuarterReadsInItsOwnDirection) {
  for (const bool clockwise : {false, true}) {
    CGRDXSheetPtr sheet = ComposeFirstPage(TurnedTextPdf(clockwise));
    std::vector<std::string> texts;
    int numberKind = 0;
    for (const CGRDXSheetRowPtr& row : sheet->rows) {
      for (const CGRDXSheetCellPtr& cell : row->cells) {
        const std::string text = Narrow(cell->GetText());
        if (text.empty()) continue;
        texts.push_back(text);
        if (text == "1,363") numberKind = cell->format.kind;
      }
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"1,363", "Total"})) << (clockwise ? "clockwise" : "anticlockwise");
    EXPECT_EQ(numberKind, 2);  // a number, read the right way round
  }
}

}  // namespace

namespace {

// Each cell's texts, row by row, as the writer gets them (the first
// cellCount cells); numbers by their digits.
std::vector<std::vector<std::string>> CellTexts(const CGRDXSheet& sheet) {
  std::vector<std::vector<std::string>> rows;
  for (const CGRDXSheetRowPtr& row : sheet.rows) {
    std::vector<std::string> texts;
    const size_t count = std::min(row->cells.size(), static_cast<size_t>(std::max(row->cellCount, 0)));
    for (size_t i = 0; i < count; ++i) {
      const std::string text = Narrow(row->cells[i]->GetText());
      if (!text.empty()) texts.push_back(text);
    }
    if (!texts.empty()) rows.push_back(texts);
  }
  return rows;
}

// A table whose rows are ruled above and below, with rules only at the
// table's outer edges and none between its columns.
std::string RowsRuledAboveAndBelowPdf() {
  testkit::PdfBuilder b;
  const testkit::Ref font = testkit::AddStandardFont(b, "Helvetica");
  const char* rows[][3] = {{"Austria", "86.2", "3,375"}, {"Belgium", "0", "3,973"}, {"Czech Republic", "98.6", "17,655"}};
  std::string s = "0.5 w 0 G\n";
  for (int i = 0; i <= 3; ++i) s += "100 " + Num(700 - 20.0f * static_cast<float>(i)) + " m 500 " +
                                    Num(700 - 20.0f * static_cast<float>(i)) + " l\n";
  s += "100 700 m 100 640 l 500 700 m 500 640 l S\n";
  for (int i = 0; i < 3; ++i) {
    const std::string y = Num(686 - 20.0f * static_cast<float>(i));
    if (i == 2) {
      // Words of one cell drawn apart, a third of the size between them.
      s += "BT /F1 10 Tf 110 " + y + " Td (Czech) Tj ET BT /F1 10 Tf 141.84 " + y + " Td (Republic) Tj ET\n";
    } else {
      s += "BT /F1 10 Tf 110 " + y + " Td (" + rows[i][0] + ") Tj ET\n";
    }
    s += "BT /F1 10 Tf 280 " + y + " Td (" + rows[i][1] + ") Tj ET\n";
    s += "BT /F1 10 Tf 440 " + y + " Td (" + rows[i][2] + ") Tj ET\n";
  }
  testkit::AddDocument(b, {testkit::PageSpec{.content = s, .resources = "<< /Font << /F1 " + font.R() + " >> >>"}});
  return b.Build();
}

// A header row ruled above and below whose cells are shaded boxes a point
// apart; the last box holds two words 1.4 font sizes apart, as a column gap.
std::string ShadedHeaderCellsPdf() {
  testkit::PdfBuilder b;
  const testkit::Ref font = testkit::AddStandardFont(b, "Helvetica");
  std::string s = "0.85 g 100 662 99 16 re f 200 662 99 16 re f 300 662 99 16 re f 0 g\n";
  s += "0.5 w 0 G 100 680 m 400 680 l 100 660 m 400 660 l 100 640 m 400 640 l S\n";
  s += "BT /F1 10 Tf 105 666 Td (Country) Tj ET BT /F1 10 Tf 205 666 Td (Cohesion) Tj ET\n";
  s += "BT /F1 10 Tf 305 666 Td (Total) Tj ET BT /F1 10 Tf 341.23 666 Td (EURbn) Tj ET\n";
  s += "BT /F1 10 Tf 105 646 Td (Bulgaria) Tj ET BT /F1 10 Tf 205 646 Td (230) Tj ET\n";
  s += "BT /F1 10 Tf 305 646 Td (550) Tj ET\n";
  testkit::AddDocument(b, {testkit::PageSpec{.content = s, .resources = "<< /Font << /F1 " + font.R() + " >> >>"}});
  return b.Build();
}

TEST(ComposePdf, ColumnsOfARowRuledAboveAndBelowStayApart) {
  CGRDXSheetPtr sheet = ComposeFirstPage(RowsRuledAboveAndBelowPdf());
  EXPECT_EQ(CellTexts(*sheet), (std::vector<std::vector<std::string>>{{"Austria", "86.2", "3,375"},
                                                                      {"Belgium", "0", "3,973"},
                                                                      {"Czech Republic", "98.6", "17,655"}}));
  // Words that one shaded cell holds stay one text however far apart.
  EXPECT_EQ(CellTexts(*ComposeFirstPage(ShadedHeaderCellsPdf())),
            (std::vector<std::vector<std::string>>{{"Country", "Cohesion", "Total EURbn"}, {"Bulgaria", "230", "550"}}));
}

}  // namespace

namespace {

// The words of each row's cells, split at their spaces.
std::vector<std::vector<std::string>> RowWords(const CGRDXSheet& sheet) {
  std::vector<std::vector<std::string>> rows;
  for (const std::vector<std::string>& texts : CellTexts(sheet)) {
    std::vector<std::string> words;
    for (const std::string& text : texts) {
      std::istringstream in(text);
      for (std::string word; in >> word;) words.push_back(word);
    }
    rows.push_back(words);
  }
  return rows;
}

// Numbers set close together, each its own text object: two of eight points
// 2.5 points apart (a word space of 1.6 and more), two that the date rule
// joins 18 points apart, and two words that touch.
std::string TightNumbersPdf() {
  testkit::PdfBuilder b;
  const testkit::Ref font = testkit::AddStandardFont(b, "Helvetica");
  std::string s;
  s += "BT /F1 8 Tf 100 700 Td (1,770,525) Tj ET BT /F1 8 Tf 138.084 700 Td (1,732,954) Tj ET\n";
  s += "BT /F1 8 Tf 100 680 Td (11.2) Tj ET BT /F1 8 Tf 133.568 680 Td (3.4) Tj ET\n";
  s += "BT /F1 8 Tf 100 660 Td (Tot) Tj ET BT /F1 8 Tf 111.56 660 Td (al) Tj ET\n";
  testkit::AddDocument(b, {testkit::PageSpec{.content = s, .resources = "<< /Font << /F1 " + font.R() + " >> >>"}});
  return b.Build();
}

TEST(ComposePdf, NumbersSetAWordSpaceApartStayApart) {
  CGRDXSheetPtr sheet = ComposeFirstPage(TightNumbersPdf());
  EXPECT_EQ(RowWords(*sheet), (std::vector<std::vector<std::string>>{
                                  {"1,770,525", "1,732,954"}, {"11.2", "3.4"}, {"Total"}}));
}

}  // namespace

namespace {

// A ruled table of five rows whose first column holds labels that stand for
// several rows: "North" centred on the rule between rows 1 and 2, "South"
// in the middle of rows 3 to 5. The rules between the rows a label covers
// stop at its column. Without inner rules (ruledRows false) only the
// table's outline is drawn.
std::string RowLabelsPdf(bool ruledRows) {
  testkit::PdfBuilder b;
  const testkit::Ref font = testkit::AddStandardFont(b, "Helvetica");
  std::string s = "0.5 w 0 G\n";
  for (float x : {100.0f, 200.0f, 300.0f, 400.0f}) s += Num(x) + " 692 m " + Num(x) + " 592 l\n";
  for (float y : {100.0f, 200.0f}) s += "100 " + Num(792 - y) + " m 400 " + Num(792 - y) + " l\n";
  if (ruledRows) {
    s += "100 652 m 400 652 l\n";
    for (float y : {120.0f, 160.0f, 180.0f}) s += "200 " + Num(792 - y) + " m 400 " + Num(792 - y) + " l\n";
  }
  s += "S\n";
  const auto text = [&](float x, float baseline, const std::string& t) {
    s += "BT /F1 10 Tf " + Num(x) + " " + Num(792 - baseline) + " Td (" + t + ") Tj ET\n";
  };
  const char* items[] = {"Paper", "Ink", "Pens", "Tape", "Glue"};
  for (int i = 0; i < 5; ++i) {
    const float baseline = 114.0f + 20.0f * static_cast<float>(i);
    text(205, baseline, items[i]);
    if (ruledRows || i == 2) text(305, baseline, std::to_string(10 + i));
  }
  text(105, 124, "North");
  text(105, 174, "South");
  testkit::AddDocument(b, {testkit::PageSpec{.content = s, .resources = "<< /Font << /F1 " + font.R() + " >> >>"}});
  return b.Build();
}

struct Placement {
  std::string text;
  int firstRow;
  int lastRow;
  bool operator==(const Placement&) const = default;
};

std::vector<Placement> TextPlacements(const CGRDXSheet& sheet) {
  std::vector<Placement> out;
  for (const CGRDXSheetRowPtr& row : sheet.rows) {
    const size_t count = std::min(row->cells.size(), static_cast<size_t>(std::max(row->cellCount, 0)));
    for (size_t i = 0; i < count; ++i) {
      const CGRDXSheetCell& cell = *row->cells[i];
      const std::string text = Narrow(cell.GetText());
      if (!text.empty()) out.push_back({text, cell.format.firstRow, cell.format.lastRow});
    }
  }
  return out;
}

TEST(ComposePdf, LabelOverRuledRowsBecomesOneCellMergedDown) {
  CGRDXSheetPtr sheet = ComposeFirstPage(RowLabelsPdf(true));
  ASSERT_EQ(sheet->rows.size(), 5u);  // no row of its own for the label on a rule
  const std::vector<Placement> expected = {
      {"North", 0, 1}, {"Paper", 0, 0}, {"10", 0, 0}, {"Ink", 1, 1},  {"11", 1, 1}, {"South", 2, 4},
      {"Pens", 2, 2},  {"12", 2, 2},    {"Tape", 3, 3}, {"13", 3, 3}, {"Glue", 4, 4}, {"14", 4, 4}};
  EXPECT_EQ(TextPlacements(*sheet), expected);
  const CGRDXSheetCell& north = *sheet->rows[0]->cells[0];
  EXPECT_TRUE(north.LinePresent(kCellTop) && north.LinePresent(kCellBottom));
  EXPECT_EQ(sheet->rows[1]->cells.size(), 2u);
}

TEST(ComposePdf, TableWithoutRuledRowsMergesNoCellDown) {
  CGRDXSheetPtr sheet = ComposeFirstPage(RowLabelsPdf(false));
  for (const Placement& placed : TextPlacements(*sheet)) {
    EXPECT_EQ(placed.firstRow, placed.lastRow) << placed.text;
  }
}

}  // namespace

namespace {

// Two labels of a ruled grid, each standing for more than its own row, in
// different columns: "17" in column B stands for rows 1 to 3 and "32" in
// column A for rows 2 and 3, so the row "17" stood in (which its own span
// empties) is the first row of the span of "32". Columns A, B and C lie
// between rules at 100, 200, 300 and 400; a rule at 140 closes "North" in
// A, one at 150 (the baseline of "17") parts the rows in C only.
std::string NeighbouringLabelsPdf() {
  testkit::PdfBuilder b;
  const testkit::Ref font = testkit::AddStandardFont(b, "Helvetica");
  std::string s = "0.5 w 0 G\n";
  for (float x : {100.0f, 200.0f, 300.0f, 400.0f}) s += Num(x) + " 692 m " + Num(x) + " 592 l\n";
  for (float y : {100.0f, 200.0f}) s += "100 " + Num(792 - y) + " m 400 " + Num(792 - y) + " l\n";
  s += "100 652 m 200 652 l 300 642 m 400 642 l S\n";
  const auto text = [&](float x, float baseline, const std::string& t) {
    s += "BT /F1 10 Tf " + Num(x) + " " + Num(792 - baseline) + " Td (" + t + ") Tj ET\n";
  };
  text(105, 130, "North");
  text(205, 150, "17");
  text(105, 180, "32");
  testkit::AddDocument(b, {testkit::PageSpec{.content = s, .resources = "<< /Font << /F1 " + font.R() + " >> >>"}});
  return b.Build();
}

TEST(ComposePdf, LabelsMergedDownInNeighbouringColumnsKeepTheirText) {
  CGRDXSheetPtr sheet = ComposeFirstPage(NeighbouringLabelsPdf());
  std::vector<std::string> texts;
  for (const Placement& placed : TextPlacements(*sheet)) texts.push_back(placed.text);
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"17", "32", "North"}));
}

// The texts of each row as the writer places them: each cell it is handed
// at its first column, a later cell on a place already taken hidden.
std::vector<std::vector<std::string>> WrittenRows(const CGRDXSheet& sheet) {
  std::vector<std::vector<std::string>> out;
  for (const CGRDXSheetRowPtr& row : sheet.rows) {
    std::vector<std::string> placed(sheet.columns.size());
    std::vector<bool> taken(sheet.columns.size(), false);
    const size_t count = std::min(row->cells.size(), static_cast<size_t>(std::max(row->cellCount, 0)));
    for (size_t i = 0; i < count; ++i) {
      const CGRDXSheetCell& cell = *row->cells[i];
      const size_t at = static_cast<size_t>(std::max(cell.format.firstColumn, 0));
      if (at >= placed.size() || taken[at]) continue;
      taken[at] = true;
      placed[at] = Narrow(cell.GetText());
    }
    placed.erase(std::remove(placed.begin(), placed.end(), std::string()), placed.end());
    out.push_back(placed);
  }
  return out;
}

// A vertical rule drawn as two collinear pieces of different colours that
// overlap along one row (strokes, or a thin filled rule and the edge of a
// shaded block): at one x they are one boundary, and the row keeps every
// text in its own column.
TEST(ComposePdf, CollinearRulePiecesOverlappingOneRowKeepItsTexts) {
  const std::vector<std::vector<std::string>> expected = {{"Region", "Units", "Ratio"},
                                                          {"Alder", "12", "0.41"},
                                                          {"Birch", "27", "0.73"},
                                                          {"Cedar", "15", "0.52"},
                                                          {"Larch", "31", "0.26"}};
  for (const char* name : {"written/overlapping-rules-stroked.pdf", "written/overlapping-rules-shaded.pdf"}) {
    SCOPED_TRACE(name);
    const std::string pdf = testkit::ReadFileBytes(testkit::CorpusFile(name));
    ASSERT_FALSE(pdf.empty()) << "corpus file missing";
    CGRDXSheetPtr sheet = ComposeFirstPage(pdf);
    EXPECT_EQ(WrittenRows(*sheet), expected);
    for (const CGRDXSheetRowPtr& row : sheet->rows) {
      // The writer writes what the row counts: every cell, each with a column.
      EXPECT_EQ(static_cast<size_t>(row->cellCount), row->cells.size());
      for (const CGRDXSheetCellPtr& cell : row->cells) {
        EXPECT_GE(cell->format.firstColumn, 0);
        EXPECT_GE(cell->format.lastColumn, cell->format.firstColumn);
      }
    }
  }
}

}  // namespace

namespace {

// A table as office suites print it: black border bars 1.44 wide, and in
// the heading row each cell's box shaded on its own, its padding strip
// 5.4 pt wide in another shade; the value rows draw only the borders.
std::string PaddedHeadingPdf() {
  testkit::PdfBuilder b;
  const testkit::Ref font = testkit::AddStandardFont(b, "Helvetica");
  const auto y = [](float top) { return Num(792 - top); };
  std::string s = "0 g\n";
  for (float x : {50.0f, 200.0f, 300.0f}) s += Num(x) + " " + y(160) + " 1.44 60 re f\n";
  for (float top : {100.0f, 120.0f, 140.0f, 160.0f}) s += "50 " + y(top + 1.44f) + " 251.44 1.44 re f\n";
  for (const auto& [left, right] : {std::pair{51.44f, 200.0f}, std::pair{201.44f, 300.0f}}) {
    s += "0.7 g " + Num(left) + " " + y(120) + " " + Num(right - left) + " 18.56 re f\n";
    s += "0.8 g " + Num(left + 5.4f) + " " + y(120) + " " + Num(right - left - 10.8f) + " 18.56 re f\n";
  }
  s += "0 g\n";
  const auto text = [&](float x, float baseline, const char* t) {
    s += "BT /F1 9 Tf " + Num(x) + " " + y(baseline) + " Td (" + t + ") Tj ET\n";
  };
  text(58, 114, "How often");
  text(208, 114, "Never");
  text(58, 134, "Helpless");
  text(208, 134, "25.5%");
  text(58, 154, "Hopeless");
  text(208, 154, "32.4%");
  testkit::AddDocument(b, {testkit::PageSpec{.content = s, .resources = "<< /Font << /F1 " + font.R() + " >> >>"}});
  return b.Build();
}

TEST(ComposePdf, APaddedHeadingSitsOverItsValues) {
  CGRDXSheetPtr sheet = ComposeFirstPage(PaddedHeadingPdf());
  std::vector<std::pair<std::string, int>> placed;
  for (const CGRDXSheetRowPtr& row : sheet->rows) {
    for (const CGRDXSheetCellPtr& cell : row->cells) {
      const std::string text = Narrow(cell->GetText());
      if (!text.empty()) placed.emplace_back(text, cell->format.firstColumn);
    }
  }
  const std::vector<std::pair<std::string, int>> expected = {{"How often", 0}, {"Never", 1},   {"Helpless", 0},
                                                             {"25.5%", 1},     {"Hopeless", 0}, {"32.4%", 1}};
  EXPECT_EQ(placed, expected);
  EXPECT_EQ(sheet->columns.size(), 2u);
}

}  // namespace
