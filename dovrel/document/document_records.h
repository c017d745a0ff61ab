#pragma once
// The interactive readers' record, made from the document's own tables for
// its open page (the records of the folders below content come from
// content/content_records.h).

#include "content/content_records.h"
#include "interactive/interactive_reading.h"

struct DocContextTD;

// The record lives as long as the context; it names the open page's lists,
// so it is made again for each page.
InteractiveReadTD InteractiveReadOf(DocContextTD* ctx);
