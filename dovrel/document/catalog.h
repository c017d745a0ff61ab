#pragma once
// The document catalog: read at Pdf_FileBegin into a small key map, then the
// Pages root's attributes, the optional full page-tree walk and the readers
// of outlines, interactive form and name trees.

#include <cstdint>
#include <string>

#include <dovrel/pdf_basic_types.h>

#include "bytes/status.h"

struct DocContextTD;
struct DocumentModelTD;

// The catalog step of Pdf_FileBegin. kOk, kSyntax when /Pages is not a
// reference, or the failure of entering or reading the catalog or the Pages
// root. Failures of the outline, form and name-tree readers are not reported.
Status ReadDocumentCatalog(DocContextTD* ctx);

// The entry of a catalog key ("Pages", "Outlines", "Names", "AcroForm",
// "Dests") when present with an object number above 0; otherwise null.
const ObjRefTD* FindCatalogEntry(const DocumentModelTD& doc, const std::string& key);
// The same, copied to *out (untouched when absent).
bool FindCatalogEntry(const DocumentModelTD& doc, const char* key, ObjRefTD* out);
