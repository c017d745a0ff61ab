#pragma once
// Colour operands to RGB in any colour space of the document: device
// families by formula, CalGray, CalRGB and Lab through CIE XYZ to sRGB,
// ICCBased through its profile, Separation through its tint transform,
// Pattern through its underlying space.

#include <cstdint>
#include <vector>

#include <dovrel/pdf_graphics.h>

struct DocContextTD;
struct ColorSpaceTD;

// XYZ (D65 white) to sRGB, each channel clamped to 0..1; companding applies
// the sRGB curve.
void XyzToSrgb(float x, float y, float z, bool companding, float* r, float* g, float* b);

void ConvertCalGrayColor(DocContextTD* ctx, const ColorSpaceTD& space, const std::vector<float>& operands,
                         ColorValueTD* out);
void ConvertCalRgbColor(DocContextTD* ctx, const ColorSpaceTD& space, const std::vector<float>& operands,
                        ColorValueTD* out);
void ConvertLabColor(DocContextTD* ctx, const ColorSpaceTD& space, const std::vector<float>& operands,
                     ColorValueTD* out);
// 0; 1 when the tint transform gave nothing or the alternate is not usable.
int ConvertSeparationColor(DocContextTD* ctx, const ColorSpaceTD& space, const std::vector<float>& operands,
                           const char* op, ColorValueTD* out, int32_t depth);

// Finds the space (by id when above 0, else by name on the current page),
// sets out's family and converts. 0 after a conversion; 1 when the space is
// not found, there are no operands, or a Pattern space has no underlying one.
int ConvertColorToRgb(DocContextTD* ctx, const char* name, int32_t id, const char* op,
                      const std::vector<float>& operands, ColorValueTD* out);
