#pragma once
// The life cycle of a document: the exports Pdf_FileOpen,
// Pdf_FileOpenFilename, Pdf_FileBegin, Pdf_FileEnd and Pdf_FileClose (their
// declarations are in <dovrel/pdf_api.h>) and the steps they are made of.

#include <cstdint>
#include <istream>

#include "bytes/status.h"
#include "document/document_bounds.h"

struct FileContextTD;

// Finds "%PDF-1.0" .. "%PDF-1.7" from the stream's position on: kOk with
// the header offset and the version text stored; kNoHeader when no "%"
// comes within the first 1,025 bytes, kVersion for another version, kRead
// when reading fails. A file without any header still opens (kOk, no
// version stored) when an object header stands in its first 1,024 bytes
// and "startxref" in its last.
[[nodiscard]] Status CheckPdfHeader(FileContextTD* ctx, std::istream* stream);
// The restriction result of an encrypted document's permission word P:
// 3100 + RESTRICT_MASK, 3100 when only the bits 0x100..0x800 are missing, else 0.
int RestrictionResult(int32_t permissions);
