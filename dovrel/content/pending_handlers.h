#pragma once
// Handlers the interpreter calls whose real work belongs to other units
// (tiling patterns). Until those units exist, the versions here
// keep the interpreter in step with the content and change nothing else.
// Each one moves to its
// own unit, with this signature, when that unit is written.

#include <cstdint>
#include <string>

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_graphics.h>

#include "graphics/shading_reader.h"

struct DocContextTD;
struct ByteBufferTD;
struct FontTD;
class PdfValue;


// Reads a pattern object into the document's pattern list. Nothing yet.
int ReadTilingPattern(DocContextTD* ctx, const ObjRefTD* ref);
// Pattern type of the last pattern read (1 tiling); 0 while none is read.
int32_t LastTilingPatternType(const DocContextTD* ctx);
