#pragma once
// The object layer hands PDF text strings (information entries, name-tree
// keys) to the document's text-string converter, which the document context
// installs in FileContextTD::services. Without one (the object layer on its
// own) the bytes stay as they are.

#include <cstdint>
#include <string>

#include "bytes/status.h"

struct FileContextTD;

// Converts the first *n bytes of text in place to targetEncoding; *n
// receives the new count. Nothing happens when *n is below 1. kOk or kNoMemory.
Status ConvertObjectTextString(std::string* text, FileContextTD* ctx, int32_t* n, const char* targetEncoding);
