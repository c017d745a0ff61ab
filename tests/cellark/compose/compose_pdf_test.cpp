// A page read through the document library itself and composed.

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "compose/CGRDXGridComposer.h"
#include "frontend/CGRDXConverterImp.h"
#include "support/pdf_builder.h"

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
      EXPECT_EQ(cell.format->firstColumn, static_cast<int>(c));
      EXPECT_EQ(cell.format->lastColumn, static_cast<int>(c));
    }
  }
}

}  // namespace
