#pragma once
// Reading colour spaces into the document's colour-space list: the walk over
// a colour-space name or array, and the readers of the CalGray, CalRGB, Lab,
// ICCBased, Separation and Pattern families; Indexed, DeviceN and NChannel
// spaces have readers of their own.

#include <cstdint>
#include <string>

#include <dovrel/pdf_basic_types.h>

#include "bytes/status.h"

struct ColorReadTD;
struct FileContextTD;
class PdfValue;

// Appends one record and reads a colour space given as a value: a
// reference, or a value written in place inside the object holder (it takes
// a synthetic id, never shared; read again under the same name from the
// same object, it is found instead of read twice). name (without '/', may
// be empty) is registered for the current page. 0, or a read failure.
[[nodiscard]] Status ReadNamedColorSpaceValue(const ColorReadTD& run, const std::string& name, const PdfValue& value,
                                              const ObjRefTD& holder);

// The space with the id, read when absent (at the object, or with
// atCurrentPosition at the current input). 0 with *index its position, or
// the reader's failure.
[[nodiscard]] Status ReadColorSpaceByRef(const ColorReadTD& run, ObjRefTD ref, bool atCurrentPosition, int32_t* index);

// An ICCBased profile stream (or a reference to one): its N, Range,
// Alternate and profile bytes go into the last space of the list, which
// becomes ICCBased. A reference that leads nowhere leaves the record alone.
[[nodiscard]] Status ReadIccBasedValue(const ColorReadTD& run, const PdfValue& value);

// A ColorSpace resource dictionary written inside the object holder: every
// entry found by reference is registered under its name, every other one is
// read.
[[nodiscard]] Status ReadColorSpaceResourceDict(const ColorReadTD& run, const PdfValue& dict, const ObjRefTD& holder);

// The number of colour components of an image's ColorSpace value (1 when it
// cannot tell). 0, or 1002 when a reference leads nowhere or an ICCBased
// profile's N is no number.
[[nodiscard]] Status CountImageColorComponents(FileContextTD* file, const PdfValue& value, int32_t* count);
