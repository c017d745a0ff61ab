#pragma once
// The data of a stream object whose dictionary a reader has already taken as
// a value: the object's Length, Filter and DecodeParms are read as the stream
// readers read them (the last Length in force, the filter chain built key by
// key), then its body decoded. The body of a stream is the file's layout,
// so this stays a walk of the file's tokens.

#include <cstdint>

#include <dovrel/pdf_basic_types.h>

struct FileContextTD;
struct ByteBufferTD;

struct StreamObjectReadTD {
  bool lengthSeen = false;   // a Length key was met
  bool streamKey = false;    // a Length, Filter or DecodeParms key was met
  bool objectEnded = false;  // a value of the dictionary ran into the object's end
  bool atData = false;       // the "stream" keyword followed the dictionary
  int32_t length = 0;        // the Length in force after the dictionary
  int dataResult = 0;        // what reading the body answered (when it was read)
};

// Whether ReadStreamObjectData reads the body once the dictionary is walked.
enum class StreamBodyRead {
  kData,
  kDataUnlessEnded,  // not when a value ran into the object's end
  kDictionaryOnly,
};

// Enters object ref and walks its dictionary; with kData, the body that
// follows "stream" is decoded into out (walk->dataResult holds the answer;
// the Length is not repaired). 0; the code of entering the object; or the
// failure of a value's read (what was met stays in *walk). The reader's
// position, object and stream length come back as they were.
[[nodiscard]] int ReadStreamObjectData(FileContextTD* ctx, const ObjRefTD& ref, ByteBufferTD* out,
                                       StreamObjectReadTD* walk, StreamBodyRead body = StreamBodyRead::kData);
