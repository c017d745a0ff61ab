#pragma once
// Default appearance strings (DA) and the form's default resources (DR):
// the DA font found in the document's font list, and field texts converted
// through it.

#include <cstdint>
#include <string>
#include <vector>

#include <dovrel/pdf_form.h>

#include "bytes/byte_buffer.h"
#include "bytes/status.h"
#include "text/text_strings.h"

struct InteractiveReadTD;
struct FontTD;
class FontListTD;
class PdfValue;

// A DA string value (decrypted by the object layer) into *out: the font
// name (the last name or unknown operator), the Tf size (12 for 0) and the
// colour of rg, RG, g or G. The string ends also at ">>", "obj" or
// "endobj" (one that lost its closing parenthesis). kOk; kSyntax for a
// fifth number in a row; kNotApplicable for a name over 1,024 bytes (what
// was read stays).
Status ParseDefaultAppearance(const InteractiveReadTD* ctx, const PdfValue& value, DefaultAppearanceTD* out);
// A DR value (following a reference): its fonts join the document's font
// list as [firstDrFont, endDrFonts) of the form, and every DR font takes
// the code table an Encoding's PDFDocEncoding Differences give the first
// (read after the fonts: identity plus the differences; otherwise all
// zero). An Encoding before any font leaves its scratch font in the list.
// kOk, kSyntax for a Differences dictionary of another Type, or kNoMemory.
Status ReadDRResources(const InteractiveReadTD* ctx, const PdfValue& value);
// Sets da->fontIndex: the first font whose resource or base-font name is
// the DA's font name, else the first standard font whose base-font name
// holds its letters in order ("Helv", "ZaDb"). kOk when found, kNoFont
// when not (and for an empty name).
Status FindDAFont(const FontListTD& fonts, DefaultAppearanceTD* da);
// Field texts converted in place through the font at fontIndex into the
// document's output encoding; nothing for -1 or an index past the list.
// A text without a CMap font is read as a text string (PDFDocEncoding, or
// UTF-16 after its mark). The string form takes at most 1,023 bytes of
// length and keeps at most 127 bytes of the result.
void ConvertFieldBuffer(const InteractiveReadTD* ctx, ByteBufferTD* text, int32_t fontIndex,
                        LineFeeds lineFeeds = LineFeeds::kEscaped);
void ConvertFieldString(const InteractiveReadTD* ctx, std::string* text, int32_t length, int32_t fontIndex);
// The same for a field without a font to convert through: the text is read
// as a text string, as under any font without a CMap.
void ConvertFieldBufferAsText(const InteractiveReadTD* ctx, ByteBufferTD* text,
                              LineFeeds lineFeeds = LineFeeds::kEscaped);
void ConvertFieldStringAsText(const InteractiveReadTD* ctx, std::string* text, int32_t length);
// The first *length bytes decoded as a text run of the font would be (its
// CMap's converter, its language); *length receives the decoded count.
void ConvertFieldStringCMap(const InteractiveReadTD* ctx, std::string* text, int32_t* length, int32_t fontIndex);
