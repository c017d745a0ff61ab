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

}  // namespace

int convert(const char* source, int sourceCode, const char* destination, int destinationCode, int rotation,
            int /*reserved*/) {
  const bool bmpToPng = sourceCode == kFileBmp && destinationCode == kFilePng;
  const bool jpegToJpeg = sourceCode == kFileJpeg && destinationCode == kFileJpeg;
  if (!bmpToPng && !jpegToJpeg) return kConvertUnsupported;
  const int degrees = ((rotation % 360) + 360) % 360;
  if (degrees % 90 != 0) return kConvertUnsupported;
  if (source == nullptr || destination == nullptr) return kConvertUnreadable;

  std::vector<uint8_t> input;
  if (!ReadWholeFile(source, input)) return kConvertUnreadable;
  Raster raster;
  const bool decoded = bmpToPng ? DecodeBmp(input.data(), input.size(), raster)
                                : DecodeJpeg(input.data(), input.size(), raster);
  if (!decoded) return kConvertBadImage;
  input = {};
  if (!RotateClockwise(raster, degrees)) return kConvertBadImage;

  std::vector<uint8_t> output;
  const bool encoded = bmpToPng ? EncodePng(raster, output) : EncodeJpeg(raster, kJpegQuality, output);
  if (!encoded) return kConvertBadImage;
  if (!WriteWholeFile(destination, output.data(), output.size())) return kConvertWriteFailed;
  return kConvertOk;
}

}  // namespace imagent
