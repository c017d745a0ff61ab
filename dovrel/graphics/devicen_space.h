#pragma once
// DeviceN and NChannel colour spaces: the colorant names, the alternate
// space, the tint transform and the attributes dictionary (Subtype and
// Colorants) of [/DeviceN names alternate tintTransform attributes].

#include <cstddef>
#include <cstdint>

#include <dovrel/pdf_basic_types.h>

#include "bytes/status.h"
#include "graphics/graphics_bounds.h"

struct ColorReadTD;
class PdfValue;

// Fills the last record of the colour-space list from the array's elements
// after the family name (from `next`); the space is written inside the
// object `holder`. Spaces and functions named by reference are read after
// the elements, in object-number order, each object once. 0; 1002 for more
// than kMaxDeviceNColorants names (the record keeps its family only); or
// the failure of reading a queued tint transform.
[[nodiscard]] Status ReadDeviceNSpace(const ColorReadTD& run, const PdfValue& array, size_t next, const ObjRefTD& holder);
