#include "imagecodec/blank_png.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <new>
#include <vector>

#include "imagecodec/image_size.h"

namespace imagecodec {

namespace {

// Appends bytes one by one (an initializer-list insert trips GCC 12's
// overflow warning at -O2).
void Put(std::vector<uint8_t>* out, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) out->push_back(b);
}

const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

uint32_t Crc(uint32_t crc, const uint8_t* data, size_t n) {
  const auto& table = CrcTable();
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

void PutBig32(std::vector<uint8_t>* out, uint32_t v) {
  Put(out, {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                           static_cast<uint8_t>(v)});
}

// Deflate's bits, first bit lowest; Huffman codes go highest bit first.
class BitSink {
 public:
  explicit BitSink(std::vector<uint8_t>* out) : out_(out) {}
  void Bits(uint32_t value, int count) {
    acc_ |= static_cast<uint64_t>(value) << held_;
    held_ += count;
    while (held_ >= 8) {
      out_->push_back(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      held_ -= 8;
    }
  }
  void Code(uint32_t code, int length) {
    uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1) << (length - 1 - i);
    Bits(reversed, length);
  }
  void Flush() {
    if (held_ > 0) out_->push_back(static_cast<uint8_t>(acc_));
    acc_ = 0;
    held_ = 0;
  }

 private:
  std::vector<uint8_t>* out_;
  uint64_t acc_ = 0;
  int held_ = 0;
};

// A zlib stream of `count` zero bytes: one fixed-code block of a literal
// zero, then matches of 258 bytes one back, then the zeros left over.
void ZeroStream(int64_t count, std::vector<uint8_t>* out) {
  Put(out, {0x78, 0x01});
  BitSink sink(out);
  sink.Bits(1, 1);  // the last block
  sink.Bits(1, 2);  // fixed codes
  const uint32_t kLiteralZero = 0x30, kLength258 = 0xC5;
  sink.Code(kLiteralZero, 8);
  const int64_t matches = (count - 1) / 258;
  // Eight matches are 104 bits, 13 whole bytes: repeated as bytes once made.
  std::vector<uint8_t> eight;
  {
    BitSink probe(&eight);
    for (int i = 0; i < 8; ++i) {
      probe.Code(kLength258, 8);
      probe.Code(0, 5);  // distance 1
    }
  }
  int64_t done = 0;
  for (; done < matches % 8; ++done) {
    sink.Code(kLength258, 8);
    sink.Code(0, 5);
  }
  // Whole groups keep the sink's bit offset: each group's bytes shifted in.
  for (int64_t group = 0; group < matches / 8; ++group)
    for (uint8_t b : eight) sink.Bits(b, 8);
  for (int64_t i = 0; i < (count - 1) % 258; ++i) sink.Code(kLiteralZero, 8);
  sink.Code(0, 7);  // end of block
  sink.Flush();
  // Adler-32 of zeros: the first sum stays 1, the second counts the bytes.
  PutBig32(out, static_cast<uint32_t>((count % 65521) << 16 | 1));
}

bool PutChunk(const char* type, const std::vector<uint8_t>& data, PngWriter writer, void* context) {
  std::vector<uint8_t> head;
  PutBig32(&head, static_cast<uint32_t>(data.size()));
  head.insert(head.end(), type, type + 4);
  uint32_t crc = Crc(0xFFFFFFFFu, head.data() + 4, 4);
  crc = Crc(crc, data.data(), data.size()) ^ 0xFFFFFFFFu;
  std::vector<uint8_t> tail;
  PutBig32(&tail, crc);
  return writer(context, head.data(), head.size()) && (data.empty() || writer(context, data.data(), data.size())) &&
         writer(context, tail.data(), tail.size());
}

int Channels(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 0;
  }
}

}  // namespace

bool WriteBlankPng(const BlankPngRequestTD& r, PngWriter writer, void* context) {
  const int channels = Channels(r.colourType);
  const int depth = r.bitDepth;
  if (channels == 0 || (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)) return false;
  if (r.colourType == PNG_COLOR_TYPE_PALETTE && (depth > 8 || r.palette == nullptr || r.paletteCount < 1 ||
                                                 r.paletteCount > (1 << depth)))
    return false;
  if (r.width > 0x7FFFFFFFu || r.height > 0x7FFFFFFFu) return false;
  // Rows behind their filter byte; the stream stays far below 32 bits.
  ImageSizeTD size;
  if (!CheckedImageSize(r.width, r.height, channels, depth, int64_t{1} << 40, &size)) return false;
  try {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!writer(context, kSignature, sizeof(kSignature))) return false;
    std::vector<uint8_t> data;
    PutBig32(&data, r.width);
    PutBig32(&data, r.height);
    Put(&data, {static_cast<uint8_t>(depth), static_cast<uint8_t>(r.colourType), 0, 0, 0});
    if (!PutChunk("IHDR", data, writer, context)) return false;
    if (r.colourType == PNG_COLOR_TYPE_PALETTE) {
      data.clear();
      for (int i = 0; i < r.paletteCount; ++i) Put(&data, {r.palette[i].red, r.palette[i].green, r.palette[i].blue});
      if (!PutChunk("PLTE", data, writer, context)) return false;
    }
    if (r.trans != nullptr && r.transCount > 0 && r.colourType == PNG_COLOR_TYPE_PALETTE) {
      data.assign(r.trans, r.trans + std::min(r.transCount, r.paletteCount));
      if (!PutChunk("tRNS", data, writer, context)) return false;
    }
    if (r.resX != 0 && r.resY != 0) {
      data.clear();
      PutBig32(&data, r.resX);
      PutBig32(&data, r.resY);
      data.push_back(1);  // per metre
      if (!PutChunk("pHYs", data, writer, context)) return false;
    }
    data.clear();
    ZeroStream(size.bytes + r.height, &data);
    if (!PutChunk("IDAT", data, writer, context)) return false;
    data.clear();
    return PutChunk("IEND", data, writer, context);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace imagecodec
