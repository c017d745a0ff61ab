#include "decode/jbig2/generic_region.h"

#include <algorithm>

#include "decode/ccitt_mmr.h"
#include "decode/codec_dispatch.h"
#include "decode/jbig2/jbig2_result.h"

namespace jbig2 {

namespace {

// The context that toggles LTP under typical prediction, per template.
constexpr MqContext kTypicalContext[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};
constexpr int kContextBits[4] = {16, 13, 10, 10};

// The context of pixel (x, y), bit 0 first as T.88 Figures 3 to 6 order
// the template's pixels; pixels outside the bitmap count as 0.
unsigned Context(const CJbig2Bitmap& b, const Jbig2GenericParamsTD& p, int64_t x, int64_t y) {
  auto at = [&](int k) { return static_cast<unsigned>(b.GetPixel(x + p.GBAT[2 * k], y + p.GBAT[2 * k + 1])); };
  auto px = [&](int64_t dx, int64_t dy) { return static_cast<unsigned>(b.GetPixel(x + dx, y + dy)); };
  switch (p.GBTEMPLATE) {
    case 0:
      return px(-1, 0) | px(-2, 0) << 1 | px(-3, 0) << 2 | px(-4, 0) << 3 | at(0) << 4 | px(2, -1) << 5 |
             px(1, -1) << 6 | px(0, -1) << 7 | px(-1, -1) << 8 | px(-2, -1) << 9 | at(1) << 10 | at(2) << 11 |
             px(1, -2) << 12 | px(0, -2) << 13 | px(-1, -2) << 14 | at(3) << 15;
    case 1:
      return px(-1, 0) | px(-2, 0) << 1 | px(-3, 0) << 2 | at(0) << 3 | px(2, -1) << 4 | px(1, -1) << 5 |
             px(0, -1) << 6 | px(-1, -1) << 7 | px(-2, -1) << 8 | px(2, -2) << 9 | px(1, -2) << 10 |
             px(0, -2) << 11 | px(-1, -2) << 12;
    case 2:
      return px(-1, 0) | px(-2, 0) << 1 | at(0) << 2 | px(1, -1) << 3 | px(0, -1) << 4 | px(-1, -1) << 5 |
             px(-2, -1) << 6 | px(1, -2) << 7 | px(0, -2) << 8 | px(-1, -2) << 9;
    default:
      return px(-1, 0) | px(-2, 0) << 1 | px(-3, 0) << 2 | px(-4, 0) << 3 | at(0) << 4 | px(1, -1) << 5 |
             px(0, -1) << 6 | px(-1, -1) << 7 | px(-2, -1) << 8 | px(-3, -1) << 9;
  }
}

}  // namespace

int GenericContextBits(int GBTEMPLATE) { return kContextBits[GBTEMPLATE & 3]; }

std::vector<MqContext> NewGenericContexts(int GBTEMPLATE) {
  return std::vector<MqContext>(size_t{1} << GenericContextBits(GBTEMPLATE), 0);
}

CJbig2Bitmap DecodeGenericBitmap(const Jbig2GenericParamsTD& params, CJbig2ArithDecoder& decoder,
                                 std::vector<MqContext>& contexts) {
  if (params.GBTEMPLATE < 0 || params.GBTEMPLATE > 3 ||
      contexts.size() < (size_t{1} << GenericContextBits(params.GBTEMPLATE))) {
    Fail(JBIG2_ERR_DATA);
  }
  CJbig2Bitmap bitmap(params.GBW, params.GBH, 0);
  int ltp = 0;
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    if (params.TPGDON) {
      ltp ^= decoder.DecodeBit(contexts[kTypicalContext[params.GBTEMPLATE]]);
      if (ltp != 0) {
        // The row repeats the one above; row 0 stays white.
        if (y > 0) std::copy(bitmap.Row(y - 1), bitmap.Row(y - 1) + bitmap.RowBytes(), bitmap.Row(y));
        continue;
      }
    }
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      if (params.USESKIP && params.SKIP != nullptr && params.SKIP->GetPixel(x, y) != 0) continue;
      if (decoder.DecodeBit(contexts[Context(bitmap, params, x, y)]) != 0) bitmap.SetPixel(x, y, 1);
    }
  }
  return bitmap;
}

CJbig2Bitmap DecodeMmrGenericBitmap(int64_t GBW, int64_t GBH, const CJbig2DataView& data, int64_t* consumed) {
  CJbig2Bitmap bitmap(GBW, GBH, 0);
  *consumed = 0;
  if (bitmap.Width() == 0 || bitmap.Height() == 0) return bitmap;
  MmrBitmapTD mmr;
  const int rc = DecodeMmrBitmap(data.Bytes() + data.Position(), static_cast<size_t>(data.Remaining()),
                                 bitmap.Width(), bitmap.Height(), true, &mmr);
  if (rc == CODEC_ERR_MEMORY) Fail(JBIG2_ERR_MEMORY);
  if (rc != CODEC_OK) Fail(JBIG2_ERR_DATA);
  const size_t bytes = std::min(mmr.rows.size(), bitmap.Bytes().size());
  std::copy(mmr.rows.begin(), mmr.rows.begin() + static_cast<std::ptrdiff_t>(bytes), bitmap.Row(0));
  *consumed = std::min(static_cast<int64_t>(mmr.consumed), data.Remaining());
  return bitmap;
}

}  // namespace jbig2
