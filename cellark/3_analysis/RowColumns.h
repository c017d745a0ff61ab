#pragma once
// Whether the rows around a row show a column at a gap of that row: the
// page-level check that tells a number set apart from its words in prose
// (a heading's number, a page footer) from two values of a table.

#include "3_analysis/CGRDXTextBlock.h"

class CBlankStyleCache;

// Joins each value and word of one row that stand apart only by the
// value-beside-word rule where the nearest rows above and below, within a
// few line heights, show no column at their gap: no texts on both sides of
// it, and no text ending where the gap starts.
void JoinValuesOutsideColumns(const CTextBlockList& blocks, CBlankStyleCache* blankStyles);
