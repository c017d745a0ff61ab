/*
 * Turns a placed image into EMF records. The bytes are first made into a bottom-up DibPicture,
 * either by copying a BMP's rows or by decoding JPEG or PNG into a Raster and repacking it.
 * AppendImage then works out the placement, and writes a stencil mask as a filled path and
 * anything else as one EMR_STRETCHDIBITS record. A measuring run takes the same path with a layout
 * in place of the rows where headers suffice. Any world transform set here is reset to identity
 * after drawing, so later records are again in plain logical units.
 */
#include "metaquill/emf_image.h"

#include <cmath>
#include <cstring>

#include "imagecodec/image_size.h"
#include "imagent/bmp_file.h"
#include "imagent/jpeg_codec.h"
#include "imagent/png_codec.h"
#include "metaquill/emf_objects.h"

namespace metaquill {
namespace {

// Most runs of set pixels drawn from one stencil mask.
constexpr size_t kMaxStencilRuns = size_t{1} << 20;

// Little-endian, as bitmap headers are stored, whatever the host's byte order.
void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

// A BITMAPINFOHEADER for a bottom-up, uncompressed bitmap; the rows are
// made (blank) unless only the layout is wanted.
bool StartInfo(DibPicture& out, uint32_t bitCount, uint32_t paletteCount, bool rows = true) {
  // Rows padded to four bytes; every product checked before it is formed.
  imagecodec::ImageSizeTD size;
  const int64_t limit = static_cast<int64_t>(kMaxEmfBytes / 2);
  if (!imagecodec::CheckedImageSize(out.width, out.height, 1, bitCount, limit, &size)) return false;
  // A 24-bit row of 5 pixels has 15 bytes and takes 16.
  const uint64_t stride = static_cast<uint64_t>((size.rowBytes + 3) / 4 * 4);
  // Dividing the limit keeps the product below from being formed when it would be too large.
  if (stride > static_cast<uint64_t>(limit) / out.height) return false;
  const uint64_t bitsBytes = stride * out.height;
  out.info.clear();
  Put32(out.info, imagent::kBmpInfoHeaderBytes);
  Put32(out.info, out.width);
  // A positive height marks the rows as bottom-up.
  Put32(out.info, out.height);
  Put16(out.info, 1);
  Put16(out.info, uint16_t(bitCount));
  Put32(out.info, 0);  // BI_RGB
  Put32(out.info, uint32_t(bitsBytes));
  Put32(out.info, 3780);  // 96 dpi in pixels per metre
  Put32(out.info, 3780);
  Put32(out.info, paletteCount);
  Put32(out.info, 0);
  out.bitsBytes = bitsBytes;
  if (rows) out.bits.assign(size_t(bitsBytes), 0);
  return true;
}

// Must give the row size StartInfo reserved, since rows are addressed with it: 33 pixels at 1 bit
// give (33 + 31) / 32 * 4 = 8 bytes.
size_t Stride(const DibPicture& dib, uint32_t bitCount) { return (size_t(dib.width) * bitCount + 31) / 32 * 4; }

bool FromBmp(const ImgTD& image, DibPicture& out, bool rows) {
  const uint8_t* data = image.data.data;
  const size_t size = size_t(image.data.length);
  imagent::BmpLayout bmp;
  if (!imagent::ParseBmp(data, size, bmp)) return false;
  out.width = bmp.width;
  out.height = bmp.height;
  if (!StartInfo(out, bmp.bitCount, bmp.paletteCount, rows)) return false;
  // Palette entries are four bytes in the file and in the record, so they are copied as they
  // stand, right behind the header.
  out.info.insert(out.info.end(), data + bmp.paletteOffset, data + bmp.paletteOffset + size_t(bmp.paletteCount) * 4);
  for (uint32_t row = 0; rows && row < bmp.height; ++row) {
    const uint32_t from = bmp.topDown ? bmp.height - 1 - row : row;  // stored order to bottom-up
    // The file's stride also addresses the output, so it has to equal the padded row size
    // StartInfo allowed for.
    std::memcpy(&out.bits[size_t(row) * bmp.stride], data + bmp.bitsOffset + size_t(from) * bmp.stride, bmp.stride);
  }
  return true;
}

bool FromRaster(const imagent::Raster& raster, bool stencil, DibPicture& out) {
  out.width = raster.width;
  out.height = raster.height;
  out.stencil = stencil;
  const uint32_t bitCount = stencil ? 1 : raster.channels == 4 ? 32 : 24;
  if (!StartInfo(out, bitCount, stencil ? 2 : 0)) return false;
  if (stencil) {
    // Two entries in blue, green, red, reserved order: 0 is black, 1 is white.
    const uint8_t palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    out.info.insert(out.info.end(), palette, palette + 8);
  }
  const size_t stride = Stride(out, bitCount);
  const uint32_t c = raster.channels;
  for (uint32_t y = 0; y < raster.height; ++y) {
    const uint8_t* src = &raster.pixels[size_t(y) * raster.width * c];
    // The raster is top-down and the bitmap bottom-up, so the first source row goes last.
    uint8_t* dst = &out.bits[size_t(raster.height - 1 - y) * stride];
    for (uint32_t x = 0; x < raster.width; ++x, src += c) {
      if (stencil) {
        // Reads alpha, so a stencil needs a four-channel raster, which DecodePng delivers. Alpha
        // of 128 or more sets the bit, the leftmost pixel in the highest one: x = 10 sets 0x20 in
        // byte 1.
        if (src[3] >= 128) dst[x / 8] |= uint8_t(0x80 >> (x % 8));
        continue;
      }
      if (c == 3) {
        // Bitmaps store blue first.
        dst[x * 3] = src[2];
        dst[x * 3 + 1] = src[1];
        dst[x * 3 + 2] = src[0];
        continue;
      }
      // Over white, for readers that ignore the alpha byte.
      const uint32_t a = src[3];
      // Adding 127 rounds the division to nearest: a black sample at alpha 128 gives (255 * 127 +
      // 127) / 255 = 127.
      for (int i = 0; i < 3; ++i) dst[x * 4 + i] = uint8_t((src[2 - i] * a + 255 * (255 - a) + 127) / 255);
      dst[x * 4 + 3] = uint8_t(a);
    }
  }
  return true;
}

// A stencil mask as a filled path of the runs of set pixels, row by row, in
// pixel units under the world transform: readers paint it in the fill colour
// whatever raster operations they support.
bool AppendStencil(EmfRecordList& out, const DibPicture& dib, const ColorValueTD& fill, const double (&xform)[6]) {
  const size_t stride = Stride(dib, 1);
  AppendBrush(out, kBrushHandle, ColorRef(fill));
  out.OneWord(EMR_SELECTOBJECT, kBrushHandle);
  out.OneWord(EMR_SELECTOBJECT, NULL_PEN_STOCK);
  out.OneWord(EMR_SETPOLYFILLMODE, WINDING);
  out.Begin(EMR_SETWORLDTRANSFORM);
  // Writes a negative zero, which the negated matrix terms can produce, as plain zero.
  for (double v : xform) out.F32(v == 0.0 ? 0.0f : float(v));
  if (!out.End()) return false;
  out.Simple(EMR_BEGINPATH);
  size_t runs = 0;
  for (uint32_t j = 0; j < dib.height; ++j) {
    const uint8_t* row = &dib.bits[size_t(dib.height - 1 - j) * stride];  // rows are stored bottom-up
    auto set = [row](uint32_t i) { return (row[i / 8] & (0x80 >> (i % 8))) != 0; };
    for (uint32_t i = 0; i < dib.width;) {
      if (!set(i)) {
        ++i;
        continue;
      }
      uint32_t end = i;
      while (end < dib.width && set(end)) ++end;
      // Bounds the number of records a noisy mask can produce. On false the records appended so
      // far are not taken back here.
      if (++runs > kMaxStencilRuns) return false;
      // The right and bottom edges are exclusive: pixels 2 to 4 of row 0 become the rectangle from
      // (2, 0) to (5, 1).
      const int32_t x0 = int32_t(i), x1 = int32_t(end), y0 = int32_t(j), y1 = int32_t(j + 1);
      out.PointRecord(EMR_MOVETOEX, PointL{x0, y0});
      out.PointRecord(EMR_LINETO, PointL{x1, y0});
      out.PointRecord(EMR_LINETO, PointL{x1, y1});
      out.PointRecord(EMR_LINETO, PointL{x0, y1});
      out.Simple(EMR_CLOSEFIGURE);
      i = end;
    }
  }
  out.Simple(EMR_ENDPATH);
  out.Begin(EMR_FILLPATH);
  // An empty bounds rectangle, in the same form Box::DeviceBounds gives for an empty box.
  out.Rect(RectL{0, 0, -1, -1});
  if (!out.End()) return false;
  out.Begin(EMR_MODIFYWORLDTRANSFORM);
  for (float v : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) out.F32(v);
  // With this mode readers ignore the six numbers before it and reset the transform.
  out.U32(MWT_IDENTITY);
  return out.End();
}

}  // namespace

bool BuildDib(const ImgTD& image, DibPicture& out) {
  // Clears what an earlier picture left, the stencil flag included, as not every branch below sets
  // it.
  out = DibPicture{};
  if (image.data.length <= 0 || image.data.data == nullptr) return false;
  const uint8_t* data = image.data.data;
  const size_t size = size_t(image.data.length);
  imagent::Raster raster;
  switch (image.dataForm) {
    case IMAGE_BITMAP:
      return FromBmp(image, out, true);
    case IMAGE_JPEG:
      return imagent::DecodeJpeg(data, size, raster) && FromRaster(raster, false, out);
    case IMAGE_PNG:
      return imagent::DecodePng(data, size, raster) && FromRaster(raster, false, out);
    case IMAGE_MASK_PNG:
      return imagent::DecodePng(data, size, raster) && FromRaster(raster, true, out);
    default:
      return false;
  }
}

bool BuildDibLayout(const ImgTD& image, DibPicture& out) {
  out = DibPicture{};
  if (image.data.length <= 0 || image.data.data == nullptr) return false;
  switch (image.dataForm) {
    case IMAGE_BITMAP:
      return FromBmp(image, out, false);
    case IMAGE_JPEG: {
      // Decoded it would be 24-bit RGB rows.
      if (!imagent::ReadJpegLayout(image.data.data, size_t(image.data.length), out.width, out.height)) return false;
      return StartInfo(out, 24, 0, false);
    }
    default:
      // A stencil needs its rows even when measured, because AppendStencil's record count depends
      // on the runs in them.
      return BuildDib(image, out);
  }
}

bool AppendImage(EmfRecordList& out, const ImgTD& image, Box& box, bool measureOnly) {
  box = Box{};
  const MatrixTD& m = image.matrix;
  for (float v : {m.a, m.b, m.c, m.d, m.e, m.f}) {
    // Checked before any decoding; NaN or a huge entry would otherwise spoil every later product.
    if (!std::isfinite(v) || std::fabs(v) > kMaxPointMagnitude) return false;
  }
  DibPicture dib;
  if (!(measureOnly ? BuildDibLayout(image, dib) : BuildDib(image, dib))) return false;

  // Unit square (u right, v up) to the page frame (y down).
  auto place = [&m](double u, double v, double& x, double& y) {
    x = m.a * u + m.c * v + m.e;
    // The matrix's b and d point up while f is already in the page frame, hence the subtraction.
    y = m.f - (m.b * u + m.d * v);
  };
  for (int corner = 0; corner < 4; ++corner) {
    double x = 0, y = 0;
    // The two bits of corner give u and v, so 0 to 3 visit (0, 0), (1, 0), (0, 1) and (1, 1).
    place(corner & 1, (corner >> 1) & 1, x, y);
    box.Add(float(x), float(y));
  }
  PointL check;
  // Each matrix entry may be in range while their sums are not, so the box is tested too; the
  // converted points are not used.
  if (!ToLogical(box.left, box.top, check) || !ToLogical(box.right, box.bottom, check)) return false;

  // Pixel (i, j), j counted from the top row, to logical units. The top row
  // lies at v = 1, except for images drawn with reversed rows (vertical scale
  // below 0, horizontal above), whose bytes already hold the rows in page order.
  const double w = dib.width, h = dib.height;
  const bool rowsInPageOrder = image.scaleY < 0.0f && image.scaleX > 0.0f;
  const double k = kLogicalPerPoint;
  // Comes from putting u = i / w and v = 1 - j / h into place() and scaling by k. With a = 100 and
  // 200 pixels across, m11 = 20 * 100 / 200 = 10 logical units per pixel.
  const double m11 = k * m.a / w, m12 = -k * m.b / w;
  double m21 = -k * m.c / h, m22 = k * m.d / h;
  double dx = k * (m.c + m.e), dy = k * (m.f - m.d);
  // Here v = j / h, so row 0 starts at (e, f), and a negative d gives a positive m22, which keeps
  // an upright image axis-aligned.
  if (rowsInPageOrder) {
    m21 = -m21;
    m22 = -m22;
    dx = k * m.e;
    dy = k * m.f;
  }

  // The fixed part of EMR_STRETCHDIBITS: 8 bytes of type and size, then 72 bytes of fields. Header
  // and palette follow it, then the rows, so the offsets must match the order of writing below.
  const uint64_t infoOffset = 80;
  const uint64_t bitsOffset = infoOffset + dib.info.size();
  if (bitsOffset + dib.bitsBytes > kMaxEmfBytes) return false;

  if (dib.stencil) return AppendStencil(out, dib, image.fillColor, {m11, m12, m21, m22, dx, dy});
  // An upright placement needs no world transform: the destination is given directly in logical
  // units, with m11 * w = 20 * a as its width. Otherwise the destination is one unit per pixel,
  // and the transform carries it onto the parallelogram.
  const bool axisAligned = m12 == 0.0 && m21 == 0.0 && m11 > 0.0 && m22 > 0.0;
  int32_t xDest = 0, yDest = 0, cxDest = int32_t(dib.width), cyDest = int32_t(dib.height);
  if (axisAligned) {
    xDest = static_cast<int32_t>(std::lround(dx));
    yDest = static_cast<int32_t>(std::lround(dy));
    cxDest = static_cast<int32_t>(std::lround(m11 * w));
    cyDest = static_cast<int32_t>(std::lround(m22 * h));
  } else {
    out.Begin(EMR_SETWORLDTRANSFORM);
    for (double v : {m11, m12, m21, m22, dx, dy}) out.F32(v == 0.0 ? 0.0f : float(v));
    if (!out.End()) return false;
  }
  out.Begin(EMR_STRETCHDIBITS);
  // The bounds are in device pixels, unlike the destination fields after them.
  out.Rect(box.DeviceBounds());
  out.I32(xDest);
  out.I32(yDest);
  out.I32(0);  // source rectangle: the whole bitmap
  out.I32(0);
  out.I32(int32_t(dib.width));
  out.I32(int32_t(dib.height));
  out.U32(uint32_t(infoOffset));
  out.U32(uint32_t(dib.info.size()));
  out.U32(uint32_t(bitsOffset));
  out.U32(uint32_t(dib.bitsBytes));
  out.U32(DIB_RGB_COLORS);
  out.U32(SRCCOPY);
  // The record keeps the destination size here, after the raster operation, apart from the
  // destination corner.
  out.I32(cxDest);
  out.I32(cyDest);
  out.Raw(dib.info.data(), dib.info.size());
  // A measured picture's rows are never seen: only their length counts.
  if (measureOnly) out.Unheld(dib.bitsBytes);
  else out.Raw(dib.bits.data(), dib.bits.size());
  if (!out.End()) return false;
  if (!axisAligned) {
    out.Begin(EMR_MODIFYWORLDTRANSFORM);
    for (float v : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) out.F32(v);
    out.U32(MWT_IDENTITY);
    if (!out.End()) return false;
  }
  return true;
}

}  // namespace metaquill
