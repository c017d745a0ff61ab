#pragma once
// Reading shadings (ShadingType 1 to 7) into the document's shading list:
// from a page's or form's Shading resources and from shading patterns. Only
// the dictionary's values are kept; the mesh data of types 4 to 7 are not
// read and nothing is painted.

#include <cstdint>

#include <dovrel/pdf_basic_types.h>

#include "bytes/status.h"

struct ColorTablesTD;
struct ColorReadTD;
class PdfValue;

// Reads one shading into the document's shading list. `shading` is a
// reference, or a dictionary or stream written in place, which takes
// `directId` as its id (when 0 or less, the first free object number).
// `parent` is the object holding it, `name` its resource name (may be
// empty). kOk when read or present already; kNotApplicable when it holds no ShadingType
// 1 to 7; otherwise the failure of reading it.
Status ReadShading(const ColorReadTD& run, const PdfValue& shading, int32_t directId, const ObjRefTD& parent,
                   const char* name);

// The Shading sub-dictionary of a Resources dictionary, written in holder:
// each entry is read under its name. A shading that cannot be read is
// passed over.
Status ReadShadingResources(const ColorReadTD& run, const PdfValue& shadings, const ObjRefTD& holder);

// Identifier of the shading named on the page (sh), or -1 when none.
int32_t FindShadingForName(ColorTablesTD& colour, const char* name, int32_t page);
