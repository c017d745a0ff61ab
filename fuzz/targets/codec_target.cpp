// One decoding step through the codec dispatch, with filter parameters taken
// from the input's first bytes; optionally a second step on the result (a
// filter chain) and, for the codecs that encode, a round trip whose result
// must equal the data.
//
// Header (kCodecFuzzHeaderSize bytes); a value byte of 0xF8 or more picks one
// of the extreme values instead of its own value:
//   0 kind             1 predictor        2 colors           3 bitsPerComponent
//   4-5 columns (LE)   6-7 rows (LE)      8 earlyChange      9 lzwForm
//   10 gifParam        11 blackIs1        12 k (signed)      13 encodedByteAlign
//   14 flags           15 bit 0: round trip; bit 1: JBIG2Globals in front of
//                         the data; bits 4-7: kind of a second step
//
// With bit 1 of byte 15 the body is split as a /JBIG2Globals stream and its
// image stream are: two bytes (LE) give the globals' length (cut to what the
// body holds), then the globals, then the data.

#include <algorithm>
#include <cstring>
#include <vector>

#include "decode/codec_buffer.h"
#include "decode/codec_dispatch.h"
#include "fuzz_targets.h"
#include "decode/filter_list.h"

namespace fuzz_codec {

enum CodecFault : int {
  kFaultBufferState = 1,  // position <= length <= capacity broken, or data missing
  kFaultOutputLimit = 2,  // more output than the limit allows
  kFaultRoundTrip = 3,    // decode(encode(x)) != x
};

constexpr int32_t kExtremes[8] = {0, -1, INT32_MIN, INT32_MAX, 0x10000, 0x7FFFFFF0, 1 << 24, -65536};

int32_t Value(uint8_t b) { return b >= 0xF8 ? kExtremes[b - 0xF8] : b; }

int32_t Value16(uint8_t lo, uint8_t hi) {
  if (hi >= 0xF8) return kExtremes[hi - 0xF8];
  return static_cast<int32_t>(lo | (hi << 8));
}

FilterParamsTD ParamsFromHeader(const uint8_t* h) {
  FilterParamsTD p;
  p.kind = Value(h[0]);
  p.predictor = Value(h[1]);
  p.colors = Value(h[2]);
  p.bitsPerComponent = Value(h[3]);
  p.columns = Value16(h[4], h[5]);
  p.rows = Value16(h[6], h[7]);
  p.earlyChange = Value(h[8]);
  p.lzwForm = Value(h[9]);
  p.gifParam = Value(h[10]);
  p.blackIs1 = Value(h[11]);
  p.k = h[12] >= 0xF8 ? kExtremes[h[12] - 0xF8] : static_cast<int8_t>(h[12]);
  p.encodedByteAlign = Value(h[13]);
  p.flags = Value(h[14]);
  return p;
}

bool BufferSound(const CodecBufferTD& b) {
  if (b.position < 0 || b.length < 0 || b.capacity < 0) return false;
  if (b.position > b.length || b.length > b.capacity) return false;
  return b.capacity == 0 || b.data != nullptr;
}

// Owns the buffers of one input on every way out.
struct Buffers {
  CodecBufferTD input, output, second, encoded, decoded;
  Buffers() {
    InitCodecBuffer(&input);
    InitCodecBuffer(&output);
    InitCodecBuffer(&second);
    InitCodecBuffer(&encoded);
    InitCodecBuffer(&decoded);
  }
  ~Buffers() {
    ReleaseCodecBuffer(&input);
    ReleaseCodecBuffer(&output);
    ReleaseCodecBuffer(&second);
    ReleaseCodecBuffer(&encoded);
    ReleaseCodecBuffer(&decoded);
  }
};

int Decode(CodecBufferTD* in, CodecBufferTD* out, const FilterParamsTD& params) {
  // Any answer will do; the buffers must stay sound whatever it is.
  static_cast<void>(DecodeFilterData(in, out, &params));
  if (!BufferSound(*in) || !BufferSound(*out)) return kFaultBufferState;
  if (out->length > kFuzzCodecOutputLimit) return kFaultOutputLimit;
  return 0;
}

// Codecs with both directions in the library: the decoder must give back
// exactly what the encoder was given.
int RoundTrip(Buffers& b, int32_t kind) {
  if (kind != FILTER_FLATE && kind != FILTER_ASCIIHEX && kind != FILTER_ASCII85 &&
      kind != FILTER_RUNLENGTH) {
    return 0;
  }
  FilterParamsTD plain;
  plain.kind = kind;
  if (EncodeFilterData(&b.input, &b.encoded, &plain, 2) != CODEC_OK) return 0;
  if (!BufferSound(b.encoded)) return kFaultBufferState;
  if (DecodeFilterData(&b.encoded, &b.decoded, &plain) != CODEC_OK) return kFaultRoundTrip;
  if (b.decoded.length != b.input.length) return kFaultRoundTrip;
  if (b.input.length > 0 && std::memcmp(b.decoded.data, b.input.data, b.input.length) != 0) {
    return kFaultRoundTrip;
  }
  return 0;
}

}  // namespace fuzz_codec

int FuzzCodecOne(const uint8_t* data, size_t size) {
  using namespace fuzz_codec;
  if (size > kFuzzMaxInputSize || size < kCodecFuzzHeaderSize) return 0;
  const uint8_t* header = data;
  const uint8_t* body = data + kCodecFuzzHeaderSize;
  int32_t bodySize = static_cast<int32_t>(size - kCodecFuzzHeaderSize);

  FuzzOutputLimit limit;
  FilterParamsTD params = ParamsFromHeader(header);
  // The globals stay the harness's: the step only reads them.
  std::vector<uint8_t> globals;
  if ((header[15] & 2) != 0 && bodySize >= 2) {
    const int32_t wanted = body[0] | (body[1] << 8);
    const int32_t taken = std::min(wanted, bodySize - 2);
    globals.assign(body + 2, body + 2 + taken);
    body += 2 + taken;
    bodySize -= 2 + taken;
    params.jbig2Globals = globals.empty() ? nullptr : globals.data();
    params.jbig2GlobalsLength = static_cast<int32_t>(globals.size());
  }
  Buffers b;
  if (AppendCodecData(&b.input, body, bodySize) != CODEC_OK) return 0;

  int fault = Decode(&b.input, &b.output, params);
  if (fault != 0) return fault;

  // A second step over tens of megabytes takes seconds and finds nothing
  // new: fax rows of that size cost two header bytes.
  const int32_t secondKind = header[15] >> 4;
  if (secondKind != 0 && b.output.length <= 8 * 1024 * 1024) {
    FilterParamsTD next;
    next.kind = secondKind;
    fault = Decode(&b.output, &b.second, next);
    if (fault != 0) return fault;
  }
  if (header[15] & 1) fault = RoundTrip(b, params.kind);
  return fault;
}
