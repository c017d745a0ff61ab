#pragma once
// Document-level answers that are neither pages nor content: the document
// information (Pdf_GetInfoDic) and the base URI (Pdf_GetBaseURI; read with
// the catalog, see name_trees.h).

#include <dovrel/pdf_info.h>
#include <dovrel/pdf_page.h>

#include "bytes/status.h"

struct FileContextTD;

// Reads the trailer's /Info object over the document's InfoDicTD; keys the
// dictionary lacks keep what their fields held. Nothing for a direct /Info
// (read at open). kOk, kRead when the object has no cross-reference entry,
// or the first read failure.
Status ReadInfoDictionary(FileContextTD* ctx);

// Writes "%.2f mm X %.2f mm" for the page's CropBox (or, when that is empty,
// its MediaBox) into text (kInfoTextSize bytes); width first, height first
// for a rotation of 90 or 270. Writes nothing and answers false when
// neither box has a positive upper-right corner.
bool FormatPageSizeText(const PaperInfoTD& paper, char* text);
