#pragma once
// One appearance stream read and run through the page interpreter into an
// APInfoTD, the page being read left as it was.

#include <dovrel/pdf_annotation.h>

#include "bytes/byte_buffer.h"
#include "bytes/status.h"
#include "interactive/interactive_reading.h"

struct DocContextTD;
class PdfValue;

// The appearance stream value refers to, into *out, as ReadAppearanceStream
// (kWidget) and ReadAnnotAppearanceStream (kAnnotation) describe it.
Status ReadAppearance(DocContextTD* ctx, const PdfValue& value, AppearanceOf kind, APInfoTD* out);
// Runs decoded stream bytes through the interpreter and appends the items
// made to out, each owning copies of its buffers, its MediaBox the bbox
// given. Whatever the interpreter writes for the page being read (order
// maps, counters, runs, paths, images, recorded matrices, the state stack,
// the nesting) is put back before it returns, but the segment and
// clip-index counters, which keep counting. kOk (also when the budget is
// spent: no items) or the interpreter's failure (no items).
Status InterpretAppearance(DocContextTD* ctx, APInfoTD* out, const ByteBufferTD& decoded, const float bbox[4]);
