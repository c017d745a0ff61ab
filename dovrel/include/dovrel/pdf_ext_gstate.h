#pragma once
// Soft masks and halftones named by ExtGState resources, as the resource
// exports describe them. Both are described, never applied. Field order,
// widths and signedness are fixed; pointers are native and point into the
// document's own memory, valid until Pdf_FileEnd.

#include <cstdint>

#include <dovrel/export.h>

struct DocContextTD;

// ---- Soft masks ----

enum SOFTMASK_SUBTYPE : int32_t {
  SOFTMASK_NONE = 0,  // S absent or another name
  SOFTMASK_ALPHA = 1,
  SOFTMASK_LUMINOSITY = 2,
};

// Most backdrop components a soft mask keeps; a longer BC keeps its first ones.
constexpr int32_t kMaxBackdropComponents = 32;

struct SoftMaskInfoTD {
  int32_t reserved0 = 0;
  int32_t subtype = SOFTMASK_ALPHA;  // SOFTMASK_SUBTYPE
  int32_t groupObject = 0;           // object number of the group form G
  int32_t reserved1[2] = {};
  float backdrop3[3] = {};           // a three-component BC, or a one-component BC three times
  int32_t reserved2[2] = {};
  int32_t backdropCount = 0;         // components of BC
  float backdrop4[4] = {};           // BC of at most four components, from the start
  const float* backdropMore = nullptr;  // BC of more than four components
  int32_t transferObject = 0;        // TR: object number, -1 when absent
  int32_t transferGeneration = 0;    // TR: generation, -1 when absent
};

// ---- Halftones ----

// SpotFunction names of a type 1 halftone; 0 when none, or when the spot
// function is given as a function.
enum SPOT_FUNCTION : int32_t {
  SPOT_NONE = 0,
  SPOT_SIMPLE_DOT = 1,
  SPOT_INVERTED_SIMPLE_DOT,
  SPOT_DOUBLE_DOT,
  SPOT_INVERTED_DOUBLE_DOT,
  SPOT_COSINE_DOT,
  SPOT_DOUBLE,
  SPOT_INVERTED_DOUBLE,
  SPOT_LINE,
  SPOT_LINE_X,
  SPOT_LINE_Y,
  SPOT_ROUND,
  SPOT_ELLIPSE,
  SPOT_ELLIPSE_A,
  SPOT_INVERTED_ELLIPSE_A,
  SPOT_ELLIPSE_B,
  SPOT_ELLIPSE_C,
  SPOT_INVERTED_ELLIPSE_C,
  SPOT_SQUARE,
  SPOT_CROSS,
  SPOT_RHOMBOID,
  SPOT_DIAMOND,
};

// HalftoneName and colorant names: at most this many bytes, then a NUL.
constexpr int32_t kHalftoneNameBytes = 255;

struct HalftoneType1TD {
  int32_t type = 0;
  char name[kHalftoneNameBytes + 1] = {};
  float frequency = 0.0f;
  float angle = 0.0f;
  int32_t spotFunction = SPOT_NONE;  // SPOT_FUNCTION
  int32_t accurateScreens = 0;
  int32_t transferFunction = 0;      // object number of TransferFunction
  int32_t reserved = 0;
};

// One colorant of a type 5 halftone (the Default key is one too).
struct HalftoneColorantTD {
  char name[kHalftoneNameBytes + 1] = {};
  int32_t objectNumber = 0;          // its halftone; 0 when written in place
};

struct HalftoneType5TD {
  int32_t type = 0;
  char name[kHalftoneNameBytes + 1] = {};
  int32_t colorantCount = 0;
  const HalftoneColorantTD* colorants = nullptr;
  int32_t defaultObject = 0;         // the Default halftone; 0 when written in place
};

struct HalftoneType6TD {
  int32_t type = 0;
  char name[kHalftoneNameBytes + 1] = {};
  int32_t width = 0;
  int32_t height = 0;
  int32_t transferFunction = 0;
  int32_t reserved = 0;
};

struct HalftoneType10TD {
  int32_t type = 0;
  char name[kHalftoneNameBytes + 1] = {};
  int32_t xSquare = 0;
  int32_t ySquare = 0;
  int32_t transferFunction = 0;
  int32_t reserved = 0;
};

struct HalftoneType16TD {
  int32_t type = 0;
  int32_t reserved0 = 0;
  char name[kHalftoneNameBytes + 1] = {};
  int32_t width = 0;
  int32_t height = 0;
  int32_t width2 = 0;
  int32_t height2 = 0;
  int32_t transferFunction = 0;
  int32_t reserved = 0;
};

// Output of Pdf_GetHalftone: only the region of the halftone's type is
// written; the rest keeps what the caller had.
struct HalftoneInfoTD {
  HalftoneType1TD type1;
  HalftoneType6TD type6;
  HalftoneType10TD type10;
  HalftoneType16TD type16;
  HalftoneType5TD type5;
};

// The halftone whose id (object number) is id: its type into *type (0 for
// a dictionary without HalftoneType) and its block into the matching region
// of *info. 0, also with nothing written when no halftone has the id; 5001
// for a null handle or output.
DOVREL_API int Pdf_GetHalftone(DocContextTD* handle, int id, int* type, HalftoneInfoTD* info);

// The soft mask whose id (object number) is id into *info. 0, also with
// nothing written when no soft mask has the id; 5001 for a null handle or
// output.
DOVREL_API int Pdf_GetSoftMask(DocContextTD* handle, int id, SoftMaskInfoTD* info);
