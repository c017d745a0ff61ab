#pragma once
// The page boxes of a page or page-tree node dictionary, each by the key
// that names it.

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_page.h>

#include "bytes/status.h"

struct FileContextTD;
class PdfValue;

// Reads each box the dictionary has (the last of a repeated key) over
// *geometry. kOk, or why a box's reference leads nowhere; *found (when
// given) becomes true when a box was read.
Status ReadPageBoxes(FileContextTD* ctx, const PdfValue& dict, PaperInfoTD* geometry, bool* found = nullptr);
