#pragma once
// Text strings to the caller's output encoding through the character-set
// converter: PDF text strings (information, outline titles, name-tree keys)
// with their dates and byte-order marks, form-field values in a field's
// font, 8-bit names to UTF-16, and small UTF-16 helpers.

#include <cstdint>
#include <string>

#include "bytes/status.h"

struct ByteBufferTD;

struct TextOutputTD;
class FontListTD;
struct FileContextTD;
struct FontTD;
struct TextTablesTD;

// Converts the first *n bytes of text in place to targetEncoding (empty or
// null: the document's output encoding; the converter's control bit of the
// document's options is handed on once); *n receives the new count. A
// text string is PDFDocEncoding, UTF-16 after FE FF or FF FE, or a "D:" date
// (written YYYY/MM/DD HH:mm:SS, the zone dropped). When the converter has no
// such target or source, the prepared bytes stay. kOk, or kNoMemory.
Status ConvertTextString(std::string* text, TextOutputTD& doc, int32_t* n, const char* targetEncoding);

// What the conversion of an 8-bit field text makes of a line feed: the
// backslash and n every control character of a text string becomes, or
// the line feed itself (the separator of a list's selected values, which
// UTF-16 values keep as they are).
enum class LineFeeds { kEscaped, kKept };

// A form-field value shown in a field's font, in a buffer of at least 128
// bytes: at most 127 bytes come back and *length is capped at 127. The font
// is only read: its code table and decoding kind are taken into a copy.
Status ConvertStringWithFont(const TextOutputTD& doc, char* buffer, int32_t* length, const FontTD* font);
// The same for a byte buffer of any length; replaced by the output,
// NUL-terminated.
Status ConvertBufferWithFont(const TextOutputTD& doc, ByteBufferTD* buffer, const FontTD* font,
                             LineFeeds lineFeeds = LineFeeds::kEscaped);

// An 8-bit name (read as WINDOWS31J) into a UTF-16 field of capacityUnits
// units (NUL included): cut at a whole unit when longer, always terminated.
// Nothing for a null source. Names converted before are kept in the text
// tables.
void ConvertNameToUtf16Field(const TextOutputTD& doc, TextTablesTD& text, char16_t* destination,
                             size_t capacityUnits, const char* source);

// Whether both have the same length and are equal ignoring ASCII case.
[[nodiscard]] bool EqualNamesNoCase(const std::string& a, const std::string& b);
// Units of source up to its 0 unit, then a 0 unit; at most capacityUnits in all.
void CopyUtf16String(char16_t* destination, size_t capacityUnits, const char16_t* source);
[[nodiscard]] bool EqualUtf16Strings(const char16_t* a, const char16_t* b);
// Units before the first 0 unit (0 for null), doubled when inBytes is 1.
[[nodiscard]] int32_t GetUtf16Length(const char16_t* text, int32_t inBytes);

// Whether the font at fontIndex takes one- and two-digit octal escapes in
// string operands (decoding kinds 1 to 3, or another non-zero kind whose CID
// ordering is a known one).
[[nodiscard]] bool FontAllowsShortOctal(const FontListTD& fonts, int32_t fontIndex);
