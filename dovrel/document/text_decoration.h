#pragma once
// Text runs covered by Underline and StrikeOut annotations, and the order of
// the page's annotations (top to bottom, then left to right).

#include <cstdint>
#include <vector>

#include <dovrel/pdf_annotation.h>
#include <dovrel/pdf_graphics.h>

#include "bytes/status.h"

struct PageTD;

// Marks the page's runs that its Underline and StrikeOut annotations cover.
// kNoMemory when memory ran out (some runs may then lack their mark).
[[nodiscard]] Status MarkDecoratedText(PageTD* page);
// Marks the page's runs that one line of a markup appearance covers;
// code 2 underline, 1 strike-out.
void MarkRunsForLine(PageTD* page, const MarkupAnnotTD& markup, int32_t code, const GraphicGroupTD& path);
// The left (rect[0]) and top (rect[3]) edges of the entry's Rect; an entry
// without a record leaves rect as it was.
void GetAnnotSortRect(const AnnotEntryTD& entry, float rect[4]);
// Sorts list[first..last] top to bottom, then left to right. kNoMemory,
// the list as it was, when the sort keys cannot be made; else kOk.
Status SortAnnotations(std::vector<AnnotEntryTD>* list, int32_t first, int32_t last);
