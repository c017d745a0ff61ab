#pragma once
// Graphics records that travel unchanged from the content interpreter through
// the content items to the converter and its picture writer: matrices,
// colours, path segments, the paint state of a path, painted paths and
// clipping paths. Field order and widths are part of the interface; records
// without pointers keep their exact sizes.

#include <cstdint>

// 2x3 affine matrix [a b c d e f]; a point maps as
// x' = a x + c y + e, y' = b x + d y + f.
struct MatrixTD {
  float a = 1.0f;
  float b = 0.0f;
  float c = 0.0f;
  float d = 1.0f;
  float e = 0.0f;
  float f = 0.0f;
};
static_assert(sizeof(MatrixTD) == 24, "MatrixTD layout");

// Colour-space families (ColorValueTD::family, image records, exports).
enum COLORSPACEFAMILY : int32_t {
  CS_NONE = 0,
  CS_DEVICEGRAY = 1,
  CS_DEVICERGB = 2,
  CS_DEVICECMYK = 3,
  CS_CALGRAY = 4,
  CS_CALRGB = 5,
  CS_LAB = 6,
  CS_ICCBASED = 7,
  CS_INDEXED = 8,
  CS_SEPARATION = 9,
  CS_DEVICEN = 10,
  CS_PATTERN = 11,
  CS_NCHANNEL = 12,
};

// One colour: the RGB result (0..1) and where it came from.
struct ColorValueTD {
  float red = 0.0f;
  float green = 0.0f;
  float blue = 0.0f;
  int32_t family = 0;           // COLORSPACEFAMILY
  int32_t colorSpaceId = 0;     // object number of the colour space (pattern/shading for family 11)
  int32_t componentCount = 0;
  float components[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // the colour operator's operands
  // Null everywhere except a shading's Background with more than four
  // components, whose shading record owns the array. Copies never own it.
  float* moreComponents = nullptr;
};

// Segment types of PathSegmentTD::type.
enum PATH_SEGMENT_TYPE : int32_t {
  SEG_LINETO = 1,
  SEG_RECT = 2,
  SEG_CURVETO = 3,
  SEG_CURVE_V = 4,   // current point as first control point
  SEG_CURVE_Y = 5,   // end point as second control point
  SEG_MOVETO = 6,
  SEG_CLOSE = 7,
};

// One segment; points already mapped by the CTM in force when it was made.
// A rectangle holds its corner and the opposite corner.
struct PathSegmentTD {
  int32_t type = 0;        // PATH_SEGMENT_TYPE
  int32_t pointCount = 0;  // 0 to 4
  float x0 = 0.0f, y0 = 0.0f;
  float x1 = 0.0f, y1 = 0.0f;
  float x2 = 0.0f, y2 = 0.0f;
  float x3 = 0.0f, y3 = 0.0f;
};
static_assert(sizeof(PathSegmentTD) == 40, "PathSegmentTD layout");

// Fill rules of PathPaintTD::fillRule.
enum FILL_RULE : int32_t {
  FILL_NONE = 0,
  FILL_NONZERO = 1,
  FILL_EVENODD = 2,
  FILL_CLIP_ONLY = 4,  // W or W* followed by n
};

// Paint codes of GraphicGroupTD::paintCode.
enum PAINT_CODE : int32_t {
  PAINT_NONE = 0,
  PAINT_END = 8,          // n
  PAINT_STROKE = 9,       // S
  PAINT_CLOSE_STROKE = 10,  // s
  PAINT_CLIP = 11,        // W
  PAINT_CLIP_EVENODD = 12,  // W*
  PAINT_FILL = 13,        // f, F
  PAINT_FILL_EVENODD = 14,  // f*
  PAINT_FILL_STROKE = 15,   // B
  PAINT_CLOSE_FILL_STROKE = 16,  // b
  PAINT_FILL_STROKE_EVENODD = 17,  // B*
  PAINT_CLOSE_FILL_STROKE_EVENODD = 18,  // b*
  PAINT_SHADING = 19,     // sh
};

// The paint state copied into a path when it is painted. All zero when new.
struct PathPaintTD {
  int32_t lineCap = 0;
  int32_t lineJoin = 0;
  int32_t fillRule = 0;          // FILL_RULE
  float flatness = 0.0f;
  float lineWidth = 0.0f;        // scaled by the CTM
  float miterLimit = 0.0f;
  char fillColorSpace[16] = {};  // NUL-terminated, cut to 15 characters
  char strokeColorSpace[16] = {};
  int32_t halftoneId = 0;
  float smoothness = 0.0f;
  int32_t strokeAdjust = 0;
  int32_t blendModeCount = 0;
  int32_t* blendModes = nullptr;  // owned by the ExtGState record
  int32_t softMaskId = 0;
  float strokeAlpha = 0.0f;      // CA
  float fillAlpha = 0.0f;        // ca
  int32_t alphaIsShape = 0;
  float leading = 0.0f;          // minus TL
  int32_t shadingId = 0;         // sh only
  ColorValueTD strokeColor;
  ColorValueTD fillColor;
  int32_t dashCount = 0;         // 0 to 6
  float dashPhase = 0.0f;
  float dashLengths[6] = {};
};

// Clip kinds of ClippingPathTD::kind (content items) ...
enum CLIP_KIND : int32_t {
  CLIP_NONE = 0,
  CLIP_NONZERO = 1,   // W (inherited from a lower level, in the graphics state)
  CLIP_EVENODD = 2,   // W*
  CLIP_LOCAL_BIT = 4,  // ... in the graphics state: set at the current level
  CLIP_NONZERO_LOCAL = 5,
  CLIP_EVENODD_LOCAL = 6,
};

// A clipping path as a content item and the graphics state carry it. The
// segments belong to the clipping path's GraphicGroupTD.
struct ClippingPathTD {
  int32_t kind = 0;              // CLIP_KIND
  int32_t segmentCount = 0;
  int32_t segmentCapacity = 0;
  PathSegmentTD* segments = nullptr;
};

// One painted or clipping path of the page's path list, in drawing order.
struct GraphicGroupTD {
  int32_t segmentCount = 0;
  int32_t segmentCapacity = 0;
  PathSegmentTD* segments = nullptr;  // owned by the page's path list
  PathPaintTD paint;
  int32_t clipCount = 0;
  int32_t* clipIndices = nullptr;     // owned; indices of clipping paths in the path list
  int32_t sequence = 0;
  char name[64] = {};                 // zero when unused
  int32_t paintCode = 0;              // PAINT_CODE
};
