#pragma once
// Handlers the interpreter calls whose real work belongs to other units
// (shadings, tiling patterns). Until those units exist, the versions here
// keep the interpreter in step with the content and change nothing else.
// Each one moves to its
// own unit, with this signature, when that unit is written.

#include <cstdint>
#include <string>

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_graphics.h>

#include "content/tiling_pattern.h"

struct DocContextTD;
struct ByteBufferTD;
struct FontTD;
class PdfValue;


// The Shading sub-dictionary of a Resources dictionary, written in holder.
// Records nothing yet.
int ReadShadingResources(DocContextTD* ctx, const PdfValue& shadings, const ObjRefTD& holder);

// Reads one shading into the document's shading list. `shading` is a
// reference, or a dictionary or stream written in place, which takes
// `directId` as its id (when 0 or less, the first free object number).
// `parent` is the object holding it, `name` its resource name (may be
// empty). 0 when read or present already; 1 when it holds no ShadingType
// 1 to 7; otherwise the failure of reading it. Reads nothing yet.
int ReadShading(DocContextTD* ctx, const PdfValue& shading, int32_t directId, const ObjRefTD& parent,
                const char* name);

// Identifier of the shading named on the page (sh), or -1 when none.
int32_t FindShadingForName(DocContextTD* ctx, const char* name, int32_t page);
