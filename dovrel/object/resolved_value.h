#pragma once
// Reading a dictionary value that may stand in place or be an indirect
// reference "N G R": the resolved-value readers hand the value (or the
// referenced object's body) to a callback, bracketing the visit with
// SeekObject / LeaveObject. Also the shared value callbacks (/Length, integer
// arrays, the trailer's /ID) and the string readers that decrypt, unescape
// and convert string values.
//
// Results are Status values (kOk, kRead for a read failure or the end, ...).

#include <cstdint>
#include <string>

#include <dovrel/pdf_basic_types.h>

#include "bytes/status.h"

struct FileContextTD;

// Callbacks run with the current stream at the value (direct case) or just
// after the referenced object's "obj". They must not leave the object.
using ValueReaderFn = Status (*)(FileContextTD* ctx);
using ValueReaderArgFn = Status (*)(FileContextTD* ctx, void* arg);

// A reference that leads nowhere counts as an absent value: kOk, the stream
// after "R".
[[nodiscard]] Status ReadResolvedValue(FileContextTD* ctx, ValueReaderFn reader);
// The same, but a reference that leads nowhere answers SeekObject's code
// (the stream after "R").
[[nodiscard]] Status ReadResolvedValueWith(FileContextTD* ctx, void* arg, ValueReaderArgFn reader);

// ---- Shared callbacks ----

// Sets ctx->reading.streamLength from one number token; kRead when the token is not a number.
Status ReadLengthValue(FileContextTD* ctx);

// Destination of ReadIntArrayValue: at most `capacity` values are stored;
// `count` receives how many were.
struct IntArrayOutTD {
  int32_t* values = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
};
// A ValueReaderArgFn whose arg is an IntArrayOutTD*. Nested arrays are
// flattened; numbers beyond the capacity are dropped.
Status ReadIntArrayValue(FileContextTD* ctx, void* intArray);

// Keeps the two elements of the trailer's /ID (with their delimiters): the
// first in the encryption block, the second in ctx->file.secondFileId; only the
// first /ID read counts. kBadId when the first element is not a string.
Status ReadTrailerIdValue(FileContextTD* ctx);

// ---- String readers ----
// identity: the object whose key decrypts the string; null means the Info
// dictionary's reference. A value that is not a string gives 0 bytes and kOk.
// A string the security handler cannot decrypt is delivered raw (with its
// delimiters) and the result is kSyntax.

// *n in: the literal-string limit hint; out: the bytes delivered. At most
// `capacity` bytes are written (the rest of the string is dropped); the
// destination's first `capacity` bytes are zeroed first. No NUL is added
// beyond the delivered bytes.
Status ReadStringBytes(FileContextTD* ctx, const ObjRefTD* identity, uint8_t* destination, int32_t* n,
                       int32_t capacity);

Status ReadStringValue(FileContextTD* ctx, const ObjRefTD* identity, std::string* out);

// How ReadTextString delivers the text.
enum class TextStringForm {
  kRaw,        // as read (escapes undone), at most 256 bytes
  kConverted,  // converted to the target encoding, at most 512 bytes
};

// Follows an indirect reference first. Never more than `capacity` bytes
// (destination zeroed first).
Status ReadTextString(FileContextTD* ctx, const ObjRefTD* identity, const char* targetEncoding,
                      uint8_t* destination, int32_t capacity, int32_t* count, TextStringForm form);

// Appends the bytes of the hex digits among body's first *n characters (non
// digits skipped, an odd last digit dropped); *n becomes the bytes appended.
void DecodeHexStringBody(std::string* out, const std::string& body, int32_t* n);

// Limits of the text-string copy.
constexpr int32_t kTextStringPlainLimit = 256;
constexpr int32_t kTextStringConvertedLimit = 512;
