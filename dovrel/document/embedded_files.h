#pragma once
// Reading the embedded files that the name tree and file-attachment
// annotations list: the file specification, the embedded stream, the file
// name in UTF-16, and extraction into a private temporary file.

#include <cstdint>
#include <string>

#include <dovrel/pdf_embedded_file.h>

#include "bytes/byte_buffer.h"
#include "bytes/status.h"

struct DocContextTD;
struct FileContextTD;
class PdfValue;

// One embedded file read into caller memory (value-initialised first).
struct EmbeddedFileDataTD {
  char fileName[256];  // the name in UTF-16, zero-terminated (at most 255 bytes)
  OwnedByteBuffer data;
};

// Reads the file specification of the key (the entry at key->index among
// equal keys; the last one when the index is past them) and its embedded
// stream into data. /UF wins over /F. The stream-length slot receives the
// byte count of the name written. kOk; kNoKey for a key without bytes or not
// in the document; or the object layer's failure.
Status ReadEmbeddedFile(DocContextTD* ctx, const EmbeddedFileKeyTD* key, EmbeddedFileDataTD* data);

// Appends name in UTF-16 to out: a name with a byte-order mark keeps its
// units (swapped to the byte order the open options ask for); any other
// name is taken as 8-bit text. kOk or kNoMemory.
Status ConvertFileNameToUtf16(DocContextTD* ctx, const std::string& name, ByteBufferTD* out);

// Creates a new file exclusively, mode 0600, in $TMPDIR (an absolute path)
// or /tmp, with a random name of the library's own. kOk with *path and an
// open descriptor *fd; kTempFile when no file could be made or the path
// would not fit kEmbedFilePathSize.
Status MakeTempFilePath(std::string* path, int* fd);

// A ValueReaderArgFn (arg: ByteBufferTD*, the file-name buffer of a
// file-attachment annotation) for a file specification: while that buffer
// is empty, the first /F or /UF string (at most 1,024 bytes, up to its first
// zero byte) is appended to it. kOk, kNoMemory, or a read failure.
Status ReadFileSpecCallback(FileContextTD* ctx, void* fileName);

// The name ReadFileSpecCallback takes from a file specification value (a
// dictionary as parsed): the first /F or /UF string, nested dictionaries
// included, at most 1,024 bytes and up to its first zero byte.
std::string FileSpecName(const PdfValue& spec);
