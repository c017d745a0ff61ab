#pragma once
// Readers of the catalog's /Names and /Dests values: the named
// destinations of the /Dests name tree and the embedded files of the
// /EmbeddedFiles tree (a map, a multimap and the key list handed to hosts),
// and the older /Dests dictionary.

#include <cstdint>
#include <string>

#include <dovrel/pdf_basic_types.h>

#include "bytes/status.h"

struct DocContextTD;
struct DocumentModelTD;
class PdfValue;

// On the entered object of the catalog's /Names dictionary (or the catalog
// itself when the dictionary is written there): reads both trees as values
// the first time it is called for a document and answers kOk at once
// afterwards, so the embedded-file keys are entered only once. Each node
// object is read at most once, which ends /Kids loops. kOk or the first
// failure of entering a key.
Status ReadNameTrees(DocContextTD* ctx);

// On the entered catalog /Dests dictionary (the older form of named
// destinations): each destination's text ("[...]", or "[]" for a value
// that is neither an array nor a dictionary with /D) is kept in the
// document's buffer map under its name. Nothing consults it yet.
Status ReadDestsDictionary(DocContextTD* ctx);

// Enters an embedded file: the key (converted in place to UTF-16) goes into
// the name multimap after its equal keys, and one EmbeddedFileKeyTD is
// appended to the key list. kOk, or kNoMemory when the list cannot grow
// (nothing is added then).
Status AddNameTreeEntry(DocContextTD* ctx, std::string& key, int32_t objectNumber, int32_t generation);
// The same for a file specification the tree writes in place, inside node
// object `holder`.
Status AddNameTreeEntry(DocContextTD* ctx, std::string& key, const ObjRefTD& holder, const PdfValue& inPlace);

// Finds a named destination (name: zero-terminated bytes as the tree holds
// them); out is written only when found. Reads the catalog's name trees
// first when they were not read yet.
void LookupNamedDestination(DocContextTD* ctx, const char* name, ObjRefTD* out);

// A named destination the tree writes in place (an explicit array or a
// dictionary with /D); null when the name has none. Reads no tree: LookupNamedDestination does.
const PdfValue* LookupNamedDestinationArray(const DocumentModelTD& doc, const char* name);

// File end: empties the name maps and frees the key list with its bytes.
void ReleaseNameTrees(DocumentModelTD& doc);
