#pragma once
// Readers of a page's annotations: each annotation object of /Annots becomes
// one AnnotEntryTD of the page's list, with the record of its subtype.

#include <cstdint>
#include <string>

#include <dovrel/pdf_annotation.h>

#include "bytes/status.h"

struct InteractiveReadTD;
class PdfValue;
class ResolvedValue;

// Reads the annotation object (entered) into a new entry of the page's list.
// With PAGEOPT_LINKS_ONLY an annotation other than a Link stays a bare entry
// (its code only). Every annotation but a Widget, a Popup and one without a
// known Subtype gets an order entry. kOk; the subtype reader's failure
// (the entry keeps what was read); kNoMemory; or, with nothing appended,
// the failure of reaching the object.
Status ReadAnnotation(const InteractiveReadTD* ctx, int32_t objectNumber, int32_t generation);

// The ANNOTSUBTYPE of a Subtype value (ANNOT_NONE for anything not known).
int32_t AnnotSubtypeCode(const PdfValue& subtype);

