#pragma once
// The distances and shares the grid composer decides rows, cells and column
// boundaries by, in page points unless said otherwise. Table accuracy is
// tuned here: each value says why it is what it is.

// Widest gap whose side rulings may be one column boundary: office suites
// pad a cell 5.4 to 5.8 pt inside a border up to 1.5 pt wide, so the padded
// boxes of two neighbouring cells lie within 13.1 pt; a gap this narrow
// holds a character or two, and one that holds text stays a column.
constexpr float kGapRulingReach = 14.0f;
// A run reaching less than this into a gap only touches its side: glyph
// boxes stand a fraction of a point past the ink.
constexpr float kGapTouch = 0.5f;
