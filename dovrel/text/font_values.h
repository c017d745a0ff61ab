#pragma once
// Values of font dictionaries as the font readers take them: references
// are followed by the object layer's one rule (object_resolver.h), a
// reference where a number belongs gives the number its object holds, and
// arrays are read element by element from the parsed value.

#include <cstdint>
#include <string>
#include <string_view>

#include <dovrel/pdf_basic_types.h>

#include "object/pdf_value.h"
#include "object/object_resolver.h"


// What a value stands for: value itself, held by the object `within` it
// lies in (valid as long as value is), or the object its reference leads
// to. A reference to object 0 or below is none and reads as null. A
// reference that cannot be followed is null and unreached() says why.
[[nodiscard]] ResolvedValue FontValue(FileContextTD* ctx, const PdfValue& value, const ObjRefTD& within);

// The value to read where a number belongs: value itself, or the number
// its reference leads to. Null when a reference leads to no number: the
// entry then counts as absent. *keep holds the object read.
[[nodiscard]] const PdfValue* NumberValue(FileContextTD* ctx, const PdfValue& value, ResolvedValue* keep);

// Element `index` of an array as a number: null when it is none (a
// reference followed).
[[nodiscard]] const PdfValue* NumberElement(const ResolvedValue& array, size_t index, ResolvedValue* keep);

// As ReadNumberValue made it: a float (mode of the real readers) and an
// integer (truncated, saturated). False, leaving *number, for a value that
// is no number.
bool LeadingFloat(const PdfValue& value, float* number);
bool LeadingInt(const PdfValue& value, int32_t* number);
// A name's text (without its '/'); empty for any other value.
std::string NameOf(const PdfValue& value);
// A font's name (BaseFont) with its #xx escapes decoded; a reference is
// read as the name it leads to.
std::string FontNameText(FileContextTD* ctx, const PdfValue& value, const ObjRefTD& within);
