#pragma once
// Default appearance strings (DA) and the form's default resources (DR):
// the DA font found in the document's font list, and field texts converted
// through it.

#include <cstdint>
#include <string>
#include <vector>

#include <dovrel/pdf_form.h>

#include "bytes/byte_buffer.h"

struct DocContextTD;
struct FontTD;
class PdfValue;

// A DA string value (decrypted by the object layer) into *out.
int ParseDefaultAppearance(DocContextTD* ctx, const PdfValue& value, DefaultAppearanceTD* out);
// A DR value (following a reference): its fonts join the document's font
// list (the DR font range is set), Differences of its Encoding applied.
int ReadDRResources(DocContextTD* ctx, const PdfValue& value);
// Sets da->fontIndex; 0 when found, 6000 when not.
int FindDAFont(const std::vector<FontTD*>& fonts, DefaultAppearanceTD* da);
// Field texts converted in place through the font at fontIndex (-1: nothing).
void ConvertFieldBuffer(DocContextTD* ctx, ByteBufferTD* text, int32_t fontIndex);
void ConvertFieldString(DocContextTD* ctx, std::string* text, int32_t length, int32_t fontIndex);
void ConvertFieldStringCMap(DocContextTD* ctx, std::string* text, int32_t* length, int32_t fontIndex);
