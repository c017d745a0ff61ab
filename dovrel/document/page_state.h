#pragma once
// The one teardown of the open page: Pdf_PageEnd, a page begun without the
// previous one ended, file end and the Type3 glyph sub-contexts all use it.

struct DocContextTD;

// Frees what the page group owns (paths, text runs, images, annotations, the
// fonts' Type3 sub-contexts), empties the group as one and puts the
// graphics-state stack back to its one default state.
void ReleasePage(DocContextTD* ctx);

// File end: ReleasePage, then the colour-space list and the state stack
// itself. 0.
int ClearPageContentState(DocContextTD* ctx);

// Releases a Type3 glyph sub-context and deletes it. 0.
int FreePageLists(DocContextTD* sub);
