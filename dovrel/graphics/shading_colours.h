#pragma once
// What a caller asks about a shading: its type record copied into the
// exported ShadingInfoTD, and the colours of an axial or radial shading
// sampled along its Domain, so the caller can draw the gradient itself.

#include <cstdint>
#include <vector>

#include <dovrel/pdf_colour.h>
#include <dovrel/pdf_graphics.h>

#include "bytes/status.h"

struct ColorTablesTD;

// The RGB triple (0..1) of values in the shading's colour space, written
// into out's red, green and blue only. A family below 1 (not known) takes
// the values as grey, RGB or CMYK by their number. False when the values
// do not fit the family or its record is missing; out is then untouched.
// A space named by page finds its name among that page's.
bool ConvertShadingValues(ColorTablesTD& colour, int32_t page, int32_t family, int32_t colorSpaceId,
                          const std::vector<float>& values, ColorValueTD* out);

// kOk with *type and the region of the shading's type written;
// kNotApplicable when no shading has the id or an output is null.
Status GetShadingInfo(ColorTablesTD& colour, int32_t id, int* type, ShadingInfoTD* out);

// Writes n colours: the shading's function at n evenly spaced values of its
// Domain, as RGB. A sample that gives no colour repeats the one before it
// (black for the first). kNotApplicable when n is below 2, out is null, the shading
// is unknown or neither axial nor radial (nothing written), or when no
// sample gave a colour.
Status ComputeShadingColors(ColorTablesTD& colour, int32_t page, int32_t id, int32_t n, ColorValueTD* out);
