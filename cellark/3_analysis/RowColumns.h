#pragma once
// Whether the rows around a row show a column at a gap of that row: the
// page-level check that tells a number set apart from its words in prose
// (a heading's number, a page footer) from two values of a table.

#include "3_analysis/CGRDXTextBlock.h"
#include "3_analysis/text_rulings.h"

class CBlankStyleCache;

// Joins each value and word of one row that stand apart only by the
// value-beside-word rule where the nearest rows above and below, within a
// few line heights, show no column at their gap: no texts on both sides of
// it, and no text ending where the gap starts.
void JoinValuesOutsideColumns(const CTextBlockList& blocks, CBlankStyleCache* blankStyles);

// Before the lines are built, the one place that says where the page's
// drawing parts a row: marks each run that starts a column of the rows
// around it, where most of the nearby rows that reach that place show a gap
// wider than a word space with a text edge (a start or an end) at the same
// place. Such a run starts a line of its own however near it stands, unless
// one drawn cell (a ruling each side, none between) holds both runs. A run
// cut at spaces as the page was read that one drawn cell holds with the
// text before it is marked to stay on that text's line.
void MarkColumnStarts(const CTextBlockList& blocks, const CRulingList& rulings);
