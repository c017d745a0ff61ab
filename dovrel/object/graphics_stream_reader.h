#pragma once
// Stream dictionaries read as values: the Length, Filter and DecodeParms
// entries made into the stream's length and filter chain, and the body of a
// stream value read and decoded. Every stream's chain is built here from its
// dictionary, object and cross-reference streams' included. The entries
// fill it key by key in file order, so parameters written before the filter
// names still reach the entries of those filters.

#include <cstdint>
#include <memory>
#include <vector>

#include <dovrel/pdf_basic_types.h>

#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "bytes/status.h"

class CDecodedStreamCache;
struct ByteBufferTD;
struct FileContextTD;
struct FilterListTD;

// A Filter value (a name, an array of names, null, or a reference to one):
// kFilter for a name outside the supported set (the chain stays as far as
// it was built), kRead for a reference that cannot be reached.
[[nodiscard]] Status AddFilterValue(FileContextTD* ctx, const PdfValue& value, FilterListTD* list);

// A DecodeParms value (a dictionary, null, an array of them, or a reference
// to one) into the entries at the list's cursor. kRead for a reference that
// cannot be reached, a Columns or Rows that is no number, or JBIG2Globals
// that is no stream.
[[nodiscard]] Status AddDecodeParmsValue(FileContextTD* ctx, const PdfValue& value, FilterListTD* list);

// A Length value into ctx->reading.streamLength; a reference that leads
// nowhere leaves it as it was. kRead when the value is no number.
[[nodiscard]] Status ReadLengthEntry(FileContextTD* ctx, const PdfValue& value);

// Every Length, Filter and DecodeParms entry of dict, in file order. A
// Filter that names an unsupported filter is not an error here (the chain
// stays as far as it was built); the other entries' failures end the walk.
[[nodiscard]] Status ReadStreamDictEntries(FileContextTD* ctx, const PdfValue& dict, FilterListTD* list);

// Reads, decrypts and decodes (through list, which may be empty) the body
// of a stream value: ctx->reading.streamLength bytes, repaired for
// repairRef when given. The reader's input and object are left as they
// were. cache and shared (may be null): as ReadStreamData takes them.
// ReadStreamData's answers; kState when the value is no stream.
[[nodiscard]] Status ReadStreamValueData(FileContextTD* ctx, const PdfValue& stream, ByteBufferTD* out,
                                         FilterListTD* list, const ObjRefTD* repairRef,
                                         CDecodedStreamCache* cache = nullptr,
                                         std::shared_ptr<const std::vector<uint8_t>>* shared = nullptr);

// What reading a stream object's body met.
struct StreamBodyTD {
  bool lengthSeen = false;  // a Length entry was read
  bool streamKey = false;   // a Length, Filter or DecodeParms entry was read
  bool atData = false;      // the object is a stream: its data follow the dictionary
  int32_t length = 0;       // the Length in force after the entries (0 without one)
  Status dataResult = Status::kOk;  // what reading the body answered (when it was read)
};

// The parsed body of a stream object (object: a dictionary or stream, as
// LoadObject gives it): its entries made into the chain and, with readData,
// its body decoded into out (info->dataResult holds the answer; the Length
// is not repaired). kOk, or the failure of an entry (what was met stays in
// *info). The reader's input, object and stream length stay as they were.
// mostBytes > 0: a caller that reads no further than that many decoded bytes;
// out then ends there and the rest is not decoded.
[[nodiscard]] Status ReadStreamBody(FileContextTD* ctx, const PdfValue& object, ByteBufferTD* out, StreamBodyTD* info,
                                    bool readData = true, int32_t mostBytes = 0);

// A whole stream given as a reference (content streams, JBIG2Globals): its
// own entries, the length repaired, and a body that cannot be read or
// decoded giving 0 with out empty (position = length), but kNoMemory when
// memory ran out. kState
// when the value is no stream, kRead when a reference leads nowhere.
// mostBytes > 0: out ends after that many decoded bytes, the rest not decoded.
[[nodiscard]] Status LoadStreamValue(FileContextTD* ctx, const PdfValue& value, ByteBufferTD* out,
                                     int32_t mostBytes = 0);
