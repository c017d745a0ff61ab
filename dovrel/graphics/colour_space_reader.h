#pragma once
// Reading colour spaces into the document's colour-space list: the walk over
// a colour-space name or array, and the readers of the CalGray, CalRGB, Lab,
// ICCBased, Separation and Pattern families. Indexed, DeviceN and NChannel
// spaces keep their family and are passed over.

#include <cstdint>
#include <string>

#include <dovrel/pdf_basic_types.h>

struct DocContextTD;

// Appends one record and reads the colour space at object {objectNumber,
// generation}, or with objectNumber 0 the value at the current input. A space
// written in place takes a synthetic id (never shared); read again under the
// same name from the same object, it is found instead of read twice. name
// (without '/', may be empty) is registered for the current page.
// 0, or a positioning or read failure.
[[nodiscard]] int ReadNamedColorSpace(DocContextTD* ctx, const std::string& name, int32_t objectNumber,
                                      int32_t generation);

// The space with the id, read when absent (at the object, or with
// atCurrentPosition at the current input). 0 with *index its position, or
// the reader's failure.
[[nodiscard]] int ReadColorSpaceByRef(DocContextTD* ctx, ObjRefTD ref, bool atCurrentPosition, int32_t* index);

// A value reader for an ICCBased profile stream: its N, Range, Alternate and
// profile bytes go into the last space of the list, which becomes ICCBased.
[[nodiscard]] int ReadIccBasedStream(DocContextTD* ctx);

// A value reader for a ColorSpace resource dictionary: every entry found by
// reference is registered under its name, every other one is read.
[[nodiscard]] int ReadColorSpaceResources(DocContextTD* ctx);

// The number of colour components of an image's ColorSpace value (1 when it
// cannot tell). 0 or a read failure.
[[nodiscard]] int CountImageColorComponents(DocContextTD* ctx, int32_t* count);
