#pragma once
// Records of the colour, function, shading and image subsystem that the
// document context holds. Only what the document life cycle touches exists
// so far; the colour and image readers extend them.

#include <cstdint>
#include <vector>

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_graphics.h>

#include "bytes/byte_buffer.h"

struct DocContextTD;

// The Little CMS side of an ICC-based colour space (handles are opaque here).
struct IccTransformTD {
  uint8_t hasProfile = 0;
  void* profile = nullptr;
  uint32_t profileSignature = 0;
  uint32_t outputSignature = 0;
  void* transform = nullptr;
};

struct ColorSpaceTD {
  int32_t family = CS_DEVICEGRAY;     // COLORSPACEFAMILY
  int32_t id = 0;
  ByteBufferTD familyBlock{};         // ICCBased: the profile bytes
  IccTransformTD icc;
};

// Indices of the caller's colour-space records in the context.
enum USER_COLORSPACE : int32_t {
  USERCS_INPUT_GRAY = 0,
  USERCS_INPUT_CMYK = 1,
  USERCS_INPUT_RGB = 2,
  USERCS_OUTPUT_RGB = 3,
  USERCS_COUNT = 4,
};

struct FunctionTD {
  ObjRefTD ref{};
  int32_t type = 0;                   // 0, 2, 3, 4
  void* typeRecord = nullptr;         // owned (malloc)
};

struct ShadingTD {
  int32_t id = 0;
  int32_t type = 0;                   // 1 to 7
  void* typeRecord = nullptr;         // owned (malloc)
};

// Frees the family block of a colour space (for ICCBased also its profile side).
void FreeColorSpaceData(ColorSpaceTD* space);
// Releases the profiles of the caller's four colour-space records (file end).
void ReleaseUserColorSpaces(DocContextTD* ctx);
void FreeShadings(DocContextTD* ctx);
void FreeFunctions(DocContextTD* ctx);
