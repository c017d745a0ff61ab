#pragma once
// Colour operands to RGB in any colour space of the document: device
// families by formula, CalGray, CalRGB and Lab through CIE XYZ to sRGB,
// ICCBased through its profile, Separation, DeviceN and NChannel through
// their tint transforms, Pattern through its underlying space.

#include <cstdint>
#include <vector>

#include <dovrel/pdf_graphics.h>

#include "bytes/byte_buffer.h"
#include "bytes/status.h"

struct ColorTablesTD;
struct ColorSpaceTD;

// XYZ (D65 white) to sRGB, each channel clamped to 0..1; companding applies
// the sRGB curve.
void XyzToSrgb(float x, float y, float z, bool companding, float* r, float* g, float* b);

void ConvertCalGrayColor(ColorTablesTD& colour, const ColorSpaceTD& space, const std::vector<float>& operands,
                         ColorValueTD* out);
void ConvertCalRgbColor(ColorTablesTD& colour, const ColorSpaceTD& space, const std::vector<float>& operands,
                        ColorValueTD* out);
void ConvertLabColor(ColorTablesTD& colour, const ColorSpaceTD& space, const std::vector<float>& operands,
                     ColorValueTD* out);
// kNotApplicable when the tint transform gave nothing or the alternate is
// not usable.
Status ConvertSeparationColor(ColorTablesTD& colour, const ColorSpaceTD& space, const std::vector<float>& operands,
                           const char* op, ColorValueTD* out, int32_t depth);
// The same for DeviceN and NChannel, through the first colorant's tint
// transform and alternate.
Status ConvertDeviceNColor(ColorTablesTD& colour, const ColorSpaceTD& space, const std::vector<float>& operands,
                        const char* op, ColorValueTD* out, int32_t depth);

// Finds the space (by id when above 0, else by name on page), sets out's
// family and converts. kNotApplicable when the space is not found, there
// are no operands, or a Pattern space has no underlying one.
Status ConvertColorToRgb(ColorTablesTD& colour, const char* name, int32_t id, int32_t page, const char* op,
                      const std::vector<float>& operands, ColorValueTD* out);

// A Separation image sample: values (the sample's components, 0..1) are
// replaced by the tint transform's outputs (function at functionIndex of the
// document's list), converted when the alternate is a CalGray, CalRGB or Lab
// space (3 values) or Range-normalised for an ICCBased one (N values).
// kNotApplicable when the alternate space is not in the document or of
// another family.
Status ConvertSeparationSample(ColorTablesTD& colour, const ColorSpaceTD& space, std::vector<float>* values,
                            int32_t functionIndex);

// The same for a DeviceN or NChannel image sample (all its components in
// values), with the alternate of the first colorant.
Status ConvertDeviceNSample(ColorTablesTD& colour, const ColorSpaceTD& space, std::vector<float>* values,
                         int32_t functionIndex);

// How many image samples this document has run through a tint transform
// (ConvertSeparationSample and ConvertDeviceNSample): a statistic for tests
// and measurements.
int64_t TintSampleConversions(const ColorTablesTD& colour);

// Indexed lookup tables as palettes of four bytes per entry (blue, green,
// red, 0). kHandle without a table, kNoMemory.
[[nodiscard]] Status GrayLookupToPalette(ByteBufferTD* table);
[[nodiscard]] Status CmykLookupToPalette(ByteBufferTD* table);
