#pragma once
// The distances and shares the grid composer decides rows, cells and column
// boundaries by, in page points unless said otherwise. Table accuracy is
// tuned here: each value says why it is what it is.

#include <cstdint>

// ---- row bands ----

// A row is at least its largest text plus this: room above and below the
// glyphs for ascenders, descenders and accents.
constexpr float kRowSlack = 4.0f;
// A vertical block's band reaches this far past its size: the gap between
// vertical lines, which have no baseline to end the band at.
constexpr float kVerticalAdvance = 3.0f;
// Past any page coordinate: no row has yet given an open left edge.
constexpr float kOpenLeftStart = 9999.0f;

// ---- column boundaries ----

// Boundaries within this of each other are one: the width of a drawn rule
// and the snapping of its pieces, not two columns.
constexpr float kBoundaryMerge = 1.5f;

// Widest gap whose side rulings may be one column boundary: office suites
// pad a cell 5.4 to 5.8 pt inside a border up to 1.5 pt wide, so the padded
// boxes of two neighbouring cells lie within 13.1 pt; a gap this narrow
// holds a character or two, and one that holds text stays a column.
constexpr float kGapRulingReach = 14.0f;
// A run reaching less than this into a gap only touches its side: glyph
// boxes stand a fraction of a point past the ink.
constexpr float kGapTouch = 0.5f;
// Comparisons the join of gap sides may make on one page, a fraction of a
// second's work: a page past it (thousands of ruling pieces over thousands
// of runs) stops joining and keeps the rest of its rulings as drawn.
constexpr int64_t kGapJoinWork = int64_t{1} << 26;

// ---- a row's cells ----

// A ruling bounds a row's cells when it runs along more than this share of
// the row: a shorter one belongs to a neighbouring row or a drawing.
constexpr float kBandShare = 0.8f;
// A text fits a boundary interval when it reaches at most this past it:
// glyph boxes and right-aligned figures stand over a rule's snapped x.
constexpr float kFitSlack = 2.0f;
// A ruling more than this share of the font size inside a text stands in
// the text (a chart's bar crossing a label) and cuts nothing.
constexpr float kRuleInText = 0.75f;
// The same margin for a cell without text: about a narrow glyph.
constexpr float kNoTextMargin = 4.0f;
// A rule running on more than this past the last ruling closes the row with
// an empty cell; a shorter overhang is the rule's end cap.
constexpr float kClosingReach = 20.0f;
// A bottom rule may start this far right of the row's last ruling and still
// close it: the corner of two strokes meets within a point.
constexpr float kClosingStartSlack = 1.0f;
// A text shorter than this many font sizes is keyed nearer its start, so
// that a ruling just after a short figure still sorts after it.
constexpr float kShortTextSizes = 2.0f;
// Where a line is keyed among the rulings, as a fraction of its font size
// past its start: a short text 1 / 3.3, a longer one 1 / 2.
constexpr float kShortKeyDivisor = 3.3f;
constexpr float kKeyDivisor = 2.0f;
// The step below a taken element key: just past the tolerance, so that the
// two keys stay apart.
constexpr float kKeyStep = 0.0101f;

// ---- the alignment pass ----

// Two texts that overlap by at most this share of the narrower one are
// neighbours in conflict, not one column.
constexpr float kConflictShare = 0.1f;
// A cell's neighbour takes a new right only when the edge lies more than
// this past the neighbour's left: nearer is the neighbour's own edge.
constexpr float kLeftSlack = 0.1f;
// Texts that overlap by less than this stand side by side: a bold total's
// glyph boxes reach a fraction of a point past its column.
constexpr float kTouchSlack = 0.5f;
// Values under a wider heading line up with it left, right or centre within
// this (centres are compared as sums of both ends, so twice this).
constexpr float kAlignSlack = 2.0f;
