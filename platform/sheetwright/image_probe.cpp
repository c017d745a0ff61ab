/*
 * Tells picture formats apart by their leading bytes and reads pixel size and density from PNG,
 * JPEG and BMP headers without decoding the image. ReadImageSize resets the result, then hands
 * over to the reader for the format the caller names, normally the one DetectImageFormat gave.
 * Where a header states no usable density, the default of 96 dpi stands.
 */
#include "sheetwright/image_probe.h"

#include <cstring>

namespace sheetwright {
namespace {

// Each byte is widened before the shift, so a high top byte does not land in the sign bit of an
// int.
std::uint32_t Be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint32_t Be16(const unsigned char* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }
std::uint32_t Le32(const unsigned char* p) {
  return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

bool ReadPng(std::span<const unsigned char> b, ImageSize& out) {
  // 33 bytes are the 8-byte signature and a whole IHDR chunk: 4 length, 4 type, 13 data, 4 CRC.
  // Width and height open its data at 16.
  if (b.size() < 33) return false;
  out.width = Be32(&b[16]);
  out.height = Be32(&b[20]);
  // Walk the chunks for a density in pixels per metre.
  std::size_t pos = 8;
  for (int guard = 0; guard < 10000 && b.size() - pos >= 12; ++guard) {
    const std::uint32_t length = Be32(&b[pos]);
    // 12 bytes are a chunk's length, type and CRC. Refusing a longer body keeps pos within the
    // data, so the subtraction in the loop condition cannot wrap.
    if (length > b.size() - pos - 12) break;
    // pHYs has to come before the image data, so the search can end here.
    if (std::memcmp(&b[pos + 4], "IDAT", 4) == 0) break;
    if (std::memcmp(&b[pos + 4], "pHYs", 4) == 0 && length >= 9 && b[pos + 16] == 1) {
      const std::uint32_t x = Be32(&b[pos + 8]);
      const std::uint32_t y = Be32(&b[pos + 12]);
      if (x > 0 && y > 0) {
        // An inch is 0.0254 m: 3780 pixels per metre give 96.012 dpi.
        out.xDpi = x * 0.0254;
        out.yDpi = y * 0.0254;
      }
    }
    pos += 12 + length;
  }
  return out.width > 0 && out.height > 0;
}

bool ReadJpeg(std::span<const unsigned char> b, ImageSize& out) {
  std::size_t pos = 2;
  while (b.size() >= pos + 4) {
    if (b[pos] != 0xFF) return false;
    const unsigned marker = b[pos + 1];
    // A marker may be preceded by extra 0xFF fill bytes; these are stepped over one at a time.
    if (marker == 0xFF) {
      ++pos;
      continue;
    }
    // The length counts its own two bytes but not the marker, so the next segment starts 2 +
    // length further on.
    const std::size_t length = Be16(&b[pos + 2]);
    if (length < 2 || length > b.size() - pos - 2) return false;
    const unsigned char* body = &b[pos + 4];
    if (marker == 0xE0 && length >= 14 && std::memcmp(body, "JFIF", 4) == 0) {
      const unsigned units = body[7];
      const double x = Be16(body + 8);
      const double y = Be16(body + 10);
      if (units == 1 && x > 0 && y > 0) {
        out.xDpi = x;
        out.yDpi = y;
      } else if (units == 2 && x > 0 && y > 0) {
        // Unit 2 is dots per centimetre; other units give just an aspect ratio and leave the
        // default.
        out.xDpi = x * 2.54;
        out.yDpi = y * 2.54;
      }
    }
    // C4, C8 and CC lie in the same range but are not frame headers.
    const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (startOfFrame && length >= 7) {
      // The body starts with the sample precision, then the height, then the width.
      out.height = Be16(body + 1);
      out.width = Be16(body + 3);
      return out.width > 0 && out.height > 0;
    }
    pos += 2 + length;
  }
  return false;
}

bool ReadBmp(std::span<const unsigned char> b, ImageSize& out) {
  if (b.size() < 26) return false;
  const auto width = static_cast<std::int32_t>(Le32(&b[18]));
  const auto height = static_cast<std::int32_t>(Le32(&b[22]));
  // A negative height marks rows stored top down and is turned positive below; INT32_MIN has no
  // positive counterpart.
  if (width <= 0 || height == 0 || height == INT32_MIN) return false;
  out.width = static_cast<std::uint32_t>(width);
  out.height = static_cast<std::uint32_t>(height < 0 ? -height : height);
  return true;
}

}  // namespace

ImageFormat DetectImageFormat(std::span<const unsigned char> b) {
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (b.size() >= 8 && std::memcmp(b.data(), kPng, 8) == 0) return ImageFormat::Png;
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ImageFormat::Jpeg;
  if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') return ImageFormat::Bmp;
  // An EMF starts with its header record (type 1) carrying " EMF" at 40.
  if (b.size() >= 88 && Le32(&b[0]) == 1 && std::memcmp(&b[40], " EMF", 4) == 0) return ImageFormat::Emf;
  return ImageFormat::Unknown;
}

bool ReadImageSize(std::span<const unsigned char> bytes, ImageFormat format, ImageSize& out) {
  out = ImageSize{};
  switch (format) {
    case ImageFormat::Png: return ReadPng(bytes, out);
    case ImageFormat::Jpeg: return ReadJpeg(bytes, out);
    case ImageFormat::Bmp: return ReadBmp(bytes, out);
    default: return false;
  }
}

}  // namespace sheetwright
