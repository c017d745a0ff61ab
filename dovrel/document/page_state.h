#pragma once
// File-end clean-up of the per-page part of the document (Pdf_PageEnd frees
// a page's lists; this also releases what lives from page to page).

struct DocContextTD;

// Empties the page's field-index list, the graphics-state stack, the
// colour-space list, the image and path lists and the order maps.
int ClearPageContentState(DocContextTD* ctx);
