#pragma once
// The narrow records the lower folders read and write through, made from
// the document's own tables for its open page.

#include "graphics/colour_reading.h"
#include "interactive/interactive_reading.h"

struct DocContextTD;

ColorReadTD ColorReadOf(DocContextTD* ctx);
// The record lives as long as the context; it names the open page's lists,
// so it is made again for each page.
InteractiveReadTD InteractiveReadOf(DocContextTD* ctx);
