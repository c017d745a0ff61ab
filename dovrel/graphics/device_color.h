#pragma once
// Device colours from colour-operator operands: grey, RGB and CMYK.

#include <cstdint>

#include <dovrel/pdf_graphics.h>

struct ColorTablesTD;

// Each of r, g, b from c, m, y: 1 - min(x (1 - k) + k, 1). No lower limit.
void CmykToRgb(float c, float m, float y, float k, float* r, float* g, float* b);

// 1 operand grey, 3 RGB, 4 CMYK: fills the RGB triple, family, component
// count and components; other counts change nothing. useUserProfiles asks
// for the caller's ICC input profiles where they are set.
void MakeDeviceColor(ColorTablesTD& colour, ColorValueTD* out, const float* operands, int32_t count,
                     int32_t useUserProfiles);
