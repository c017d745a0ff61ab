#pragma once
// The rows of one header span of a table-header definition, collected over
// the pages of that definition.

#include <cstdint>

struct CHeaderSpan {
  int32_t page = 0;
  int32_t rows = 0;
  float startY = 0.0f;
  float endY = 0.0f;  // 0 while the span is open
  float height = 0.0f;
};
