#pragma once
// Page begin and end (Pdf_PageBegin, Pdf_PageEnd) and the switches of the
// delivery to a tiling pattern's cell (Pdf_PatternBegin, Pdf_PatternEnd) or
// a Type3 glyph procedure (Pdf_Type3GlyphBegin, Pdf_Type3GlyphEnd); the
// exports are declared in <dovrel/pdf_content.h>.
//
// Pdf_PageBegin reads the page object: geometry inherited from its Pages
// node, its own boxes and /Rotate, its resources, its content streams (the
// interpreter fills the page's lists) and, with page flags 0x10, 0x20 or
// 0x40, its annotations and form widgets; then it finishes the text runs,
// defaults the boxes and lets the OCR module replace the items of an image
// page. A failure while reading annotations drops the annotations, not the
// page. A page begun while the previous one was not ended frees the
// previous page's lists first.

#include <cstdint>
#include <string>

#include <dovrel/pdf_basic_types.h>

#include "bytes/status.h"

struct DocContextTD;
class ObjectVisit;
struct ByteBufferTD;

// Interprets content as the cell of pattern patternId on a graphics-state
// stack of its own (one default state with the current CTM), records the
// cell's items for replay and switches delivery to them. On failure the
// page's stack and the replay members are as they were before. kOk, the
// interpreter's failure, or kNoMemory.
Status BeginPatternCell(DocContextTD* ctx, int32_t patternId, ByteBufferTD* content);

// The delivery record takes the font and code; when a recorded glyph of the
// font is named glyphName, delivery switches to it: *cursor is saved and
// becomes the glyph's first sequence number, and the outputs receive its
// width and box. kOk (also when no glyph has that name).
Status StartType3Glyph(DocContextTD* ctx, int32_t fontIndex, int32_t code, const std::string& glyphName,
                       int32_t* cursor, int* width, int* lowerLeft, int* upperRight);
