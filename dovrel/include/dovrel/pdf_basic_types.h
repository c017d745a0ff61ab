#pragma once
// Plain records that both the internal readers and the exported records use.
// A host gets them through <dovrel/pdf_api.h>.

#include <cstdint>

// An indirect reference. An object number of 0 or less means "no reference".
struct ObjRefTD {
  int32_t objectNumber = 0;
  int32_t generation = 0;
};

// A rectangle as read from a four-number array, in array order; not normalised.
struct PdfRectTD {
  float llx = 0.0f;
  float lly = 0.0f;
  float urx = 0.0f;
  float ury = 0.0f;
};
