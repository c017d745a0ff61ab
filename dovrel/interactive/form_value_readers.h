#pragma once
// The small readers that take one value of an interactive dictionary (a
// field, widget, annotation or appearance) into a record: strings, names,
// number arrays, colours, border styles, choice options. They read parsed
// values: strings arrive decrypted for the object that holds them and with
// their literal escapes undone. Readers of a resolved value take a
// ResolvedValue (one whose reference led nowhere answers its code); the
// others take the value as it stands. They answer a Status.
// (ClearByteBuffer, the buffers' initialiser, is in content/graphics_state.h.)

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <dovrel/pdf_annotation.h>  // BorderStyleTD
#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_form.h>        // ChoiceOptionTD

#include "bytes/byte_buffer.h"
#include "bytes/status.h"

class ByteStore;
struct InteractiveReadTD;
struct FontTD;
class PdfValue;
class ResolvedValue;

// Most dash lengths a border keeps.
constexpr int32_t kMaxDashCount = 6;
// Longest converted name ReadNameText delivers.
constexpr int32_t kMaxNameTextBytes = 1024;

// A string value, resolved, appended to out: a literal string
// with its text-string backslash forms undone; a hex string as its bytes
// (a backslash byte doubled for a font decoded through its code table when
// the document is not encrypted). Anything else appends nothing. kOk, the
// status of a reference that cannot be reached, or kNoMemory.
Status ReadFormString(const ResolvedValue& string, ByteBufferTD* out, const FontTD* font);

// A string value as it stands: mode 0 (or less) appends its bytes, mode 1
// (above 0) appends them converted to UTF-16 as a file name is. Hex strings
// keep their bytes. kOk or kNoMemory.
Status ReadStringForObject(const InteractiveReadTD* ctx, const PdfValue& value, ByteBufferTD* out, int mode);

// A name's bytes (escapes as written) appended. Names are never encrypted.
Status ReadNameBytes(const PdfValue& value, ByteBufferTD* out);
// A name (not followed) converted to the output encoding of the document
// `within` comes from and appended; kNotApplicable (and nothing appended) when that is
// longer than kMaxNameTextBytes.
Status ReadNameText(const PdfValue& value, const ResolvedValue& within, ByteBufferTD* out);
// A name with its #xx escapes decoded into out (emptied first).
Status ReadNameString(const PdfValue& value, std::string* out);

// The body of a string (its bytes) or of an array (its elements written
// back as PDF syntax, without the outer brackets): mode 1 replaces out,
// mode 2 appends, any other mode leaves out as it was. kOk or kNoMemory.
Status ReadDelimitedString(const PdfValue& value, ByteBufferTD* out, int mode);

// Backslash and three octal digits become one byte; a value of 256 or more
// gives none. Other text is copied.
void DecodeOctalEscapes(std::string* text);
// \\ \f \n \r \t become their bytes; a backslash before anything else stays
// with that character.
void DecodeSimpleEscapes(std::string* text);

// The reference a value is; {0, 0} when it is none.
ObjRefTD ReadObjectRefAt(const PdfValue& value);

// Number arrays, resolved. The first 4 (Rect) or 6 (Matrix)
// elements as floats: a non-number, NaN or infinity gives 0, and elements
// the array lacks leave their slots as they were. A value that is no array
// changes nothing. kOk or the status of a reference that cannot be reached.
Status ReadRectCallback(const ResolvedValue& array, float* rect4);
Status ReadMatrixCallback(const ResolvedValue& array, float* matrix6);
Status ReadRectArray(const ResolvedValue& array, float* rect4);

// A colour array (nested arrays flattened) as RGB into rgb[0..2]: one
// number is grey, three RGB, four CMYK; other counts leave rgb unchanged.
Status ReadColorArray(const ResolvedValue& array, float* rgb);
// The same into the red, green and blue of colour.
Status ReadColorArray(const ResolvedValue& array, ColorValueTD* colour);

// S 0, D 1, B 2, I 3, U 4; any other name 0.
int32_t BorderStyleCode(std::string_view name);
// A BS dictionary, resolved: S, W, and D (dash lengths, at most
// six kept; a [[lengths] phase] form gives the phase too).
Status ReadBorderStyleDict(const ResolvedValue& dict, BorderStyleTD* border);
// A Border array [hr vr w [dash...]], resolved.
Status ReadBorderArray(const ResolvedValue& array, BorderStyleTD* border);

// An Opt array, resolved: one entry per element, a string as
// its display text, a pair as export value and display text, anything else
// an empty entry. kSyntax when the value is no array; kOk, kNoMemory, or
// the status of a referenced string that cannot be reached. The store takes
// the texts of every entry made, also of one that failed.
Status ReadChoiceOptions(const ResolvedValue& array, std::vector<ChoiceOptionTD>* options, ByteStore* store);

// "(" text ")" for each string of an array, concatenated into out (emptied
// first); other elements are passed over.
Status ReadStringArrayText(const ResolvedValue& array, std::string* out);

// A number as a float, NaN and infinity taken as 0.
float FiniteFloat(const PdfValue& value);
