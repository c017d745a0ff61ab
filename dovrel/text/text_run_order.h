#pragma once
// After a page's runs are decoded: text a producer printed twice at almost
// the same place (to look bold) is merged into one bold run, and the runs can
// be put into reading order. Both work on the page's text-run list; the
// order map is not changed.

#include <vector>

struct PageRunTD;

// Empty runs are passed over; emptied runs stay in the list.
void MergeDuplicateTextRuns(std::vector<PageRunTD*>& runs);
// Lines from the top, runs of a line from the left.
void SortTextRuns(std::vector<PageRunTD*>& runs);
