#pragma once
// Indexed colour spaces: the base space, hival and lookup table of
// [/Indexed base hival lookup], the table turned into a palette of four bytes
// per entry (blue, green, red, 0).

#include <cstddef>
#include <cstdint>

#include <dovrel/pdf_basic_types.h>

#include "bytes/byte_buffer.h"
#include "bytes/status.h"

struct ColorReadTD;
class PdfValue;

// Most entries of a palette.
constexpr int32_t kMaxPaletteEntries = 256;

// Entries of the palette: hival + 1 clamped to 1..256; entries the table
// does not hold are black. The base's components per entry: 1, 3 or 4
// (CMYK); 0 keeps the table as read (DeviceN). kNoMemory.
[[nodiscard]] Status LookupToPalette(int32_t hival, int32_t baseComponents, bool baseIsCmyk, const uint8_t* table,
                                     int32_t tableLength, ByteBufferTD* palette);

// Reads the operands of an Indexed array (its elements from `next`: base,
// hival, lookup) into the last colour space of the document's list; holder
// is the object the array is written in. 0 or 5000.
[[nodiscard]] Status ReadIndexedSpace(const ColorReadTD& run, const PdfValue& array, size_t next, const ObjRefTD& holder);
