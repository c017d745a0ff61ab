#include "decode/jbig2/refinement_region.h"

#include "decode/jbig2/jbig2_result.h"
#include "decode/jbig2/work_budget.h"

namespace jbig2 {

namespace {

constexpr int kContextBits[2] = {13, 10};
// The context that toggles LTP: every pixel 0 but the reference pixel
// itself (T.88 Figures 14 and 15), bit 8 and bit 7 in the order below.
constexpr MqContext kTypicalContext[2] = {0x0100, 0x0080};

// The context of pixel (x, y): pixels of the bitmap being decoded, then of
// the reference around (rx, ry), bit 0 first (T.88 Figures 12 and 13).
unsigned Context(const CJbig2Bitmap& b, const CJbig2Bitmap& r, const Jbig2RefinementParamsTD& p, int64_t x,
                 int64_t y, int64_t rx, int64_t ry) {
  auto d = [&](int64_t dx, int64_t dy) { return static_cast<unsigned>(b.GetPixel(x + dx, y + dy)); };
  auto f = [&](int64_t dx, int64_t dy) { return static_cast<unsigned>(r.GetPixel(rx + dx, ry + dy)); };
  if (p.GRTEMPLATE == 0) {
    return d(-1, 0) | d(1, -1) << 1 | d(0, -1) << 2 | d(p.GRAT[0], p.GRAT[1]) << 3 | f(1, 1) << 4 | f(0, 1) << 5 |
           f(-1, 1) << 6 | f(1, 0) << 7 | f(0, 0) << 8 | f(-1, 0) << 9 | f(1, -1) << 10 | f(0, -1) << 11 |
           f(p.GRAT[2], p.GRAT[3]) << 12;
  }
  return d(-1, 0) | d(1, -1) << 1 | d(0, -1) << 2 | d(-1, -1) << 3 | f(1, 1) << 4 | f(0, 1) << 5 | f(1, 0) << 6 |
         f(0, 0) << 7 | f(-1, 0) << 8 | f(0, -1) << 9;
}

// The value of the 3 x 3 reference block around (rx, ry) when it is all one
// value, else -1.
int UniformBlock(const CJbig2Bitmap& r, int64_t rx, int64_t ry) {
  const int first = r.GetPixel(rx - 1, ry - 1);
  for (int64_t dy = -1; dy <= 1; ++dy)
    for (int64_t dx = -1; dx <= 1; ++dx)
      if (r.GetPixel(rx + dx, ry + dy) != first) return -1;
  return first;
}

}  // namespace

std::vector<MqContext> NewRefinementContexts(int GRTEMPLATE) {
  return std::vector<MqContext>(size_t{1} << kContextBits[GRTEMPLATE & 1], 0);
}

CJbig2Bitmap DecodeRefinementBitmap(const Jbig2RefinementParamsTD& params, CJbig2ArithDecoder& decoder,
                                    std::vector<MqContext>& contexts) {
  const int templ = params.GRTEMPLATE & 1;
  if (params.GRREFERENCE == nullptr || contexts.size() < (size_t{1} << kContextBits[templ])) Fail(JBIG2_ERR_DATA);
  const CJbig2Bitmap& reference = *params.GRREFERENCE;
  SpendWork(RegionWork(params.GRW, params.GRH));  // before the bitmap is made
  CJbig2Bitmap bitmap(params.GRW, params.GRH, 0);
  int ltp = 0;
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    if (params.TPGRON) ltp ^= decoder.DecodeBit(contexts[kTypicalContext[templ]]);
    const int64_t ry = y - params.GRREFERENCEDY;
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      const int64_t rx = x - params.GRREFERENCEDX;
      if (ltp != 0) {
        const int value = UniformBlock(reference, rx, ry);
        if (value >= 0) {
          if (value != 0) bitmap.SetPixel(x, y, 1);
          continue;
        }
      }
      if (decoder.DecodeBit(contexts[Context(bitmap, reference, params, x, y, rx, ry)]) != 0) bitmap.SetPixel(x, y, 1);
    }
  }
  return bitmap;
}

}  // namespace jbig2
