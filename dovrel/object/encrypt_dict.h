#pragma once
// Reading the trailer's /Encrypt dictionary (standard security handler) into
// the document's encryption block. String entries are kept as the raw text of
// their tokens; the security handler decodes them when it needs them.

#include <cstdint>

#include "bytes/status.h"

struct FileContextTD;

// Entered with the stream at a trailer's /Encrypt value (or at the Encrypt
// object's "N G obj"). Reads the dictionary unless one was already read
// through a reference. kOk or the read failure.
Status ReadEncryptReference(FileContextTD* ctx);

// Entered just before the dictionary's "<<"; fills the encryption block and
// sets the encryption state to 2 when the dictionary was read to its end.
// A value that is no dictionary clears the block and the state: the
// document reads as not encrypted.
// Also a value reader for ReadResolvedValue. kOk or the read failure.
Status ReadEncryptDictionary(FileContextTD* ctx);

// Copies the raw text of the next string token ("<...>" or "(...)",
// delimiters and escapes kept) into `field` (kEncryptTextSize bytes: at most
// 254 bytes and a terminating zero). n is the expected byte count of the
// string (32 for O, U, OE, UE; 16 for Perms). kOk, or kRead when the
// stream failed on the way.
Status ReadEncryptString(FileContextTD* ctx, char* field, int32_t n);
