/*
 * Rewrites an image's tint samples as one, three or four bytes a pixel, reusing a cached
 * conversion when the same pixel bytes come again. The new samples are built in a buffer of their
 * own and swapped in at the end, so until then the caller's bytes stay whole for the failure path.
 */
#include "graphics/tint_samples.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include <dovrel/pdf_result.h>

#include "decode/codec_buffer.h"

namespace {

using Converted = std::array<uint8_t, 4>;

// The fraction is cut off, not rounded: 0.5 gives 127 either way, while 1 gives 255, or 0 when
// inverted.
uint8_t Byte(float v, bool inverted) {
  const float c = std::clamp(v, 0.0f, 1.0f) * 255.0f;
  return static_cast<uint8_t>(inverted ? 255.0f - c : c);
}

}  // namespace

Status ConvertTintSamples(ByteBufferTD* samples, const TintSamplesTD& shape, const TintConvertFn& convert,
                          int32_t* components) {
  if (samples == nullptr || components == nullptr || shape.pixels <= 0 || shape.bytesPerPixel < 1) {
    return Status::kNotApplicable;
  }
  const int64_t each = shape.bytesPerPixel;
  // Dividing avoids a product that could overflow: 10 bytes at 3 a pixel hold 3 pixels.
  if (samples->data == nullptr || samples->length / each < shape.pixels) return Status::kNotApplicable;
  // The count is not known yet, so room is made for the largest, four bytes a pixel.
  const int64_t size = shape.pixels * 4 + 10;
  if (size > GetCodecOutputLimit()) return Status::kNoMemory;
  OwnedByteBuffer out;
  if (!Ok(ResetByteBuffer(out.get(), static_cast<int32_t>(size)))) return Status::kNoMemory;

  int32_t count = 0;  // values a pixel, fixed by the first conversion
  bool failed = false;
  try {
    // One-byte pixels (Separation) are looked up in a table, wider ones by
    // all their bytes.
    std::array<Converted, 256> byValue{};
    // A flag of its own is needed because all zero bytes are a valid result.
    std::array<bool, 256> known{};
    std::unordered_map<std::string, Converted> seen;
    std::string key;
    std::vector<float> values;
    for (int64_t i = 0; i < shape.pixels && !failed; ++i) {
      const uint8_t* px = samples->data + i * each;
      Converted bytes{};
      bool found = false;
      if (each == 1) {
        found = known[px[0]];
        if (found) bytes = byValue[px[0]];
      } else {
        key.assign(reinterpret_cast<const char*>(px), static_cast<size_t>(each));
        auto it = seen.find(key);
        found = it != seen.end();
        if (found) bytes = it->second;
      }
      if (!found) {
        values.clear();
        for (int64_t c = 0; c < each; ++c) values.push_back(shape.invertTints ? 1.0f - px[c] / 255.0f : px[c] / 255.0f);
        if (!convert(&values) || values.empty()) {
          failed = true;
          break;
        }
        if (count == 0) {
          const size_t n = values.size();
          if (n != 1 && n != 3 && n != 4) {  // no JPEG of that many components
            failed = true;
            break;
          }
          count = static_cast<int32_t>(n);
        }
        // A later conversion with fewer values is filled up with 0 (255 after inversion); surplus
        // values are dropped.
        for (int32_t c = 0; c < count; ++c)
          bytes[static_cast<size_t>(c)] = Byte(static_cast<size_t>(c) < values.size() ? values[static_cast<size_t>(c)] : 0.0f, count == 4);
        if (each == 1) {
          known[px[0]] = true;
          byValue[px[0]] = bytes;
        } else if (seen.size() < kMaxCachedTintKeys) {
          // Past the limit, new pixel values are converted each time they occur, which bounds the
          // memory of the cache.
          seen.emplace(key, bytes);
        }
      }
      std::memcpy(out->data + i * count, bytes.data(), static_cast<size_t>(count));
    }
  } catch (const std::bad_alloc&) {
    return Status::kNoMemory;
  }
  if (failed) {
    // kOk is returned here too; a caller can tell the failure by *components being unchanged.
    if (shape.invertOnFailure)
      for (int32_t i = 0; i < samples->length; ++i) samples->data[i] = static_cast<uint8_t>(255 - samples->data[i]);
    return Status::kOk;
  }
  out->length = static_cast<int32_t>(shape.pixels * count);
  // The old samples leave with out.
  SwapByteBuffers(samples, out.get());
  *components = count;
  return Status::kOk;
}
