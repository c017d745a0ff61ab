/*
 * Classifies an operator token by packing its characters into one integer and switching on it, so
 * no strings are compared one after another. The case labels go through the same constexpr Key as
 * the token, which keeps both sides in step and makes the compiler reject an operator listed
 * twice. Length and the text-state group are settled before the switch, and nothing is remembered
 * between calls.
 */
#include "content/content_operators.h"

namespace {

// The first character goes into the lowest byte: "re" is 0x72 plus 0x65 shifted by 8, or 0x6572.
// Unused bytes stay zero, so "s" (0x73), "sc" (0x6373) and "scn" (0x6E6373) differ. The cast to
// uint8_t comes first because a negative char would otherwise be sign-extended over the higher
// bytes.
constexpr uint32_t Key(const char* op) {
  uint32_t key = 0;
  for (int i = 0; i < 3 && op[i] != '\0'; ++i) key |= static_cast<uint32_t>(static_cast<uint8_t>(op[i])) << (8 * i);
  return key;
}

}  // namespace

ContentOp ContentOperatorOf(const std::string& token) {
  // Key looks at three characters only, so without this test a token such as "scnx" would be taken
  // for "scn".
  if (token.empty() || token.size() > 3) return ContentOp::kUnknown;
  // The second character is not checked: "Tf" and "TQ" both give kTextState, and telling them
  // apart is left to the caller.
  if (token.size() == 2 && token[0] == 'T') return ContentOp::kTextState;
  switch (Key(token.c_str())) {
    // Case counts: "q" packs to 0x71 and "Q" to 0x51, so save and restore stay distinct.
    case Key("q"): return ContentOp::kSave;
    case Key("Q"): return ContentOp::kRestore;
    case Key("BT"): return ContentOp::kBeginText;
    case Key("ET"): return ContentOp::kEndText;
    case Key("Do"): return ContentOp::kDo;
    case Key("BI"): return ContentOp::kBeginImage;
    case Key("cm"): return ContentOp::kConcat;
    case Key("d0"): return ContentOp::kGlyphWidth;
    case Key("d1"): return ContentOp::kGlyphWidthBox;
    case Key("gs"): return ContentOp::kExtGState;
    case Key("ri"): return ContentOp::kIntent;
    case Key("d"): return ContentOp::kDash;
    case Key("j"): return ContentOp::kLineJoin;
    case Key("J"): return ContentOp::kLineCap;
    case Key("i"): return ContentOp::kFlatness;
    case Key("w"): return ContentOp::kLineWidth;
    case Key("M"): return ContentOp::kMiterLimit;
    case Key("rg"): return ContentOp::kFillRgb;
    case Key("g"): return ContentOp::kFillGray;
    case Key("k"): return ContentOp::kFillCmyk;
    case Key("cs"): return ContentOp::kFillSpace;
    case Key("sc"): return ContentOp::kFillColor;
    case Key("scn"): return ContentOp::kFillColorN;
    case Key("RG"): return ContentOp::kStrokeRgb;
    case Key("G"): return ContentOp::kStrokeGray;
    case Key("K"): return ContentOp::kStrokeCmyk;
    case Key("CS"): return ContentOp::kStrokeSpace;
    case Key("SC"): return ContentOp::kStrokeColor;
    case Key("SCN"): return ContentOp::kStrokeColorN;
    case Key("m"): return ContentOp::kMoveTo;
    case Key("l"): return ContentOp::kLineTo;
    case Key("c"): return ContentOp::kCurveTo;
    case Key("v"): return ContentOp::kCurveV;
    case Key("y"): return ContentOp::kCurveY;
    case Key("h"): return ContentOp::kClosePath;
    case Key("re"): return ContentOp::kRectangle;
    case Key("n"): return ContentOp::kEndPath;
    case Key("S"): return ContentOp::kStroke;
    case Key("s"): return ContentOp::kCloseStroke;
    case Key("W"): return ContentOp::kClip;
    case Key("W*"): return ContentOp::kClipEvenOdd;
    case Key("f"): return ContentOp::kFill;
    case Key("F"): return ContentOp::kFillObsolete;
    case Key("f*"): return ContentOp::kFillEvenOdd;
    case Key("B"): return ContentOp::kFillStroke;
    case Key("b"): return ContentOp::kCloseFillStroke;
    case Key("B*"): return ContentOp::kFillStrokeEvenOdd;
    case Key("b*"): return ContentOp::kCloseFillStrokeEvenOdd;
    case Key("sh"): return ContentOp::kShading;
    case Key("BMC"): return ContentOp::kBeginMarked;
    case Key("BDC"): return ContentOp::kBeginMarkedProperties;
    case Key("EMC"): return ContentOp::kEndMarked;
    // "BX" and "EX" end up here too, with the same answer as a meaningless token.
    default: return ContentOp::kUnknown;
  }
}
