/*
 * Inline builders give the composition tests small inputs without a real page. Strokes, fill edges
 * and rows are made directly, while text takes the collector's own path: TextRun makes a run, and
 * Blocks adds the runs, flushes them, builds the blocks and then their lines. The results are
 * shared pointers, so a test can still change or compare an object after putting it in a list.
 */
#pragma once
// Hand-built rulings, blocks and rows for the composition tests.

#include <memory>
#include <vector>

#include "../analysis/text_test_util.h"
#include "3_analysis/CGRDXTextCollector.h"
#include "5_compose/CGRDXGridComposer.h"

namespace composetest {

inline ColorValueTD Rgb(float r, float g, float b) {
  ColorValueTD c{};
  c.red = r;
  c.green = g;
  c.blue = b;
  c.family = CS_DEVICERGB;
  return c;
}

inline CGRDXLinePtr Horizontal(float y, float x1, float x2, bool fill = false, ColorValueTD color = {}) {
  CGRDXLinePtr line(new CGRDXHorzLine(CPathPoint{x1, y}, CPathPoint{x2, y}, 1, 0.5f, color));
  // MergeRulingList treats a fill's edge differently from a stroke: a stroke over it cuts it.
  line->fromFill = fill;
  return line;
}

inline CGRDXLinePtr Vertical(float x, float y1, float y2, int index = 0) {
  CGRDXLinePtr line(new CGRDXVertLine(CPathPoint{x, y1}, CPathPoint{x, y2}, 1, 0.5f, ColorValueTD{}));
  line->index = index;
  return line;
}

// Blocks of the runs, numbered from 1, with their lines built against the
// rulings.
inline CTextBlockList Blocks(const CTextRunList& runs, const CRulingList& rulings = {}) {
  CGRDXTextCollector collector;
  for (const CTextRunPtr& run : runs) collector.AddRun(run);
  collector.FlushRuns();
  std::vector<CTextBlockList> vertical;
  CTextBlockList blocks = collector.BuildTextBlocks(false, vertical);
  for (const CTextBlockPtr& block : blocks) block->BuildLines(rulings, false);
  return blocks;
}

inline CTextRunPtr TextRun(const char* text, float start, float baseline, float size = 10.0f) {
  std::u16string wide;
  // Each char is widened by itself, so the text has to be plain ASCII.
  for (const char* p = text; *p != 0; ++p) wide += static_cast<char16_t>(*p);
  return texttest::MakeRun(wide, start, baseline, size, size / 2.0f);
}

// The row starts without cells, and the height is set in addition to the band.
inline CGRDXSheetRowPtr Row(float top, float bottom, int block, int above = 0, int below = 0) {
  CGRDXSheetRowPtr row(new CGRDXSheetRow);
  row->SetBand(top, bottom);
  row->SetHeight(bottom - top);
  row->blockNumber = block;
  row->groupAbove = above;
  row->groupBelow = below;
  return row;
}

}  // namespace composetest
