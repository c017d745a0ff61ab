#pragma once
// A filled rectangle of the page: a solid box, or a closed outline that
// encloses one. The first corner is the element position of the base and
// always has the smaller y.

#include <cstdint>

#include <dovrel/pdf_graphics.h>

#include "3_analysis/RulingTolerance.h"

// The rectangle's vertical extent as the composer reads it.
struct FilledRectSpan {
  int32_t zero = 0;
  float top = 0.0f;
  float bottom = 0.0f;
};

class CGRDXFilledRect final : public CGRDXMeta {
 public:
  CGRDXFilledRect(float x1, float y1, float x2, float y2, const ColorValueTD& color);

  float X1() const { return x; }
  float Y1() const { return y; }

  float x2 = 0.0f;
  float y2 = 0.0f;
  ColorValueTD color{};
  FilledRectSpan span{};
};

using CGRDXFilledRectPtr = std::shared_ptr<CGRDXFilledRect>;
