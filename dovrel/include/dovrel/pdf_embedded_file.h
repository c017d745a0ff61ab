#pragma once
// The embedded files of a document as Pdf_GetEmbedFilesList hands them out,
// and their extraction. The array and the key bytes belong to the document
// until Pdf_FileEnd.

#include <cstdint>
#include <iosfwd>

#include <dovrel/export.h>

struct DocContextTD;

struct EmbeddedFileKeyTD {
  uint8_t* key = nullptr;  // converted name, followed by one or two zero bytes; null when empty
  int32_t length = 0;      // bytes of the key
  int32_t index = 0;       // number of equal keys added before this one
};

struct EmbeddedFileListTD {
  int32_t capacity = 0;
  int32_t count = 0;
  EmbeddedFileKeyTD* keys = nullptr;
};

// Size of the path buffer that Pdf_GetEmbedFilePath writes (PATH_MAX): the
// path and its terminating zero always fit.
constexpr int32_t kEmbedFilePathSize = 4096;

// Copies the list's three values; the array stays the document's and may
// move when the list grows. 0 or 5001.
DOVREL_API int Pdf_GetEmbedFilesList(DocContextTD* handle, EmbeddedFileListTD* out);

// Writes the embedded file named by key (an entry of the list) into a new
// file of its own (mode 0600) in $TMPDIR, or /tmp, and its path into path,
// a caller buffer of kEmbedFilePathSize bytes. The file is the caller's from
// then on. 0; 5001 null handle or path; -1 no such key; 7001 no data;
// 5003 data under a crypt filter this reader has no key for (a revision 6
// document's); 1005 the file could not be made; or the reading's failure.
DOVREL_API int Pdf_GetEmbedFilePath(DocContextTD* handle, const EmbeddedFileKeyTD* key, char* path);

// Writes the embedded file's bytes to out. 0; 5001; -1; 7001; 5003 (and
// nothing written); or the reading's failure.
DOVREL_API int Pdf_GetEmbedFileStream(DocContextTD* handle, const EmbeddedFileKeyTD* key, std::ostream& out);
