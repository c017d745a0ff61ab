/*
 * The four functions have empty bodies, so calls leave document, rectangle and annotation order
 * unchanged.
 */
#include "interactive/text_decoration.h"

void MarkDecoratedText(DocContextTD*) {}
void MarkRunsForLine(DocContextTD*, const MarkupAnnotTD&, int32_t, const GraphicGroupTD&) {}
void GetAnnotSortRect(const AnnotEntryTD&, float*) {}
void SortAnnotations(std::vector<AnnotEntryTD>*, int32_t, int32_t) {}
