#include "3_analysis/RowColumns.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "3_analysis/CBlankStyleCache.h"
#include "3_analysis/ValueText.h"

namespace {

// Rows further than this many sizes of the row's largest text are no
// neighbours: a heading or footer stands apart from the page's tables.
constexpr float kNeighbourRowSizes = 2.5f;
// A row with no neighbour within that reach is judged by the rows within
// this many sizes: a totals row stands a few lines below its table.
constexpr float kTableRowSizes = 8.0f;
// Baselines this near, in points, are one row.
constexpr float kSameRow = 1.0f;
// Texts of a column align within this, in points.
constexpr float kEdgeReach = 2.0f;

// Rows looked at each way from a row; rows of one table follow one another
// within the neighbour reach.
constexpr size_t kColumnReachRows = 12;
// Runs further apart than this many sizes are never joined into one line
// when no ruling holds them (loose lines merge within two sizes): such a
// gap needs no column to part it.
constexpr float kLooseJoinSizes = 2.0f;
// A column needs this many other rows with an edge at its gap, and at
// least this many times as many of them as rows with text across it.
constexpr int kFewestColumnRows = 3;
constexpr int kColumnMajority = 2;
// An edge of another row counts where its gap is at most this many times
// as wide (and the edge reach): columns are set apart alike on each row.
constexpr float kWiderColumnGap = 3.0f;
// A gap narrower than this many sizes may be a word space (a proportional
// font's is 0.25 to 0.33 sizes, widened a little on a justified line): it
// takes no evidence from the much wider gaps of other rows, where a word
// of a heading or a title may start or end in line with a column by
// chance. Columns set closer than this to the widest text before them
// are not told apart.
constexpr float kWordSpaceGapSizes = 0.5f;
// Spaces inside one run that may part two columns: justified prose
// widens its word spaces to two, a table set in spaces parts its columns
// by more.
constexpr size_t kSpacedColumnGap = 3;
// A justified line widens all its word spaces alike: they differ only by
// their glyphs' side bearings, within this fraction of their width. A gap
// matched by this many others of its row is a word space, however it
// lines up with gaps of the rows around; a column's gap stands out.
constexpr float kEvenSpaceShare = 0.1f;
constexpr int kEvenSpaces = 3;

// A gap between the runs of a row: from the furthest end before it to the
// start of the run after it (`next`, in the block's runs).
// A gap may also lie inside a run, at its spaces: then `unit` is the
// first character after them (0 for a gap between runs).
struct RowGap {
  float start;
  float end;
  bool wide;
  size_t next;
  size_t unit;
  std::u16string_view before;  // the word before the gap
  size_t openRun;   // where the text before it starts: run and character
  size_t openUnit;
  float after = 0.0f;  // where the text after it ends: the next wide gap
  // Whether the text after it is a value, read when first asked (-1).
  mutable signed char value = -1;
};

struct RowSpans {
  const CGRDXTextBlock* block = nullptr;
  float y = 0.0f;
  float size = 0.0f;
  float first = 0.0f;
  float last = 0.0f;
  bool any = false;
  std::vector<RowGap> gaps;  // in order of x
};

bool IsBlankText(const std::u16string& t) { return t.find_first_not_of(u' ') == std::u16string::npos; }

bool IsWordCharacter(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
         (c >= 0x00C0 && c != 0x00D7 && c != 0x00F7 && c < 0x2000);
}

// Whether the word of the text from `first` to its next space holds a
// letter or digit: a sign or a unit alone ("8" "€") belongs to the value
// before it, not to a column of its own.
bool WordAt(const std::u16string& t, size_t first) {
  for (size_t i = first; i < t.size() && t[i] != u' '; ++i)
    if (IsWordCharacter(t[i])) return true;
  return false;
}

// The last word of the text before `end`.
std::u16string_view LastWord(const std::u16string& t, size_t end) {
  while (end > 0 && t[end - 1] == u' ') --end;
  size_t first = end;
  while (first > 0 && t[first - 1] != u' ') --first;
  return std::u16string_view(t).substr(first, end - first);
}

// The first word of the text from `first` on.
std::u16string_view FirstWord(const std::u16string& t, size_t first) {
  while (first < t.size() && t[first] == u' ') ++first;
  size_t end = first;
  while (end < t.size() && t[end] != u' ') ++end;
  return std::u16string_view(t).substr(first, end - first);
}

// A heading's number before its title ("3.2", "1.", then a capital) is one
// text, however its title is set.
bool NumbersItsTitle(std::u16string_view number, const std::u16string& t, size_t first) {
  if (number.empty() || number.front() < u'1' || number.front() > u'9') return false;
  bool point = false;
  for (const char16_t c : number) {
    if (c == u'.') point = true;
    else if (c < u'0' || c > u'9') return false;
  }
  return point && first < t.size() && ((t[first] >= u'A' && t[first] <= u'Z') || (t[first] >= 0x00C0 && t[first] <= 0x00DE));
}

RowSpans SpansOf(const CGRDXTextBlock& block) {
  RowSpans row;
  row.block = &block;
  row.y = block.GetY();
  row.size = block.LargestSize();
  const CTextRunList& runs = block.Runs();
  // Nearly every run but the first starts a gap.
  row.gaps.reserve(runs.size());
  float beforeSize = 0.0f;
  std::u16string_view lastWord;
  size_t openRun = 0;
  size_t openUnit = 0;
  for (size_t k = 0; k < runs.size(); ++k) {
    const CGRDXTextRun& run = *runs[k];
    const float s = run.GetStart();
    const float e = run.GetEnd();
    if (IsBlankText(run.Text()) || !std::isfinite(s) || !std::isfinite(e)) continue;
    const float size = run.GetFontSize();
    if (!row.any) {
      row.any = true;
      row.first = s;
      row.last = e;
      openRun = k;
    } else if (s > row.last) {
      const bool wide = FGt(s - row.last, FMax(size, beforeSize) * kWordGapSizes);
      row.gaps.push_back(RowGap{row.last, s, wide, k, 0, lastWord, openRun, openUnit});
      if (wide) {
        openRun = k;
        openUnit = 0;
      }
    }
    if (e > row.last) row.last = e;
    beforeSize = size;
    lastWord = LastWord(run.Text(), run.Text().size());
    // The spaces inside the run, where their glyphs have places. One space
    // is the word space of the run's own text, set as one item: only a
    // longer stretch, as a table set in spaces has, may part columns.
    const std::u16string& t = run.Text();
    if (t.size() != run.GlyphEnds().size()) continue;
    for (size_t i = 1; i < t.size(); ++i) {
      if (t[i] != u' ' || t[i - 1] == u' ') continue;
      size_t j = i;
      while (j < t.size() && t[j] == u' ') ++j;
      if (j == t.size()) break;
      if (j - i < kSpacedColumnGap) {
        i = j;
        continue;
      }
      const float from = run.GetGlyphPosition(i);
      const float to = run.GetGlyphPosition(j);
      if (std::isfinite(from) && std::isfinite(to) && FGt(to - from, size * kWordGapSizes)) {
        row.gaps.push_back(RowGap{from, to, true, k, j, LastWord(t, i), openRun, openUnit});
        openRun = k;
        openUnit = j;
      }
      i = j;
    }
  }
  std::sort(row.gaps.begin(), row.gaps.end(), [](const RowGap& a, const RowGap& b) { return a.start < b.start; });
  float after = row.last;
  for (auto g = row.gaps.rbegin(); g != row.gaps.rend(); ++g) {
    g->after = after;
    if (g->wide) after = g->start;
  }
  return row;
}

// Whether the text after the gap, up to the next stretch of spaces that
// may part columns, is a value; read once a gap, as each row is asked
// about many gaps of the rows around it.
bool ValueAfter(const RowSpans& row, const RowGap& gap) {
  if (gap.value < 0) {
    const std::u16string& t = row.block->Runs()[gap.next]->Text();
    const size_t spaces = t.find(std::u16string(kSpacedColumnGap, u' '), gap.unit);
    const bool value = gap.unit == 0 && spaces == std::u16string::npos
                           ? IsValueText(t)
                           : IsValueText(t.substr(gap.unit, spaces == std::u16string::npos ? spaces : spaces - gap.unit));
    gap.value = value ? 1 : 0;
  }
  return gap.value != 0;
}

// The first word of the text before the gap.
std::u16string_view Opening(const RowSpans& row, const RowGap& gap) {
  return FirstWord(row.block->Runs()[gap.openRun]->Text(), gap.openUnit);
}

// How a row meets the gap of another: +1 an edge there (a wide gap of its
// own overlapping it, the texts after both starting at one place, or the
// texts before both ending at one place, or values after both ending at
// one place), -1 text across it or a gap out of line with it, 0 neither.
int MeetGap(const RowSpans& row, const RowSpans& of, const RowGap& gap) {
  if (!row.any) return 0;
  const float start = gap.start;
  const float end = gap.end;
  const auto at = std::lower_bound(row.gaps.begin(), row.gaps.end(), start,
                                   [](const RowGap& g, float x) { return g.end <= x; });
  bool open = false;
  // A gap much wider than this one is another row's column, not an edge
  // of this one: the words of a heading or a note over a table's columns.
  const float widest = (end - start) * kWiderColumnGap + kEdgeReach;
  const bool beyondWordSpace = end - start > of.size * kWordSpaceGapSizes;
  for (auto g = at; g != row.gaps.end() && g->start < end; ++g) {
    open = true;
    if (!g->wide) continue;
    // The same first and last words before both gaps where they start
    // alike show a repeated start ("Domaine de" ...), not where one
    // column's texts end ("AMERICAN AIRLINES INC", "FRONTIER AIRLINES INC").
    const bool startsAlike = std::fabs(g->start - start) <= kEdgeReach;
    if (startsAlike && g->before == gap.before && Opening(row, *g) == Opening(of, gap)) continue;
    // A left-aligned column: its texts start at one place, however wide
    // the texts before them; only the widest of those may come close.
    // Within a word space of the widest text, texts of one kind after
    // both gaps (words after words) tell the column from a heading's word
    // over a column of values.
    const bool alikeWidth = g->end - g->start <= widest;
    if (std::fabs(g->end - end) <= kEdgeReach &&
        (alikeWidth || beyondWordSpace || ValueAfter(row, *g) == ValueAfter(of, gap)))
      return 1;
    if (startsAlike && alikeWidth) return 1;
    if (!(alikeWidth || beyondWordSpace)) continue;
    // A right-aligned column of values: they end at one place, wherever
    // the wider gap before a shorter value starts.
    if (std::fabs(g->after - gap.after) <= kEdgeReach && ValueAfter(row, *g) && ValueAfter(of, gap)) return 1;
  }
  // A gap there but no edge in line with this one's (justified prose)
  // speaks against a column as text across it does.
  if (open) return -1;
  return row.first < start && row.last > end ? -1 : 0;
}

// Whether the gap is one of its row's evenly widened word spaces.
bool IsEvenWordSpace(const RowSpans& row, const RowGap& gap) {
  const float width = gap.end - gap.start;
  const float reach = width * kEvenSpaceShare;
  int alike = 0;
  for (const RowGap& other : row.gaps) {
    if (&other == &gap || !other.wide || std::fabs(other.end - other.start - width) > reach) continue;
    if (++alike >= kEvenSpaces) return true;
  }
  return false;
}

bool IsHorizontalBlock(const CGRDXTextBlock& block) {
  const CTextLineList& lines = block.Lines();
  return !lines.empty() && !lines.front()->Runs().empty() && !lines.front()->Runs().front()->IsVertical();
}

// The baseline of the nearest row above (up) or below the block within the
// reach, or the block's own baseline when there is none.
float NearestRow(const CTextBlockList& blocks, const CGRDXTextBlock& row, bool up, float reach) {
  const float y = row.GetY();
  float best = y;
  for (const CTextBlockPtr& other : blocks) {
    if (other.get() == &row || !IsHorizontalBlock(*other)) continue;
    const float d = up ? y - other->GetY() : other->GetY() - y;
    if (d <= kSameRow || d > reach) continue;
    if (best == y || (up ? other->GetY() > best : other->GetY() < best)) best = other->GetY();
  }
  return best;
}

// Whether the row at the baseline shows a column at the gap: nothing of it
// across the gap's middle, and either text on both sides of the middle or
// text ending where the gap starts (a column's values aligned with the
// value before the gap). Text that only starts where the gap ends is a
// heading's title wrapped under itself.
bool ShowsColumnAt(const CTextBlockList& blocks, float baseline, float gapStart, float gapEnd) {
  const float middle = (gapStart + gapEnd) / 2.0f;
  bool before = false;
  bool after = false;
  bool aligned = false;
  for (const CTextBlockPtr& block : blocks) {
    if (!IsHorizontalBlock(*block) || std::fabs(block->GetY() - baseline) > kSameRow) continue;
    for (const CTextLinePtr& line : block->Lines()) {
      if (line->Runs().empty()) continue;
      const float start = line->GetStart();
      const float end = line->GetEnd();
      if (start < middle && end > middle) return false;
      before = before || end <= middle;
      after = after || start >= middle;
      aligned = aligned || (end <= middle && end >= gapStart - kEdgeReach);
    }
  }
  return (before && after) || aligned;
}

bool ColumnAround(const CTextBlockList& blocks, const CGRDXTextBlock& row, float gapStart, float gapEnd) {
  // With no row near enough to judge, the nearest rows a few lines away
  // (a table's totals set apart below it) judge instead.
  for (const float sizes : {kNeighbourRowSizes, kTableRowSizes}) {
    const float reach = row.LargestSize() * sizes;
    bool seen = false;
    for (const bool up : {true, false}) {
      const float neighbour = NearestRow(blocks, row, up, reach);
      if (neighbour == row.GetY()) continue;
      seen = true;
      if (ShowsColumnAt(blocks, neighbour, gapStart, gapEnd)) return true;
    }
    if (seen) return false;
  }
  return false;
}

// A run cut from the text before it at spaces as the page was read ("12
// 500", a phone number set in double spaces) goes on with that text where
// one drawn cell holds both: the cell's rulings part its columns.
void HoldCutsInCells(const CGRDXTextBlock& block, const CRulingList& rulings) {
  const CTextRunList& runs = block.Runs();
  for (size_t k = 1; k < runs.size(); ++k) {
    CGRDXTextRun& run = *runs[k];
    if (!run.CutAtSpaces()) continue;
    const CGRDXTextRun& before = *runs[k - 1];
    const float base = run.GetBaseline();
    if (InOneDrawnCell(rulings, base - run.GetFontSize(), base, before.GetStart(), before.GetEnd(), run.GetStart(),
                       run.GetEnd()))
      run.SetHeldInCell();
  }
}

}  // namespace

void JoinValuesOutsideColumns(const CTextBlockList& blocks, CBlankStyleCache* blankStyles) {
  for (const CTextBlockPtr& block : blocks) {
    if (!block || !IsHorizontalBlock(*block)) continue;
    size_t i = 0;
    while (i + 1 < block->Lines().size()) {
      const CGRDXTextLine& line = *block->Lines()[i];
      const CGRDXTextLine& next = *block->Lines()[i + 1];
      if (line.PartsValueFromWord(next) && !ColumnAround(blocks, *block, line.GetEnd(), next.GetStart()))
        block->JoinLines(i, blankStyles);
      else
        ++i;
    }
  }
}

void MarkColumnStarts(const CTextBlockList& blocks, const CRulingList& rulings) {
  struct ColumnCut {
    const CGRDXTextBlock* block;
    size_t run;
    size_t unit;
    float at;
  };
  std::vector<ColumnCut> cuts;
  std::vector<RowSpans> rows;
  for (const CTextBlockPtr& block : blocks) {
    if (!block || block->Runs().empty() || block->Runs().front()->IsVertical()) continue;
    if (!rulings.empty()) HoldCutsInCells(*block, rulings);
    RowSpans row = SpansOf(*block);
    if (row.any) rows.push_back(std::move(row));
  }
  std::stable_sort(rows.begin(), rows.end(), [](const RowSpans& a, const RowSpans& b) { return a.y < b.y; });
  std::vector<size_t> around;
  for (size_t r = 0; r < rows.size(); ++r) {
    const RowSpans& row = rows[r];
    // The rows of one table follow one another: the walk stops at a row
    // further from the last one than the neighbour reach. The rows are
    // the same for every gap of the row.
    // A row with no row near enough (a totals row a few lines below its
    // table) takes its nearest rows within the table reach and those that
    // follow them.
    for (const float firstSizes : {kNeighbourRowSizes, kTableRowSizes}) {
      around.clear();
      for (const int step : {-1, 1}) {
        size_t k = r;
        for (size_t taken = 0; taken < kColumnReachRows; ++taken) {
          if (step < 0 ? k == 0 : k + 1 == rows.size()) break;
          const size_t n = step < 0 ? k - 1 : k + 1;
          const bool first = std::fabs(rows[k].y - row.y) <= kSameRow;
          const float reach = FMax(rows[k].size, rows[n].size) * (first ? firstSizes : kNeighbourRowSizes);
          if (std::fabs(rows[n].y - rows[k].y) > reach) break;
          k = n;
          if (std::fabs(rows[k].y - row.y) > kSameRow) around.push_back(k);
        }
      }
      if (!around.empty()) break;
    }
    if (around.size() < static_cast<size_t>(kFewestColumnRows)) continue;
    for (const RowGap& gap : row.gaps) {
      if (!gap.wide || (gap.unit == 0 && gap.end - gap.start > row.size * kLooseJoinSizes)) continue;
      int edges = 0;
      int across = 0;
      // The count stops once the rows left cannot change the outcome.
      for (size_t i = 0; i < around.size(); ++i) {
        const int meet = MeetGap(rows[around[i]], row, gap);
        edges += meet > 0 ? 1 : 0;
        across += meet < 0 ? 1 : 0;
        const int left = static_cast<int>(around.size() - i - 1);
        if (edges + left < kFewestColumnRows || edges + left < kColumnMajority * across) break;
        if (edges >= kFewestColumnRows && edges >= kColumnMajority * (across + left)) break;
      }
      if (edges < kFewestColumnRows || edges < kColumnMajority * across || IsEvenWordSpace(row, gap)) continue;
      const CTextRunList& runs = row.block->Runs();
      const CGRDXTextRun& next = *runs[gap.next];
      if (!WordAt(next.Text(), gap.unit) || NumbersItsTitle(gap.before, next.Text(), gap.unit)) continue;
      if (InOneDrawnCell(rulings, next.GetBaseline() - next.GetFontSize(), next.GetBaseline(), row.first, gap.start,
                         gap.end, row.last))
        continue;
      cuts.push_back(ColumnCut{row.block, gap.next, gap.unit, gap.end});
    }
  }
  // The runs are cut once every row has been read as it was drawn; a cut
  // inside a run splits it, the later cuts of a run first.
  std::stable_sort(cuts.begin(), cuts.end(), [](const ColumnCut& a, const ColumnCut& b) {
    return a.block != b.block ? std::less<const CGRDXTextBlock*>()(a.block, b.block)
                              : a.run != b.run ? a.run > b.run : a.unit > b.unit;
  });
  for (const ColumnCut& cut : cuts) {
    auto* block = const_cast<CGRDXTextBlock*>(cut.block);
    if (cut.unit == 0) block->Runs()[cut.run]->SetStartsColumn();
    else block->SplitRunAt(cut.run, cut.at);
  }
}
