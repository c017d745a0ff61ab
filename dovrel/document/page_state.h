#pragma once
// File-end clean-up of the per-page part of the document. Placeholder until
// page begin and end exist: the page lists are not filled yet.

struct DocContextTD;

// Empties the page's field-index list, the graphics-state stack, the
// colour-space list, the image and path lists and the visited forms.
int ClearPageContentState(DocContextTD* ctx);
