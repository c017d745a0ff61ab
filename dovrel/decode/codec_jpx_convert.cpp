/*
 * Turns interleaved 8-bit samples into RGB, choosing the arithmetic by the request's mode word and
 * batching the result through a chunk writer. YCCK goes through both helpers, first YccToRgb and
 * then CmykToRgb. ConvertedJpxLength repeats the same choice without touching samples, so a change
 * to one switch must be made in the other.
 */
#include "decode/codec_jpx_convert.h"

#include "decode/codec_writer.h"

namespace {

// Above 255 clamps; anything else is truncated toward zero and keeps its low
// eight bits (negative values included).
uint8_t ClampHigh(double v) {
  if (v > 255.0) return 255;
  return static_cast<uint8_t>(static_cast<int64_t>(v) & 0xFF);
}

// Black scales down what the other inks leave, and 0.5 is added before truncation. With no ink the
// sum is 255.5, clamped to 255; with k at 255 it is 0.5, giving 0.
void CmykToRgb(int c, int m, int y, int k, uint8_t* rgb) {
  const double kf = k / 255.0;
  const int comps[3] = {c, m, y};
  for (int i = 0; i < 3; ++i) rgb[i] = ClampHigh((1.0 - (kf + (1.0 - kf) * comps[i] / 255.0)) * 255.0 + 0.5);
}

// Green is solved from the luma sum, so it needs red and blue first, still unclamped.
void YccToRgb(int y, int cb, int cr, double* r, double* g, double* b) {
  *r = y + 1.575 * (cr - 128);
  *b = y + 1.8558 * (cb - 128);
  *g = (y - 0.0721 * *b - 0.2125 * *r) * 1.3978194017332959;
}

}  // namespace

int ConvertJpxSamples(CodecBufferTD* output, const uint8_t* samples, int32_t length, CodecSpecTD* spec) {
  RewindCodecBuffer(output, 1);
  if (samples == nullptr || length <= 0) return CODEC_OK;
  CCodecChunkWriter out(output);
  int rc = CODEC_OK;
  switch (spec->colorMode) {
    case CODEC_MODE_CMYK:
      if (spec->params.colors == 4) return AppendToCodecBuffer(output, samples, length);
      for (int32_t i = 0; i + 3 < length && rc == CODEC_OK; i += 4) {
        uint8_t rgb[3];
        CmykToRgb(samples[i], samples[i + 1], samples[i + 2], samples[i + 3], rgb);
        rc = out.Put(rgb, 3);
      }
      spec->colorMode = CODEC_MODE_RGB;
      break;
    case CODEC_MODE_YCBCR:
      for (int32_t i = 0; i + 2 < length && rc == CODEC_OK; i += 3) {
        double r, g, b;
        YccToRgb(samples[i], samples[i + 1], samples[i + 2], &r, &g, &b);
        const uint8_t rgb[3] = {ClampHigh(r), ClampHigh(g), ClampHigh(b)};
        rc = out.Put(rgb, 3);
      }
      spec->colorMode = CODEC_MODE_RGB;
      break;
    case CODEC_MODE_YCCK:
      for (int32_t i = 0; i + 3 < length && rc == CODEC_OK; i += 4) {
        double r, g, b;
        YccToRgb(samples[i], samples[i + 1], samples[i + 2], &r, &g, &b);
        const int r8 = static_cast<int>(static_cast<int64_t>(r) & 0xFF);
        const int g8 = static_cast<int>(static_cast<int64_t>(g) & 0xFF);
        const int b8 = static_cast<int>(static_cast<int64_t>(b) & 0xFF);
        uint8_t rgb[3];
        // CmykToRgb expects ink amounts, so the RGB values are complemented; the fourth sample
        // passes as black unchanged.
        CmykToRgb(255 - r8, 255 - g8, 255 - b8, samples[i + 3], rgb);
        rc = out.Put(rgb, 3);
      }
      spec->colorMode = CODEC_MODE_RGB;
      break;
    default:
      return AppendToCodecBuffer(output, samples, length);
  }
  if (rc != CODEC_OK) return rc;
  // The writer still holds up to 4,096 bytes here, which would be lost without this call.
  return out.Flush();
}

int32_t ConvertedJpxLength(int32_t length, CodecSpecTD* spec) {
  if (length <= 0) return 0;
  switch (spec->colorMode) {
    case CODEC_MODE_CMYK:
      if (spec->params.colors == 4) return length;
      spec->colorMode = CODEC_MODE_RGB;
      // Dividing first drops a partial last group, as the loop does: 10 bytes give 2 groups and 6
      // bytes.
      return length / 4 * 3;
    case CODEC_MODE_YCBCR:
      spec->colorMode = CODEC_MODE_RGB;
      return length / 3 * 3;
    case CODEC_MODE_YCCK:
      spec->colorMode = CODEC_MODE_RGB;
      return length / 4 * 3;
    default:
      return length;
  }
}
