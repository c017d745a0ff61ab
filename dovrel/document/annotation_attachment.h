#pragma once
// A file-attachment annotation's file: its name enters the document's
// embedded-file map and key list (once per document for each file
// specification object), and its data is read into the record.

#include <string>

#include <dovrel/pdf_annotation.h>

#include "bytes/status.h"
#include <dovrel/pdf_basic_types.h>

struct DocContextTD;
class PdfValue;

// fileSpec: the FS value (null when the annotation has none); contentsKey:
// the Contents string as the file holds it (empty when none). Without
// Contents the file specification's name becomes the Contents. Nothing is
// entered without a name or without an FS reference. kOk, kNoData when the file
// has no data, or the failure of entering or reading it.
Status ReadAttachedFile(DocContextTD* ctx, const PdfValue* fileSpec, std::string contentsKey,
                        FileAttachmentAnnotTD* record);
