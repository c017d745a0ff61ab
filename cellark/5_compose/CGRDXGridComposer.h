#pragma once
// The composer that builds a page's worksheet model: row bands from the
// element map, each row's cells from rulings and text lines, common cell
// edges for runs of similar rows, and the table's column boundaries.

#include "5_compose/CGRDXCompose.h"

class CGRDXGridComposer : public CGRDXCompose {
 public:
  // Where the walk over the element map stands.
  struct BandState {
    CFuzzyFloat top;
    CFuzzyFloat bottom;
    int block = 0;
    int groupAbove = 0;
    int groupBelow = 0;
    CFuzzyFloat size;
    uint8_t bandFlag = 0;
    CFuzzyFloat bandLeft;
    CFuzzyFloat bandRight;
  };

  // An edge of the alignment pass: a side line at x, or a text's extent.
  struct Edge {
    CFuzzyFloat start;
    CFuzzyFloat end;
    CFuzzyFloat x;
    uint8_t line = 0;
  };
  using EdgeList = std::vector<Edge>;
  enum class Relation { kConflict, kSameLine, kOverlapReaching, kOverlapInside, kBefore, kAfter };

  // The rows of a group and their common edges. The lists keep their
  // capacity from row to row: a page's rows are grouped without
  // allocating once the lists have grown.
  struct RowGroup {
    CSheetRowList rows;
    EdgeList newEdges;
    EdgeList groupEdges;
    EdgeList merged;  // JoinGroup's scratch
    // The edges the last group of two rows or more gave its cells.
    EdgeList previous;
  };

  CGRDXGridComposer() = default;
  ~CGRDXGridComposer() override;

  CGRDXSheetPtr BuildSheet() override;
  void Clear() override { CGRDXCompose::Clear(); }

  // ---- steps, open for tests ----
  [[nodiscard]] CSheetRowList BuildRowBands();
  // Header mode: a band outside the table band, or in a skipped area.
  [[nodiscard]] bool IsLeftOutBand(const BandState& state) const;
  // Answers whether the band was taken: a row made, or left out in header
  // mode.
  bool EmitRowBand(BandState& state, CSheetRowList& rows);
  // Clears the flag when a vertical ruling crosses the band at y inside
  // the filled rectangle there.
  void CheckBandRulings(CFuzzyFloat y, uint8_t& flag) const;
  void BuildRowCells(CColumnBoundaryMap& boundaries);
  void AlignCellEdges();
  // Cells of vertical text get text edges one after the other from 0.
  static void LayOutVerticalText(CGRDXSheetRow& row);
  void CloseOpenCells();
  // Header mode: collects the spans of rows that the first column's
  // horizontal lines enclose.
  bool MarkHeaderSpans(CGRDXSheetRow& row, bool firstRow, bool lastRow);

  [[nodiscard]] static Relation Relate(const Edge& a, const Edge& b);
  [[nodiscard]] static bool EdgesFit(const EdgeList& a, const EdgeList& g);
  // Replaces edges with the row's edges.
  static void CollectEdges(const CGRDXSheetRow& row, EdgeList& edges);
  // Adds the row with its new edges to the group.
  static void JoinGroup(RowGroup& group, const CGRDXSheetRowPtr& row);
  // Gives the cells of a group of two or more rows its edges; empties the
  // group but for the new edges, which belong to the row to come.
  static void FlushGroup(RowGroup& group);
  // The column of the group above that a group's text edge k continues: the
  // one column it overlaps, lies inside and aligns with, overlapping no
  // other column of the group; null for none. The edge takes its start, so
  // one column's values stay in one sheet column from group to group.
  [[nodiscard]] static const Edge* ContinuedColumn(const EdgeList& e, size_t k, const EdgeList& previous);

  int pageNumber = 0;
  uint8_t cellLayout = 0;
  CGRDXSheetPtr sheet;

 private:
  void TakeBlock(BandState& state, CGRDXTextBlock& block);
};
