/*
 * Builds BMP and PNG files in memory from decoded image samples, and turns, converts or repacks
 * samples to suit. Rows are normally turned bottom-up and padded, as BMP wants them; the PNG
 * writers that take pixels read the same layout and turn it top-down through SourceRow. Their
 * alpha comes from a palette's transparency table or from a callback for each pixel. A blank BMP
 * can be made in two steps, header and palette first and the zero rows later, with the size in the
 * header telling whether the rows are still due.
 */
#include "graphics/image_files.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include <dovrel/pdf_result.h>

#include "decode/codec_buffer.h"
#include "graphics/colour_types.h"
#include "graphics/icc_colour.h"
#include "imagecodec/blank_png.h"
#include "imagecodec/png_encoder.h"

namespace {

constexpr double kPixelsPerMetrePerPoint = 2834.467120181406;  // 1 / 0.0003528
constexpr int64_t kMaxFileBytes = 0x7FFFFFF0;

// buffer takes the bytes of `with`; its own leave with `with`.
void Replace(ByteBufferTD* buffer, OwnedByteBuffer* with) { SwapByteBuffers(buffer, with->get()); }

// Copies rows of rowBytes into rows of PaddedRow(rowBytes), bottom-up unless
// the record reverses them. Missing source rows stay zero.
Status ReorderRows(ByteBufferTD* buffer, int64_t rowBytes, int32_t rows, const ImgTD* record) {
  if (rowBytes <= 0 || rows <= 0) return Status::kOk;
  const int64_t padded = PaddedRow(rowBytes);
  const int64_t size = padded * rows;
  if (size + 1 > kMaxFileBytes) return Status::kNoMemory;
  OwnedByteBuffer out;
  if (!Ok(ZeroByteBuffer(out.get(), static_cast<int32_t>(size + 1)))) return Status::kNoMemory;
  const bool reversed = DrawsReversedRows(record);
  const int64_t have = buffer->data != nullptr ? buffer->length : 0;
  for (int64_t r = 0; r < rows; ++r) {
    const int64_t from = r * rowBytes;
    // Stops at the first row that is not complete. Unless reversed, source row 0 goes to file row
    // rows - 1, so data that is too short leaves zero rows at the start of the buffer, the bottom
    // of the picture.
    if (from + rowBytes > have) break;
    const int64_t to = reversed ? r : rows - 1 - r;
    std::memcpy(out->data + to * padded, buffer->data + from, static_cast<size_t>(rowBytes));
  }
  out->length = static_cast<int32_t>(size);
  out->position = 0;
  Replace(buffer, &out);
  return Status::kOk;
}

// A buffer of size zero bytes, within the codec output limit.
Status NewZeroed(ByteBufferTD* out, int64_t size) {
  if (size < 0 || size > GetCodecOutputLimit() || size > kMaxFileBytes) return Status::kNoMemory;
  if (!Ok(ZeroByteBuffer(out, static_cast<int32_t>(size)))) return Status::kNoMemory;
  out->position = 0;
  return Status::kOk;
}

// Ink and black combine as c * (1 - k) + k, and the channel is what remains of 255, cut to a whole
// number: c = 0.5 and k = 0.5 give 0.75, leaving 63.75, stored as 63.
uint8_t CmykChannel(double c, double k) { return static_cast<uint8_t>(255.0 * (1.0 - std::min(1.0, c * (1.0 - k) + k))); }

void PutU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The pointers are borrowed: rows, palette and trans must live until WritePngCore returns. A null
// palette or trans goes with a count of 0.
struct PngCoreTD {
  int32_t width;
  int32_t height;
  int bitDepth;
  int colorType;
  png_bytep* rows;  // top-down
  const png_color* palette;
  int paletteCount;
  const png_byte* trans;
  int transCount;
  png_uint_32 resX;
  png_uint_32 resY;
  int compressionLevel;
};

// Receives the encoder's output piece by piece, with the target buffer as context. The size is
// tested before the cast to int32_t, and false reports a failed append.
bool AppendPngBytes(void* context, const uint8_t* data, size_t n) {
  return n <= static_cast<size_t>(kMaxFileBytes) &&
         Ok(AppendByteBuffer(static_cast<ByteBufferTD*>(context), data, static_cast<int32_t>(n)));
}

// Bytes are appended to out as they are produced, so a failed encoding can leave part of a file
// there. The failure is reported as kNotApplicable whatever its cause.
Status WritePngCore(const PngCoreTD& spec, ByteBufferTD* out) {
  imagecodec::PngEncodeRequestTD request;
  request.width = static_cast<uint32_t>(spec.width);
  request.height = static_cast<uint32_t>(spec.height);
  request.bitDepth = spec.bitDepth;
  request.colourType = spec.colorType;
  request.rows = spec.rows;
  request.palette = spec.palette;
  request.paletteCount = spec.paletteCount;
  request.trans = spec.trans;
  request.transCount = spec.transCount;
  request.resX = spec.resX;
  request.resY = spec.resY;
  request.compressionLevel = std::clamp(spec.compressionLevel, 0, 9);
  return imagecodec::EncodePng(request, AppendPngBytes, out) ? Status::kOk : Status::kNotApplicable;
}

// Pixels per metre for an image drawn at the given size in points: 100 pixels over 72 points give
// 100 / 72 * 2834.467, cut to 3936. A size that is zero, negative or NaN, or a result outside the
// range, falls back to 2835, about 72 pixels per inch.
png_uint_32 Resolution(int32_t pixels, double drawn) {
  if (!(drawn > 0.0)) return 2835;
  const double v = pixels / drawn * kPixelsPerMetrePerPoint;
  return v >= 1.0 && v < 4.0e9 ? static_cast<png_uint_32>(v) : 2835;
}

bool SizeUsable(const PngSizeTD& s) {
  return s.width > 0 && s.height > 0 && static_cast<int64_t>(s.width) * s.height * 4 <= kMaxFileBytes;
}

// Output rows (top-down) of rowBytes each and the pointer list for libpng.
struct PngRows {
  // The pointers in rows lead into bytes, so neither vector may be resized after Make, and Make
  // must succeed before Row is used.
  std::vector<uint8_t> bytes;
  std::vector<png_bytep> rows;
  bool Make(int32_t height, int64_t rowBytes) {
    try {
      bytes.assign(static_cast<size_t>(rowBytes * height), 0);
      rows.resize(static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
      return false;
    }
    for (int32_t r = 0; r < height; ++r) rows[static_cast<size_t>(r)] = bytes.data() + rowBytes * r;
    return true;
  }
  uint8_t* Row(int32_t r) { return rows[static_cast<size_t>(r)]; }
};

// The source row of bottom-up padded data shown at PNG row r, or null when
// the data does not hold it.
const uint8_t* SourceRow(const uint8_t* data, int64_t length, int64_t stride, int32_t height, int32_t r) {
  // Row 0 of the PNG is the last one stored: with 3 rows of stride 32 it starts at 64. Callers
  // must handle null, as a row has to be present in full, padding included.
  const int64_t at = static_cast<int64_t>(height - 1 - r) * stride;
  if (data == nullptr || at + stride > length) return nullptr;
  return data + at;
}

// alphaOf is called for each pixel with the PNG row, the column and the colour as red, green,
// blue, whatever order base uses. Pixels of a missing row are black, and alphaOf still decides
// their alpha; its result is cast to a byte and so must be 0..255.
Status WriteRgba(const uint8_t* base, int64_t baseLength, const PngSizeTD& size, ByteBufferTD* out,
                 bool rgbOrder, const auto& alphaOf) {
  if (!SizeUsable(size)) return Status::kNotApplicable;
  PngRows rows;
  if (!rows.Make(size.height, static_cast<int64_t>(size.width) * 4)) return Status::kNotApplicable;
  const int64_t stride = PaddedRow(static_cast<int64_t>(size.width) * 3);
  for (int32_t r = 0; r < size.height; ++r) {
    const uint8_t* src = SourceRow(base, baseLength, stride, size.height, r);
    uint8_t* dst = rows.Row(r);
    for (int32_t x = 0; x < size.width; ++x) {
      uint8_t rgb[3] = {0, 0, 0};
      if (src != nullptr) {
        const uint8_t* p = src + 3 * x;
        rgb[0] = rgbOrder ? p[0] : p[2];
        rgb[1] = p[1];
        rgb[2] = rgbOrder ? p[2] : p[0];
      }
      std::memcpy(dst + 4 * x, rgb, 3);
      dst[4 * x + 3] = static_cast<uint8_t>(alphaOf(r, x, rgb));
    }
  }
  PngCoreTD spec{size.width, size.height, 8, PNG_COLOR_TYPE_RGBA, rows.rows.data(), nullptr, 0, nullptr, 0,
                 Resolution(size.width, size.drawnWidth), Resolution(size.height, size.drawnHeight),
                 size.compressionLevel};
  return WritePngCore(spec, out);
}

}  // namespace

bool DrawsReversedRows(const ImgTD* record) { return record != nullptr && record->scaleY < 0.0f; }

Status FlipGrayRows(ByteBufferTD* buffer, int32_t bytesPerRow, int32_t rows, const ImgTD* record) {
  return ReorderRows(buffer, bytesPerRow, rows, record);
}

Status FlipBitmapRows(ByteBufferTD* buffer, int32_t width, int32_t rows, const ImgTD* record) {
  if (width <= 0) return Status::kOk;
  return ReorderRows(buffer, (static_cast<int64_t>(width) + 7) / 8, rows, record);
}

// Swapping comes before turning because SwapRedBlue walks the buffer in steps of three and would
// go astray across row padding. After kNoMemory the buffer can therefore be swapped but still in
// its old row order.
Status FlipRgbRows(ByteBufferTD* buffer, int32_t width, int32_t rows, const ImgTD* record) {
  if (width <= 0 || rows <= 0) return Status::kOk;
  SwapRedBlue(buffer);
  return ReorderRows(buffer, static_cast<int64_t>(width) * 3, rows, record);
}

// Works in both directions, as the swap is its own inverse. The length is cut to whole triples, 10
// bytes to 9, so i + 2 stays inside the data.
void SwapRedBlue(ByteBufferTD* buffer) {
  if (buffer->data == nullptr) return;
  const int32_t whole = buffer->length / 3 * 3;
  for (int32_t i = 0; i < whole; i += 3) std::swap(buffer->data[i], buffer->data[i + 2]);
  buffer->length = whole;
}

// Keeps the first byte of each 16-bit sample, the high one in PDF's byte order. Writing in place
// is possible because the read index 2 * i is never behind the write index; an odd last byte is
// dropped.
void ReduceWideSamples(ByteBufferTD* buffer) {
  if (buffer->data == nullptr) return;
  const int32_t n = buffer->length / 2;
  for (int32_t i = 0; i < n; ++i) buffer->data[i] = buffer->data[2 * i];
  buffer->length = n;
}

namespace {

// Four bytes for each of the 2, 16 or 256 entries. Other depths, 2 and 24 among them, get no
// palette in the file.
int32_t PaletteSize(const uint8_t* palette, int32_t bitsPerPixel) {
  if (palette == nullptr) return 0;
  return bitsPerPixel == 1 ? 8 : bitsPerPixel == 4 ? 64 : bitsPerPixel == 8 ? 1024 : 0;
}

// Fills the 14-byte file header and the 40-byte info header, numbers low byte first. The sizes are
// taken as given, so callers check the sum against kMaxFileBytes before. A positive height says
// that rows run bottom-up, and the file size at offset 2 is what BmpRowsMissing later compares.
void BmpHeader(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t paletteSize, int32_t pixelBytes,
               uint8_t (&h)[54]) {
  std::memset(h, 0, sizeof(h));
  h[0] = 'B';
  h[1] = 'M';
  PutUInt32LE(static_cast<uint32_t>(54 + paletteSize + pixelBytes), h + 2);
  PutUInt32LE(static_cast<uint32_t>(54 + paletteSize), h + 10);
  PutUInt32LE(40, h + 14);
  PutUInt32LE(static_cast<uint32_t>(width), h + 18);
  PutUInt32LE(static_cast<uint32_t>(height), h + 22);
  PutU16(h + 26, 1);
  PutU16(h + 28, static_cast<uint32_t>(bitsPerPixel));
  PutUInt32LE(static_cast<uint32_t>(pixelBytes), h + 34);
  PutUInt32LE(2835, h + 38);
  PutUInt32LE(2835, h + 42);
}

}  // namespace

// Appends to out, so what out already holds stays in front of the file. pixels must be bottom-up
// with padded rows already; nothing is reordered here.
Status WriteBmpImage(int32_t width, int32_t height, int32_t bitsPerPixel, const uint8_t* palette, int32_t paletteBytes,
                     const uint8_t* pixels, int32_t pixelBytes, ByteBufferTD* out) {
  const int32_t paletteSize = PaletteSize(palette, bitsPerPixel);
  if (pixelBytes < 0 || static_cast<int64_t>(pixelBytes) + 54 + paletteSize > kMaxFileBytes) return Status::kNoMemory;
  uint8_t h[54];
  BmpHeader(width, height, bitsPerPixel, paletteSize, pixelBytes, h);
  if (!Ok(AppendByteBuffer(out, h, 54))) return Status::kNoMemory;
  if (paletteSize > 0) {
    // The palette written has its full size even if fewer bytes are given: 12 bytes for 4 bits per
    // pixel leave entries 3 to 15 black.
    uint8_t full[1024] = {};
    std::memcpy(full, palette, static_cast<size_t>(std::clamp(paletteBytes, 0, paletteSize)));
    if (!Ok(AppendByteBuffer(out, full, paletteSize))) return Status::kNoMemory;
  }
  if (pixelBytes > 0 && !Ok(AppendByteBuffer(out, pixels, pixelBytes))) return Status::kNoMemory;
  return Status::kOk;
}

// The pixel format is inferred from the length alone. For 16 by 2 pixels, area 32, a buffer of 96
// bytes is 24-bit colour, 32 bytes grey and 4 bytes one bit per pixel. Sizes out of range, NaN
// included, return kOk with the buffer untouched; another length gives kNotApplicable.
Status EncodeRasterAsBmp(ByteBufferTD* buffer, float width, float height, const ColorTablesTD* colour) {
  if (!(width >= 1.0f && height >= 1.0f && width < 1.0e9f && height < 1.0e9f)) return Status::kOk;
  const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  const int64_t length = buffer->data != nullptr ? buffer->length : 0;
  const int64_t area = static_cast<int64_t>(w) * h;
  uint8_t palette[1024];
  int32_t bits, paletteBytes = 0;
  Status rc;
  if (length == area * 3) {
    bits = 24;
    rc = FlipRgbRows(buffer, w, h, nullptr);
  } else if (length == area) {
    bits = 8;
    for (int i = 0; i < 256; ++i) palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = static_cast<uint8_t>(i), palette[4 * i + 3] = 0;
    paletteBytes = 1024;
    rc = FlipGrayRows(buffer, w, h, nullptr);
  } else if (length == area / 8) {
    bits = 1;
    const uint8_t mono[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    std::memcpy(palette, mono, 8);
    paletteBytes = 8;
    rc = FlipBitmapRows(buffer, w, h, nullptr);
  } else {
    return Status::kNotApplicable;
  }
  if (!Ok(rc)) return rc;
  OwnedByteBuffer file;
  rc = WriteBmpImage(colour, w, h, bits, paletteBytes > 0 ? palette : nullptr, paletteBytes, buffer->data,
                     buffer->length, file.get());
  if (!Ok(rc)) return rc;
  Replace(buffer, &file);
  return Status::kOk;
}

// Mirrors the palette so that an index shows the colour of its opposite, which has the effect of
// inverting the samples without touching them. Four entries swap 0 with 3 and 1 with 2. Just the
// three colour bytes move; the fourth keeps its place.
void ReversePaletteForDecode(const ImgTD& record, int32_t bitsPerPixel, bool firstFilterJbig2, ByteBufferTD* palette,
                             int32_t* blackIs1) {
  const int32_t mask = record.maskFlag;
  if (mask != 0 && !(firstFilterJbig2 && mask == 1)) return;
  if (firstFilterJbig2 && mask == 1) *blackIs1 = *blackIs1 <= 0 ? 1 : 0;
  if (*blackIs1 == 1 && firstFilterJbig2 && mask == 0) return;
  if (bitsPerPixel < 1 || bitsPerPixel > 8 || palette->data == nullptr) return;
  // Only the entries the palette holds take part.
  const int32_t count = std::min<int32_t>(1 << bitsPerPixel, palette->length / 4);
  for (int32_t i = 0; i < count / 2; ++i) {
    uint8_t* a = palette->data + 4 * i;
    uint8_t* b = palette->data + 4 * (count - 1 - i);
    for (int k = 0; k < 3; ++k) std::swap(a[k], b[k]);
  }
}

// One bit per pixel with a two-entry palette. Normally index 0 is the opaque fill colour and index
// 1 transparent; blackIs1 above 0 exchanges the two roles. Rows missing from the data stay at
// index 0 and take whatever that means.
Status WriteMaskPng(const uint8_t* rows, int64_t rowsLength, const PngSizeTD& size, uint8_t red, uint8_t green,
                    uint8_t blue, int32_t blackIs1, ByteBufferTD* out) {
  if (!SizeUsable(size)) return Status::kNotApplicable;
  const int64_t rowBytes = (static_cast<int64_t>(size.width) + 7) / 8;
  PngRows png;
  if (!png.Make(size.height, rowBytes)) return Status::kNotApplicable;
  const int64_t stride = PaddedRow(rowBytes);
  for (int32_t r = 0; r < size.height; ++r) {
    const uint8_t* src = SourceRow(rows, rowsLength, stride, size.height, r);
    if (src != nullptr) std::memcpy(png.Row(r), src, static_cast<size_t>(rowBytes));
  }
  const png_color fill{red, green, blue}, white{255, 255, 255};
  png_color palette[2] = {fill, white};
  png_byte trans[2] = {255, 0};
  if (blackIs1 > 0) {
    palette[0] = white;
    palette[1] = fill;
    trans[0] = 0;
    trans[1] = 255;
  }
  PngCoreTD spec{size.width, size.height, 1, PNG_COLOR_TYPE_PALETTE, png.rows.data(), palette, 2, trans, 2,
                 Resolution(size.width, size.drawnWidth), Resolution(size.height, size.drawnHeight),
                 size.compressionLevel};
  return WritePngCore(spec, out);
}

// flags & 1 means that base is in red, green, blue order, flags & 2 that the mask has one bit per
// pixel instead of one byte. The mask must have the same width and height as the base; where it
// lacks a row, the pixels are opaque.
Status WriteSoftMaskedPng(const uint8_t* base, int64_t baseLength, const uint8_t* mask, int64_t maskLength,
                          const PngSizeTD& size, int32_t flags, ByteBufferTD* out) {
  const bool oneBit = (flags & 2) != 0;
  const int64_t stride = PaddedRow(oneBit ? (static_cast<int64_t>(size.width) + 7) / 8 : size.width);
  return WriteRgba(base, baseLength, size, out, (flags & 1) != 0, [&](int32_t r, int32_t x, const uint8_t*) {
    const uint8_t* row = SourceRow(mask, maskLength, stride, size.height, r);
    if (row == nullptr) return 255;
    return oneBit ? ((row[x / 8] >> (7 - (x & 7))) & 1) * 255 : static_cast<int>(row[x]);
  });
}

Status WriteBlankPng(const PngSizeTD& size, int32_t bitDepth, int32_t colourType, ByteBufferTD* out) {
  if (!SizeUsable(size)) return Status::kNotApplicable;
  static const png_color kBlackWhite[2] = {{0, 0, 0}, {255, 255, 255}};
  imagecodec::BlankPngRequestTD request;
  request.width = static_cast<uint32_t>(size.width);
  request.height = static_cast<uint32_t>(size.height);
  request.bitDepth = bitDepth;
  request.colourType = colourType;
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    request.palette = kBlackWhite;
    request.paletteCount = 2;
  }
  request.resX = Resolution(size.width, size.drawnWidth);
  request.resY = Resolution(size.height, size.drawnHeight);
  return imagecodec::WriteBlankPng(request, AppendPngBytes, out) ? Status::kOk : Status::kNotApplicable;
}

Status WriteColorKeyedPng(const uint8_t* base, int64_t baseLength, const PngSizeTD& size,
                          const std::vector<uint8_t>& keys, ByteBufferTD* out) {
  return WriteRgba(base, baseLength, size, out, false, [&](int32_t, int32_t, const uint8_t* rgb) {
    // Each key is six bytes, the lowest red, green and blue and then the highest, both ends
    // included. Key 250, 250, 250, 255, 255, 255 makes the colour 252, 255, 250 transparent;
    // matching one key is enough, and an incomplete key at the end is ignored.
    for (size_t k = 0; k + 6 <= keys.size(); k += 6) {
      bool in = true;
      for (int c = 0; c < 3; ++c) in = in && rgb[c] >= keys[k + c] && rgb[c] <= keys[k + 3 + c];
      if (in) return 0;
    }
    return 255;
  });
}

Status WriteIndexedKeyedPng(const uint8_t* rows, int64_t rowsLength, const uint8_t* palette, int32_t paletteBytes,
                            int32_t bitsPerPixel, const PngSizeTD& size, const std::vector<int32_t>& keys,
                            ByteBufferTD* out) {
  if (!SizeUsable(size) || (bitsPerPixel != 1 && bitsPerPixel != 2 && bitsPerPixel != 4 && bitsPerPixel != 8))
    return Status::kNotApplicable;
  const int32_t count = std::clamp(paletteBytes / 4, 1, 1 << bitsPerPixel);
  png_color colours[256] = {};
  png_byte trans[256];
  std::fill(trans, trans + 256, 255);
  for (int32_t i = 0; i < count && palette != nullptr && 4 * i + 3 < paletteBytes + 1; ++i)
    colours[i] = png_color{palette[4 * i + 2], palette[4 * i + 1], palette[4 * i]};
  // Keys come in pairs, lowest and highest index, both included. They are clipped to the palette:
  // 2 and 5 with 4 entries make 2 and 3 transparent.
  for (size_t k = 0; k + 1 < keys.size(); k += 2)
    for (int32_t v = std::max(keys[k], 0); v <= keys[k + 1] && v < count; ++v) trans[v] = 0;
  const int64_t rowBytes = (static_cast<int64_t>(size.width) * bitsPerPixel + 7) / 8;
  PngRows png;
  if (!png.Make(size.height, rowBytes)) return Status::kNotApplicable;
  const int64_t stride = PaddedRow(rowBytes);
  for (int32_t r = 0; r < size.height; ++r) {
    const uint8_t* src = SourceRow(rows, rowsLength, stride, size.height, r);
    if (src != nullptr) std::memcpy(png.Row(r), src, static_cast<size_t>(rowBytes));
  }
  PngCoreTD spec{size.width, size.height, bitsPerPixel, PNG_COLOR_TYPE_PALETTE, png.rows.data(), colours, count,
                 trans, count, Resolution(size.width, size.drawnWidth), Resolution(size.height, size.drawnHeight),
                 size.compressionLevel};
  return WritePngCore(spec, out);
}

namespace {

void ConvertBgr(const icc::Transform& rgb, uint8_t* bgr) {
  const uint8_t in[3] = {bgr[2], bgr[1], bgr[0]};
  uint8_t res[3];
  RunSampleTransform(rgb, in, res);
  bgr[0] = res[2];
  bgr[1] = res[1];
  bgr[2] = res[0];
}

// The palette as the file holds it: padded with black to its full size and
// through the caller's RGB profile when there is one. Answers its size.
int32_t FilePalette(const icc::Transform* rgb, int32_t bitsPerPixel, const uint8_t* palette, int32_t paletteBytes,
                    uint8_t (&full)[1024]) {
  const int32_t paletteSize = PaletteSize(palette, bitsPerPixel);
  std::memset(full, 0, sizeof(full));
  if (paletteSize == 0) return 0;
  std::memcpy(full, palette, static_cast<size_t>(std::clamp(paletteBytes, 0, paletteSize)));
  // The black padding entries are converted too; the fourth byte of each entry is not touched.
  if (rgb != nullptr)
    for (int32_t i = 0; i + 4 <= paletteSize; i += 4) ConvertBgr(*rgb, full + i);
  return paletteSize;
}

}  // namespace

// Writes the header and palette of an image whose rows are all zero, with the sizes as if the rows
// followed; FillBlankBmpRows adds them later. For 100 by 100 pixels at 24 bits the header says
// 30054 bytes while out holds 54. Unlike WriteBmpImage it replaces the contents of out, and does
// so only on success.
Status WriteBlankBmpLayout(const ColorTablesTD* colour, int32_t width, int32_t height, int32_t bitsPerPixel,
                           const uint8_t* palette, int32_t paletteBytes, int64_t rowBytes, ByteBufferTD* out) {
  const int64_t pixelBytes = rowBytes > 0 && height > 0 ? PaddedRow(rowBytes) * height : 0;
  uint8_t full[1024];
  const int32_t paletteSize = FilePalette(UserSampleTransform(colour, USERCS_INPUT_RGB), bitsPerPixel, palette,
                                          paletteBytes, full);
  // The limits of turning the rows and of writing them.
  if (pixelBytes + 1 > kMaxFileBytes || pixelBytes + 54 + paletteSize > kMaxFileBytes) return Status::kNoMemory;
  OwnedByteBuffer file;
  uint8_t h[54];
  BmpHeader(width, height, bitsPerPixel, paletteSize, static_cast<int32_t>(pixelBytes), h);
  if (!Ok(AppendByteBuffer(file.get(), h, sizeof(h))) ||
      (paletteSize > 0 && !Ok(AppendByteBuffer(file.get(), full, paletteSize))))
    return Status::kNoMemory;
  std::swap(*out, *file.get());  // out's old bytes go with file
  return Status::kOk;
}

// Recognises a layout without its rows by the file size in the header being larger than the
// buffer. Buffers too short for a header or without the BM mark give false.
bool BmpRowsMissing(const ByteBufferTD& file) {
  if (file.data == nullptr || file.length < 54 || file.data[0] != 'B' || file.data[1] != 'M') return false;
  return static_cast<int64_t>(GetUInt32LE(file.data + 2)) > file.length;
}

Status FillBlankBmpRows(ByteBufferTD* file) {
  if (!BmpRowsMissing(*file)) return Status::kOk;
  const int64_t fileBytes = GetUInt32LE(file->data + 2);
  if (fileBytes > kMaxFileBytes) return Status::kNoMemory;  // not a size the layout writer gives
  // calloc, not a cleared block: a large one comes zeroed from the system.
  void* block = nullptr;
  if (!Ok(AllocZeroed(&block, static_cast<size_t>(fileBytes)))) return Status::kNoMemory;
  // BmpRowsMissing has made sure that fileBytes exceeds the present length, so the copy fits and
  // the bytes after it remain as the zero rows.
  std::memcpy(block, file->data, static_cast<size_t>(file->length));
  const OwnedByteBuffer previous(file);  // the layout's bytes, freed on return
  file->data = static_cast<uint8_t*>(block);
  file->capacity = file->length = file->position = static_cast<int32_t>(fileBytes);
  return Status::kOk;
}

Status WriteBlankBmpImage(const ColorTablesTD* colour, int32_t width, int32_t height, int32_t bitsPerPixel,
                          const uint8_t* palette, int32_t paletteBytes, int64_t rowBytes, ByteBufferTD* out) {
  const Status r = WriteBlankBmpLayout(colour, width, height, bitsPerPixel, palette, paletteBytes, rowBytes, out);
  return Ok(r) ? FillBlankBmpRows(out) : r;
}

Status WriteBmpImage(const ColorTablesTD* colour, int32_t width, int32_t height, int32_t bitsPerPixel,
                     const uint8_t* palette, int32_t paletteBytes, const uint8_t* pixels, int32_t pixelBytes,
                     ByteBufferTD* out) {
  const icc::Transform* rgb = UserSampleTransform(colour, USERCS_INPUT_RGB);
  if (rgb == nullptr) return WriteBmpImage(width, height, bitsPerPixel, palette, paletteBytes, pixels, pixelBytes, out);
  const int32_t paletteSize = PaletteSize(palette, bitsPerPixel);
  const auto convertBgr = [rgb](uint8_t* bgr) { ConvertBgr(*rgb, bgr); };
  // For an indexed image converting the palette is enough; the pixels hold indices and pass
  // unchanged.
  if (paletteSize > 0) {
    uint8_t converted[1024];
    FilePalette(rgb, bitsPerPixel, palette, paletteBytes, converted);
    return WriteBmpImage(width, height, bitsPerPixel, converted, paletteSize, pixels, pixelBytes, out);
  }
  if (bitsPerPixel != 24 || width <= 0 || height <= 0 || pixels == nullptr || pixelBytes <= 0)
    return WriteBmpImage(width, height, bitsPerPixel, palette, paletteBytes, pixels, pixelBytes, out);
  OwnedByteBuffer copy;
  if (!Ok(NewZeroed(copy.get(), pixelBytes))) return Status::kNoMemory;
  std::memcpy(copy->data, pixels, static_cast<size_t>(pixelBytes));
  const int64_t stride = PaddedRow(static_cast<int64_t>(width) * 3);
  // Walks row by row to keep the padding bytes out of the conversion; a last row that is not
  // complete stays unconverted.
  for (int64_t r = 0; r < height && (r + 1) * stride <= pixelBytes; ++r)
    for (int64_t x = 0; x < width; ++x) convertBgr(copy->data + r * stride + 3 * x);
  return WriteBmpImage(width, height, 24, nullptr, 0, copy->data, pixelBytes, out);
}

// bmp is exchanged only when the new file is finished; on each failure it keeps its old contents.
// Row order does not change.
Status ExpandBmpTo24Bit(ByteBufferTD* bmp, int32_t width, int32_t height, int32_t bitsPerPixel) {
  if (bmp == nullptr || bmp->data == nullptr || bmp->length < 54 || width <= 0 || height <= 0)
    return Status::kNotApplicable;
  int64_t imageSize = GetUInt32LE(bmp->data + 34);
  if (imageSize == 0) {
    // Writers may leave the size out: the pixels run from their offset to the end.
    const int64_t offset = GetUInt32LE(bmp->data + 10);
    if (offset >= 54 && offset < bmp->length) imageSize = bmp->length - offset;
  }
  if (imageSize <= 0 || imageSize > bmp->length - 54) return Status::kNotApplicable;
  const int64_t pixelStart = bmp->length - imageSize;  // the palette ends here
  const uint8_t* data = bmp->data + pixelStart;
  const int64_t outRow = PaddedRow(static_cast<int64_t>(width) * 3);
  OwnedByteBuffer pixels;
  if (bitsPerPixel > 8) {
    if (bitsPerPixel != 24) return Status::kNotApplicable;
    if (!Ok(NewZeroed(pixels.get(), imageSize))) return Status::kNoMemory;
    std::memcpy(pixels->data, data, static_cast<size_t>(imageSize));
  } else {
    if (bitsPerPixel != 1 && bitsPerPixel != 2 && bitsPerPixel != 4 && bitsPerPixel != 8) return Status::kNotApplicable;
    if (!Ok(NewZeroed(pixels.get(), outRow * height))) return Status::kNoMemory;
    const int64_t rowLength = imageSize / height;
    const int32_t mask = (1 << bitsPerPixel) - 1;
    for (int64_t r = 0; r < height; ++r) {
      const uint8_t* in = data + r * rowLength;
      uint8_t* out = pixels->data + r * outRow;
      for (int64_t x = 0; x < width; ++x) {
        const int64_t bit = x * bitsPerPixel;
        if (bit / 8 >= rowLength) break;  // the row holds no more pixels
        // Pixels are packed from the high bits down: at 4 bits x = 3 starts at bit 12, so byte 1
        // is shifted by 8 - 4 - 4 = 0 and its low half is the index.
        const int32_t index = (in[bit / 8] >> (8 - bitsPerPixel - bit % 8)) & mask;
        // Entries of four bytes follow the 54 header bytes, index 5 at 74. Their blue, green, red
        // order is the one the output needs, so three bytes are copied as they are.
        const int64_t entry = 54 + 4 * static_cast<int64_t>(index);
        if (entry + 3 > pixelStart) continue;  // not in the palette: black
        std::memcpy(out + 3 * x, bmp->data + entry, 3);
      }
    }
  }
  OwnedByteBuffer file;
  // The colours were written once already; the caller's profile is not run again.
  const Status rc = WriteBmpImage(width, height, 24, nullptr, 0, pixels->data, pixels->length, file.get());
  if (!Ok(rc)) return rc;
  Replace(bmp, &file);
  return Status::kOk;
}

Status ConvertNibbleRowsToRgb(ByteBufferTD* buffer, int32_t width, int32_t rows, int32_t* bitsPerPixel,
                              int32_t components, const ImgTD* record) {
  if (buffer == nullptr || width <= 0 || rows <= 0) return Status::kOk;
  const int64_t length = buffer->data != nullptr ? buffer->length : 0;
  // plain is the row length of one 4-bit sample per pixel. With several components the real row
  // length is derived from the data, if that gives more.
  const int64_t plain = (static_cast<int64_t>(width) + 1) / 2;
  const int64_t given = length / rows;
  const int64_t srcRow = components >= 2 && given > plain ? given : plain;
  enum { kCopy, kCmyk, kRgb } kind = kCopy;
  // CMYK takes four half bytes, so a row is twice the width in bytes. RGB takes three: width 9
  // needs 27 half bytes in 14 bytes, and 2 * 14 / 3 = 9 matches the width again. Anything else is
  // copied with its bits as they are.
  if (components == 4 && srcRow == 2 * static_cast<int64_t>(width)) kind = kCmyk;
  else if (components == 3 && width == 2 * srcRow / 3) kind = kRgb;
  const int64_t outRow = kind == kCopy ? srcRow : static_cast<int64_t>(width) * 3;
  const int64_t padded = PaddedRow(outRow);
  OwnedByteBuffer out;
  if (!Ok(NewZeroed(out.get(), padded * rows))) return Status::kNoMemory;
  const bool reversed = DrawsReversedRows(record);
  for (int64_t r = 0; r < rows; ++r) {
    if ((r + 1) * srcRow > length) break;  // rows the data lacks stay blank
    const uint8_t* in = buffer->data + r * srcRow;
    uint8_t* dst = out->data + (reversed ? r : rows - 1 - r) * padded;
    if (kind == kCopy) {
      std::memcpy(dst, in, static_cast<size_t>(srcRow));
      continue;
    }
    for (int64_t x = 0; x < width; ++x) {
      uint8_t rgb[3];
      if (kind == kCmyk) {
        const double k = (in[2 * x + 1] & 0x0F) / 15.0;
        rgb[0] = CmykChannel((in[2 * x] >> 4) / 15.0, k);
        rgb[1] = CmykChannel((in[2 * x] & 0x0F) / 15.0, k);
        rgb[2] = CmykChannel((in[2 * x + 1] >> 4) / 15.0, k);
      } else {
        for (int64_t c = 0; c < 3; ++c) {
          // Samples run on across byte borders: pixel 1 starts at field 3, the low half of byte 1.
          // Multiplying by 17 maps 0..15 to 0..255 exactly.
          const int64_t field = 3 * x + c;
          const uint8_t byte = in[field / 2];
          rgb[c] = static_cast<uint8_t>(((field & 1) == 0 ? byte >> 4 : byte & 0x0F) * 17);
        }
      }
      dst[3 * x] = rgb[2];
      dst[3 * x + 1] = rgb[1];
      dst[3 * x + 2] = rgb[0];
    }
  }
  Replace(buffer, &out);
  if (kind != kCopy && bitsPerPixel != nullptr) *bitsPerPixel = 24;
  return Status::kOk;
}

Status ConvertWithUserProfile(const ColorTablesTD* colour, ImgTD* record, ByteBufferTD* buffer, int32_t* components,
                              int32_t width, int32_t height) {
  if (buffer == nullptr || buffer->data == nullptr || width <= 0 || height <= 0) return Status::kOk;
  const int64_t area = static_cast<int64_t>(width) * height;
  const int64_t length = buffer->length;
  int32_t slot, each;
  // The colour space is taken from the bytes per pixel, with rows that have no padding. A length
  // that fits none is left alone.
  if (length == area) slot = USERCS_INPUT_GRAY, each = 1;
  else if (length == area * 3) slot = USERCS_INPUT_RGB, each = 3;
  else if (length == area * 4) slot = USERCS_INPUT_CMYK, each = 4;
  else return Status::kOk;
  const icc::Transform* transform = UserSampleTransform(colour, slot);
  const bool reversed = DrawsReversedRows(record);
  if (transform == nullptr && !reversed) return Status::kOk;
  const int64_t rowIn = length / height;
  OwnedByteBuffer out;
  if (!Ok(NewZeroed(out.get(), transform != nullptr ? area * 3 : length))) return Status::kNoMemory;
  const int64_t rowOut = transform != nullptr ? static_cast<int64_t>(width) * 3 : rowIn;
  for (int64_t i = 0; i < height; ++i) {
    const uint8_t* in = buffer->data + (reversed ? height - 1 - i : i) * rowIn;
    uint8_t* dst = out->data + i * rowOut;
    if (transform == nullptr) {
      std::memcpy(dst, in, static_cast<size_t>(rowIn));
      continue;
    }
    for (int64_t x = 0; x < width; ++x) {
      uint8_t px[4];
      for (int32_t c = 0; c < each; ++c) {
        const uint8_t b = in[x * each + c];
        px[c] = slot == USERCS_INPUT_CMYK ? static_cast<uint8_t>(255 - b) : b;  // back from the inverted convention
      }
      RunSampleTransform(*transform, px, dst + 3 * x);
    }
  }
  Replace(buffer, &out);
  if (transform != nullptr) {
    // Only converted samples are RGB; turned rows keep their space.
    if (record != nullptr) record->family = CS_DEVICERGB;
    if (components != nullptr) *components = 3;
  }
  return Status::kOk;
}
