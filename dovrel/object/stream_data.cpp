#include "object/stream_data.h"

#include <dovrel/pdf_result.h>

#include <climits>
#include <limits>
#include <cstring>
#include <string>
#include <vector>

#include "bytes/byte_buffer.h"
#include "decode/filter_list.h"
#include "decode/security_handler.h"
#include "object/decoded_stream_cache.h"
#include "object/file_context.h"
#include "object/filter_reader.h"
#include "object/object_decryption.h"
#include "object/object_locator.h"
#include "object/tokenizer.h"
#include "object/value_reader.h"
#include "object/xref_table.h"

namespace {

// Bytes between the read position and the end of the stream; -1 when unknown.
int64_t RemainingStreamBytes(std::istream* stream) {
  std::streambuf* buffer = stream->rdbuf();
  if (!buffer || stream->fail()) return -1;
  const std::streampos here = buffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
  if (here == std::streampos(-1)) return -1;
  const std::streampos end = buffer->pubseekoff(0, std::ios_base::end, std::ios_base::in);
  buffer->pubseekpos(here, std::ios_base::in);
  if (end == std::streampos(-1) || end < here) return -1;
  return static_cast<int64_t>(end - here);
}


constexpr char kEndStream[] = "endstream";
constexpr int32_t kEndStreamLength = 9;
// From just after "endobj" back to where a "endstream" directly in front of
// it would begin: strlen("endobj") + 10.
constexpr int64_t kSearchBackFromEndobj = 16;
// Bytes between the data and the next object in a tidy file: EOL "endstream"
// EOL "endobj" EOL.
constexpr int64_t kTidyTail = 17;

bool ReadsEndStreamAt(std::istream* in, int64_t position) {
  SeekStream(in, position, 0);
  std::string token;
  return Ok(ReadStreamToken(in, token)) && token == kEndStream;
}

// Where the "endobj" just read begins: the read may also have taken the
// delimiter after it.
int64_t EndobjStart(std::istream* in, int64_t after) {
  constexpr int64_t n = sizeof "endobj" - 1;
  char text[n + 1] = {};
  SeekStream(in, after - n - 1, 0);
  const bool withDelimiter = Ok(ReadStreamBlock(text, 1, n, in)) && std::memcmp(text, "endobj", n) == 0;
  in->clear();
  return withDelimiter ? after - n - 1 : after - n;
}

// Sets the length slot to the data from s up to `end`, less one line end in
// front of it, and goes back to s.
Status EndDataAt(FileContextTD* ctx, std::istream* in, int64_t s, int64_t end) {
  int64_t dataEnd = end;
  if (end - s >= 1) {
    char tail[2] = {};
    const int64_t from = end - s >= 2 ? end - 2 : end - 1;
    SeekStream(in, from, 0);
    if (!Ok(ReadStreamBlock(tail, 1, static_cast<int32_t>(end - from), in))) return Status::kRead;
    const char last = tail[end - from - 1];
    if (last == '\n' && end - from == 2 && tail[0] == '\r') dataEnd = end - 2;
    else if (last == '\n' || last == '\r') dataEnd = end - 1;
  }
  SeekStream(in, s, 0);
  const int64_t repaired = dataEnd - s;
  if (repaired < 0 || repaired > INT32_MAX) return Status::kSyntax;
  ctx->reading.streamLength = static_cast<int32_t>(repaired);
  return Status::kOk;
}

}  // namespace

// Bytes of the stream, or -1 when it cannot be sized. The read position is
// kept.
int64_t StreamSize(std::istream* in) {
  const int64_t here = TellStream(in);
  if (here < 0) return -1;
  SeekStream(in, 0, 2);
  const int64_t size = TellStream(in);
  SeekStream(in, here, 0);
  return size;
}

Status RepairStreamLength(FileContextTD* ctx, int32_t objectNumber, int32_t generation) {
  const XrefEntryTD* entry = FindXrefEntry(&ctx->file.xrefTable, objectNumber, generation);
  if (entry == nullptr || entry->type >= 2) return Status::kOk;
  std::istream* in = ctx->reading.input;
  const int64_t s = TellStream(in);
  if (s < 0) return Status::kRead;
  const int64_t size = StreamSize(in);
  const int64_t l = ctx->reading.streamLength;
  // A length that points outside the file cannot be probed; it is searched for.
  const bool plausible = l >= 0 && size >= 0 && s + l <= size;

  if (plausible) {
    const int64_t gap = static_cast<int64_t>(entry->endOffset) - s - l;
    if (gap == 0 || gap == kTidyTail) return Status::kOk;
    if (ReadsEndStreamAt(in, s + l)) {
      SeekStream(in, s, 0);
      return Status::kOk;
    }
  }

  // The object ends at "endobj"; where no such token follows (it may be
  // glued to other bytes), at the next object the table knows.
  const int64_t nextObject = entry->endOffset > s ? entry->endOffset : -1;
  SeekStream(in, s, 0);
  const Status skipped = SkipToKeyword(in, "endobj");
  int64_t objectEnd = -1;
  int64_t position = -1;
  if (Ok(skipped)) {
    const int64_t after = TellStream(in);
    objectEnd = EndobjStart(in, after);
    position = after - kSearchBackFromEndobj;
  } else if (nextObject > 0 && (size < 0 || nextObject <= size)) {
    in->clear();
    objectEnd = nextObject;
    position = objectEnd - kEndStreamLength;
  } else {
    return skipped;
  }

  // Backward search for "endstream", one byte at a time, not below S.
  char window[kEndStreamLength];
  bool found = false;
  std::string token;
  while (!found) {
    if (position < s) {
      // No "endstream" inside the object. A length ending at "endobj"
      // stands; otherwise the data run to the end of the object, never
      // into the next one.
      if (plausible) {
        SeekStream(in, s + l, 0);
        if (Ok(ReadStreamToken(in, token)) && token == "endobj") {
          SeekStream(in, s, 0);
          return Status::kOk;
        }
        in->clear();
      }
      return EndDataAt(ctx, in, s, nextObject > 0 && nextObject < objectEnd ? nextObject : objectEnd);
    }
    SeekStream(in, position, 0);
    if (!Ok(ReadStreamBlock(window, 1, kEndStreamLength, in))) return Status::kRead;
    if (std::memcmp(window, kEndStream, kEndStreamLength) == 0) {
      position -= 2;  // onto the two bytes in front of "endstream"
      found = true;
    } else {
      --position;
    }
  }

  SeekStream(in, position, 0);
  char tail[2];
  if (!Ok(ReadStreamBlock(tail, 1, 2, in))) return Status::kRead;
  const int64_t p = TellStream(in);
  int64_t dataEnd = p;
  if (tail[0] == '\r' && tail[1] == '\n') dataEnd = p - 2;
  else if (tail[1] == '\n' || tail[1] == '\r' || tail[1] == ' ') dataEnd = p - 1;

  const int64_t repaired = dataEnd - s;
  SeekStream(in, s, 0);
  ctx->reading.streamLength = repaired < INT32_MIN ? INT32_MIN : static_cast<int32_t>(repaired > INT32_MAX ? INT32_MAX : repaired);
  return repaired < 0 ? Status::kSyntax : Status::kOk;
}

Status ReadStreamData(FileContextTD* ctx, ByteBufferTD* out, FilterListTD* list, int32_t expectKeyword,
                      const ObjRefTD* repairRef, CDecodedStreamCache* cache,
                      std::shared_ptr<const std::vector<uint8_t>>* shared) {
  if (shared != nullptr) shared->reset();
  std::istream* in = ctx->reading.input;
  if (expectKeyword != 0) {
    const Status skipped = SkipToKeyword(in, "stream");
    if (!Ok(skipped)) return skipped;
  }
  // The tokenizer consumed the character after the keyword: start the
  // end-of-line test on it.
  SeekStream(in, -1, 1);
  for (;;) {
    char c = 0;
    if (!Ok(ReadStreamChar(in, &c))) return Status::kRead;
    if (c == '\r') continue;
    if (c == '\n') break;
    if (!Ok(UnreadStreamChar(in))) return Status::kRead;
    break;
  }

  if (repairRef != nullptr) {
    const Status repaired = RepairStreamLength(ctx, repairRef->objectNumber, repairRef->generation);
    if (!Ok(repaired)) return repaired;
  }

  const int32_t n = ctx->reading.streamLength;
  if (n < 0) return Status::kSyntax;
  // Never size the buffer beyond the bytes really there: a longer /Length
  // would be a short read anyway.
  const int64_t here = TellStream(in);
  const int64_t size = StreamSize(in);
  if (here < 0 || size < 0 || n > size - here || n == INT32_MAX) return Status::kRead;
  // The caller's buffer is filled in place and emptied on any failure from here.
  OwnedByteBuffer body(out);
  if (!Ok(ResetByteBuffer(body.get(), n + 1))) return Status::kNoMemory;
  if (n > 0 && !Ok(ReadStreamBlock(body->data, 1, n, in))) return Status::kRead;
  body->length = n;

  if (ctx->security.encryptState != 0) {
    int32_t count = body->length;
    DecryptStreamData(ctx, ctx->security.encryptInfo, ctx->reading.objectNumber, ctx->reading.objectGeneration, body->data, &count);
    body->length = count < 0 ? 0 : (count > n ? n : count);
  }

  // Bytes without filters are their own decoding: nothing to keep. A
  // caller that reads only a prefix takes a whole decoding kept before; its
  // own is kept only when it ended before the prefix did (it is then whole).
  if (cache != nullptr && body->length > 0 && !list->entries.empty() && CDecodedStreamCache::CanKeep(*list)) {
    if (shared != nullptr) {
      *shared = cache->Share(*body.get(), *list);
      if (*shared != nullptr) return Status::kOk;  // body frees the encoded bytes, out ends empty
    }
    if (cache->Find(*body.get(), *list, body.get())) {
      *out = body.Release();
      return Status::kOk;
    }
    // The chain as it stands now and the bytes it receives: the key of the result.
    FilterListTD chain;
    chain.entries = list->entries;
    const std::vector<uint8_t> encoded(body->data, body->data + body->length);
    const Status decoded = ApplyFilterChain(&body, list);
    if (!Ok(decoded)) return decoded;
    if (list->mostOutput == 0 || body->length < list->mostOutput) cache->Store(encoded, chain, *body.get());
    *out = body.Release();
    return Status::kOk;
  }
  const Status decoded = ApplyFilterChain(&body, list);
  if (!Ok(decoded)) return decoded;
  *out = body.Release();
  return Status::kOk;
}

Status ReadRawStreamData(FileContextTD* ctx, const ObjRefTD* repairRef, ByteBufferTD* buffer,
                         std::istream* stream, int expectKeyword) {
  if (!ctx || !buffer || !stream) return Status::kRead;
  if (expectKeyword) {
    const Status skipped = SkipToKeyword(stream, "stream");
    if (!Ok(skipped)) return skipped;
  }
  // The line end after "stream": CRs, then one LF.
  for (;;) {
    char c = 0;
    if (!Ok(ReadStreamChar(stream, &c))) return Status::kRead;
    if (c == '\r') continue;
    if (c != '\n' && !Ok(UnreadStreamChar(stream))) return Status::kRead;
    break;
  }
  if (repairRef) {
    const Status repaired = RepairStreamLength(ctx, repairRef->objectNumber, repairRef->generation);
    if (!Ok(repaired)) return repaired;
  }
  // A /Length that is negative or runs past the data is refused before any
  // allocation, so a hostile length cannot ask for more than the file holds.
  const int64_t length = ctx->reading.streamLength;
  const int64_t remaining = RemainingStreamBytes(stream);
  if (length < 0 || remaining < 0 || length > remaining ||
      length + 1 > std::numeric_limits<int32_t>::max()) {
    return Status::kRead;
  }
  if (!Ok(ResetByteBuffer(buffer, static_cast<int32_t>(length + 1)))) return Status::kNoMemory;
  if (!Ok(ReadStreamBlock(buffer->data, 1, static_cast<int32_t>(length), stream))) return Status::kRead;
  buffer->length = static_cast<int32_t>(length);
  buffer->position = 0;
  return Status::kOk;
}
