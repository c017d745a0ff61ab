/*
 * Turns a JPEG or BMP file into 8-bit pixels of the kind and size the caller asks for.
 * DecodeRaster tells the two apart by the first two bytes and gets top-down native samples, from
 * DecodeJpegSamples or DecodeBmp. It then settles the target kind, converts through ConvertPixels
 * if the component count differs, and runs Resize last, so that scaling works on the final
 * components. Failures travel up as result codes, with allocation exceptions caught where they
 * arise. The only state kept between calls is the count of JPEG decodes.
 */
#include "pictorin/raster_decode.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "dynload/libjpeg_entries.h"
#include "imagecodec/jpeg_decoder.h"

namespace qvgs {
namespace {

// Relaxed order is enough because no other data is published through this counter.
std::atomic<int64_t> jpegDecodes{0};

// A progressive JPEG of thousands of scans costs time without adding data.
constexpr int kMaxJpegScans = 1000;

// What libjpeg hands back: one calloc'd block that the caller frees.
struct JpegSamplesTD {
  uint8_t* block;
  int32_t width;
  int32_t height;
  int32_t components;
  int32_t sourceKind;
  int32_t adobe;
};

// An unknown colour space gives 0, which TargetOf later maps to RGB.
int32_t KindOfJpegSpace(int32_t space) {
  switch (space) {
    case JCS_GRAYSCALE: return RASTER_GRAY;
    case JCS_RGB: return RASTER_RGB;
    case JCS_YCbCr: return RASTER_YCBCR;
    case JCS_CMYK: return RASTER_CMYK;
    case JCS_YCCK: return RASTER_YCCK;
    default: return 0;
  }
}

// DecodeJpegSamples hands the codec's error codes on unchanged, which is right only while these
// numbers agree.
static_assert(int{imagecodec::kJpegBadData} == int{RASTER_ERR_FORMAT} &&
              int{imagecodec::kJpegTooLarge} == int{RASTER_ERR_LIMIT} &&
              int{imagecodec::kJpegNoMemory} == int{RASTER_ERR_MEMORY});

// How much of a JPEG is read: the header; the header and what starting the
// decompression would settle (sizes, output components), with blank
// samples; or everything.
int DecodeJpegSamples(const uint8_t* bytes, size_t n, int64_t limit, imagecodec::JpegReadTo read,
                      JpegSamplesTD* out) {
  // Clearing first means that every early return leaves block null, with nothing to free.
  std::memset(out, 0, sizeof(*out));
  if (bytes == nullptr || n < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8 || n > 0x7FFFFFFF) return RASTER_ERR_FORMAT;
  imagecodec::JpegDecodeRequestTD request;
  request.data = bytes;
  request.size = n;
  request.readTo = read;
  request.output = imagecodec::JpegOutputSpace::kInkAsCmyk;
  request.sampleLimit = limit;
  request.maxScans = kMaxJpegScans;
  imagecodec::JpegDecodedTD decoded;
  const int rc = imagecodec::DecodeJpeg(request, &decoded);
  // Counted before the result is looked at, so a decode that starts and then fails counts too.
  if (decoded.decodeStarted) jpegDecodes.fetch_add(1, std::memory_order_relaxed);
  if (rc != imagecodec::kJpegDecoded) return rc;
  out->sourceKind = KindOfJpegSpace(decoded.fileSpace);
  out->adobe = decoded.adobe ? 1 : 0;
  if (read == imagecodec::JpegReadTo::kHeader) {
    out->width = static_cast<int32_t>(decoded.imageWidth);
    out->height = static_cast<int32_t>(decoded.imageHeight);
    out->components = decoded.imageComponents;
    return RASTER_OK;
  }
  out->width = static_cast<int32_t>(decoded.width);
  out->height = static_cast<int32_t>(decoded.height);
  out->components = decoded.components;
  out->block = decoded.samples;
  return RASTER_OK;
}

// Bottom-up or top-down BMP of 1, 4, 8 or 24 bits, uncompressed, as grey
// (a palette of greys only) or RGB rows top-down in *pixels.
int DecodeBmp(const uint8_t* b, size_t n, int64_t limit, int32_t* width, int32_t* height, int32_t* kind,
              std::vector<uint8_t>* pixels) {
  auto u16 = [b](size_t o) { return static_cast<uint32_t>(b[o] | (b[o + 1] << 8)); };
  auto u32 = [b](size_t o) {
    return static_cast<uint32_t>(b[o]) | (static_cast<uint32_t>(b[o + 1]) << 8) |
           (static_cast<uint32_t>(b[o + 2]) << 16) | (static_cast<uint32_t>(b[o + 3]) << 24);
  };
  if (n < 54 || b[0] != 'B' || b[1] != 'M') return RASTER_ERR_FORMAT;
  const uint32_t offBits = u32(10);
  const uint32_t infoSize = u32(14);
  const int32_t w = static_cast<int32_t>(u32(18));
  const int32_t hRaw = static_cast<int32_t>(u32(22));
  const uint32_t bits = u16(28);
  const uint32_t compression = u32(30);
  uint32_t colours = u32(46);
  // INT32_MIN is refused because its magnitude, 2147483648, does not fit the int32_t height handed
  // back. The test n >= 54 above keeps n - 14 from wrapping.
  if (infoSize < 40 || infoSize > n - 14 || compression != 0 || w <= 0 || hRaw == 0 || hRaw == INT32_MIN)
    return RASTER_ERR_FORMAT;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return RASTER_ERR_FORMAT;
  const int64_t h = hRaw < 0 ? -static_cast<int64_t>(hRaw) : hRaw;
  // Rows are padded to 4 bytes: 5 pixels of 24 bits need 15 bytes and take (120 + 31) / 32 * 4 =
  // 16.
  const int64_t rowBytes = ((static_cast<int64_t>(w) * bits + 31) / 32) * 4;
  if (offBits > n || rowBytes * h > static_cast<int64_t>(n - offBits)) return RASTER_ERR_FORMAT;
  const int64_t paletteAt = 14 + static_cast<int64_t>(infoSize);
  // Zeroed at full size, so that a pixel index beyond the entries read below yields black instead
  // of stray memory. Black is also a grey, so such an index does not upset the grey flag.
  uint8_t palette[256][3] = {};
  bool grey = true;
  if (bits != 24) {
    const uint32_t maxColors = 1u << bits;
    if (colours == 0 || colours > maxColors) colours = maxColors;
    // The palette ends where the pixels begin, whatever count the header claims. With offBits 62
    // and a 40-byte info header, room is (62 - 54) / 4 = 2 entries, even for 8-bit pixels. No room
    // at all leaves the palette black.
    const int64_t room = (static_cast<int64_t>(offBits) - paletteAt) / 4;
    if (room < colours) colours = room > 0 ? static_cast<uint32_t>(room) : 0;
    for (uint32_t i = 0; i < colours; ++i) {
      const uint8_t* e = b + paletteAt + 4 * i;
      palette[i][0] = e[2];
      palette[i][1] = e[1];
      palette[i][2] = e[0];
      if (e[0] != e[1] || e[1] != e[2]) grey = false;
    }
  } else {
    grey = false;
  }
  const int32_t comps = grey ? 1 : 3;
  const int64_t size = static_cast<int64_t>(w) * h * comps;
  // The full-size picture must fit the limit even when a smaller target was requested.
  if (size > limit) return RASTER_ERR_LIMIT;
  try {
    pixels->assign(static_cast<size_t>(size), 0);
  } catch (...) {
    return RASTER_ERR_MEMORY;
  }
  for (int64_t y = 0; y < h; ++y) {
    // Bottom-up files store the last row first: with h = 3, output row 0 comes from file row 2.
    const int64_t srcRow = hRaw > 0 ? h - 1 - y : y;
    const uint8_t* row = b + offBits + srcRow * rowBytes;
    uint8_t* dst = pixels->data() + y * w * comps;
    for (int32_t x = 0; x < w; ++x) {
      uint32_t index = 0;
      if (bits == 24) {
        dst[3 * x] = row[3 * x + 2];
        dst[3 * x + 1] = row[3 * x + 1];
        dst[3 * x + 2] = row[3 * x];
        continue;
      }
      // Packed pixels start at the high bits. At 4 bits x = 1 is the low nibble of byte 0; at 1
      // bit x = 9 is byte 1 shifted right by 6.
      if (bits == 8) index = row[x];
      else if (bits == 4) index = (row[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F;
      else index = (row[x / 8] >> (7 - (x & 7))) & 1;
      if (comps == 1) dst[x] = palette[index][0];
      else std::memcpy(dst + 3 * x, palette[index], 3);
    }
  }
  *width = w;
  *height = static_cast<int32_t>(h);
  *kind = grey ? RASTER_GRAY : RASTER_RGB;
  return RASTER_OK;
}

// Limits v before the cast, since converting an out-of-range double to uint8_t is undefined;
// values between are rounded to nearest.
uint8_t Clamp(double v) { return v <= 0.0 ? 0 : v >= 255.0 ? 255 : static_cast<uint8_t>(v + 0.5); }

// Inverted (Adobe) CMYK to RGB: undo the inversion, then R = (1 - c)(1 - k).
void InvertedCmykToRgb(const uint8_t* p, uint8_t* rgb) {
  // With p[3] = 255 there is no black and a sample passes through: 55 means c = 200/255, so R =
  // 55. With p[3] = 0 the result is black whatever the other samples hold.
  const double k = (255 - p[3]) / 255.0;
  for (int i = 0; i < 3; ++i) rgb[i] = Clamp((1.0 - (k + (1.0 - k) * (255 - p[i]) / 255.0)) * 255.0);
}

uint8_t Luma(const uint8_t* rgb) { return Clamp(0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2]); }

int32_t TargetOf(const RasterRequestTD& r, int32_t kind) {
  switch (kind) {
    case RASTER_GRAY: return r.grayTo;
    case RASTER_RGB: return r.rgbTo;
    case RASTER_YCBCR: return r.ycbcrTo;
    case RASTER_CMYK: return r.cmykTo;
    case RASTER_YCCK: return r.ycckTo;
    default: return RASTER_RGB;
  }
}

// Expects a kind already reduced to grey, RGB or CMYK; a YCCK kind would count as 3 here.
int32_t ComponentsOf(int32_t kind) { return kind == RASTER_GRAY ? 1 : kind == RASTER_CMYK ? 4 : 3; }

// Converts pixels of `fromComps` (1 grey, 3 RGB, 4 inverted CMYK) into `to`.
int ConvertPixels(const uint8_t* src, int64_t count, int32_t fromComps, int32_t to, int64_t limit,
                  std::vector<uint8_t>* dst) {
  const int32_t toComps = ComponentsOf(to);
  if (count * toComps > limit) return RASTER_ERR_LIMIT;
  try {
    dst->resize(static_cast<size_t>(count * toComps));
  } catch (...) {
    return RASTER_ERR_MEMORY;
  }
  uint8_t* d = dst->data();
  for (int64_t i = 0; i < count; ++i, src += fromComps, d += toComps) {
    uint8_t rgb[3];
    if (fromComps == 1) rgb[0] = rgb[1] = rgb[2] = src[0];
    else if (fromComps == 3) std::memcpy(rgb, src, 3);
    else if (toComps == 4) {
      std::memcpy(d, src, 4);
      continue;
    } else InvertedCmykToRgb(src, rgb);
    // CMYK reaches grey by way of RGB, while a grey source is copied untouched.
    if (toComps == 1) d[0] = fromComps == 1 ? src[0] : Luma(rgb);
    else if (toComps == 3) std::memcpy(d, rgb, 3);
    else {  // grey or RGB as inverted CMYK: no ink but black
      d[0] = rgb[0];
      d[1] = rgb[1];
      d[2] = rgb[2];
      d[3] = 255;
    }
  }
  return RASTER_OK;
}

// Each output pixel averages the block of source pixels it covers, channel by channel. Going from
// 5 columns to 2, the first covers columns 0 to 1 and the second 2 to 4. Both target sizes must be
// positive, as they are divisors.
int Resize(RasterTD* r, int32_t tw, int32_t th, int64_t limit) {
  const int32_t c = r->components;
  const int64_t size = static_cast<int64_t>(tw) * th * c;
  if (size > limit) return RASTER_ERR_LIMIT;
  std::vector<uint8_t> out;
  try {
    out.resize(static_cast<size_t>(size));
  } catch (...) {
    return RASTER_ERR_MEMORY;
  }
  const int64_t w = r->width, h = r->height;
  for (int64_t y = 0; y < th; ++y) {
    int64_t y0 = y * h / th, y1 = (y + 1) * h / th;
    // When enlarging, a block can come out empty; widening it to one row picks a single sample and
    // keeps cells from being 0. It stays inside the picture because y0 is at most h - 1. Columns
    // follow the same rule.
    if (y1 <= y0) y1 = y0 + 1;
    for (int64_t x = 0; x < tw; ++x) {
      int64_t x0 = x * w / tw, x1 = (x + 1) * w / tw;
      if (x1 <= x0) x1 = x0 + 1;
      for (int32_t k = 0; k < c; ++k) {
        uint64_t sum = 0;
        for (int64_t yy = y0; yy < y1; ++yy)
          for (int64_t xx = x0; xx < x1; ++xx) sum += r->pixels[static_cast<size_t>((yy * w + xx) * c + k)];
        const uint64_t cells = static_cast<uint64_t>((y1 - y0) * (x1 - x0));
        // Adding half the divisor rounds to nearest: a sum of 7 over 2 cells gives 4.
        out[static_cast<size_t>((y * tw + x) * c + k)] = static_cast<uint8_t>((sum + cells / 2) / cells);
      }
    }
  }
  // Swapped in only when complete, so a failed resize leaves *r as it was.
  r->pixels.swap(out);
  r->width = tw;
  r->height = th;
  return RASTER_OK;
}

}  // namespace

int64_t DecodedJpegCount() { return jpegDecodes.load(std::memory_order_relaxed); }

// Any of the three result pointers may be null, and they are written only on success. A header
// read sets no sample block, so nothing has to be freed.
int ReadJpegRasterHeader(const uint8_t* bytes, size_t n, int32_t* width, int32_t* height, int32_t* sourceKind) {
  JpegSamplesTD s;
  const int rc = DecodeJpegSamples(bytes, n, 0, imagecodec::JpegReadTo::kHeader, &s);
  if (rc != RASTER_OK) return rc;
  if (s.width <= 0 || s.height <= 0) return RASTER_ERR_FORMAT;
  if (width) *width = s.width;
  if (height) *height = s.height;
  if (sourceKind) *sourceKind = s.sourceKind;
  return RASTER_OK;
}

int DecodeRaster(const uint8_t* bytes, size_t n, const RasterRequestTD& request, RasterTD* out) {
  *out = RasterTD();
  if (bytes == nullptr || n < 2) return RASTER_ERR_FORMAT;
  const int64_t limit = request.outputLimit > 0 ? request.outputLimit : 256 * 1024 * 1024;
  std::vector<uint8_t> native;
  int32_t comps = 0;
  if (bytes[0] == 0xFF && bytes[1] == 0xD8) {
    JpegSamplesTD s;
    const imagecodec::JpegReadTo read =
        request.samplesUnwanted != 0 ? imagecodec::JpegReadTo::kLayout : imagecodec::JpegReadTo::kSamples;
    const int rc = DecodeJpegSamples(bytes, n, limit, read, &s);
    if (rc != RASTER_OK) return rc;
    out->width = s.width;
    out->height = s.height;
    out->sourceKind = s.sourceKind;
    comps = s.components;
    const size_t size = static_cast<size_t>(s.width) * s.height * s.components;
    // The block is a raw C allocation that no object owns, so both the normal path and the handler
    // must free it.
    try {
      native.assign(s.block, s.block + size);
    } catch (...) {
      std::free(s.block);
      return RASTER_ERR_MEMORY;
    }
    std::free(s.block);
    // Our CMYK is in the inverted convention; plain CMYK JPEGs are not.
    if (comps == 4 && !s.adobe)
      for (uint8_t& v : native) v = static_cast<uint8_t>(255 - v);
    // Later steps know only 1, 3 and 4 components. The test stands after the free, so this return
    // leaks nothing.
    if (comps != 1 && comps != 3 && comps != 4) return RASTER_ERR_FORMAT;
  } else {
    const int rc = DecodeBmp(bytes, n, limit, &out->width, &out->height, &out->sourceKind, &native);
    if (rc != RASTER_OK) return rc;
    comps = out->sourceKind == RASTER_GRAY ? 1 : 3;
  }
  int32_t to = TargetOf(request, out->sourceKind);
  // A grey or RGB source is not turned into CMYK but keeps its own form. The next line sends any
  // other unexpected request to RGB, so ComponentsOf gets only kinds it handles.
  if (to == RASTER_CMYK && comps != 4) to = comps == 1 ? RASTER_GRAY : RASTER_RGB;
  if (to != RASTER_GRAY && to != RASTER_RGB && to != RASTER_CMYK) to = RASTER_RGB;
  // Equal component counts are taken as equal kinds, and the buffer is handed over without a copy.
  if (ComponentsOf(to) == comps) {
    out->pixels.swap(native);
  } else {
    const int rc = ConvertPixels(native.data(), static_cast<int64_t>(out->width) * out->height, comps, to, limit,
                                 &out->pixels);
    if (rc != RASTER_OK) return rc;
  }
  out->kind = to;
  out->components = ComponentsOf(to);
  // Both target sizes are needed; one alone is ignored.
  if (request.targetWidth > 0 && request.targetHeight > 0 &&
      (request.targetWidth != out->width || request.targetHeight != out->height))
    return Resize(out, request.targetWidth, request.targetHeight, limit);
  return RASTER_OK;
}

}  // namespace qvgs
