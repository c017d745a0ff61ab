#pragma once
// The one teardown of the open page: Pdf_PageEnd, a page begun without the
// previous one ended, file end and the Type3 glyph sub-contexts all use it.

struct DocContextTD;

// Resets the page record (which frees what it holds, annotations included),
// frees the fonts' Type3 sub-contexts, and puts the graphics-state stack
// back to its one default state.
void ReleasePage(DocContextTD* ctx);
