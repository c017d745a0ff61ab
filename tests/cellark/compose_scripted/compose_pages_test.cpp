// Whole pages, delivered by the scripted stand-in, read by the page reader
// and composed into worksheet models.

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "5_compose/CGRDXGridComposer.h"
#include "6_driver/CGRDXConverterImp.h"

namespace {

// Turns short page scripts into worksheet models through the converter's reader and grid composer,
// then checks rows, columns, borders, fills, alignment and pictures. The small helpers build
// script lines, ComposeScript runs page 1 through reading, composing and building, and the tests
// look at the sheet it returns. The script is also the yardstick for the text: its strings are
// parsed back out and compared with the cells, so a lost or doubled character shows. The table
// helpers share one set of column and row edges, which the expected values reuse.
struct Composed {
  CGRDXSheetPtr sheet;
  PageSize page;
};

// Reads page 1 of the script and composes it as a conversion does.
Composed ComposeScript(const std::string& script) {
  // The order matters: the file is opened and the page read before the reader's stores are handed
  // on, and the page size is set on the composer before it composes. The sheet is built and its
  // paper size chosen before both sides are cleared.
  CGRDXConverterImp imp;
  std::istringstream in(script);
  TABULON_NAMESPACE::PWDTYPE pwd;
  imp.OpenPDFFile(in, pwd, 0, nullptr);
  imp.ReadPageContent(1);
  CTempFileLog::Scope files(imp.TempFiles());
  // The cast is unchecked, so it relies on the converter having made a grid composer.
  auto& composer = static_cast<CGRDXGridComposer&>(*imp.Composer());
  CGRDXReader& reader = imp.Reader();
  composer.noPictures = 1;
  composer.pageWidth = static_cast<float>(reader.PageWidth());
  composer.pageHeight = static_cast<float>(reader.PageHeight());
  composer.ComposePage(reader.LineStore(), reader.Images(), reader.TextCollector(), reader.PageRegions());
  Composed out;
  out.sheet = composer.BuildSheet();
  out.page = PageSize{reader.PageWidth(), reader.PageHeight(), 0, 0};
  out.sheet->ChoosePaperSize(out.page);
  // The tests read the sheet after this, so it has to stand without the reader's page and the
  // composer's state.
  reader.ClearPage();
  composer.Clear();
  return out;
}

std::string Narrow(const std::u16string& s) {
  std::string out;
  // One '?' stands for each UTF-16 unit outside ASCII, so a character made of a surrogate pair
  // gives two.
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Stream output drops trailing zeros, so 100.0f becomes "100" and 0.5f becomes "0.5", and it keeps
// six significant digits.
std::string Num(float v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

// The string isn't escaped, so it must not hold a double quote: ScriptTexts ends a text at the
// next one.
std::string Text(const std::string& s, float x, float y, float size = 10) {
  return "text str=\"" + s + "\" x=" + Num(x) + " y=" + Num(y) + " size=" + Num(size) + "\n";
}

std::string Line(float x1, float y1, float x2, float y2, float width = 0.5f) {
  return "path segs=m," + Num(x1) + "," + Num(y1) + ";l," + Num(x2) + "," + Num(y2) + " width=" + Num(width) + "\n";
}

// The last two numbers are the opposite corner, not a width and height: 50,100,450,130 covers
// exactly the first row of the table.
std::string Box(float x1, float y1, float x2, float y2, const std::string& fill) {
  return "path segs=re," + Num(x1) + "," + Num(y1) + "," + Num(x2) + "," + Num(y2) + " paint=13 fill=" + fill +
         "\n";
}

// The head sets the font and a page of 595 by 842, and each script starts with it.
const std::string kHead = "font flags=32 base=Helvetica subtype=Type1\npage box=0,0,595,842\n";

// The 5 x 4 table: columns at 50..450 every 100, rows at 100..250 every 30.
constexpr float kColumns[] = {50, 150, 250, 350, 450};
// Six edges bound five rows, so kRows[r + 1] stays in range for the last row, as kColumns[c + 1]
// does for the last of four columns.
constexpr float kRows[] = {100, 130, 160, 190, 220, 250};

std::string CellText(int r, int c) { return "R" + std::to_string(r + 1) + "C" + std::to_string(c + 1); }

std::string TableTexts() {
  std::string s;
  for (int r = 0; r < 5; ++r) {
    // Each text starts 5 right of its cell's left edge and 20 below its top, so R2C3 goes to
    // 255,150, well inside 250..350 by 130..160.
    for (int c = 0; c < 4; ++c) s += Text(CellText(r, c), kColumns[c] + 5, kRows[r] + 20);
  }
  return s;
}

// Eleven strokes in all, six across and five down, each running the full length of the table.
std::string RuledStrokes() {
  std::string s;
  for (float y : kRows) s += Line(kColumns[0], y, kColumns[4], y);
  for (float x : kColumns) s += Line(x, kRows[0], x, kRows[5]);
  return s;
}

std::string CellRectangles() {
  std::string s;
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 4; ++c) {
      // Neighbouring rectangles repeat their shared edge, so the inner rulings arrive twice and
      // must still count as one.
      s += "path segs=re," + Num(kColumns[c]) + "," + Num(kRows[r]) + "," + Num(kColumns[c + 1]) + "," +
           Num(kRows[r + 1]) + " width=0.5\n";
    }
  }
  return s;
}

// Every non-space character of the texts, sorted.
std::string Characters(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& t : texts) {
    for (char c : t) {
      if (c != ' ') all += c;
    }
  }
  // Sorting makes the comparison independent of reading order and of how the texts are split over
  // cells. It therefore says nothing about which cell a character landed in; the tests check that
  // separately.
  std::sort(all.begin(), all.end());
  return all;
}

std::vector<std::string> CellTexts(const CGRDXSheet& sheet) {
  std::vector<std::string> out;
  for (const auto& row : sheet.rows) {
    for (const auto& cell : row->cells) out.push_back(Narrow(cell->GetText()));
  }
  return out;
}

std::vector<std::string> ScriptTexts(const std::string& script) {
  std::vector<std::string> out;
  std::istringstream in(script);
  std::string line;
  while (std::getline(in, line)) {
    // The five characters str=" are skipped to reach the text, and lines without them, such as
    // paths, are passed over.
    const size_t at = line.find("str=\"");
    if (at == std::string::npos) continue;
    const size_t end = line.find('"', at + 5);
    out.push_back(line.substr(at + 5, end - at - 5));
  }
  return out;
}

void ExpectAllTextPlaced(const std::string& script, const CGRDXSheet& sheet) {
  EXPECT_EQ(Characters(CellTexts(sheet)), Characters(ScriptTexts(script)));
}

void ExpectFiveByFour(const CGRDXSheet& sheet, bool withTexts) {
  // The counts are asserted before the loops index rows and columns by fixed numbers.
  ASSERT_EQ(sheet.rows.size(), 5u);
  ASSERT_EQ(sheet.columns.size(), 4u);
  for (size_t c = 0; c < 4; ++c) {
    EXPECT_FLOAT_EQ(sheet.columns[c]->GetLeft().Value(), kColumns[c]);
    EXPECT_FLOAT_EQ(sheet.columns[c]->GetRight().Value(), kColumns[c + 1]);
  }
  for (size_t r = 0; r < 5; ++r) {
    const CGRDXSheetRow& row = *sheet.rows[r];
    ASSERT_EQ(row.cells.size(), 4u) << "row " << r;
    EXPECT_EQ(row.cellCount, 4);
    for (size_t c = 0; c < 4; ++c) {
      const CGRDXSheetCell& cell = *row.cells[c];
      if (withTexts) {
        EXPECT_EQ(Narrow(cell.GetText()), CellText(static_cast<int>(r), static_cast<int>(c)));
      }
      // All four sides are expected on inner cells too, so a ruling between two cells has to be
      // recorded on both of them.
      for (int k = 0; k < 4; ++k) EXPECT_TRUE(cell.LinePresent(k)) << "row " << r << " cell " << c << " side " << k;
      EXPECT_EQ(cell.format.firstColumn, static_cast<int>(c));
      EXPECT_EQ(cell.format.lastColumn, static_cast<int>(c));
      EXPECT_EQ(cell.format.firstRow, static_cast<int>(r));
    }
  }
}

TEST(ComposePages, RuledTableGivesFiveRowsOfFourBorderedCells) {
  const std::string script = kHead + RuledStrokes() + TableTexts();
  Composed out = ComposeScript(script);
  ExpectFiveByFour(*out.sheet, true);
  EXPECT_FLOAT_EQ(out.sheet->rows[0]->cells[0]->format.lines[kCellTop].width.Value(), 0.5f);
  EXPECT_EQ(out.sheet->paperSize, 2);
  EXPECT_EQ(out.sheet->landscape, 0);
  EXPECT_EQ(out.page.landscape, 0);
  ExpectAllTextPlaced(script, *out.sheet);
}

TEST(ComposePages, CellRectanglesGiveTheSameSheet) {
  const std::string script = kHead + CellRectangles() + TableTexts();
  Composed out = ComposeScript(script);
  ExpectFiveByFour(*out.sheet, true);
  EXPECT_EQ(out.sheet->paperSize, 2);
  ExpectAllTextPlaced(script, *out.sheet);
}

TEST(ComposePages, GreyHeaderBoxFillsOnlyTheHeaderCells) {
  // The box comes first in the script, before the rulings and the texts, and ends at 130, where
  // the second row begins.
  const std::string script = kHead + Box(50, 100, 450, 130, "0.8,0.8,0.8") + RuledStrokes() + TableTexts();
  Composed out = ComposeScript(script);
  ExpectFiveByFour(*out.sheet, true);
  for (size_t r = 0; r < out.sheet->rows.size(); ++r) {
    for (const auto& cell : out.sheet->rows[r]->cells) {
      EXPECT_EQ(cell->format.fillFlag, r == 0 ? 1 : 0) << "row " << r;
      if (r == 0) {
        EXPECT_NEAR(cell->format.fillColor.red, 0.8f, 0.001f);
      }
    }
  }
  ExpectAllTextPlaced(script, *out.sheet);
}

TEST(ComposePages, UnruledTableAlignsIntoThreeColumns) {
  std::string script = kHead;
  const char* names[] = {"Apples", "Kiwi", "Bananas", "Figs"};
  const char* notes[] = {"red", "green fruit", "yellow", "dried"};
  const char* amounts[] = {"12.50", "3.00", "1,234.00", "7.25"};
  for (int r = 0; r < 4; ++r) {
    const float y = 100.0f + 20.0f * static_cast<float>(r);
    script += Text(names[r], 50, y);
    script += Text(notes[r], 150, y);
    // Right-aligned at 400: five points a character.
    script += Text(amounts[r], 400.0f - 5.0f * static_cast<float>(std::string(amounts[r]).size()), y);
  }
  Composed out = ComposeScript(script);
  const CGRDXSheet& sheet = *out.sheet;
  ASSERT_EQ(sheet.rows.size(), 4u);
  EXPECT_EQ(sheet.columns.size(), 3u);
  for (size_t r = 0; r < 4; ++r) {
    const CGRDXSheetRow& row = *sheet.rows[r];
    ASSERT_EQ(row.cells.size(), 3u) << "row " << r;
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(row.cells[static_cast<size_t>(c)]->format.firstColumn, c) << "row " << r;
      EXPECT_EQ(row.cells[static_cast<size_t>(c)]->format.lastColumn, c) << "row " << r;
    }
    EXPECT_EQ(Narrow(row.cells[2]->GetText()), amounts[r]);
    // The amounts share only their right edge: "1,234.00" has 8 characters and starts at 400 - 40
    // = 360, while "3.00" starts at 380. The names share their left edge at 50, which gives the
    // other code.
    EXPECT_EQ(row.cells[2]->format.horizontalAlign, 3);
    EXPECT_EQ(row.cells[0]->format.horizontalAlign, 1);
  }
  ExpectAllTextPlaced(script, sheet);
}

TEST(ComposePages, HeaderCellWithoutRulingSpansTwoColumns) {
  std::string script = kHead;
  // The rulings across run through all three columns; of the inner ones down, only that at 250
  // reaches the header row.
  for (float y : {100.0f, 130.0f, 160.0f, 190.0f}) script += Line(50, y, 350, y);
  script += Line(50, 100, 50, 190) + Line(250, 100, 250, 190) + Line(350, 100, 350, 190);
  script += Line(150, 130, 150, 190);  // not through the header row
  script += Text("Name and kind", 60, 120) + Text("Qty", 260, 120);
  script += Text("Pen", 60, 150) + Text("ink", 160, 150) + Text("3", 260, 150);
  script += Text("Cup", 60, 180) + Text("tin", 160, 180) + Text("5", 260, 180);
  Composed out = ComposeScript(script);
  const CGRDXSheet& sheet = *out.sheet;
  ASSERT_EQ(sheet.rows.size(), 3u);
  ASSERT_EQ(sheet.columns.size(), 3u);
  const CGRDXSheetRow& header = *sheet.rows[0];
  ASSERT_EQ(header.cells.size(), 2u);
  EXPECT_EQ(Narrow(header.cells[0]->GetText()), "Name and kind");
  EXPECT_EQ(header.cells[0]->format.firstColumn, 0);
  // The wide cell covers columns 0 and 1, so the next header cell starts at 2 although it is the
  // second in its row.
  EXPECT_EQ(header.cells[0]->format.lastColumn, 1);
  EXPECT_EQ(header.cells[1]->format.firstColumn, 2);
  for (size_t r = 1; r < 3; ++r) EXPECT_EQ(sheet.rows[r]->cells.size(), 3u);
  ExpectAllTextPlaced(script, sheet);
}

// A grey band across the page over two baselines, the second holding only
// a unit under the amount, then rows without the band.
std::string BandPage() {
  std::string script = kHead + Box(40, 100, 560, 150, "0.8,0.8,0.8");
  script += Text("Code", 50, 115) + Text("Description", 150, 115) + Text("Amount", 400, 115);
  script += Text("(EUR)", 400, 140);
  script += Text("A1", 50, 170) + Text("Widget", 150, 170) + Text("12.00", 400, 170);
  // These texts start 2 to 5 points off the ones above, yet the sheet is still expected to have
  // three columns.
  script += Text("B22", 52, 190) + Text("Gear set", 155, 190) + Text("7.50", 405, 190);
  return script;
}

TEST(ComposePages, RowsInAWideBandTakeTheBandsBoundaries) {
  const std::string script = BandPage();
  Composed out = ComposeScript(script);
  const CGRDXSheet& sheet = *out.sheet;
  ASSERT_GE(sheet.rows.size(), 4u);
  const CGRDXSheetRow* unit = nullptr;
  for (const auto& row : sheet.rows) {
    for (const auto& cell : row->cells) {
      // The row is looked up by its text because the row count is only checked as at least four.
      if (Narrow(cell->GetText()) == "(EUR)") unit = row.get();
    }
  }
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->bandFlag, 1);
  // The row has a single text but still gets three cells, and their left edges, 150 and 400, are
  // where the texts of the band's first row start.
  ASSERT_EQ(unit->cells.size(), 3u);
  EXPECT_EQ(Narrow(unit->cells[2]->GetText()), "(EUR)");
  EXPECT_FLOAT_EQ(unit->cells[1]->left.Value(), 150.0f);
  EXPECT_FLOAT_EQ(unit->cells[2]->left.Value(), 400.0f);
  EXPECT_EQ(sheet.columns.size(), 3u);
  ExpectAllTextPlaced(script, sheet);
}

TEST(ComposePages, SmallCurvedChartBecomesOnePictureInTheMargins) {
  std::string script = kHead + RuledStrokes() + TableTexts();
  // A small pie: a curved wedge, filled, above and left of the table.
  script += "path segs=m,40,70;l,70,70;c,70,53,56,40,40,40;h paint=13 fill=0.2,0.4,0.8\n";
  Composed out = ComposeScript(script);
  const CGRDXSheet& sheet = *out.sheet;
  // The wedge is expected as a picture although ComposeScript sets noPictures.
  ASSERT_EQ(sheet.pictures.size(), 1u);
  const CGRDXPicture& picture = *sheet.pictures[0];
  EXPECT_LT(picture.left.Value(), 50.0f);
  EXPECT_LT(picture.top.Value(), 100.0f);
  // The wedge lies in 40..70 both ways, so it starts left of the table at 50 and above it at 100,
  // and the margins follow the picture instead of the table.
  EXPECT_FLOAT_EQ(sheet.leftMargin.Value(), picture.left.Value());
  EXPECT_FLOAT_EQ(sheet.topMargin.Value(), picture.top.Value());
  ExpectFiveByFour(sheet, true);
}

TEST(ComposePages, EveryCharacterReachesACell) {
  std::vector<std::string> scripts;
  scripts.push_back(BandPage());
  // Rows of unequal line counts, one of them crowded.
  std::string uneven = kHead;
  // The rows of this script hold four, one, three and two texts. In the third, "b" starts only 12
  // points after "a", far short of the next column at 150.
  uneven += Text("One", 50, 100) + Text("Two", 150, 100) + Text("Three", 250, 100) + Text("Four", 350, 100);
  uneven += Text("Only one long line of text here", 50, 120);
  uneven += Text("a", 50, 140) + Text("b", 62, 140) + Text("c", 300, 140);
  uneven += Text("x", 50, 160) + Text("yy", 150, 160);
  scripts.push_back(uneven);
  // A band whose second row holds no text at all.
  scripts.push_back(kHead + Box(40, 100, 560, 160, "0.9,0.9,0.9") + Text("Head", 50, 115) + Text("Note", 300, 115) +
                    Text("z1", 50, 180) + Text("z2", 300, 180));
  // A band row whose lines do not fit the leader's boundaries.
  scripts.push_back(kHead + Box(40, 100, 560, 150, "0.8,0.8,0.8") + Text("Code", 50, 115) +
                    Text("Description", 150, 115) + Text("Amount", 400, 115) + Text("a", 60, 140) +
                    Text("b", 90, 140) + Text("c", 120, 140) + Text("d", 160, 140) + Text("9", 50, 170));
  // A band whose leader has no text line: rows keep their own text.
  scripts.push_back(kHead + Box(40, 100, 560, 130, "0.8,0.8,0.8") + Line(40, 115, 560, 115) +
                    Text("q1", 50, 150) + Text("q2", 300, 150));
  // Only the characters are compared here, since these layouts are irregular; how rows and columns
  // are cut is left open.
  for (const std::string& script : scripts) {
    Composed out = ComposeScript(script);
    ExpectAllTextPlaced(script, *out.sheet);
  }
}

}  // namespace
