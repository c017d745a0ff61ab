#pragma once
// Handlers the interpreter calls whose real work belongs to other units
// (inline images, shadings). Until those units exist, the versions here
// keep the interpreter in step with the content and change nothing else:
// an inline image is passed over to EI.
// Each one moves to its
// own unit, with this signature, when that unit is written.

#include <cstdint>
#include <string>

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_graphics.h>

struct DocContextTD;
struct ByteBufferTD;
struct FontTD;
class PdfValue;

// BI: entered just after "BI"; leaves the position in front of "EI" (or at
// the end of the data). 0 or a token-reader failure.
int ScanInlineImage(DocContextTD* ctx, ByteBufferTD* buffer, int32_t* position);
// The bytes from after "BI" to the scan's end. 0 also when the image is dropped.
int ReadInlineImage(DocContextTD* ctx, ByteBufferTD* bytes, MatrixTD ctm);

// The Shading sub-dictionary of a Resources dictionary, written in holder.
// Records nothing yet.
int ReadShadingResources(DocContextTD* ctx, const PdfValue& shadings, const ObjRefTD& holder);
// Reads a pattern object into the document's pattern list. Nothing yet.
int ReadTilingPattern(DocContextTD* ctx, const ObjRefTD* ref);
// Pattern type of the last pattern read (1 tiling); 0 while none is read.
int32_t LastTilingPatternType(const DocContextTD* ctx);

// Identifier of the shading named on the page (sh), or -1 when none.
int32_t FindShadingForName(DocContextTD* ctx, const char* name, int32_t page);
