#pragma once
// One worksheet row: the band of the page it stands for, the composer's
// block and line groups it was made from, and its cells.

#include <utility>
#include <vector>

#include "3_analysis/CGRDXLineGroup.h"
#include "3_analysis/CGRDXTextBlock.h"
#include "5_compose/CColumnBoundaryMap.h"
#include "5_compose/CGRDXSheetCell.h"
#include "5_compose/CGRDXSheetColumn.h"
#include "5_compose/RulingMap.h"
#include "2_gate/CGRDXHeaderDef.h"

using CLineGroupList = std::vector<CGRDXLineGroupPtr>;
using CSheetColumnList = std::vector<CGRDXSheetColumnPtr>;

class CGRDXSheetRow {
 public:
  // What a cell is built over: its edges, the number of its text line in
  // the row's block and of its side rulings (1-based, 0 none).
  struct Span {
    CFuzzyFloat left;
    CFuzzyFloat right;
    int text = 0;
    int leftRule = 0;
    int rightRule = 0;
  };

  // An entry of a row's element map: a vertical ruling or a text line.
  struct Element {
    int number = 0;
    bool isRuling = false;
  };
  // The element map: entries sorted by x, no two within the tolerance of
  // each other. A row builds it once and then only walks it, so a sorted
  // vector serves where a tree would allocate a node per entry.
  using ElementMap = std::vector<std::pair<CFuzzyFloat, Element>>;

  void SetHeight(CFuzzyFloat h) { height = h; }
  void SetBand(CFuzzyFloat t, CFuzzyFloat b) {
    top = t;
    bottom = b;
  }
  void SetAreaSuppression(uint8_t a2, uint8_t a3) {
    area2Suppress = a2;
    area3Suppress = a3;
  }
  // One cell without text over every column.
  void AddSpanningCell(int rowIndex, const CSheetColumnList& columns);
  void ApplyRulings(int rowIndex, const RulingMap& slanted, const RulingMap& rectangles,
                    const CSheetColumnList& columns);
  // Height, cell count and each cell's formats without text, fill, font or
  // top and bottom lines.
  void CopyFrom(const CGRDXSheetRow& other);
  // The first column whose right edge equals x, 0 when none.
  [[nodiscard]] static int FindColumnByRight(const CSheetColumnList& columns, CFuzzyFloat x);

  // ---- cells from text lines and rulings ----
  [[nodiscard]] int CountBlockLines(const CTextBlockList& blocks) const;
  void BuildCellsFromBoundaries(const CColumnBoundaryMap& boundaries, const CRulingList& vertical,
                                const CTextBlockList& blocks, const CLineGroupList& groups, bool& ok, int mode);
  void BuildCells(const CRulingList& vertical, const CTextBlockList& blocks, const CLineGroupList& groups);
  void CollectElements(const CRulingList& vertical, const CTextBlockList& blocks, ElementMap& out) const;
  [[nodiscard]] CGRDXSheetCellPtr MakeCell(const CRulingList& vertical, const CLineGroupList& groups, const Span& span,
                                           const CTextLinePtr& line, bool closedByText) const;
  [[nodiscard]] CGRDXSheetCellPtr MakeEmptyCell(const CRulingList& vertical, const CLineGroupList& groups,
                                                const Span& span, bool closedByText) const;
  // A row of a header area its definition leaves out on continued pages.
  [[nodiscard]] bool IsSuppressed() const;
  // Filler cells between each pair of neighbouring rulings, each ending at
  // the column whose right edge is its right ruling; false with fewer than
  // two rulings.
  bool BuildRulingCells(const CRulingList& rulings, const CGRDXLineGroup* above, const CGRDXLineGroup* below,
                        const CSheetColumnList& columns);
  // The row's block, or null.
  [[nodiscard]] CGRDXTextBlock* BlockOf(const CTextBlockList& blocks) const;

  CFuzzyFloat top;
  CFuzzyFloat bottom;
  CFuzzyFloat height;
  int blockNumber = 0;
  int groupAbove = 0;
  int groupBelow = 0;
  std::vector<CGRDXSheetCellPtr> cells;
  int cellCount = 0;
  uint8_t headerDefinition = 0;
  uint8_t area2Suppress = 0;
  uint8_t area3Suppress = 0;
  int pageNumber = 0;
  CGRDXHeaderDef definition;
  uint8_t cellLayout = 0;
  int headerBandMark = 0;
  CFuzzyFloat bandLeft;
  CFuzzyFloat bandRight;
  uint8_t bandFlag = 0;
  uint8_t boundaryFailure = 0;
};

using CGRDXSheetRowPtr = std::shared_ptr<CGRDXSheetRow>;
using CSheetRowList = std::vector<CGRDXSheetRowPtr>;
