#pragma once
// The document information record (Pdf_GetInfoDic) and the base URI of the
// catalog's /URI dictionary. Every text is zero-terminated and holds at most
// 256 characters.

#include <cstdint>

#include <dovrel/export.h>

struct DocContextTD;

constexpr int32_t kInfoTextSize = 257;

struct InfoDicTD {
  char version[16] = {};                   // "1.0" .. "1.7", from the file header
  char16_t Author[kInfoTextSize] = {};     // UTF-16
  char CreationDate[kInfoTextSize] = {};   // "yyyy/mm/dd hh:mm:ss" when it was a PDF date
  char ModDate[kInfoTextSize] = {};
  char16_t Creator[kInfoTextSize] = {};
  char16_t Producer[kInfoTextSize] = {};
  char16_t Title[kInfoTextSize] = {};
  char16_t Subject[kInfoTextSize] = {};
  char16_t Keywords[kInfoTextSize] = {};
  char pageSize[kInfoTextSize] = {};       // "%.2f mm X %.2f mm"; only in the caller's copy
  int32_t P = 0;                           // permission word (0 when not encrypted)
};

// Reads the Info dictionary again and copies the document's record into
// *out, with the page-size text of the page most recently begun (empty
// before any page). 0, or 5001 for a null handle or record.
DOVREL_API int Pdf_GetInfoDic(DocContextTD* handle, InfoDicTD* out);

// The /Base string of the catalog's /URI dictionary (owned by the document,
// not zero-terminated in general: use *length). Null, and *length left as it
// is, when there is none or the handle is null.
DOVREL_API const char* Pdf_GetBaseURI(DocContextTD* handle, int* length);
