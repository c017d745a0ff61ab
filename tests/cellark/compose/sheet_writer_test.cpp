// Writing worksheet models into the writer's records, and the exporter's
// break rows as written.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "support/prerequisite.h"

#include <sheetwright/writer_records.h>

#include "5_compose/CGRDXExport.h"
#include "5_compose/CGRDXSheetWriter.h"
#include "2_gate/CGRDXFont.h"
#include "support/workbook_facts.h"

namespace {

using namespace IXWCpp;

// Builds small worksheet models by hand, fills the writer's records from them and checks the
// fields, then drives the exporter over several pages. SheetRecord frees a filled sheet record at
// the end of its scope, even when an ASSERT leaves the test early; row and cell records filled on
// their own are freed by hand. The exporter tests create the workbook first and set the page
// number before each append. Two of them then write, save and have openpyxl read the file back,
// since the exporter's break rows and the written ones differ by rows added on writing.
struct SheetRecord {
  CXWSheet record{};
  ~SheetRecord() { FreeWriterSheet(record); }
};

// Two columns, 50..150 and 150..250, over rows 20 high that touch each other: with the default
// top, row 1 is 120..140. The rows hold no cells, and Model(0) gives the columns alone.
CGRDXSheetPtr Model(int rows, float top = 100.0f) {
  CGRDXSheetPtr sheet(new CGRDXSheet);
  for (int c = 0; c < 2; ++c) {
    CGRDXSheetColumnPtr column(new CGRDXSheetColumn);
    column->SetEdges(50.0f + 100.0f * static_cast<float>(c), 150.0f + 100.0f * static_cast<float>(c));
    sheet->columns.push_back(column);
  }
  for (int r = 0; r < rows; ++r) {
    CGRDXSheetRowPtr row(new CGRDXSheetRow);
    row->SetBand(top + 20.0f * static_cast<float>(r), top + 20.0f * static_cast<float>(r + 1));
    row->SetHeight(20.0f);
    sheet->rows.push_back(row);
  }
  sheet->noPictures = 1;
  return sheet;
}

TEST(SheetWriter, LeadingBlankRowsFromTheTopOffset) {
  // Below 20 nothing is added; from 20 on, the results fit the whole number of 20-high rows in the
  // offset plus one: 45 holds 2, so 3 blank rows.
  const std::pair<float, int> cases[] = {{19.9f, 0}, {20.0f, 2}, {45.0f, 3}};
  for (auto [offset, blank] : cases) {
    CGRDXSheetPtr sheet = Model(1);
    sheet->topOffset = offset;
    SheetRecord out;
    sheet->FillWriterSheet(out.record, CGRDXFont());
    // The count includes the model's own row. Checking it first keeps the loop below within the
    // slots.
    ASSERT_EQ(out.record.rows.SlotCount<CXWRow>(), static_cast<size_t>(1 + blank)) << offset;
    for (int i = 0; i < blank; ++i) EXPECT_DOUBLE_EQ(out.record.rows.Slots<CXWRow>()[i]->height, 20.0);
  }
}

TEST(SheetWriter, ColumnWidthsAndPadding) {
  struct Case {
    float width;
    bool writerLayout;
    uint8_t pad;
    double written;
  };
  // The 4 added to a width needs a width above 4, so 4.0 stays as it is. With the writer's layout
  // it also needs the pad mark: 4.01 stays 4.01 without it and becomes 8.01 with it.
  const Case cases[] = {
      {4.0f, false, 0, 4.0}, {4.01f, false, 0, 8.01}, {4.01f, true, 0, 4.01}, {4.01f, true, 1, 8.01}, {4.0f, true, 1, 4.0},
  };
  for (const Case& c : cases) {
    CGRDXSheetColumn column;
    column.SetEdges(10.0f, 10.0f + c.width);
    column.pad = c.pad;
    CXWColumn out;
    FillWriterColumn(column, out, c.writerLayout);
    // The width is the difference of two float edges, 14.01 - 10, so it is compared with a
    // tolerance.
    EXPECT_NEAR(out.width, c.written, 1e-4) << c.width << " layout " << c.writerLayout;
  }
}

TEST(SheetWriter, TinyRowHeightIsZero) {
  CGRDXSheetRow row;
  row.SetHeight(0.005f);
  CXWRow plain, layout;
  // The same near-zero height gives 0 when the last argument is false and -2 when it is true, so
  // both modes are pinned here.
  FillWriterRow(row, plain, CGRDXFont(), 0, false);
  FillWriterRow(row, layout, CGRDXFont(), 0, true);
  EXPECT_DOUBLE_EQ(plain.height, 0.0);
  EXPECT_DOUBLE_EQ(layout.height, -2.0);
  FreeWriterRow(plain);
  FreeWriterRow(layout);
}

TEST(SheetWriter, CellCodesSpansAndRows) {
  struct Case {
    int horizontal, vertical, firstColumn, lastColumn, firstRow, rowOffset;
    int outHorizontal, outVertical, outFirstColumn, outSpan, outFirstRow;
  };
  // A first column of -1 is written as 0, and -1..3 gives a span of 4. A cell on a single column,
  // 0..0, gets span 0 and not 1, and a last column before the first gives 0 too. The row offset is
  // added to the first row: 0 + 2 = 2.
  const Case cases[] = {
      {7, 0, -1, 3, 0, 2, 1, 1, 0, 4, 2},
      {2, 1, 2, -1, 1, 0, 2, 0, 2, 0, 1},
      {3, 2, 0, 0, 0, 0, 3, 2, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CGRDXSheetCell cell;
    cell.format.horizontalAlign = c.horizontal;
    cell.format.verticalAlign = c.vertical;
    cell.format.firstColumn = c.firstColumn;
    cell.format.lastColumn = c.lastColumn;
    cell.format.firstRow = c.firstRow;
    cell.format.lastRow = c.firstRow;
    CXWCell out;
    FillWriterCell(cell, out, CGRDXFont(), c.rowOffset);
    EXPECT_EQ(out.horizontalAlign, c.outHorizontal);
    EXPECT_EQ(out.verticalAlign, c.outVertical);
    EXPECT_EQ(out.firstColumn, c.outFirstColumn);
    EXPECT_EQ(out.columnSpan, c.outSpan);
    EXPECT_EQ(out.firstRow, c.outFirstRow);
    FreeWriterCell(out);
  }
}

TEST(SheetWriter, DrawingSlotsByFlags) {
  struct Case {
    uint8_t noPictures, textBoxes;
    bool hasArray;
    size_t slots;
    bool slotZeroFilled;
  };
  // The model holds a text box in each case, so the flags alone decide. With pictures allowed and
  // text boxes off, the one slot exists but stays null, so a slot count above zero doesn't promise
  // a drawing.
  const Case cases[] = {{1, 1, true, 1, true}, {1, 0, false, 0, false}, {0, 0, true, 1, false}};
  for (const Case& c : cases) {
    CGRDXSheetPtr sheet = Model(1);
    sheet->noPictures = c.noPictures;
    sheet->textBoxesFlag = c.textBoxes;
    sheet->textBoxes.push_back(CTextBlockPtr(new CGRDXTextBlock));
    SheetRecord out;
    sheet->FillWriterSheet(out.record, CGRDXFont());
    EXPECT_EQ(out.record.drawings.value != nullptr, c.hasArray);
    ASSERT_EQ(out.record.drawings.SlotCount<CXWDrawing>(), c.slots);
    if (c.slots > 0) {
      EXPECT_EQ(out.record.drawings.Slots<CXWDrawing>()[0] != nullptr, c.slotZeroFilled);
    }
  }
}

TEST(SheetWriter, DrawingPlacement) {
  CGRDXSheetPtr sheet = Model(2, 100.0f);
  // Its middle above the first row: the table moves down below it.
  CXWDrawing above;
  above.top = 20.0;
  above.bottom = 60.0;
  sheet->PlaceDrawing(above, CFuzzyFloat(10.0f));
  // The drawing's middle, 40, lies above the first row's top at 100. The offset is its bottom less
  // the top passed in: 60 - 10 = 50.
  EXPECT_FLOAT_EQ(sheet->topOffset.Value(), 50.0f);
  EXPECT_DOUBLE_EQ(above.top, 10.0);
  EXPECT_DOUBLE_EQ(above.bottom, 50.0);
  // Below the first row's top: only moved up by the top.
  CXWDrawing below;
  below.top = 120.0;
  below.bottom = 140.0;
  sheet->PlaceDrawing(below, CFuzzyFloat(10.0f));
  EXPECT_DOUBLE_EQ(below.top, 110.0);
  // The middle, 130, is below 100, so the offset still holds the 50 from the first call.
  EXPECT_FLOAT_EQ(sheet->topOffset.Value(), 50.0f);
}

// The row breaks of the first sheet, as openpyxl reads them.
std::string ReadBreaks(const std::string& path) {
  int status = -1;
  std::string out = workbook::RunAndRead(
      {"/usr/bin/python3", "-c",
       "import sys, openpyxl; ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]; "
       "print(' '.join(str(b.id) for b in ws.row_breaks.brk))",
       path},
      status);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  // A failed reader gives a text that can't equal a list of breaks, so it is never taken for a
  // sheet without breaks.
  return status == 0 ? out : "(reader failed)";
}

TEST(Export, BreakRowsCountTheLeadingBlankRows) {
  TESTKIT_REQUIRE(testkit::Openpyxl());
  const std::string path =
      (std::filesystem::temp_directory_path() / ("export-breaks-" + std::to_string(getpid()) + ".xlsx")).string();
  CGRDXExport exporter;
  exporter.CreateWorkbook(path);
  exporter.pageBreakOption = 1;
  CGRDXSheetPtr first = Model(4);
  first->topOffset = 45.0f;  // three blank rows above the table
  ASSERT_TRUE(exporter.CanContinueSheet(*first));
  exporter.SetCurrentPage(3);
  exporter.AppendPage(first);
  CGRDXSheetPtr second = Model(4);
  ASSERT_TRUE(exporter.CanContinueSheet(*second));
  exporter.SetCurrentPage(4);
  exporter.AppendPage(second);
  // The breaks are running row totals, 4 and 4 + 4, without the blank rows. Writing adds the three
  // blank rows to both, hence 7 and 11 below.
  EXPECT_EQ(exporter.BreakRows(), (std::vector<int>{4, 8}));
  exporter.WriteSheet(CGRDXFont(), u"sheet1");
  EXPECT_EQ(exporter.SaveWorkbook(), 0);
  EXPECT_EQ(ReadBreaks(path), "7 11");
  std::filesystem::remove(path);
}

// One page of a table-header definition that lays out its header areas:
// rows {top, bottom, band mark} of two cells each, and the page's spans.
CGRDXSheetPtr HeaderPage(const std::shared_ptr<CGRDXHeaderDef>& definition, int page,
                         const std::vector<std::tuple<float, float, int>>& rows,
                         const std::vector<CHeaderSpan>& spans) {
  CGRDXSheetPtr sheet = Model(0);
  sheet->headerDefinitionFlag = 1;
  sheet->headerDefinition = definition;
  for (const auto& [top, bottom, mark] : rows) {
    CGRDXSheetRowPtr row(new CGRDXSheetRow);
    row->SetBand(top, bottom);
    row->SetHeight(bottom - top);
    row->pageNumber = page;
    row->headerBandMark = mark;
    row->AddSpanningCell(0, sheet->columns);
    sheet->rows.push_back(row);
  }
  sheet->headerSpans = spans;
  return sheet;
}

TEST(Export, BreakRowsCountTheRowsTheFinalPassPutsBeforeThem) {
  TESTKIT_REQUIRE(testkit::Openpyxl());
  const std::string path =
      (std::filesystem::temp_directory_path() / ("export-header-breaks-" + std::to_string(getpid()) + ".xlsx")).string();
  std::shared_ptr<CGRDXHeaderDef> definition(new CGRDXHeaderDef);
  definition->options = 1;
  // Both pages have an area at 100..140, in two rows of 20 on page 1 and in three of about 14 on
  // page 2. The differing row counts are what calls for a filler row.
  const std::vector<CHeaderSpan> spans = {{1, 2, 100.0f, 140.0f, 20.0f}, {2, 3, 100.0f, 140.0f, 14.0f}};
  // Page 1: a header band of one row, then an area of two rows that gets a
  // filler row; page 2: a band of two rows, so page 1's band gets one more.
  CGRDXSheetPtr first = HeaderPage(definition, 1, {{80, 100, 3}, {100, 120, 0}, {120, 140, 0}}, spans);
  CGRDXSheetPtr second =
      HeaderPage(definition, 2, {{80, 90, 1}, {90, 100, 2}, {100, 113, 0}, {113, 126, 0}, {126, 140, 0}}, spans);
  CGRDXExport exporter;
  exporter.CreateWorkbook(path);
  exporter.headerMode = 1;
  exporter.pageBreakOption = 1;
  exporter.SetCurrentPage(1);
  exporter.AppendPage(first);
  ASSERT_TRUE(exporter.CanContinueSheet(*second));
  exporter.SetCurrentPage(2);
  exporter.AppendPage(second);
  // Before the final pass the totals are 3 rows and 3 + 5 = 8.
  EXPECT_EQ(exporter.BreakRows(), (std::vector<int>{3, 8}));
  exporter.WriteSheet(CGRDXFont(), u"Sales0001");
  // The second page's rows were joined to the first sheet, which now holds all 8 and the two added
  // ones. Both new rows belong to page 1, so each break moves by two: 3 to 5 and 8 to 10.
  EXPECT_EQ(first->rows.size(), 10u);
  EXPECT_EQ(exporter.SaveWorkbook(), 0);
  EXPECT_EQ(ReadBreaks(path), "5 10");
  std::filesystem::remove(path);
}

TEST(Export, PagesThatAreNotConsecutiveRecordNoFirstBreak) {
  CGRDXExport exporter;
  exporter.CreateWorkbook("");
  exporter.pageBreakOption = 1;
  exporter.SetCurrentPage(3);
  exporter.AppendPage(Model(4));
  exporter.SetCurrentPage(5);
  exporter.AppendPage(Model(2));
  // Page 5 doesn't follow page 3, so no break is kept at row 4; only the end of the last page, 4 +
  // 2 = 6, remains.
  EXPECT_EQ(exporter.BreakRows(), (std::vector<int>{6}));
}

TEST(Export, ContinueOptionOffStartsANewSheet) {
  CGRDXExport exporter;
  exporter.CreateWorkbook("");
  EXPECT_TRUE(exporter.CanContinueSheet(*Model(1)));  // no pending sheet
  exporter.SetCurrentPage(1);
  exporter.AppendPage(Model(2));
  EXPECT_TRUE(exporter.CanContinueSheet(*Model(3)));
  exporter.continueOption = 0;
  EXPECT_FALSE(exporter.CanContinueSheet(*Model(3)));
  // A new conversion continues nothing of the last one's unwritten sheet.
  exporter.Reset();
  // Set again so that the check doesn't depend on whether Reset keeps the option.
  exporter.continueOption = 0;
  EXPECT_TRUE(exporter.CanContinueSheet(*Model(3)));
}

}  // namespace
