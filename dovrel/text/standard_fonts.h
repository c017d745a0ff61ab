#pragma once
// Fonts every document has from open on, and the lookup tables of the text
// subsystem. Placeholders: the font readers fill them in.

struct DocContextTD;

// Makes the fourteen standard fonts at the head of the document's font list
// (last step of the open). 0 or 5000. Does nothing yet.
int CreateStandardFonts(DocContextTD* ctx);

// Loads the predefined-CMap, encoding-language and glyph-name tables into
// the context's maps. Does nothing yet.
void LoadFontLookupTables(DocContextTD* ctx);
