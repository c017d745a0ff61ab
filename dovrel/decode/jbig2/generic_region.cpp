#include "decode/jbig2/generic_region.h"

#include <algorithm>

#include "decode/ccitt_mmr.h"
#include "decode/codec_dispatch.h"
#include "decode/jbig2/jbig2_result.h"
#include "decode/jbig2/work_budget.h"

namespace jbig2 {

namespace {

// The context that toggles LTP under typical prediction, per template.
constexpr MqContext kTypicalContext[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};
constexpr int kContextBits[4] = {16, 13, 10, 10};

}  // namespace

int GenericContextBits(int GBTEMPLATE) { return kContextBits[GBTEMPLATE & 3]; }

std::vector<MqContext> NewGenericContexts(int GBTEMPLATE) {
  return std::vector<MqContext>(size_t{1} << GenericContextBits(GBTEMPLATE), 0);
}

namespace {

// Pixels of one row fed into a rolling window, bit 0 the newest; columns
// outside the bitmap and rows above it read as 0.
struct RowWindow {
  const uint8_t* row = nullptr;  // null: a row above the bitmap
  int32_t width = 0;
  unsigned bits = 0;
  void Start(const CJbig2Bitmap& b, int32_t y, int lead) {
    row = y >= 0 ? b.Row(y) : nullptr;
    width = b.Width();
    bits = 0;
    for (int i = 0; i < lead; ++i) Feed(i);
  }
  void Feed(int64_t x) {
    unsigned p = 0;
    if (row != nullptr && x < width) p = (row[x >> 3] >> (7 - (x & 7))) & 1u;
    bits = (bits << 1) | p;
  }
};

// Per template: the lead (rightmost column ahead of x) of the rows above,
// how many of their pixels and where they sit in the context, and the
// current row's pixel count; the adaptive pixels sit at atShift.
struct TemplateShapeTD {
  int lead1, count1, shift1;  // row y - 1
  int lead2, count2, shift2;  // row y - 2 (count 0: none)
  int count0;                 // row y: pixels x - 1 back
  int atCount;
  int atShift[4];
};

constexpr TemplateShapeTD kShapes[4] = {
    {2, 5, 5, 1, 3, 12, 4, 4, {4, 10, 11, 15}},
    {2, 5, 4, 2, 4, 9, 3, 1, {3, 0, 0, 0}},
    {1, 4, 3, 1, 3, 7, 2, 1, {2, 0, 0, 0}},
    {1, 5, 5, 0, 0, 0, 4, 1, {4, 0, 0, 0}},
};

}  // namespace

CJbig2Bitmap DecodeGenericBitmap(const Jbig2GenericParamsTD& params, CJbig2ArithDecoder& decoder,
                                 std::vector<MqContext>& contexts) {
  if (params.GBTEMPLATE < 0 || params.GBTEMPLATE > 3 ||
      contexts.size() < (size_t{1} << GenericContextBits(params.GBTEMPLATE))) {
    Fail(JBIG2_ERR_DATA);
  }
  // A row costs one unit beyond its pixels: a region of width 0 still walks
  // every row and decodes its TPGD bit. Counted before the bitmap is made.
  SpendWork(RegionWork(params.GBW, params.GBH));
  CJbig2Bitmap bitmap(params.GBW, params.GBH, 0);
  const TemplateShapeTD& shape = kShapes[params.GBTEMPLATE];
  const unsigned mask1 = (1u << shape.count1) - 1;
  const unsigned mask2 = (1u << shape.count2) - 1;
  const unsigned mask0 = (1u << shape.count0) - 1;
  MqContext* states = contexts.data();
  const int32_t width = bitmap.Width();
  int ltp = 0;
  RowWindow above1;
  RowWindow above2;
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    if (params.TPGDON) {
      ltp ^= decoder.DecodeBit(contexts[kTypicalContext[params.GBTEMPLATE]]);
      if (ltp != 0) {
        // The row repeats the one above; row 0 stays white.
        if (y > 0) std::copy(bitmap.Row(y - 1), bitmap.Row(y - 1) + bitmap.RowBytes(), bitmap.Row(y));
        continue;
      }
    }
    uint8_t* row = bitmap.Row(y);
    above1.Start(bitmap, y - 1, shape.lead1);
    if (shape.count2 != 0) above2.Start(bitmap, y - 2, shape.lead2);
    unsigned current = 0;
    for (int32_t x = 0; x < width; ++x) {
      above1.Feed(static_cast<int64_t>(x) + shape.lead1);
      if (shape.count2 != 0) above2.Feed(static_cast<int64_t>(x) + shape.lead2);
      if (params.USESKIP && params.SKIP != nullptr && params.SKIP->GetPixel(x, y) != 0) {
        current = (current << 1) & mask0;
        continue;
      }
      unsigned context = (current & mask0) | (above1.bits & mask1) << shape.shift1;
      if (shape.count2 != 0) context |= (above2.bits & mask2) << shape.shift2;
      for (int k = 0; k < shape.atCount; ++k) {
        context |= static_cast<unsigned>(bitmap.GetPixel(static_cast<int64_t>(x) + params.GBAT[2 * k],
                                                         static_cast<int64_t>(y) + params.GBAT[2 * k + 1]))
                   << shape.atShift[k];
      }
      const int bit = decoder.DecodeBit(states[context]);
      if (bit != 0) row[x >> 3] = static_cast<uint8_t>(row[x >> 3] | (0x80u >> (x & 7)));
      current = ((current << 1) | static_cast<unsigned>(bit)) & mask0;
    }
  }
  return bitmap;
}

CJbig2Bitmap DecodeMmrGenericBitmap(int64_t GBW, int64_t GBH, const CJbig2DataView& data, int64_t* consumed) {
  // The size is checked (and the work counted) before the fax decoder
  // allocates its rows; they then become the bitmap.
  if (GBW < 0 || GBH < 0 || GBW > INT32_MAX || GBH > INT32_MAX || ((GBW + 7) >> 3) * GBH > GetCodecOutputLimit()) {
    Fail(JBIG2_ERR_MEMORY);
  }
  SpendWork(GBW * GBH);
  *consumed = 0;
  if (GBW == 0 || GBH == 0) return CJbig2Bitmap(GBW, GBH, 0);
  MmrBitmapTD mmr;
  const int rc = DecodeMmrBitmap(data.Bytes() + data.Position(), static_cast<size_t>(data.Remaining()),
                                 static_cast<int32_t>(GBW), static_cast<int32_t>(GBH), true, &mmr);
  if (rc == CODEC_ERR_MEMORY) Fail(JBIG2_ERR_MEMORY);
  if (rc != CODEC_OK) Fail(JBIG2_ERR_DATA);
  *consumed = std::min(static_cast<int64_t>(mmr.consumed), data.Remaining());
  return CJbig2Bitmap(GBW, GBH, std::move(mmr.rows));
}

}  // namespace jbig2
