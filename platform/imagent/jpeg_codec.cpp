/*
 * Connects the raster type to the shared JPEG decoder and encoder. Decoding asks for RGB, or CMYK
 * for ink files, and turns CMYK into RGB itself, so a raster made here has three channels. Samples
 * come back in a C allocation that each caller here releases with free, also when the channel
 * count is refused. Reading the layout uses the same request and channel test without decoding the
 * picture.
 */
#include "imagent/jpeg_codec.h"

#include <cstdlib>

#include "dynload/libjpeg_entries.h"
#include "imagecodec/jpeg_decoder.h"
#include "imagecodec/jpeg_encoder.h"

namespace imagent {
namespace {

// Multiplies two 0 to 255 values as fractions of 255, rounded to nearest: 200 and 128 give (25600
// + 127) / 255 = 100.
uint8_t Mul255(uint32_t a, uint32_t b) { return uint8_t((a * b + 127) / 255); }

imagecodec::JpegDecodeRequestTD RequestFor(const uint8_t* data, size_t size, imagecodec::JpegReadTo readTo) {
  imagecodec::JpegDecodeRequestTD request;
  request.data = data;
  request.size = size;
  request.readTo = readTo;
  request.output = imagecodec::JpegOutputSpace::kRgbOrCmyk;
  // The decoder applies the cap itself; sampleLimit and maxScans stay 0, meaning no limit.
  request.pixelCap = kMaxPixels;
  return request;
}

// RGB or CMYK as asked, or the library could not give it.
bool ChannelsAsAsked(const imagecodec::JpegDecodedTD& decoded) {
  // Judged by the file's colour space, not the output's: CMYK and YCCK must give 4 components,
  // everything else 3, greyscale included since RGB was requested.
  const bool cmyk = decoded.fileSpace == JCS_CMYK || decoded.fileSpace == JCS_YCCK;
  return decoded.components == (cmyk ? 4 : 3);
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, Raster& out) {
  // Sizes above the largest signed 32-bit value are refused before the decoder is called.
  if (data == nullptr || size == 0 || size > 0x7FFFFFFF) return false;
  imagecodec::JpegDecodedTD decoded;
  if (imagecodec::DecodeJpeg(RequestFor(data, size, imagecodec::JpegReadTo::kSamples), &decoded) !=
      imagecodec::kJpegDecoded)
    return false;
  const bool ok = ChannelsAsAsked(decoded);
  if (ok) {
    const uint32_t channels = uint32_t(decoded.components);
    const bool cmyk = channels == 4;
    out.width = decoded.width;
    out.height = decoded.height;
    out.channels = 3;
    out.pixels.assign(size_t(out.width) * out.height * 3, 0);
    const uint8_t* src = decoded.samples;
    uint8_t* dst = out.pixels.data();
    for (size_t i = 0, n = size_t(out.width) * out.height; i < n; ++i, dst += 3, src += channels) {
      if (!cmyk) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        continue;
      }
      // Ink amounts as stored; Adobe files store them inverted.
      const bool inverted = decoded.adobe;
      const uint32_t k = inverted ? src[3] : 255u - src[3];
      // Each channel is the light left by its ink, scaled by the light left by black. Without
      // inversion, ink 55 and black 127 give 200 and 128, so 100; no ink at all gives 255, white.
      for (int c = 0; c < 3; ++c) dst[c] = Mul255(inverted ? src[c] : 255u - src[c], k);
    }
  }
  std::free(decoded.samples);
  return ok;
}

bool ReadJpegLayout(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height) {
  if (data == nullptr || size == 0 || size > 0x7FFFFFFF) return false;
  imagecodec::JpegDecodedTD decoded;
  if (imagecodec::DecodeJpeg(RequestFor(data, size, imagecodec::JpegReadTo::kLayout), &decoded) !=
      imagecodec::kJpegDecoded)
    return false;
  // A layout read may also return a sample block, so it is freed before the channel test can
  // return early.
  std::free(decoded.samples);
  if (!ChannelsAsAsked(decoded)) return false;
  width = decoded.width;
  height = decoded.height;
  return true;
}

bool EncodeJpeg(const Raster& raster, int quality, std::vector<uint8_t>& out) {
  if (raster.channels != 3 || !PixelCountAllowed(raster.width, raster.height)) return false;
  // The encoder gets a bare pointer and walks width * 3 bytes per row, so the buffer must match
  // the dimensions exactly.
  if (raster.pixels.size() != size_t(raster.width) * raster.height * 3) return false;
  imagecodec::JpegEncodeRequestTD request;
  request.samples = raster.pixels.data();
  request.width = raster.width;
  request.height = raster.height;
  request.components = 3;
  // RGB input is stored as YCbCr by the encoder; density and progressive mode keep their defaults.
  request.space = JCS_RGB;
  request.quality = quality;
  return imagecodec::EncodeJpeg(request, &out);
}

}  // namespace imagent
