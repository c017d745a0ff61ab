// Page composition on a page of 20,000 drawing paths: the clustering of
// their boxes alone, and the whole page with its pictures drawn.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "5_compose/CDrawingClusters.h"
#include "5_compose/CGRDXGridComposer.h"
#include "2_gate/CTempFileLog.h"
#include "2_gate/CUtility.h"

namespace {

// Builds 20,000 small boxes and measures two stages of page composition on them.
// BM_ClusterDrawings passes the boxes straight to CDrawingClusters::Find, while
// BM_ComposeDrawingPage turns them into path records with ExportList and runs the composer through
// to a finished sheet. Boxes uses a fixed seed, so repeated runs of the same build work on the
// same layout.
constexpr int kPaths = 20000;
constexpr float kPageWidth = 595;
constexpr float kPageHeight = 842;

// Small boxes: 200 charts of 100 overlapping marks each, laid out on a
// grid, or scattered over the whole page.
std::vector<CGRDXBox> Boxes(bool charts) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<CGRDXBox> boxes;
  boxes.reserve(kPaths);
  for (int i = 0; i < kPaths; ++i) {
    float x, y;
    if (charts) {
      // Neighbouring boxes in the list belong to different charts, so the marks of one chart are
      // 200 entries apart.
      const int chart = i % 200;
      // Chart 23 is in column 3, row 2: its marks start at x 185 to 215 and end before 231, while
      // the next column begins at 240. The gaps keep charts from touching.
      x = 20.0f + 55.0f * static_cast<float>(chart % 10) + 30.0f * unit(random);
      y = 20.0f + 40.0f * static_cast<float>(chart / 10) + 20.0f * unit(random);
    } else {
      x = (kPageWidth - 10.0f) * unit(random);
      y = (kPageHeight - 10.0f) * unit(random);
    }
    const float size = charts ? 8.0f : 3.0f;
    // Braces evaluate from left to right, so the width is drawn before the height and the random
    // sequence stays fixed.
    boxes.push_back(CGRDXBox{x, y, x + size + 8.0f * unit(random), y + size + 8.0f * unit(random)});
  }
  return boxes;
}

void BM_ClusterDrawings(benchmark::State& state) {
  const std::vector<CGRDXBox> boxes = Boxes(state.range(0) != 0);
  size_t clusters = 0;
  for (auto _ : state) {
    clusters = CDrawingClusters::Find(boxes, kPageWidth, kPageHeight).size();
    benchmark::DoNotOptimize(clusters);
  }
  state.counters["clusters"] = static_cast<double>(clusters);
}
BENCHMARK(BM_ClusterDrawings)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The export list of the page: one curved path per box.
std::vector<std::shared_ptr<CRegionPath>> ExportList(const std::vector<CGRDXBox>& boxes) {
  std::vector<std::shared_ptr<CRegionPath>> list;
  list.reserve(boxes.size());
  for (const CGRDXBox& b : boxes) {
    PathSegmentTD segments[2]{};
    // The curve runs from one maxY corner to the other, with the two minY corners as control
    // points. Its control points therefore span exactly the box, though the curve itself covers
    // only three quarters of the height.
    segments[0].type = SEG_MOVETO;
    segments[0].pointCount = 1;
    segments[0].x0 = b.minX;
    segments[0].y0 = b.maxY;
    segments[1].type = SEG_CURVETO;
    segments[1].pointCount = 3;
    segments[1].x0 = b.minX;
    segments[1].y0 = b.minY;
    segments[1].x1 = b.maxX;
    segments[1].y1 = b.minY;
    segments[1].x2 = b.maxX;
    segments[1].y2 = b.maxY;
    GraphicGroupTD g{};
    g.segmentCount = 2;
    g.segments = segments;
    g.paintCode = PAINT_FILL;
    g.paint.fillColor.blue = 0.8f;
    g.paint.fillColor.family = CS_DEVICERGB;
    std::shared_ptr<CRegionPath> record(new CRegionPath);
    // g and segments last for one turn of the loop, so the record owns a clone, released through
    // GraphicGroupDeleter.
    record->path = std::shared_ptr<GraphicGroupTD>(CloneGraphicGroup(&g), GraphicGroupDeleter{});
    list.push_back(record);
  }
  return list;
}

void BM_ComposeDrawingPage(benchmark::State& state) {
  const std::vector<CGRDXBox> boxes = Boxes(true);
  CTempFileLog log;
  CTempFileLog::Scope scope(log);
  size_t pictures = 0;
  for (auto _ : state) {
    // The store and its export list are rebuilt on each pass, and that work is inside the measured
    // time.
    CGRDXLineStore store;
    store.exportList = ExportList(boxes);
    CGRDXTextCollector collector;
    CGRDXGridComposer composer;
    composer.pageWidth = kPageWidth;
    composer.pageHeight = kPageHeight;
    composer.ComposePage(store, {}, collector, {});
    CGRDXSheetPtr sheet = composer.BuildSheet();
    // Read before Clear and RemoveAll, which finish the pass and are timed too.
    pictures = sheet->pictures.size();
    benchmark::DoNotOptimize(pictures);
    composer.Clear();
    log.RemoveAll();
  }
  state.counters["pictures"] = static_cast<double>(pictures);
}
// Fixes the run at three passes instead of letting the library choose a number.
BENCHMARK(BM_ComposeDrawingPage)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
