// A row's cells from the text lines of its block and the rulings around it.
#include "5_compose/CGRDXSheetRow.h"

#include <algorithm>

#include "5_compose/grid_tolerance.h"

namespace {

// Numbers are 1-based, so an unset Span field of 0 gives null, as does a number past the end. The
// pointer is borrowed from the list, which must outlive its use.
const CGRDXLine* RulingAt(const CRulingList& vertical, int number) {
  if (number <= 0 || static_cast<size_t>(number) > vertical.size()) return nullptr;
  return vertical[static_cast<size_t>(number) - 1].get();
}

// Same numbering as RulingAt: a row whose groupAbove or groupBelow is still 0 hands its cells a
// null group.
const CGRDXLineGroup* GroupAt(const CLineGroupList& groups, int number) {
  if (number <= 0 || static_cast<size_t>(number) > groups.size()) return nullptr;
  return groups[static_cast<size_t>(number) - 1].get();
}

// An empty line gives 0, which puts its key in CollectElements exactly at its start.
float FirstRunSize(const CGRDXTextLine& line) {
  return line.Runs().empty() ? 0.0f : line.Runs().front()->GetFontSize();
}

// Enters an element under key, stepping below keys already taken so that
// no element is lost to a neighbour within the tolerance.
void Enter(CGRDXSheetRow::ElementMap& map, CFuzzyFloat key, const CGRDXSheetRow::Element& element) {
  // The keys are sorted and lie more than the tolerance apart, so the first
  // key not below the new one is the only one that can equal it.
  const auto place = [&] {
    return std::lower_bound(map.begin(), map.end(), key,
                            [](const auto& entry, CFuzzyFloat k) { return entry.first < k; });
  };
  const auto taken = [&](CGRDXSheetRow::ElementMap::iterator at) { return at != map.end() && !(key < at->first); };
  auto at = place();
  // The slot is searched again after each step, since the lowered key may now collide with another
  // entry. The bound of map.size() + 1 steps keeps the loop finite.
  for (size_t tries = 0; taken(at) && tries <= map.size(); ++tries) {
    key = key - CFuzzyFloat(kKeyStep);
    at = place();
  }
  if (!taken(at)) map.emplace(at, key, element);
}

// A line holding the runs of a and then b (the cell of two lines that
// could not be told apart).
CTextLinePtr CombineLines(const CGRDXTextLine& a, const CGRDXTextLine& b) {
  // The run list is copied, so a and b, which stay in the block's line list, keep theirs. The
  // combined line is known to the cell alone.
  CTextRunList runs = a.Runs();
  runs.insert(runs.end(), b.Runs().begin(), b.Runs().end());
  if (runs.empty()) return std::make_shared<CGRDXTextLine>();
  CTextLinePtr line = std::make_shared<CGRDXTextLine>(runs.front());
  for (size_t i = 1; i < runs.size(); ++i) line->Merge(CGRDXTextLine(runs[i]));
  return line;
}

// Runs with empty strings do not count, so a line can have runs and still be passed over as blank
// at the end of BuildCellsFromBoundaries.
bool HasText(const CGRDXTextLine& line) {
  for (const CTextRunPtr& run : line.Runs()) {
    if (!run->Text().empty()) return true;
  }
  return false;
}

}  // namespace

// Puts the row's rulings and its block's text lines into one list ordered by x, for BuildCells and
// BuildCellsFromBoundaries to walk. Although const, it numbers the block's lines on the way.
void CGRDXSheetRow::CollectElements(const CRulingList& vertical, const CTextBlockList& blocks, ElementMap& out) const {
  // Indexed by the 1-based ruling number, so slot 0 stays unused. It stops a ruling found by its
  // overlap from being entered again when a text line names it.
  std::vector<bool> entered(vertical.size() + 1, false);
  // Rulings at one x (pieces of one rule drawn in different colours) are
  // one boundary: a cut at each would make a cell that covers no column.
  std::vector<CFuzzyFloat> boundaries;  // sorted
  const auto enterRuling = [&](int number) {
    entered[static_cast<size_t>(number)] = true;
    const CFuzzyFloat x = vertical[static_cast<size_t>(number) - 1]->GetPosition();
    // The comparison uses true positions rather than the keys in out, because Enter may have moved
    // a ruling's key to the left and text lines have keys there too. The first ruling entered at
    // an x is the one kept.
    const auto at = std::lower_bound(boundaries.begin(), boundaries.end(), x);
    if (at != boundaries.end() && *at == x) return;
    boundaries.insert(at, x);
    Enter(out, x, Element{number, true});
  };
  const CGRDXTextBlock* block = BlockOf(blocks);
  out.reserve(out.size() + vertical.size() + (block != nullptr ? block->Lines().size() : 0));
  // The first run decides for the whole block. In a vertical block the overlap test is skipped and
  // rulings come in only when a line names them as a side.
  const bool verticalBlock =
      block != nullptr && !block->Runs().empty() && block->Runs().front()->IsVertical();
  if (block == nullptr || !verticalBlock) {
    const CFuzzyFloat h = bottom - top;
    for (size_t i = 0; i < vertical.size(); ++i) {
      const CGRDXLine& ruling = *vertical[i];
      // The length the ruling shares with the row's band. For a row from 100 to 120 and a ruling
      // from 110 to 300 it is 120 - 110 = 10, half the row; a ruling from 130 to 200 gives -10.
      const CFuzzyFloat overlap = FuzzyMin(ruling.GetEnd(), bottom) - FuzzyMax(ruling.GetStart(), top);
      if (overlap > h * CFuzzyFloat(kBandShare)) enterRuling(static_cast<int>(i) + 1);
    }
  }
  if (block == nullptr) return;
  const CTextLineList& lines = block->Lines();
  for (size_t n = 0; n < lines.size(); ++n) {
    CGRDXTextLine& line = *lines[n];
    // The number matches Element::number and Span::text, so lineOf in BuildCells can find the line
    // again by subtracting 1.
    line.SetIndex(static_cast<int>(n) + 1);
    for (int rule : {line.LeftRule(), line.RightRule()}) {
      // A side rule the overlap test missed still bounds its text, so it is entered here, before
      // the text itself. Numbers outside the list are ignored.
      if (rule <= 0 || static_cast<size_t>(rule) > vertical.size() || entered[static_cast<size_t>(rule)]) continue;
      enterRuling(rule);
    }
    const float s = FirstRunSize(line);
    const float width = line.GetEnd() - line.GetStart();
    // The key is the start moved by a share of the font size, so that a ruling standing at the
    // text's left edge sorts before the text and becomes its left side. Short texts use a divisor
    // of their own.
    const float key =
        width < kShortTextSizes * s ? line.GetStart() + s / kShortKeyDivisor : line.GetStart() + s / kKeyDivisor;
    Enter(out, key, Element{static_cast<int>(n) + 1, false});
  }
}

// Both edges must lie in the same area: with an area from 0 to 50, a row from 10 to 40 is inside
// and one from 40 to 60 is not. The comparisons are on plain floats without tolerance, hence the
// snapping of the edges first.
bool CGRDXSheetRow::IsSuppressed() const {
  const float t = FuzzySnapZero(top).Value();
  const float b = FuzzySnapZero(bottom).Value();
  const auto inside = [&](const CGRDXHeaderArea& area) {
    return area.used && static_cast<float>(area.first) <= t && b <= static_cast<float>(area.second);
  };
  return (area2Suppress != 0 && inside(definition.area2)) || (area3Suppress != 0 && inside(definition.area3));
}

CGRDXSheetCellPtr CGRDXSheetRow::MakeCell(const CRulingList& vertical, const CLineGroupList& groups, const Span& span,
                                          const CTextLinePtr& line, bool closedByText) const {
  // The answer depends on the row alone, so a suppressed row gets null for each of its cells.
  // Callers must test the result before storing it.
  if (IsSuppressed()) return CGRDXSheetCellPtr();
  const int leftRule = RulingAt(vertical, span.leftRule) != nullptr ? span.leftRule : 0;
  const int rightRule = RulingAt(vertical, span.rightRule) != nullptr ? span.rightRule : 0;
  // The line keeps the rulings as numbers while the cell is given pointers. A number that finds no
  // ruling is recorded as 0, so the two agree.
  if (line) line->SetSideRules(leftRule, rightRule);
  CGRDXSheetCellPtr cell = std::make_shared<CGRDXSheetCell>();
  cell->SetText(span.left, span.right, line);
  cell->SetLines(GroupAt(groups, groupAbove), GroupAt(groups, groupBelow), RulingAt(vertical, span.leftRule),
                 RulingAt(vertical, span.rightRule), closedByText);
  return cell;
}

// Passes a line without runs rather than null, so the side rules are recorded just as for a cell
// with text.
CGRDXSheetCellPtr CGRDXSheetRow::MakeEmptyCell(const CRulingList& vertical, const CLineGroupList& groups,
                                               const Span& span, bool closedByText) const {
  return MakeCell(vertical, groups, span, std::make_shared<CGRDXTextLine>(), closedByText);
}

// Sweeps the elements from left to right with one open span. A ruling closes the span and opens
// the next; a text fills it, or cuts it when it already holds text. Ruling 10, text 12 to 40,
// ruling 50, text 55 to 80 give the cells 10 to 50 and 50 to 80.
void CGRDXSheetRow::BuildCells(const CRulingList& vertical, const CTextBlockList& blocks,
                               const CLineGroupList& groups) {
  ElementMap elements;
  CollectElements(vertical, blocks, elements);
  // A cell per element at most, and one that closes the row.
  cells.reserve(cells.size() + elements.size() + 1);
  const CGRDXTextBlock* block = BlockOf(blocks);
  const auto lineOf = [&](int number) -> CTextLinePtr {
    if (block == nullptr || number <= 0 || static_cast<size_t>(number) > block->Lines().size()) {
      return CTextLinePtr();
    }
    return block->Lines()[static_cast<size_t>(number) - 1];
  };

  Span span;
  CTextLinePtr pending;  // the text line of the span
  // The last element that took effect; a ruling skipped inside a text does not count. It points
  // into elements, which must not change during the walk.
  const Element* previous = nullptr;
  for (const auto& [key, element] : elements) {
    if (!element.isRuling) {
      CTextLinePtr line = lineOf(element.number);
      if (!line) continue;
      if (previous == nullptr) {
        span = Span{line->GetStart(), line->GetEnd(), element.number, 0, 0};
        pending = line;
      } else if (previous->isRuling) {
        // The left edge stays at the ruling, so the cell also covers the gap between the ruling
        // and its text.
        span.text = element.number;
        span.right = line->GetEnd();
        pending = line;
      } else {
        // Two texts with no ruling between them are parted where the second starts: texts from 10
        // to 40 and 50 to 90 give a first cell from 10 to 50.
        Span cut = span;
        cut.right = line->GetStart();
        cut.rightRule = 0;
        CGRDXSheetCellPtr cell = MakeCell(vertical, groups, cut, pending, false);
        // Keys include a share of the font size, so a line can sort after another and yet start to
        // its left. The cut would then end before it begins, and the texts are joined instead.
        if (cell && !(cell->GetLeft() > cell->GetRight())) {
          cells.push_back(cell);
          span = Span{line->GetStart(), line->GetEnd(), element.number, 0, 0};
          pending = line;
        } else {
          // The two lines cannot be told apart: one cell keeps both texts.
          pending = pending ? CombineLines(*pending, *line) : line;
          span.text = element.number;
          // The wider right edge is kept so that a later ruling is tested against both texts.
          span.right = FuzzyMax(span.right, line->GetEnd());
        }
      }
    } else {
      const CGRDXLine& ruling = *vertical[static_cast<size_t>(element.number) - 1];
      const CFuzzyFloat x = ruling.GetPosition();
      if (previous == nullptr) {
        span = Span{x, x, 0, element.number, 0};
        pending.reset();
      } else {
        float m = kNoTextMargin;
        if (pending && !pending->Runs().empty()) m = kRuleInText * FirstRunSize(*pending);
        m = Snap(m);
        // With a text ending at 80 and a margin of 2, a ruling at 75 is passed over, while one at
        // 79 closes the cell there. Leaving previous unchanged keeps the text open for the next
        // element.
        if (x < span.right - CFuzzyFloat(m)) {
          continue;  // the ruling stands inside the text
        }
        Span cut = span;
        cut.right = x;
        cut.rightRule = element.number;
        CGRDXSheetCellPtr cell =
            MakeCell(vertical, groups, cut, pending ? pending : std::make_shared<CGRDXTextLine>(), false);
        if (cell) {
          cells.push_back(cell);
          span = Span{x, x, 0, element.number, 0};
          pending.reset();
        }
      }
    }
    previous = &element;
  }
  if (previous == nullptr) return;

  if (!previous->isRuling) {
    // Read before the push, so it tells whether the closing text is the row's sole cell. Such a
    // cell with no right line loses its top and bottom lines too.
    const bool first = cells.empty();
    Span last = span;
    last.rightRule = 0;
    CGRDXSheetCellPtr cell = MakeCell(vertical, groups, last, pending, true);
    if (cell) {
      if (first && !cell->LinePresent(kCellRight)) cell->ClearTopBottom();
      cells.push_back(cell);
    }
    return;
  }

  // A line group running on past the last ruling closes the row with an empty cell.
  const CFuzzyFloat l = span.left;
  for (const CGRDXLineGroupPtr& group : groups) {
    if (group->lines.empty()) continue;
    const CGRDXLine& rule = *group->lines.back();
    // Only the last line of each group is tested: it must lie on the row's top or bottom edge and
    // cross the last ruling's x. At the bottom it may start slightly to the right of it.
    const bool atTop = rule.GetPosition() == top && rule.GetStart() < l && rule.GetEnd() > l;
    const bool atBottom =
        rule.GetPosition() == bottom && rule.GetStart() < l + CFuzzyFloat(kClosingStartSlack) && rule.GetEnd() > l;
    if (!atTop && !atBottom) continue;
    // A row with a single ruling and no cell gets no closing cell. With the last ruling at 200 and
    // a rule ending at 260, the cell runs from 200 to 260 if 60 exceeds kClosingReach.
    if (rule.GetEnd() > l + CFuzzyFloat(kClosingReach) && !cells.empty()) {
      Span closing{l, rule.GetEnd(), 0, 0, 0};
      CGRDXSheetCellPtr cell = MakeEmptyCell(vertical, groups, closing, true);
      if (cell) cells.push_back(cell);
    }
    // The first group that matches settles the matter, even when its rule is too short to make a
    // cell.
    break;
  }
}

// Walks the column intervals, giving each the next text line if it fits or an empty cell if the
// line starts further right. Failure sets ok to false and drops all cells, including earlier ones;
// success leaves ok untouched, so the caller must set it beforehand.
void CGRDXSheetRow::BuildCellsFromBoundaries(const CColumnBoundaryMap& boundaries, const CRulingList& vertical,
                                             const CTextBlockList& blocks, const CLineGroupList& groups, bool& ok,
                                             int /*mode*/) {
  const auto fail = [&] {
    ok = false;
    cells.clear();
  };
  const CGRDXTextBlock* block = BlockOf(blocks);
  if (block == nullptr || boundaries.Empty()) {
    fail();
    return;
  }
  ElementMap elements;
  CollectElements(vertical, blocks, elements);
  auto cursor = elements.begin();
  // The ruling within reach of a boundary, for a cell without text.
  const auto rulingNear = [&](CFuzzyFloat x) {
    for (const auto& [key, element] : elements) {
      if (element.isRuling && FuzzyAbs(key - x) < CFuzzyFloat(kFitSlack)) return element.number;
    }
    return 0;
  };

  const CTextLineList& lines = block->Lines();
  size_t next = 0;
  int straddles = 0;
  const auto& map = boundaries.Boundaries();
  cells.reserve(cells.size() + map.size());
  auto it = map.begin();
  CFuzzyFloat previous = it->second;
  for (++it; it != map.end(); ++it) {
    const CFuzzyFloat b = it->second;
    const bool used = next >= lines.size();
    CTextLinePtr line = used ? std::make_shared<CGRDXTextLine>() : lines[next];
    const CFuzzyFloat l = line->GetStart();
    const CFuzzyFloat r = line->GetEnd();

    Span span{previous, b, used ? 0 : static_cast<int>(next) + 1, 0, 0};
    if (!used) {
      // The cursor only moves forward and stops on the right ruling without passing it, so the
      // following line can take that ruling as its left one.
      while (cursor != elements.end() && cursor->first < l) {
        if (cursor->second.isRuling) span.leftRule = cursor->second.number;
        ++cursor;
      }
      while (cursor != elements.end() && !(cursor->first > r)) ++cursor;
      if (cursor != elements.end() && cursor->second.isRuling) span.rightRule = cursor->second.number;
    }

    const CFuzzyFloat slack(kFitSlack);
    // A line that fits neither way leaves previous in place, which widens the interval to the next
    // boundary. With boundaries 0, 50 and 100, a text from 10 to 70 straddles 50 and then fits 0
    // to 100. A second straddle in a row means the columns do not suit this row.
    if (!used && !(l + slack < previous) && !(r - slack > b)) {
      // A row of a left-out header area makes no cell: the interval is
      // passed over with its line, so the walk still ends.
      CGRDXSheetCellPtr cell = MakeCell(vertical, groups, span, line, false);
      if (cell) cells.push_back(cell);
      previous = b;
      ++next;
      straddles = 0;
    } else if (used || !(l + slack < b)) {
      // The waiting line, if there is one, is not consumed: next stays, and the line is tried
      // again in the next interval.
      Span empty{previous, b, 0, rulingNear(previous), rulingNear(b)};
      CGRDXSheetCellPtr cell = MakeEmptyCell(vertical, groups, empty, false);
      if (cell) cells.push_back(cell);
      previous = b;
      straddles = 0;
    } else if (++straddles >= 2) {
      fail();
      return;
    }
  }
  // Every line with text must have found its interval.
  for (size_t k = next; k < lines.size(); ++k) {
    if (HasText(*lines[k])) {
      fail();
      return;
    }
  }
}

bool CGRDXSheetRow::BuildRulingCells(const CRulingList& rulings, const CGRDXLineGroup* above,
                                     const CGRDXLineGroup* below, const CSheetColumnList& columns) {
  if (rulings.size() < 2) return false;
  // Before the first cell stands column -1, so a first cell reaching past
  // column 0 also takes the columns left of its own.
  int previousLast = -1;
  for (size_t i = 0; i + 1 < rulings.size(); ++i) {
    const CGRDXLine& leftRuling = *rulings[i];
    const CGRDXLine& rightRuling = *rulings[i + 1];
    CTextLinePtr line = std::make_shared<CGRDXTextLine>();
    // Side rule numbers count within the rulings passed in, so the first cell gets 1 and 2.
    line->SetSideRules(static_cast<int>(i) + 1, static_cast<int>(i) + 2);
    CGRDXSheetCellPtr cell = std::make_shared<CGRDXSheetCell>();
    cell->SetText(leftRuling.GetPosition(), rightRuling.GetPosition(), line);
    cell->SetLines(above, below, &leftRuling, &rightRuling, false);
    const int c = FindColumnByRight(columns, rightRuling.GetPosition());
    // Columns skipped since the last cell are taken in. If the right rulings match columns 1 and
    // 3, the cells cover 0 to 1 and 2 to 3.
    cell->format.firstColumn = c > previousLast + 1 ? previousLast + 1 : c;
    cell->format.lastColumn = c;
    previousLast = c;
    cells.push_back(cell);
    // FillWriterRow writes no more than cellCount cells, so the count has to grow with the list.
    ++cellCount;
  }
  return true;
}
