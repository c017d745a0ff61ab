#pragma once
// Content operators, named once: a token is classified by a switch on its
// packed key (its up to three characters in one word), and the interpreter
// and the path reader dispatch on the answer.

#include <cstdint>
#include <string>

enum class ContentOp : uint8_t {
  kUnknown,           // compatibility sections, unknown tokens
  kTextState,         // any two-character token beginning with 'T'
  kSave, kRestore,    // q Q
  kBeginText, kEndText,  // BT ET
  kDo, kBeginImage,   // Do BI
  kConcat,            // cm
  kGlyphWidth, kGlyphWidthBox,  // d0 d1
  kExtGState, kIntent,  // gs ri
  kDash, kLineJoin, kLineCap, kFlatness, kLineWidth, kMiterLimit,  // d j J i w M
  // Colour: fill, then stroke.
  kFillRgb, kFillGray, kFillCmyk, kFillSpace, kFillColor, kFillColorN,              // rg g k cs sc scn
  kStrokeRgb, kStrokeGray, kStrokeCmyk, kStrokeSpace, kStrokeColor, kStrokeColorN,  // RG G K CS SC SCN
  // Path construction.
  kMoveTo, kLineTo, kCurveTo, kCurveV, kCurveY, kClosePath, kRectangle,  // m l c v y h re
  // Path painting and clipping.
  kEndPath, kStroke, kCloseStroke, kClip, kClipEvenOdd,  // n S s W W*
  kFill, kFillObsolete, kFillEvenOdd,                    // f F f*
  kFillStroke, kCloseFillStroke, kFillStrokeEvenOdd, kCloseFillStrokeEvenOdd,  // B b B* b*
  kShading,                                              // sh
  kBeginMarked, kBeginMarkedProperties, kEndMarked,      // BMC BDC EMC
};

[[nodiscard]] ContentOp ContentOperatorOf(const std::string& token);

constexpr bool IsFillColorOp(ContentOp op) { return op >= ContentOp::kFillRgb && op <= ContentOp::kFillColorN; }
constexpr bool IsStrokeColorOp(ContentOp op) {
  return op >= ContentOp::kStrokeRgb && op <= ContentOp::kStrokeColorN;
}
constexpr bool IsPathConstructionOp(ContentOp op) {
  return op >= ContentOp::kMoveTo && op <= ContentOp::kRectangle;
}
