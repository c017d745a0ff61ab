#pragma once
// Reading stream bodies: the "stream" keyword and its line end, the length
// (with the repair of a wrong /Length), decryption and the filter chain. A
// whole stream value is loaded by graphics_stream_reader.h.

#include <cstdint>
#include <istream>
#include <memory>
#include <vector>

#include <dovrel/pdf_basic_types.h>

#include "bytes/status.h"

// Bytes of the stream, or -1 when it cannot be sized. The read position is
// kept.
int64_t StreamSize(std::istream* in);

struct FileContextTD;
struct ByteBufferTD;
struct FilterListTD;
class CDecodedStreamCache;

// Reads, decrypts and decodes the body that follows a stream dictionary,
// ctx->reading.streamLength bytes (after repairing it for repairRef when given).
// expectKeyword: skip to "stream" first. out holds the decoded bytes.
// cache (may be null): where the same bytes decoded before are looked up
// and the result is kept. kRead, kSyntax, kNoMemory or a codec's answer on
// failure, with out emptied once its filling began. shared (may be null,
// used with cache): bytes found kept are handed out there, out left empty,
// in place of a copy into out.
[[nodiscard]] Status ReadStreamData(FileContextTD* ctx, ByteBufferTD* out, FilterListTD* list, int32_t expectKeyword,
                                    const ObjRefTD* repairRef, CDecodedStreamCache* cache = nullptr,
                                    std::shared_ptr<const std::vector<uint8_t>>* shared = nullptr);

// Corrects ctx->reading.streamLength when the stored /Length does not end at
// "endstream". The input stands at the first data byte. kSyntax when the
// repaired length is negative, or a read failure.
Status RepairStreamLength(FileContextTD* ctx, int32_t objectNumber, int32_t generation);

// Reads ctx->reading.streamLength raw bytes of a stream body into buffer (no filters,
// no decryption). repairRef: object whose /Length may be corrected, or null.
Status ReadRawStreamData(FileContextTD* ctx, const ObjRefTD* repairRef, ByteBufferTD* buffer,
                         std::istream* stream, int expectKeyword);
