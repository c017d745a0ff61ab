#pragma once
// Vertical rulings that bound the cells on both sides of one narrow gap:
// the sides of two neighbouring cells' boxes, each cell's box stroked or
// filled on its own, often twice (border and padding). With no text in the
// gap they are one column boundary; a narrow column that holds text keeps
// its rulings.

#include <vector>

#include "3_analysis/CGRDXTextBlock.h"
#include "3_analysis/text_rulings.h"

// Moves every ruling of such a gap onto the gap's longest-drawn position,
// merging it into a ruling there that it meets, and renumbers the list
// 1..n in position order. texts: the page's blocks whose runs may stand in
// a gap. Answers how many positions were given up.
int JoinGapRulings(CRulingList& vertical, const std::vector<const CTextBlockList*>& texts);
