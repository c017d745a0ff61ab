#pragma once
// The narrow records the lower folders read and write through, made from
// the document's own tables for its open page.

#include "graphics/colour_reading.h"

struct DocContextTD;

ColorReadTD ColorReadOf(DocContextTD* ctx);
