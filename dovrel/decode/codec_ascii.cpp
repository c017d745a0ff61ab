/*
 * Turns hexadecimal and base-85 text into bytes and back. The Data entries unpack a CodecBufferTD
 * and, except for the hex encoder, hand its bytes to a function taking a pointer and a length.
 * Output goes through a CCodecChunkWriter bound to the output buffer, and a successful run ends
 * with its Flush. A failed Put ends the run at once with the writer's own code.
 */
#include "decode/codec_ascii.h"

#include "bytes/char_class.h"
#include "decode/codec_writer.h"

namespace {

// Writes the four bytes of a group value, most significant first; keeps the
// first `count` of them.
int PutGroup(CCodecChunkWriter& out, uint32_t value, int count) {
  // 0x4D616E20 with count 3 gives 4D 61 6E; the low byte is dropped.
  const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return out.Put(bytes, count);
}

// Group value modulo 2^32: unsigned arithmetic wraps by definition.
uint32_t GroupValue(const uint8_t* digits) {
  uint32_t value = 0;
  // Horner's rule over digits 0 to 84, first digit most significant. "uuuuu" is 4437053124, which
  // wraps to 142085828.
  for (int i = 0; i < 5; ++i) value = value * 85u + static_cast<uint32_t>(digits[i] - '!');
  return value;
}

}  // namespace

int DecodeAsciiHexData(CodecBufferTD* input, CodecBufferTD* output) {
  return DecodeAsciiHex(input->data, input->length, output);
}

int DecodeAsciiHex(const uint8_t* bytes, int32_t length, CodecBufferTD* output) {
  CCodecChunkWriter out(output);
  int high = -1;  // first digit of a pair, waiting for its second
  for (int32_t i = 0; i < length; ++i) {
    const uint8_t c = bytes[i];
    if (c == '>') break;
    // White space may also stand between the two digits of a pair, since high is left as it is.
    if (IsHexDataWhite(c)) continue;
    const int v = HexDigitValue(c);
    if (v < 0) {
      // Flushing first brings the bytes already decoded to the output; a failure of the writer
      // outranks the bad digit.
      int rc = out.Flush();
      return rc != CODEC_OK ? rc : CODEC_ERR_HEXDIGIT;
    }
    if (high < 0) {
      high = v;
    } else {
      int rc = out.Put(static_cast<uint8_t>((high << 4) | v));
      if (rc != CODEC_OK) return rc;
      high = -1;
    }
  }
  if (high >= 0) {
    // An odd last digit counts as if a 0 followed: "4D7" gives 4D 70.
    int rc = out.Put(static_cast<uint8_t>(high << 4));
    if (rc != CODEC_OK) return rc;
  }
  return out.Flush();
}

int EncodeAsciiHexData(CodecBufferTD* input, CodecBufferTD* output) {
  static const char kDigits[] = "0123456789abcdef";
  CCodecChunkWriter out(output);
  for (int32_t i = 0; i < input->length; ++i) {
    const uint8_t b = input->data[i];
    const uint8_t pair[2] = {static_cast<uint8_t>(kDigits[b >> 4]), static_cast<uint8_t>(kDigits[b & 0xF])};
    int rc = out.Put(pair, 2);
    if (rc != CODEC_OK) return rc;
  }
  return out.Flush();
}

int DecodeAscii85Data(CodecBufferTD* input, CodecBufferTD* output) {
  // The start is clamped to 0..length, so a position past the end means no data rather than a
  // negative length.
  int32_t start = input->position < input->length ? input->position : input->length;
  if (start < 0) start = 0;
  return DecodeAscii85(input->data + (input->data != nullptr ? start : 0), input->length - start, output);
}

int DecodeAscii85(const uint8_t* bytes, int32_t length, CodecBufferTD* output) {
  CCodecChunkWriter out(output);
  uint8_t group[5];
  int count = 0;
  bool ended = false;
  int rc = CODEC_OK;
  for (int32_t i = 0; i < length && rc == CODEC_OK; ++i) {
    const uint8_t c = bytes[i];
    if (c < '!') continue;
    if (c == '~') {
      ended = true;
      break;
    }
    if (c == 'z') {
      // 'z' stands for a whole group of zeros, so it is valid only between groups.
      if (count != 0) {
        rc = out.Flush();
        return rc != CODEC_OK ? rc : CODEC_ERR_ASCII85;
      }
      rc = PutGroup(out, 0, 4);
      continue;
    }
    // 'z' and '~' were handled above, so what is skipped here can never be a digit.
    if (c > 'u') continue;
    group[count++] = c;
    if (count == 5) {
      rc = PutGroup(out, GroupValue(group), 4);
      count = 0;
    }
  }
  if (rc != CODEC_OK) return rc;
  // A short group of n digits holds n - 1 bytes, so a single digit left over gives nothing.
  if (count >= 2) {
    // Padding with the highest digit makes up for the digits cut off. Byte 4D is encoded as "9`";
    // padded with 'u' its top byte is 4D again, while padding with '!' would give 4C.
    for (int i = count; i < 5; ++i) group[i] = 'u';
    rc = PutGroup(out, GroupValue(group), count - 1);
    if (rc != CODEC_OK) return rc;
  }
  rc = out.Flush();
  if (rc != CODEC_OK) return rc;
  return ended ? CODEC_OK : CODEC_ERR_ASCII85;
}

int EncodeAscii85Data(CodecBufferTD* input, CodecBufferTD* output, int terminator) {
  return EncodeAscii85(input->data, input->length, output, terminator);
}

int EncodeAscii85(const uint8_t* bytes, int32_t length, CodecBufferTD* output, int terminator) {
  CCodecChunkWriter out(output);
  int line = 0;
  int32_t i = 0;
  int rc = CODEC_OK;
  auto digits = [](uint32_t value, uint8_t* five) {
    // Remainders come out lowest digit first, so the array is filled from its end.
    for (int d = 4; d >= 0; --d) {
      five[d] = static_cast<uint8_t>(value % 85u + '!');
      value /= 85u;
    }
  };
  for (; length - i >= 4 && rc == CODEC_OK; i += 4) {
    const uint32_t value = (static_cast<uint32_t>(bytes[i]) << 24) | (static_cast<uint32_t>(bytes[i + 1]) << 16) |
                           (static_cast<uint32_t>(bytes[i + 2]) << 8) | bytes[i + 3];
    if (value == 0) {
      rc = out.Put('z');
      line += 1;
    } else {
      uint8_t five[5];
      digits(value, five);
      rc = out.Put(five, 5);
      line += 5;
    }
    // Tested only between groups, so a group is never split and a line ends with 65 to 69
    // characters.
    if (rc == CODEC_OK && line >= 65) {
      rc = out.Put('\n');
      line = 0;
    }
  }
  if (rc != CODEC_OK) return rc;
  const int32_t rest = length - i;
  if (rest > 0) {
    uint32_t value = 0;
    // Missing bytes count as zero, and rest + 1 digits are kept. A short group never becomes 'z':
    // a single zero byte gives "!!".
    for (int b = 0; b < 4; ++b) value = (value << 8) | (b < rest ? bytes[i + b] : 0u);
    uint8_t five[5];
    digits(value, five);
    rc = out.Put(five, rest + 1);
    if (rc != CODEC_OK) return rc;
  }
  if (terminator == 2) {
    rc = out.Put(reinterpret_cast<const uint8_t*>("~>"), 2);
    if (rc != CODEC_OK) return rc;
  }
  rc = out.Put('\n');
  if (rc != CODEC_OK) return rc;
  return out.Flush();
}
