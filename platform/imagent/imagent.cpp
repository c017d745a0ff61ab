/*
 * Converts picture files by reading the source whole, decoding it to an RGB raster, rotating,
 * encoding in memory and writing the result. The conversion and the two dry-run calls share one
 * argument check, so they refuse the same codes and rotations. The dry runs stop earlier: one
 * decodes a JPEG fully, the other reads only its layout, and both settle a BMP by parsing it.
 */
#include "imagent/imagent.h"

#include <string>
#include <vector>

#include "imagent/bmp_file.h"
#include "imagent/file_bytes.h"
#include "imagent/jpeg_codec.h"
#include "imagent/png_codec.h"
#include "imagent/raster.h"

namespace imagent {
namespace {

constexpr int kJpegQuality = 92;

// The checks both calls make on their arguments; kConvertOk when the pair of
// codes and the rotation are ones we convert.
int CheckRequest(int sourceCode, int destinationCode, int rotation, bool& bmpToPng) {
  // Set even when the request is refused; callers use it only after kConvertOk, when false means
  // JPEG to JPEG.
  bmpToPng = sourceCode == kFileBmp && destinationCode == kFilePng;
  const bool jpegToJpeg = sourceCode == kFileJpeg && destinationCode == kFileJpeg;
  if (!bmpToPng && !jpegToJpeg) return kConvertUnsupported;
  // Brings any angle into 0 to 359, negatives included: -90 gives -90 + 360 = 270, and 450 gives
  // 90.
  const int degrees = ((rotation % 360) + 360) % 360;
  if (degrees % 90 != 0) return kConvertUnsupported;
  return kConvertOk;
}

}  // namespace

int convert(const char* source, int sourceCode, const char* destination, int destinationCode, int rotation,
            int /*reserved*/) {
  bool bmpToPng = false;
  // Codes and rotation are judged before the paths, so an unsupported request gets
  // kConvertUnsupported even with null paths.
  if (const int refused = CheckRequest(sourceCode, destinationCode, rotation, bmpToPng); refused != kConvertOk) {
    return refused;
  }
  if (source == nullptr || destination == nullptr) return kConvertUnreadable;
  const int degrees = ((rotation % 360) + 360) % 360;

  std::vector<uint8_t> input;
  // The source is read and closed before the destination is opened, so both may name the same
  // file.
  if (!ReadWholeFile(source, input)) return kConvertUnreadable;
  Raster raster;
  const bool decoded = bmpToPng ? DecodeBmp(input.data(), input.size(), raster)
                                : DecodeJpeg(input.data(), input.size(), raster);
  if (!decoded) return kConvertBadImage;
  input = {};
  if (!RotateClockwise(raster, degrees)) return kConvertBadImage;

  std::vector<uint8_t> output;
  const bool encoded = bmpToPng ? EncodePng(raster, output) : EncodeJpeg(raster, kJpegQuality, output);
  // An encoder failure is reported as a bad image too; there is no separate code for it.
  if (!encoded) return kConvertBadImage;
  // The destination is first touched here, so a failure in any earlier step leaves an existing
  // file as it was.
  if (!WriteWholeFile(destination, output.data(), output.size())) return kConvertWriteFailed;
  return kConvertOk;
}

int check(const uint8_t* data, size_t size, int sourceCode, int destinationCode, int rotation) {
  bool bmpToPng = false;
  if (const int refused = CheckRequest(sourceCode, destinationCode, rotation, bmpToPng); refused != kConvertOk) {
    return refused;
  }
  // The same size limit as ReadWholeFile, so bytes too large for convert get the same answer here.
  if (data == nullptr || size > kMaxFileBytes) return kConvertUnreadable;
  // A BMP that parses decodes whole; a JPEG is known good only once decoded.
  if (bmpToPng) {
    BmpLayout layout;
    return ParseBmp(data, size, layout) ? kConvertOk : kConvertBadImage;
  }
  // The raster is only a by-product here; it is dropped on return.
  Raster raster;
  return DecodeJpeg(data, size, raster) ? kConvertOk : kConvertBadImage;
}

int checkHeaders(const uint8_t* data, size_t size, int sourceCode, int destinationCode, int rotation) {
  bool bmpToPng = false;
  if (const int refused = CheckRequest(sourceCode, destinationCode, rotation, bmpToPng); refused != kConvertOk) {
    return refused;
  }
  if (data == nullptr || size > kMaxFileBytes) return kConvertUnreadable;
  if (bmpToPng) return check(data, size, sourceCode, destinationCode, rotation);  // parsing is all it takes
  uint32_t width = 0, height = 0;
  // The dimensions are required by the call but not used; only success matters.
  return ReadJpegLayout(data, size, width, height) ? kConvertOk : kConvertBadImage;
}

}  // namespace imagent
