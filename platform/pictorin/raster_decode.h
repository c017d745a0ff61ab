#pragma once
// Whole-image raster decoding of JPEG and BMP files into 8-bit top-down rows
// without padding. The caller chooses, per source kind, what the pixels
// become, and may ask for a smaller picture (area average). Every size comes
// from the file and is checked against the caller's output limit before
// anything is allocated; damaged data answers a code, never an exception.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qvgs {

// Kinds of pixels, numbered like the codec colour modes.
enum RASTER_KIND : int32_t {
  RASTER_GRAY = 1,
  RASTER_RGB = 3,
  RASTER_CMYK = 5,
  RASTER_YCBCR = 6,
  RASTER_YCCK = 11,
};

enum RASTER_RESULT : int {
  RASTER_OK = 0,
  RASTER_ERR_FORMAT = 1,  // neither JPEG nor BMP, or the decoder refused the data
  RASTER_ERR_LIMIT = 2,   // the picture would exceed the output limit
  RASTER_ERR_MEMORY = 3,
};

struct RasterRequestTD {
  // What each source kind becomes: RASTER_GRAY, RASTER_RGB or RASTER_CMYK
  // (CMYK only for CMYK and YCCK sources).
  int32_t grayTo = RASTER_GRAY;
  int32_t rgbTo = RASTER_RGB;
  int32_t ycbcrTo = RASTER_RGB;
  int32_t cmykTo = RASTER_CMYK;
  int32_t ycckTo = RASTER_CMYK;
  // Non-zero: the size of the picture handed back (area average when
  // smaller, nearest sample when larger).
  int32_t targetWidth = 0;
  int32_t targetHeight = 0;
  int64_t outputLimit = 256 * 1024 * 1024;
  // Non-zero: a JPEG's picture is sized and kinded from its header as its
  // decode would be, its samples left blank; damage past the header is not
  // seen.
  int32_t samplesUnwanted = 0;
};

struct RasterTD {
  int32_t width = 0;
  int32_t height = 0;
  int32_t components = 0;  // 1, 3 or 4 bytes per pixel
  int32_t sourceKind = 0;  // RASTER_KIND of the file's own samples
  int32_t kind = 0;        // RASTER_KIND of pixels
  // CMYK pixels are always in the inverted convention of Adobe JPEGs
  // (255 is no ink).
  std::vector<uint8_t> pixels;
};

// Decodes a whole JPEG or BMP file. RASTER_OK fills *out.
[[nodiscard]] int DecodeRaster(const uint8_t* bytes, size_t n, const RasterRequestTD& request, RasterTD* out);

// The size and source kind of a JPEG from its header alone (no decoding).
// RASTER_OK, or RASTER_ERR_FORMAT when libjpeg refuses the header.
[[nodiscard]] int ReadJpegRasterHeader(const uint8_t* bytes, size_t n, int32_t* width, int32_t* height,
                                       int32_t* sourceKind);

// How many JPEG pictures this process has decoded (header reads do not
// count): a statistic for measurements, never reset.
int64_t DecodedJpegCount();

}  // namespace qvgs
