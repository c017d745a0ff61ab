#pragma once
// Text for the codes of a simple font from glyph names: the names of its
// Differences that the library's glyph list lacks, and, when the font
// dictionary gives no encoding that takes effect (decoding through the
// program), the encoding of the embedded Type 1, CFF or TrueType program.

#include "bytes/status.h"

struct FileContextTD;
struct FontTD;
struct FontStreamCacheTD;

// Fills font->codeText (left empty when no name gives text). The program is
// read from the file when its bytes were not kept; a program that cannot be
// read or parsed adds nothing. kNoMemory when memory runs out. streams (may
// be null): where a program's names are kept for every font naming it.
Status ReadGlyphNameText(FileContextTD* ctx, FontTD* font, FontStreamCacheTD* streams = nullptr);
