#pragma once
// The document catalog: read at Pdf_FileBegin into a small key map, then the
// Pages root's attributes, the optional full page-tree walk and the readers
// of outlines, interactive form and name trees.

#include <cstdint>
#include <string>

#include <dovrel/pdf_basic_types.h>

struct DocContextTD;

// The catalog step of Pdf_FileBegin. 0, 1000 when /Pages is not a
// reference, or the failure of entering or reading the catalog or the Pages
// root. Failures of the outline, form and name-tree readers are not reported.
int ReadDocumentCatalog(DocContextTD* ctx);

// The entry of a catalog key ("Pages", "Outlines", "Names", "AcroForm",
// "Dests") when present with an object number above 0; otherwise null.
const ObjRefTD* FindCatalogEntry(DocContextTD* ctx, const std::string& key);
// The same, copied to *out (untouched when absent).
bool FindCatalogEntry(DocContextTD* ctx, const char* key, ObjRefTD* out);

// Enters the Outlines root, reads /First and /Last, appends the root
// placeholder item to the outline list and starts the outline tree reader.
// 0, or the failure to enter the root or to read its first token.
int ReadOutlinesRoot(DocContextTD* ctx, int32_t objectNumber, int32_t generation);
