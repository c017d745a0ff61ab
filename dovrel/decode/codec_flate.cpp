#include "decode/codec_flate.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>

#include "bytes/memory_stream.h"
#include "decode/adler32.h"

namespace {

constexpr int32_t kChunk = 5120;

// Releases what one Flate call holds, on every way out.
struct FlateWork {
  uint8_t* chunk = nullptr;
  void* stream = nullptr;
  ~FlateWork() {
    FreeAndNull(&chunk);
    if (stream != nullptr) MemFileClose(stream);
  }
  int Start() {
    if (AllocCodecBlock(&chunk, kChunk) != CODEC_OK) return CODEC_ERR_MEMORY;
    stream = MemFileOpen();
    return stream != nullptr ? CODEC_OK : CODEC_ERR_MEMORY;
  }
  int Write(int32_t n) {
    if (n <= 0) return CODEC_OK;
    return MemFileWrite(chunk, 1, n, stream) == n && MemFileError(stream) == 0 ? CODEC_OK
                                                                               : CODEC_ERR_MEMORY;
  }
  int AppendTo(CodecBufferTD* output) {
    MemFileSeek(stream, 0, 0);
    return AppendMemStreamToCodecBuffer(output, static_cast<CMemoryStream*>(stream));
  }
};

}  // namespace

namespace {

// First block for an inflate: a few times the packed size covers most content
// streams in one go without reserving much for the rest.
constexpr int64_t kFirstBlockMin = 16 * 1024;
constexpr int64_t kFirstBlockMax = 16 * 1024 * 1024;
// Slack past the decoded bytes that is handed back to the allocator.
constexpr int64_t kKeptSlack = 64 * 1024;
// An output past this size no longer doubles its block: the block goes at
// once to the most the output may reach. Only address space is taken (pages
// count once written), and a large output is never copied while it grows,
// which would hold the old block beside the new one.
constexpr int64_t kReserveWholeFrom = 4 * 1024 * 1024;

// Ends the zlib stream on every way out.
struct InflateEnd {
  z_stream* zs;
  ~InflateEnd() { inflateEnd(zs); }
};

// Frees a scratch buffer on every way out.
struct ScratchBuffer {
  CodecBufferTD buffer{};
  ~ScratchBuffer() { ReleaseCodecBuffer(&buffer); }
};

// The checksum after the data, read where zlib left off: at the stream's end
// it has taken exactly the four trailer bytes after the deflate data.
bool TrailerMatches(const z_stream& zs, const uint8_t* first, uint32_t adler) {
  constexpr int64_t kHeaderAndTrailer = 6;
  if (zs.next_in - first < kHeaderAndTrailer) return false;
  const uint8_t* t = zs.next_in - 4;
  const uint32_t stored = static_cast<uint32_t>(t[0]) << 24 | static_cast<uint32_t>(t[1]) << 16 |
                          static_cast<uint32_t>(t[2]) << 8 | t[3];
  return stored == adler;
}

// Inflates into output's block from its position, which must be its length.
// On failure the position and length are back where they were. stopAt > 0:
// ends once that many bytes are out (no checksum is then seen).
int InflateInPlace(const uint8_t* next, int32_t available, CodecBufferTD* output, int32_t stopAt) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return CODEC_ERR_FLATE;
  InflateEnd ending{&zs};
  // zlib's own Adler-32 is plain C; ours runs a block at a time and is checked
  // against the trailer below, only when the stream reaches its end as before.
  if (inflateValidate(&zs, 0) != Z_OK) return CODEC_ERR_FLATE;
  uint32_t adler = kAdler32Start;
  zs.next_in = const_cast<uint8_t*>(next);
  zs.avail_in = static_cast<uInt>(available);

  const int64_t base = output->position;
  const int64_t limit = GetCodecOutputLimit();
  // Room for one byte past the limit tells a stream that outgrows it.
  const bool stops = stopAt > 0 && stopAt <= limit;
  const int64_t most = std::min<int64_t>(base + (stops ? stopAt : limit + 1), INT32_MAX);
  const int64_t first =
      std::min(most, base + std::clamp<int64_t>(4 * static_cast<int64_t>(available), kFirstBlockMin,
                                                kFirstBlockMax));
  int64_t end = base;
  int rc = CODEC_OK;
  bool reservedWhole = false;
  if (output->capacity < first) rc = ResizeCodecBlock(output, static_cast<int32_t>(first));
  while (rc == CODEC_OK) {
    if (end == output->capacity) {
      const int64_t grown = std::min(most, base + 2 * (end - base));
      if (grown <= end) {
        rc = CODEC_ERR_MEMORY;  // no bigger block can be addressed
        break;
      }
      // Where the whole reach cannot be had, doubling goes on.
      reservedWhole = end - base >= kReserveWholeFrom && grown < most &&
                      ResizeCodecBlock(output, static_cast<int32_t>(most)) == CODEC_OK;
      if (!reservedWhole) rc = ResizeCodecBlock(output, static_cast<int32_t>(grown));
      if (rc != CODEC_OK) break;
    }
    const int64_t room = std::min<int64_t>(output->capacity, most) - end;
    zs.next_out = output->data + end;
    zs.avail_out = static_cast<uInt>(room);
    const int z = inflate(&zs, Z_NO_FLUSH);
    if (z != Z_OK && z != Z_STREAM_END && z != Z_BUF_ERROR) {
      rc = CODEC_ERR_FLATE;  // bad header, bad data, dictionary asked for
      break;
    }
    const int64_t got = room - static_cast<int64_t>(zs.avail_out);
    adler = UpdateAdler32(adler, output->data + end, static_cast<size_t>(got));
    end += got;
    if (stops && end == most) break;  // the bytes wanted are out
    if (end - base > limit) {
      rc = CODEC_ERR_MEMORY;  // the stream would outgrow the output limit
      break;
    }
    if (z == Z_STREAM_END) {
      if (!TrailerMatches(zs, next, adler)) rc = CODEC_ERR_FLATE;
      break;
    }
    // Z_BUF_ERROR: no progress possible. Input used up and output not full: a
    // truncated stream keeps what was decoded.
    if (z == Z_BUF_ERROR || (zs.avail_in == 0 && zs.avail_out != 0)) break;
  }
  if (rc != CODEC_OK) {
    output->position = output->length = static_cast<int32_t>(base);
    return rc;
  }
  output->position = output->length = static_cast<int32_t>(end);
  // A block taken whole keeps slack up to its data's size: its pages past
  // the data were never written, and a shrink may copy the data.
  const int64_t slack = output->capacity - end;
  if (slack > kKeptSlack && (!reservedWhole || slack > end)) {
    // A failed shrink keeps the larger block, which is still sound.
    (void)ResizeCodecBlock(output, std::max<int32_t>(output->length, 1));
  }
  return CODEC_OK;
}

}  // namespace

int InflateData(CodecBufferTD* input, CodecBufferTD* output, int32_t most) {
  int32_t start = input->position < input->length ? input->position : input->length;
  if (start < 0) start = 0;
  const int32_t available = input->length - start;
  input->position = input->length;
  if (available <= 0 || input->data == nullptr) return CODEC_OK;  // nothing to inflate

  if (output->position == output->length) {
    return InflateInPlace(input->data + start, available, output, most);
  }
  // Bytes after the position must survive a failure, so decode aside first.
  ScratchBuffer scratch;
  const int rc = InflateInPlace(input->data + start, available, &scratch.buffer, most);
  if (rc != CODEC_OK) return rc;
  return AppendToCodecBuffer(output, scratch.buffer.data, scratch.buffer.length);
}

int DeflateData(CodecBufferTD* input, CodecBufferTD* output) {
  RewindCodecBuffer(output, 1);
  z_stream zs{};
  if (deflateInit(&zs, 9) != Z_OK) return CODEC_ERR_FLATE;

  FlateWork work;
  int rc = work.Start();
  if (rc != CODEC_OK) {
    deflateEnd(&zs);
    return rc;
  }
  const int32_t available = input->length > 0 ? input->length : 0;
  zs.next_in = available > 0 ? input->data : nullptr;
  zs.avail_in = static_cast<uInt>(available);

  int z = Z_OK;
  do {
    zs.next_out = work.chunk;
    zs.avail_out = kChunk;
    z = deflate(&zs, zs.avail_in > 0 ? Z_NO_FLUSH : Z_FINISH);
    if (z == Z_STREAM_ERROR) {
      deflateEnd(&zs);
      return CODEC_ERR_FLATE;
    }
    rc = work.Write(kChunk - static_cast<int32_t>(zs.avail_out));
    if (rc != CODEC_OK) {
      deflateEnd(&zs);
      return rc;
    }
  } while (z != Z_STREAM_END);

  if (deflateEnd(&zs) != Z_OK) return CODEC_ERR_FLATE;
  return work.AppendTo(output);
}
