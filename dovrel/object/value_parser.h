#pragma once
// Parses an indirect object's body into a PdfValue, over the raw tokenizer.
// Tolerant: a dictionary or array cut short by
// "endobj", "obj", "stream" or the end of the data ends there with what was
// read; a dictionary key that is not a name is passed over; "N G R" inside
// arrays and dictionaries becomes a reference. Bounded: containers nested
// deeper than kMaxValueDepth are passed over, a parse keeps at most
// kMaxValueElements values, strings and names are cut by the tokenizer's
// limits. No recursion: the open containers are an explicit stack.
//
// Strings are decrypted with the object's key when the document is
// encrypted, as the string readers do: not inside an object stream (its
// data were decrypted whole), not with the Identity string filter.

#include <cstddef>
#include <cstdint>

#include <dovrel/pdf_basic_types.h>

#include "object/object_bounds.h"
#include "object/pdf_value.h"
#include "bytes/status.h"

struct FileContextTD;

// What a parse met besides the value.
struct ParseNotesTD {
  bool cutShort = false;       // a container ended at endobj/obj/stream/end of data
  bool depthCut = false;       // containers beyond kMaxValueDepth were passed over
  bool elementsCut = false;    // values beyond kMaxValueElements were dropped
  bool decryptFailed = false;  // a string was kept as read (the handler could not decrypt it)
};

// Reads the body of object `identity` from ctx->reading.input, which stands
// just after its "obj". A dictionary followed by "stream" becomes a stream
// whose data lie after that keyword (the input is left there). kOk (with
// whatever was read, null for an empty body), or kRead when the input fails
// before any token.
[[nodiscard]] Status ParseObjectBody(FileContextTD* ctx, const ObjRefTD& identity, PdfValue* out,
                                     ParseNotesTD* notes = nullptr);

// Reads one value from bytes that belong to no object (a content stream's
// own dictionaries): strings are not decrypted, the content was as a whole.
// kOk (null for no value), or kRead when the bytes hold no token.
[[nodiscard]] Status ParseValueBytes(const uint8_t* bytes, size_t length, PdfValue* out);
