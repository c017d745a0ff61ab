#pragma once
// Release of the page's annotation records.

#include <dovrel/pdf_annotation.h>

struct DocContextTD;

// The buffers of the common data, its action's Next chain and the items of
// its N, R and D appearances.
void FreeAnnotCommon(AnnotCommonTD* common);
