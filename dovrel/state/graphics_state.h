#pragma once
// The interpreter's graphics state, the stack of states, matrix
// concatenation and the collection of the clipping paths in force. The
// operators that change them are content's (content/state_operators.h).

#include <cstdint>
#include <string>
#include <vector>

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_graphics.h>

#include "bytes/status.h"
#include "state/state_bounds.h"

struct ByteBufferTD;

struct DashPatternTD {
  int32_t count = 0;  // 0 to 6
  float phase = 0.0f;
  float lengths[6] = {};
};

struct GraphicsStateTD {
  MatrixTD ctm;
  std::vector<int32_t> clipIndices;  // clipping paths set at this level or inherited
  float charSpacing = 0.0f;          // Tc
  float wordSpacing = 0.0f;          // Tw
  char fontName[64] = {};
  int32_t fontIndex = -1;
  float fontSize = 0.0f;
  float leading = 0.0f;              // minus TL: the offset T* applies
  ClippingPathTD currentClip;        // last W / W* path; kind 5/6 while set at this level
  char strokeColorSpace[64] = "DeviceGray";
  char fillColorSpace[64] = "DeviceGray";
  ColorValueTD fillColor{0.0f, 0.0f, 0.0f, CS_DEVICEGRAY, 0, 1, {0.0f, 0.0f, 0.0f, 0.0f}, nullptr};
  ColorValueTD strokeColor{0.0f, 0.0f, 0.0f, CS_DEVICEGRAY, 0, 1, {0.0f, 0.0f, 0.0f, 0.0f}, nullptr};
  float flatness = 1.0f;
  float horizontalScaling = 100.0f;  // Tz, percent
  int32_t renderingMode = 0;         // Tr
  float textRise = 0.0f;             // Ts
  float lineWidth = 1.0f;
  int32_t lineCap = 0;
  int32_t lineJoin = 0;
  float miterLimit = 10.0f;
  DashPatternTD dash;
  // ExtGState values copied in by gs; the lists belong to the ExtGState records.
  uint32_t extFlags = 0;
  int32_t strokeOverprint = 0;
  int32_t fillOverprint = 0;
  int32_t overprintMode = 0;
  ObjRefTD blackGeneration{};
  ObjRefTD blackGeneration2{};
  ObjRefTD undercolorRemoval{};
  ObjRefTD undercolorRemoval2{};
  ObjRefTD* transferFunctions = nullptr;
  ObjRefTD* transferFunctions2 = nullptr;
  int32_t halftoneId = 0;
  float smoothness = 0.0f;
  int32_t strokeAdjust = 0;
  int32_t blendModeCount = 0;
  int32_t* blendModes = nullptr;
  int32_t softMaskId = 0;
  float strokeAlpha = 1.0f;          // CA
  float fillAlpha = 1.0f;            // ca
  int32_t alphaIsShape = 0;
  int32_t textKnockout = 0;

  // Back to the defaults (clip list emptied).
  void Reset() { *this = GraphicsStateTD(); }
};

// The current state is states[index]; states holds index + 1 states.
struct GraphicsStateStackTD {
  int32_t index = 0;
  std::vector<GraphicsStateTD> states;
  int32_t extraDepth = 0;  // saves beyond kMaxGraphicsStateDepth not yet restored
};

// One recorded cm, q or Q of recording mode.
struct MatrixItemTD {
  int32_t kind = 21;
  MatrixTD matrix;
};

// ---- the state stack ----
// The current state; the stack gets its default state when it has none.
GraphicsStateTD* CurrentGraphicsState(GraphicsStateStackTD& stack);
// 7000 when the index is not below the number of states; 5000 when memory runs out.
Status PushGraphicsState(GraphicsStateStackTD* stack);
// Every state back to the defaults, one state left, index 0 (page end).
void ResetGraphicsStack(GraphicsStateStackTD* stack);

// State lists that nested stacks ran on, kept for the next one: a form
// drawn tens of thousands of times then takes no new memory for its stack.
struct SpareStateListsTD {
  std::vector<std::vector<GraphicsStateTD>> lists;
};

// Forms and pattern cells run on a stack of their own: one state, a copy of
// the current state whose clip list holds every clip in force. The caller's
// stack is parked in *saved and comes back unchanged with the end call.
// spare (may be null): where the nested stack's list is taken from and
// given back to.
Status BeginNestedGraphicsStack(GraphicsStateStackTD& stack, GraphicsStateStackTD* saved,
                                SpareStateListsTD* spare = nullptr);
void EndNestedGraphicsStack(GraphicsStateStackTD& stack, GraphicsStateStackTD* saved,
                            SpareStateListsTD* spare = nullptr);

// ---- matrices ----
// out = m x ctm (m and ctm as six values each).
void ConcatMatrixToCTM(const float m[6], const float ctm[6], float out[6]);
MatrixTD MultiplyMatrices(const MatrixTD& m, const MatrixTD& ctm);
void TransformPoint(const MatrixTD& m, float* x, float* y);
// The last six of count values as a matrix; the identity below six.
MatrixTD MatrixFromFloats(const float* values, int32_t count);

// The clipping paths in force, bottom level first, each index once, appended
// to *out at *count (the array is allocated here: distinct + 1 ints, zeroed).
// *pageClipRefs counts what the page listed so far. 0, or 5000 (also when
// the page's clip budget is spent).
Status CollectClipPathIndices(const GraphicsStateStackTD& stack, int64_t* pageClipRefs, int32_t** out, int32_t* count);
std::vector<int32_t> ClipPathsInForce(const GraphicsStateStackTD& stack);

// ---- small record helpers ----
void ClearByteBuffer(ByteBufferTD* buffer);  // all four fields 0, nothing freed
void ClearClipPathRef(ClippingPathTD* clip);
void ClearDashPattern(DashPatternTD* dash);
