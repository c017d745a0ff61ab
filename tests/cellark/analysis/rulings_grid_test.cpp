// A ruled 5 x 4 grid drawn three ways (black strokes, stroked cell
// rectangles, a grey header box under the strokes) gives the expected line
// store, both from hand-built path records and from the same grids written
// as PDF content and delivered by the document library.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>

#include "3_analysis/CGRDXLineStore.h"
#include "rulings_test_util.h"
#include "support/pdf_builder.h"

namespace {

using rulings::LineView;
using rulings::PathRecord;

constexpr int H = kRulingHorizontal;
constexpr int V = kRulingVertical;
constexpr float kPageWidth = 612;
constexpr float kPageHeight = 792;

// The grid in page coordinates (y down): columns at x 100..500 every 100,
// rows at y 100..200 every 20.
constexpr float kLeft = 100, kRight = 500, kTop = 100, kBottom = 200;
constexpr float kColumn = 100, kRow = 20;

// What the page reader does with one page's paths and clips, in its order:
// load, clip shapes, the paint filters, solid boxes to the groups or
// classification, the split at sub-paths and the export; at the page's end
// the grouped boxes give their rulings.
class PageReading {
 public:
  void Clip(const ClippingPathTD& record, int key) { clips_.AddClipPath(record, key); }

  void Path(const GraphicGroupTD& item) {
    CGRDXGraphicPtr g(new CGRDXGraphic());
    g->pageWidth = kPageWidth;
    g->pageHeight = kPageHeight;
    g->LoadFromPath(item);
    for (int32_t key : g->clipKeys) {
      std::shared_ptr<CPathShape> shape = clips_.FindClipPath(key);
      if (shape) g->clipShapes.push_back(shape);
    }
    if (!g->IsPainted()) return;
    if (!g->IsNotSolidBox()) {
      store.AddPathToGroup(g);
      return;
    }
    if (g->ClassifyPath() == kPathNothing) return;
    std::vector<CGRDXGraphicPtr> parts;
    g->SplitAtClosePaths(parts);
    g->ExportLines(store, item, true);
    for (const CGRDXGraphicPtr& part : parts) part->ExportLines(store, item, false);
  }

  void End() { store.ExtractGroupedLines(); }

  CGRDXLineStore store;

 private:
  CClipPathTable clips_;
};

// ---- the grids as path records ----

PathRecord GridStrokes() {
  PathRecord p;
  for (float y = kTop; y <= kBottom; y += kRow) p.M(kLeft, y).L(kRight, y);
  for (float x = kLeft; x <= kRight; x += kColumn) p.M(x, kTop).L(x, kBottom);
  p.Paint(PAINT_STROKE).Width(0.5f).Stroke(0, 0, 0);
  return p;
}

std::vector<PathRecord> CellRectangles() {
  std::vector<PathRecord> cells;
  for (float y = kTop; y < kBottom; y += kRow) {
    for (float x = kLeft; x < kRight; x += kColumn) {
      PathRecord p;
      // As delivered: the corner of the re operands, then the opposite one.
      p.Re(x, y + kRow, x + kColumn, y).Paint(PAINT_STROKE).Width(1).Stroke(0, 0, 0);
      cells.push_back(p);
    }
  }
  return cells;
}

PathRecord HeaderBox() {
  PathRecord p;
  p.Re(kLeft, kTop + kRow, kRight, kTop).Paint(PAINT_FILL).Width(1).Fill(0.8f, 0.8f, 0.8f, CS_DEVICEGRAY);
  return p;
}

// ---- the same grids as PDF content (y up on a 792 high page) ----

std::string Num(float v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

std::string PdfY(float y) { return Num(kPageHeight - y); }

std::string StrokesContent() {
  std::string s = "0.5 w 0 G\n";
  for (float y = kTop; y <= kBottom; y += kRow) {
    s += Num(kLeft) + " " + PdfY(y) + " m " + Num(kRight) + " " + PdfY(y) + " l\n";
  }
  for (float x = kLeft; x <= kRight; x += kColumn) {
    s += Num(x) + " " + PdfY(kTop) + " m " + Num(x) + " " + PdfY(kBottom) + " l\n";
  }
  return s + "S\n";
}

std::string CellsContent() {
  std::string s = "1 w 0 G\n";
  for (float y = kTop; y < kBottom; y += kRow) {
    for (float x = kLeft; x < kRight; x += kColumn) {
      s += Num(x) + " " + PdfY(y + kRow) + " " + Num(kColumn) + " " + Num(kRow) + " re S\n";
    }
  }
  return s;
}

std::string HeaderContent() {
  return "q 0.8 g " + Num(kLeft) + " " + PdfY(kTop + kRow) + " " + Num(kRight - kLeft) + " " + Num(kRow) +
         " re f Q\n";
}

// ---- reading ----

CGRDXLineStore& ReadRecords(PageReading& page, std::vector<PathRecord>& paths) {
  for (PathRecord& p : paths) page.Path(p.Record());
  page.End();
  return page.store;
}

// Opens the document, walks page 1 through the reader's steps and closes it.
void ReadPdf(PageReading& page, const std::string& content) {
  testkit::PdfBuilder b;
  testkit::AddDocument(b, {testkit::PageSpec{.content = content}});
  std::istringstream source(b.Build());
  FileOpenOptionTD options;
  std::snprintf(options.encodingName, sizeof(options.encodingName), "UTF-16");
  std::snprintf(options.languageName, sizeof(options.languageName), "Japanese");
  DocContextTD* doc = nullptr;
  int encrypt = 0;
  ASSERT_EQ(Pdf_FileOpen(&source, &doc, &options, &encrypt), 0);
  ASSERT_EQ(Pdf_FileBegin(doc, ""), 0);
  int number = 1;
  ASSERT_EQ(Pdf_PageBegin(doc, &number, 0), 0);
  auto item = std::make_unique<ContentItemTD>();
  int cursor = 0;
  for (int guard = 0; guard < 10000; ++guard) {
    ASSERT_EQ(Pdf_GetContent(doc, item.get(), &cursor), 0);
    if (item->kind == CONTENT_PAGE_END || item->kind == CONTENT_LAST_PAGE_END) break;
    if (item->kind == CONTENT_CLIP) page.Clip(item->clip, item->path.clipCount);
    if (item->kind == CONTENT_PATH) page.Path(item->path);
  }
  EXPECT_EQ(Pdf_PageEnd(doc), 0);
  page.End();
  EXPECT_EQ(Pdf_FileEnd(doc), 0);
  EXPECT_EQ(Pdf_FileClose(doc), 0);
}

// Everything a store holds that the composer reads, as text, list by list.
std::string Dump(const CGRDXLineStore& store) {
  std::ostringstream os;
  const auto lines = [&](const char* name, const auto& list) {
    os << name << " " << list.size() << "\n";
    for (const auto& l : list) {
      os << "  " << l->GetLineKind();
      if (const auto* axis = dynamic_cast<const CGRDXLine*>(l.get())) {
        os << " @" << Val(axis->GetPosition()) << " " << Val(axis->GetStart()) << ".." << Val(axis->GetEnd());
      }
      os << " w" << l->width << " rgb" << l->color.red << "," << l->color.green << ","
         << l->color.blue << " fam" << l->color.family << " fill" << l->fromFill << " type" << l->lineType
         << " ends" << l->X1() << "," << l->Y1() << "," << l->X2() << "," << l->Y2() << "\n";
    }
  };
  lines("vertical", store.verticalLines);
  lines("horizontal", store.horizontalLines);
  lines("other", store.otherLines);
  os << "rects " << store.filledRects.size() << "\n";
  for (const auto& r : store.filledRects) {
    os << "  " << r->X1() << "," << r->Y1() << "-" << r->x2 << "," << r->y2 << " rgb" << r->color.red << ","
       << r->color.green << "," << r->color.blue << " fam" << r->color.family << "\n";
  }
  os << "exported " << store.exportList.size() << "\n";
  return os.str();
}

std::vector<LineView> Spans(int kind, float from, float to, float step, float start, float end) {
  std::vector<LineView> out;
  for (float p = from; p <= to; p += step) out.push_back(LineView{kind, p, start, end});
  return out;
}

TEST(RulingGrid, BlackStrokesGiveOneLinePerRuling) {
  PageReading page;
  std::vector<PathRecord> paths{GridStrokes()};
  const CGRDXLineStore& store = ReadRecords(page, paths);
  EXPECT_EQ(rulings::Views(store.horizontalLines), Spans(H, kTop, kBottom, kRow, kLeft, kRight));
  EXPECT_EQ(rulings::Views(store.verticalLines), Spans(V, kLeft, kRight, kColumn, kTop, kBottom));
  for (const auto& l : store.horizontalLines) EXPECT_FLOAT_EQ(l->width, 0.5f);
  EXPECT_TRUE(store.otherLines.empty());
  EXPECT_TRUE(store.filledRects.empty());

  PageReading pdf;
  ReadPdf(pdf, StrokesContent());
  EXPECT_EQ(Dump(pdf.store), Dump(store));
}

TEST(RulingGrid, StrokedCellRectanglesGiveEverySide) {
  PageReading page;
  std::vector<PathRecord> paths = CellRectangles();
  const CGRDXLineStore& store = ReadRecords(page, paths);
  ASSERT_EQ(store.horizontalLines.size(), 40u);
  ASSERT_EQ(store.verticalLines.size(), 40u);
  // The first cell: its bottom and top, then its right and left sides.
  EXPECT_EQ(rulings::View(*store.horizontalLines[0]), (LineView{H, kTop + kRow, kLeft, kLeft + kColumn}));
  EXPECT_EQ(rulings::View(*store.horizontalLines[1]), (LineView{H, kTop, kLeft, kLeft + kColumn}));
  EXPECT_EQ(rulings::View(*store.verticalLines[0]), (LineView{V, kLeft + kColumn, kTop, kTop + kRow}));
  EXPECT_EQ(rulings::View(*store.verticalLines[1]), (LineView{V, kLeft, kTop, kTop + kRow}));
  EXPECT_TRUE(store.filledRects.empty());

  PageReading pdf;
  ReadPdf(pdf, CellsContent());
  EXPECT_EQ(Dump(pdf.store), Dump(store));
}

TEST(RulingGrid, GreyHeaderBoxUnderTheStrokes) {
  PageReading page;
  std::vector<PathRecord> paths{HeaderBox(), GridStrokes()};
  const CGRDXLineStore& store = ReadRecords(page, paths);
  // The strokes first (read in order), then the header's sides at the page end.
  ASSERT_EQ(store.horizontalLines.size(), 8u);
  ASSERT_EQ(store.verticalLines.size(), 7u);
  EXPECT_EQ(rulings::Views({store.horizontalLines.begin() + 6, store.horizontalLines.end()}),
            (std::vector<LineView>{{H, kTop, kLeft, kRight}, {H, kTop + kRow, kLeft, kRight}}));
  EXPECT_EQ(rulings::Views({store.verticalLines.begin() + 5, store.verticalLines.end()}),
            (std::vector<LineView>{{V, kRight, kTop, kTop + kRow}, {V, kLeft, kTop, kTop + kRow}}));
  for (size_t i = 0; i < store.horizontalLines.size(); ++i) EXPECT_EQ(store.horizontalLines[i]->fromFill, i >= 6);
  EXPECT_FLOAT_EQ(store.horizontalLines[6]->color.red, 0.8f);
  ASSERT_EQ(store.filledRects.size(), 1u);
  EXPECT_FLOAT_EQ(store.filledRects[0]->Y1(), kTop);
  EXPECT_FLOAT_EQ(store.filledRects[0]->y2, kTop + kRow);
  EXPECT_TRUE(store.exportList.empty());

  PageReading pdf;
  ReadPdf(pdf, HeaderContent() + StrokesContent());
  EXPECT_EQ(Dump(pdf.store), Dump(store));
}

}  // namespace
