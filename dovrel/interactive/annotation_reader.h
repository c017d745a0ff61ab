#pragma once
// Readers of a page's annotations: each annotation object of /Annots becomes
// one AnnotEntryTD of the page's list, with the record of its subtype.

#include <cstdint>

struct DocContextTD;

// Reads the annotation object (entered) into a new entry of the page's list.
int ReadAnnotation(DocContextTD* ctx, int32_t objectNumber, int32_t generation);
