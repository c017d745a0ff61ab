// The alignment pass of the grid composer: consecutive rows whose cell
// edges agree form a group, and the cells of a group take common edges.
#include "5_compose/CGRDXGridComposer.h"

#include <algorithm>
#include <cmath>

#include "5_compose/grid_tolerance.h"

namespace {

using Edge = CGRDXGridComposer::Edge;
using EdgeList = CGRDXGridComposer::EdgeList;
using Relation = CGRDXGridComposer::Relation;

Edge LineEdge(CFuzzyFloat x) { return Edge{0.0f, 0.0f, x, 1}; }
Edge TextEdge(CFuzzyFloat start, CFuzzyFloat end) { return Edge{start, end, 0.0f, 0}; }

// The extent of two overlapping texts, to the last hundredth: the fuzzy
// minimum keeps its first operand within the tolerance, so a column's start
// would creep from row to row past the rows that set it.
Edge Span(const Edge& a, const Edge& b) {
  return TextEdge(std::min(a.start.Value(), b.start.Value()), std::max(a.end.Value(), b.end.Value()));
}

bool Le(CFuzzyFloat a, CFuzzyFloat b) { return !(a > b); }
bool Ge(CFuzzyFloat a, CFuzzyFloat b) { return !(a < b); }

}  // namespace

// The answer is about a as seen from b, so the order of the arguments matters. A ruling conflicts
// with a text only when it runs strictly inside it; one on the text's edge counts as standing
// beside it.
CGRDXGridComposer::Relation CGRDXGridComposer::Relate(const Edge& a, const Edge& b) {
  if (a.line != 0 && b.line != 0) {
    if (a.x == b.x) return Relation::kSameLine;
    return a.x < b.x ? Relation::kBefore : Relation::kAfter;
  }
  if (a.line != 0) {
    if (a.x > b.start && a.x < b.end) return Relation::kConflict;
    return Le(a.x, b.start) ? Relation::kBefore : Relation::kAfter;
  }
  if (b.line != 0) {
    if (b.x > a.start && b.x < a.end) return Relation::kConflict;
    return Le(b.x, a.start) ? Relation::kAfter : Relation::kBefore;
  }
  // Texts that overlap by less than kTouchSlack stand side by side.
  if (Le(a.end - CFuzzyFloat(kTouchSlack), b.start)) return Relation::kBefore;
  if (Ge(a.start + CFuzzyFloat(kTouchSlack), b.end)) return Relation::kAfter;
  // Overlapping texts share a column only when the overlap is more than kConflictShare of the
  // narrower one. Texts 10 to 50 and 20 to 30 overlap by 10, the whole of the narrower, so a short
  // value can fit under a wide heading.
  const CFuzzyFloat overlap = FuzzyMin(a.end, b.end) - FuzzyMax(a.start, b.start);
  const CFuzzyFloat narrower = FuzzyMin(a.end - a.start, b.end - b.start);
  if (Le(overlap - narrower * CFuzzyFloat(kConflictShare), 0.0f)) return Relation::kConflict;
  return Ge(a.end, b.end) ? Relation::kOverlapReaching : Relation::kOverlapInside;
}

// Both lists must run from left to right. A row without edges fits no group, while a row with
// edges fits an empty one.
bool CGRDXGridComposer::EdgesFit(const EdgeList& a, const EdgeList& g) {
  if (a.empty()) return false;
  if (g.empty()) return true;
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < g.size()) {
    switch (Relate(a[i], g[j])) {
      case Relation::kConflict:
        return false;
      case Relation::kSameLine:
        ++j;
        ++i;
        break;
      case Relation::kBefore:
        ++i;
        break;
      case Relation::kAfter:
        ++j;
        break;
      case Relation::kOverlapReaching:
        if (j + 1 < g.size()) {
          // The row's text ends at or past this group column, so it must also end before the
          // group's next edge; otherwise one text would join two columns or have a ruling run
          // through it.
          if (Relate(a[i], g[j + 1]) != Relation::kBefore) return false;
          ++i;
        }
        ++j;
        break;
      case Relation::kOverlapInside:
        if (i + 1 < a.size()) {
          // The mirror case: the group column ends past the row's text, so the row's next edge
          // must come after that column, or two texts of one row would fall into it.
          if (Relate(a[i + 1], g[j]) != Relation::kAfter) return false;
          ++j;
        }
        ++i;
        break;
    }
  }
  return true;
}

void CGRDXGridComposer::CollectEdges(const CGRDXSheetRow& row, EdgeList& edges) {
  edges.clear();
  for (size_t c = 0; c < row.cells.size(); ++c) {
    const CGRDXSheetCell& cell = *row.cells[c];
    // Only the first cell gives its left line. Between two cells the line is taken as the right
    // line of the cell before, so it enters the list once.
    if (c == 0 && cell.LinePresent(kCellLeft)) edges.push_back(LineEdge(cell.GetLeft()));
    // A text start of 0 counts as no text; such a cell adds only its lines.
    if (!(cell.TextStart() == CFuzzyFloat(0.0f))) edges.push_back(TextEdge(cell.TextStart(), cell.TextEnd()));
    if (cell.LinePresent(kCellRight)) edges.push_back(LineEdge(cell.GetRight()));
  }
}

// Merges two ordered lists into one that stays ordered. If new text 10 to 30 shares a column with
// group text 15 to 40, the group gets 10 to 40; a new text at 60 to 80 is then appended.
void CGRDXGridComposer::JoinGroup(RowGroup& group, const CGRDXSheetRowPtr& row) {
  const EdgeList& q = group.groupEdges;
  EdgeList& merged = group.merged;
  merged.clear();
  size_t j = 0;
  for (const Edge& a : group.newEdges) {
    bool placed = false;
    while (!placed) {
      if (j >= q.size()) {
        merged.push_back(a);
        break;
      }
      const Edge& b = q[j];
      switch (Relate(a, b)) {
        case Relation::kAfter:
          merged.push_back(b);
          ++j;
          continue;
        case Relation::kBefore:
          merged.push_back(a);
          placed = true;
          break;
        case Relation::kSameLine:
          merged.push_back(b);
          ++j;
          placed = true;
          break;
        // Only the two overlaps arrive here: EdgesFit walks the same pairs and has refused
        // conflicts before the call, and a group just flushed has no edges to conflict with.
        default:
          merged.push_back(Span(a, b));
          ++j;
          placed = true;
          break;
      }
    }
  }
  for (; j < q.size(); ++j) merged.push_back(q[j]);
  // The old list becomes the next call's scratch.
  group.groupEdges.swap(merged);
  group.rows.push_back(row);
  group.newEdges.clear();
}

void CGRDXGridComposer::FlushGroup(RowGroup& group) {
  if (group.rows.size() >= 2) {
    EdgeList& e = group.groupEdges;
    // The edges the next group compares with: a continued column keeps the
    // extent of the column it continues.
    EdgeList& next = group.merged;
    next = e;
    for (size_t k = 0; k < e.size(); ++k) {
      if (e[k].line != 0) continue;
      if (const Edge* above = ContinuedColumn(e, k, group.previous)) {
        next[k] = *above;
        e[k].start = above->start;
      }
    }
    for (const CGRDXSheetRowPtr& row : group.rows) {
      // k only moves forward within a row, so the cells must run from left to right and an edge
      // serves at most one of them.
      size_t k = 0;
      for (size_t c = 0; c < row->cells.size(); ++c) {
        CGRDXSheetCell& cell = *row->cells[c];
        if (cell.LinePresent(kCellLeft)) continue;
        const CFuzzyFloat textStart = cell.TextStart();
        const CFuzzyFloat textEnd = cell.TextEnd();
        while (k < e.size() && !(e[k].line == 0 && Ge(textStart, e[k].start) && Le(textEnd, e[k].end))) ++k;
        if (k >= e.size()) break;
        // A ruling directly before the text column wins over the text's start: with a ruling at 95
        // and a column from 100, the cell begins at 95.
        const CFuzzyFloat x = k > 0 && e[k - 1].line != 0 ? e[k - 1].x : e[k].start;
        if (c > 0 && row->cells[c - 1]->GetLeft() + CFuzzyFloat(kLeftSlack) < x) row->cells[c - 1]->ownRight = x;
        if (c + 1 == row->cells.size() && !cell.LinePresent(kCellRight)) {
          cell.ownRight = k + 1 < e.size() && e[k + 1].line != 0 ? e[k + 1].x : e[k].end;
        }
        cell.ownLeft = x;
        ++k;
      }
    }
    // A group of one row does not get here, so the columns of the last larger group can continue
    // past it.
    group.previous.swap(next);
  }
  group.rows.clear();
  group.groupEdges.clear();
}

const CGRDXGridComposer::Edge* CGRDXGridComposer::ContinuedColumn(const EdgeList& e, size_t k,
                                                                  const EdgeList& previous) {
  const auto overlap = [](const Edge& a, const Edge& b) {
    return a.line == 0 && b.line == 0 && !Le(a.end, b.start) && !Le(b.end, a.start);
  };
  const Edge* above = nullptr;
  for (const Edge& p : previous) {
    if (!overlap(p, e[k])) continue;
    if (above != nullptr) return nullptr;
    above = &p;
  }
  if (above == nullptr || !Le(above->start, e[k].start) || !Le(e[k].end, above->end)) return nullptr;
  for (size_t j = 0; j < e.size(); ++j) {
    if (j != k && overlap(*above, e[j])) return nullptr;
  }
  // Left, right or centre aligned with it, as values under a wider heading
  // are.
  const float s = e[k].start.Value();
  const float t = e[k].end.Value();
  const float ps = above->start.Value();
  const float pt = above->end.Value();
  // The sums are twice the centres, hence twice the slack. An edge 120 to 140 under 100 to 160
  // gives 260 for both, so it is centred although each side is 20 off.
  if (std::fabs(s - ps) > kAlignSlack && std::fabs(t - pt) > kAlignSlack &&
      std::fabs((s + t) - (ps + pt)) > 2.0f * kAlignSlack) {
    return nullptr;
  }
  // The column before must still end before the wider start.
  if (k > 0 && e[k - 1].line == 0 && !Le(e[k - 1].end, above->start)) return nullptr;
  return above;
}

void CGRDXGridComposer::AlignCellEdges() {
  RowGroup group;
  bool skip = false;
  for (const CGRDXSheetRowPtr& row : sheet->rows) {
    // After a flagged row, rows keep their own edges until one with a boundaryFailure other than 0
    // comes; that row is handled like any other.
    if (skip && row->boundaryFailure == 0) continue;
    skip = false;
    if (row->bandFlag != 0) {
      skip = true;
      FlushGroup(group);
      group.previous.clear();
      continue;
    }
    CollectEdges(*row, group.newEdges);
    if (EdgesFit(group.newEdges, group.groupEdges)) {
      JoinGroup(group, row);
      continue;
    }
    // The row starts a new group with the edges just collected.
    FlushGroup(group);
    JoinGroup(group, row);
  }
  FlushGroup(group);
}
