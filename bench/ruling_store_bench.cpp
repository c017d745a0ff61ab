// Ruling analysis on pages with very many paths: solid boxes that all adjoin
// (a shaded table drawn cell by cell), boxes that never do, and short strokes.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "3_analysis/CGRDXLineStore.h"

namespace {

GraphicGroupTD BoxRecord(PathSegmentTD& segment, float x1, float y1, float x2, float y2) {
  segment = PathSegmentTD{};
  segment.type = SEG_RECT;
  segment.pointCount = 2;
  segment.x0 = x1;
  segment.y0 = y1;
  segment.x1 = x2;
  segment.y1 = y2;
  GraphicGroupTD g{};
  g.segmentCount = 1;
  g.segments = &segment;
  g.paintCode = PAINT_FILL;
  g.paint.lineWidth = 1.0f;
  g.paint.fillColor.red = g.paint.fillColor.green = g.paint.fillColor.blue = 0.8f;
  g.paint.fillColor.family = CS_DEVICEGRAY;
  return g;
}

// Solid boxes through the filters into the groups, then their rulings.
size_t GroupBoxes(const std::vector<std::array<float, 4>>& boxes) {
  CGRDXLineStore store;
  PathSegmentTD segment;
  for (const auto& b : boxes) {
    const GraphicGroupTD record = BoxRecord(segment, b[0], b[1], b[2], b[3]);
    CGRDXGraphicPtr g(new CGRDXGraphic());
    g->pageWidth = 612;
    g->pageHeight = 792;
    g->LoadFromPath(record);
    if (g->IsPainted() && !g->IsNotSolidBox()) store.AddPathToGroup(g);
  }
  store.ExtractGroupedLines();
  return store.horizontalLines.size() + store.filledRects.size();
}

// 100,000 grey cells of 10 x 5 in 500 rows of 200, every one touching its
// neighbours: they end as one box.
void BM_AdjoiningGreyBoxes(benchmark::State& state) {
  std::vector<std::array<float, 4>> boxes;
  for (int row = 0; row < 500; ++row) {
    for (int column = 0; column < 200; ++column) {
      const float x = float(column) * 10.0f;
      const float y = float(row) * 5.0f;
      boxes.push_back({x, y, x + 10.0f, y + 5.0f});
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(GroupBoxes(boxes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(boxes.size()));
}
BENCHMARK(BM_AdjoiningGreyBoxes)->Unit(benchmark::kMillisecond);

// 50,000 separate stripes (zebra rows with gaps): every box stays a member,
// which a scan of all members per box would make quadratic.
void BM_SeparateGreyBoxes(benchmark::State& state) {
  std::vector<std::array<float, 4>> boxes;
  for (int row = 0; row < 500; ++row) {
    for (int column = 0; column < 100; ++column) {
      const float x = float(column) * 20.0f;
      const float y = float(row) * 8.0f;
      boxes.push_back({x, y, x + 15.0f, y + 5.0f});
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(GroupBoxes(boxes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(boxes.size()));
}
BENCHMARK(BM_SeparateGreyBoxes)->Unit(benchmark::kMillisecond);

// 50,000 short strokes, each its own path, through classification and export.
void BM_ShortStrokes(benchmark::State& state) {
  for (auto _ : state) {
    CGRDXLineStore store;
    PathSegmentTD segments[2];
    for (int i = 0; i < 50000; ++i) {
      const float x = float(i % 250) * 8.0f;
      const float y = float(i / 250) * 4.0f;
      const bool vertical = i % 2 == 1;
      segments[0] = PathSegmentTD{SEG_MOVETO, 1, x, y};
      segments[1] = PathSegmentTD{SEG_LINETO, 1, vertical ? x : x + 6.0f, vertical ? y + 3.0f : y};
      GraphicGroupTD record{};
      record.segmentCount = 2;
      record.segments = segments;
      record.paintCode = PAINT_STROKE;
      record.paint.lineWidth = 0.5f;
      CGRDXGraphicPtr g(new CGRDXGraphic());
      g->pageWidth = 612;
      g->pageHeight = 792;
      g->LoadFromPath(record);
      if (!g->IsPainted() || !g->IsNotSolidBox() || g->ClassifyPath() == kPathNothing) continue;
      std::vector<CGRDXGraphicPtr> parts;
      g->SplitAtClosePaths(parts);
      g->ExportLines(store, record, true);
    }
    benchmark::DoNotOptimize(store.horizontalLines.size() + store.verticalLines.size());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 50000);
}
BENCHMARK(BM_ShortStrokes)->Unit(benchmark::kMillisecond);

}  // namespace
