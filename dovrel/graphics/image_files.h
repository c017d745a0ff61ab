#pragma once
// Image samples to the files handed to the caller: bottom-up BMP bitmaps
// (rows padded to four bytes, pixels blue-green-red) and PNG files with
// transparency. Rows come in top-down; a row the data does not hold is left
// out (its padding still written), never read past.

#include <cstdint>
#include <vector>

#include <dovrel/pdf_content.h>

#include "bytes/byte_buffer.h"
#include "bytes/status.h"

struct ColorTablesTD;

// Bytes of a row of `bytes` bytes padded to four.
inline int64_t PaddedRow(int64_t bytes) { return (bytes + 3) / 4 * 4; }

// True when the record is drawn with reversed rows (rows stay top-down).
bool DrawsReversedRows(const ImgTD* record);

// Rows of bytesPerRow reordered bottom-up (unless the record reverses them)
// and padded. kOk or kNoMemory; the buffer is unchanged on failure.
[[nodiscard]] Status FlipGrayRows(ByteBufferTD* buffer, int32_t bytesPerRow, int32_t rows, const ImgTD* record);
[[nodiscard]] Status FlipBitmapRows(ByteBufferTD* buffer, int32_t width, int32_t rows, const ImgTD* record);
// RGB triples to blue-green-red, then reordered and padded.
[[nodiscard]] Status FlipRgbRows(ByteBufferTD* buffer, int32_t width, int32_t rows, const ImgTD* record);
void SwapRedBlue(ByteBufferTD* buffer);
// 16-bit samples to their most significant byte.
void ReduceWideSamples(ByteBufferTD* buffer);

// Appends a BMP file: 54-byte header, the palette (8, 64 or 1,024 bytes for
// 1, 4 or 8 bits; paletteBytes may hold fewer, the rest black), the pixels.
[[nodiscard]] Status WriteBmpImage(int32_t width, int32_t height, int32_t bitsPerPixel, const uint8_t* palette,
                                   int32_t paletteBytes, const uint8_t* pixels, int32_t pixelBytes, ByteBufferTD* out);

// The same through the caller's RGB profile when it is usable: the palette's
// colours, or without a palette the 24-bit pixels, are converted first.
[[nodiscard]] Status WriteBmpImage(const ColorTablesTD* colour, int32_t width, int32_t height, int32_t bitsPerPixel,
                                   const uint8_t* palette, int32_t paletteBytes, const uint8_t* pixels,
                                   int32_t pixelBytes, ByteBufferTD* out);

// The BMP file WriteBmpImage(colour, ...) makes of `height` rows of rowBytes
// bytes once a flip above padded them, with the rows left blank: for pixels
// nobody looks at. It replaces out's bytes, reusing its block. Refuses
// (kNoMemory) the sizes the flip or the writer refuse.
[[nodiscard]] Status WriteBlankBmpImage(const ColorTablesTD* colour, int32_t width, int32_t height,
                                        int32_t bitsPerPixel, const uint8_t* palette, int32_t paletteBytes,
                                        int64_t rowBytes, ByteBufferTD* out);

// The same file's header and palette alone, its rows left out (the header
// still counts them): for an image that may yet be replaced, whose rows
// FillBlankBmpRows adds once it is kept as it is.
[[nodiscard]] Status WriteBlankBmpLayout(const ColorTablesTD* colour, int32_t width, int32_t height,
                                         int32_t bitsPerPixel, const uint8_t* palette, int32_t paletteBytes,
                                         int64_t rowBytes, ByteBufferTD* out);
// Whether the BMP file's header counts more bytes than it holds.
[[nodiscard]] bool BmpRowsMissing(const ByteBufferTD& file);
// Gives a file from WriteBlankBmpLayout its blank rows; kOk without
// change for any other bytes, kNoMemory.
[[nodiscard]] Status FillBlankBmpRows(ByteBufferTD* file);

// Top-down raster rows (RGB, grey or 1-bit, told by the length) replaced by
// a BMP file. kOk (nothing done for a size of 0 or less), kNotApplicable no
// layout fits, kNoMemory.
[[nodiscard]] Status EncodeRasterAsBmp(ByteBufferTD* buffer, float width, float height,
                                       const ColorTablesTD* colour = nullptr);

// A BMP with a palette (1, 2, 4 or 8 bits) replaced by a 24-bit BMP of the
// same picture; 24-bit pixels are taken as they are. Indices past the
// palette the file holds give black. kOk, kNotApplicable (no BMP of that
// size), kNoMemory.
[[nodiscard]] Status ExpandBmpTo24Bit(ByteBufferTD* bmp, int32_t width, int32_t height, int32_t bitsPerPixel);

// Top-down 4-bit rows: four components (two bytes a pixel) and three
// components become blue-green-red bytes (*bitsPerPixel 24), others are
// copied as packed rows. Rows reordered as the record says, padded. kOk,
// kNoMemory.
[[nodiscard]] Status ConvertNibbleRowsToRgb(ByteBufferTD* buffer, int32_t width, int32_t rows, int32_t* bitsPerPixel,
                                            int32_t components, const ImgTD* record);

// 8-bit samples (grey, RGB, or CMYK in the inverted convention, told by the
// length) to RGB through the caller's matching input profile when usable
// (family DeviceRGB, *components 3). An image drawn with reversed rows has
// its rows turned in any case. kOk or kNoMemory.
[[nodiscard]] Status ConvertWithUserProfile(const ColorTablesTD* colour, ImgTD* record, ByteBufferTD* buffer,
                                            int32_t* components, int32_t width, int32_t height);

// Reverses the palette for a Decode of [1 0] or BlackIs1 (see the output
// stage); mask and JBIG2 images keep theirs. *blackIs1 may be toggled.
void ReversePaletteForDecode(const ImgTD& record, int32_t bitsPerPixel, bool firstFilterJbig2, ByteBufferTD* palette,
                             int32_t* blackIs1);

// PNG writers (rows bottom-up and padded as in a BMP). Each appends a PNG
// file to *out; drawn sizes in points give the pHYs chunk. kOk, or
// kNotApplicable when no file could be made.
struct PngSizeTD {
  int32_t width = 0;
  int32_t height = 0;
  double drawnWidth = 0;
  double drawnHeight = 0;
  int32_t compressionLevel = 9;  // zlib's; lower when nobody will look at the picture
};
[[nodiscard]] Status WriteMaskPng(const uint8_t* rows, int64_t rowsLength, const PngSizeTD& size, uint8_t red,
                                  uint8_t green, uint8_t blue, int32_t blackIs1, ByteBufferTD* out);
// flags bit 0: base pixels are red-green-blue (else blue-green-red); bit 1:
// the soft mask is 1-bit.
[[nodiscard]] Status WriteSoftMaskedPng(const uint8_t* base, int64_t baseLength, const uint8_t* mask,
                                        int64_t maskLength, const PngSizeTD& size, int32_t flags, ByteBufferTD* out);
// A PNG of the layout whose pixels are all zero, made without rows (for a
// page whose pixels nobody looks at); the palette of colour type 3 is black
// and white.
[[nodiscard]] Status WriteBlankPng(const PngSizeTD& size, int32_t bitDepth, int32_t colourType, ByteBufferTD* out);
// keys: records of six bytes {min r, min g, min b, max r, max g, max b}.
[[nodiscard]] Status WriteColorKeyedPng(const uint8_t* base, int64_t baseLength, const PngSizeTD& size,
                                        const std::vector<uint8_t>& keys, ByteBufferTD* out);
// Index rows with a palette of {b, g, r, 0} entries; key pairs (a, b) make
// the indices a..b transparent.
[[nodiscard]] Status WriteIndexedKeyedPng(const uint8_t* rows, int64_t rowsLength, const uint8_t* palette,
                                          int32_t paletteBytes, int32_t bitsPerPixel, const PngSizeTD& size,
                                          const std::vector<int32_t>& keys, ByteBufferTD* out);
