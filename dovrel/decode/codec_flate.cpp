#include "decode/codec_flate.h"

#include <zlib.h>

#include <cstdlib>

#include "bytes/memory_stream.h"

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

int InflateData(CodecBufferTD* input, CodecBufferTD* output) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return CODEC_ERR_FLATE;

  FlateWork work;
  int rc = work.Start();
  if (rc != CODEC_OK) {
    inflateEnd(&zs);
    return rc;
  }

  int32_t start = input->position < input->length ? input->position : input->length;
  if (start < 0) start = 0;
  const int32_t available = input->length - start;
  input->position = input->length;
  zs.next_in = available > 0 ? input->data + start : nullptr;
  zs.avail_in = available > 0 ? static_cast<uInt>(available) : 0;

  const int64_t limit = GetCodecOutputLimit();
  int64_t produced = 0;
  for (;;) {
    zs.next_out = work.chunk;
    zs.avail_out = kChunk;
    const int z = inflate(&zs, Z_NO_FLUSH);
    if (z != Z_OK && z != Z_STREAM_END && z != Z_BUF_ERROR) {
      rc = CODEC_ERR_FLATE;  // bad header, bad data, bad check, dictionary asked for
      break;
    }
    const int32_t got = kChunk - static_cast<int32_t>(zs.avail_out);
    produced += got;
    if (produced > limit) {
      rc = CODEC_ERR_MEMORY;  // the stream would outgrow the output limit
      break;
    }
    rc = work.Write(got);
    if (rc != CODEC_OK || z == Z_STREAM_END) break;
    // Z_BUF_ERROR: no progress possible. Input used up and output drained: a
    // truncated stream keeps what was decoded.
    if (z == Z_BUF_ERROR || (zs.avail_in == 0 && zs.avail_out != 0)) break;
  }
  inflateEnd(&zs);
  if (rc != CODEC_OK) return rc;
  return work.AppendTo(output);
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
