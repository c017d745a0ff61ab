#pragma once
// Path objects of a content stream: construction operators followed by one
// painting or clipping operator become one GraphicGroupTD in the page's path
// list, with points mapped by the CTM, a copy of the paint state, the
// clipping paths in force and a paint code. W and W* also make the path the
// current clipping path of the graphics state.

#include <cstdint>
#include <string>

#include <dovrel/pdf_graphics.h>

#include "content/content_bounds.h"
#include "content/content_operators.h"
#include "bytes/status.h"

struct ContentContextTD;
struct ContentRunTD;
struct GraphicsStateTD;
struct ByteBufferTD;
struct OperandAreaTD;

// Reads the rest of one path object; `op` is the operator the dispatcher met
// (already consumed). Appends at most one path. 0; 1002 for too many
// operands; 5000 when memory or a page bound runs out; a token-reader failure.
Status InterpretPathObject(ContentRunTD& run, ByteBufferTD* buffer, const std::string& op, ContentOp kind,
                        int32_t* position, OperandAreaTD* operands);

// Appends one segment when the operand count fits the construction
// operator. 0 or 5000.
Status AddPathSegment(ContentRunTD& run, GraphicGroupTD* path, ContentOp op, const OperandAreaTD& operands);
// Paint code and fill rule of a painting or clipping operator; 0 for others.
int32_t PaintCodeOf(ContentOp op, int32_t* fillRule);
// Fills the path's paint record from the graphics state.
void CopyPaintStateToPath(const GraphicsStateTD& state, GraphicGroupTD* path);

// Frees one path's segments and clip list (malloc blocks) and zeroes their
// counts.
void FreePath(GraphicGroupTD* path);
// Frees the segments and clip lists of every path and empties the list.
void FreePagePaths(ContentContextTD* ctx);
