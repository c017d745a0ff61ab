/*
 * Decodes JBIG2 pattern dictionaries and the halftone regions drawn with them.
 * ReadPatternDictionary decodes one wide collective bitmap, by MMR or arithmetic coding, and cuts
 * it into tiles of equal size. ReadHalftoneRegion reads a grid of gray values as bit planes
 * through the same generic region decoder, then uses each value as an index into those tiles and
 * composes the tile at the cell's place on a possibly slanted grid. Both move the caller's view
 * forward, so the fields must be read in stream order before the coded bytes.
 */
#include "decode/jbig2/halftone_region.h"

#include <algorithm>
#include <new>

#include "decode/codec_buffer.h"
#include "decode/jbig2/arith_decoder.h"
#include "decode/jbig2/generic_region.h"
#include "decode/jbig2/jbig2_result.h"
#include "decode/jbig2/region_reader.h"
#include "decode/jbig2/work_budget.h"

namespace jbig2 {

std::vector<CJbig2Bitmap> ReadPatternDictionary(CJbig2DataView& data) {
  const uint8_t flags = data.ReadByte();
  const int HDPW = data.ReadByte();
  const int HDPH = data.ReadByte();
  const uint32_t GRAYMAX = data.ReadUInt32();
  const bool HDMMR = (flags & 1) != 0;
  if (HDPW == 0 || HDPH == 0) Fail(JBIG2_ERR_DATA);
  // The patterns, each a bitmap of its own, count against the output limit.
  const int64_t count = static_cast<int64_t>(GRAYMAX) + 1;
  if (count * (static_cast<int64_t>(sizeof(CJbig2Bitmap)) + ((HDPW + 7) / 8) * HDPH) > GetCodecOutputLimit()) {
    Fail(JBIG2_ERR_MEMORY);
  }
  Jbig2GenericParamsTD params;
  params.GBTEMPLATE = (flags >> 1) & 3;
  // (GRAYMAX + 1) x HDPW in 64 bits; the bitmap checks it against the limit.
  params.GBW = (static_cast<int64_t>(GRAYMAX) + 1) * HDPW;
  params.GBH = HDPH;
  // The first adaptive pixel looks one pattern width back, at the same spot in the pattern before:
  // with HDPW = 8, column 20 (pattern 2, column 4) sees column 12 (pattern 1, column 4). Templates
  // 1 to 3 use only this first pair.
  const int at[8] = {-HDPW, 0, -3, -1, 2, -2, -2, -2};
  std::copy(at, at + 8, params.GBAT);
  CJbig2Bitmap collective;
  if (HDMMR) {
    int64_t used = 0;
    collective = DecodeMmrGenericBitmap(params.GBW, params.GBH, data, &used);
    data.Skip(used);
  } else {
    CJbig2ArithDecoder decoder(data.Rest());
    auto contexts = NewGenericContexts(params.GBTEMPLATE);
    collective = DecodeGenericBitmap(params, decoder, contexts);
    // The decoder works on a view of the rest, so data moves only here; the clamp keeps the skip
    // within the bytes left.
    data.Skip(std::min(decoder.BytesFetched(), data.Remaining()));
  }
  std::vector<CJbig2Bitmap> patterns;
  patterns.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    CJbig2Bitmap pattern(HDPW, HDPH, 0);
    // Shifting the collective bitmap left brings the wanted columns to 0: for i = 3 and HDPW = 8
    // it is drawn at x = -24, and columns 24 to 31 land in the pattern.
    pattern.Compose(-i * HDPW, 0, collective, COMBOP_REPLACE);
    patterns.push_back(std::move(pattern));
  }
  return patterns;
}

CJbig2Region ReadHalftoneRegion(CJbig2DataView& data, const std::vector<CJbig2Bitmap>& patterns) {
  const CJbig2RegionInfo info = ReadRegionInfo(data);
  const uint8_t flags = data.ReadByte();
  const bool HMMR = (flags & 1) != 0;
  const int HTEMPLATE = (flags >> 1) & 3;
  const bool HENABLESKIP = (flags & 8) != 0;
  const COMBINATION_OPERATOR HCOMBOP = CombinationOperatorFromCode((flags >> 4) & 7);
  const int HDEFPIXEL = (flags >> 7) & 1;
  const int64_t HGW = data.ReadUInt32();
  const int64_t HGH = data.ReadUInt32();
  const int64_t HGX = static_cast<int32_t>(data.ReadUInt32());
  const int64_t HGY = static_cast<int32_t>(data.ReadUInt32());
  const int64_t HRX = static_cast<int16_t>(data.ReadUInt16());
  const int64_t HRY = static_cast<int16_t>(data.ReadUInt16());
  // Must come before front() and before the index HNUMPATS - 1 below.
  if (patterns.empty()) Fail(JBIG2_ERR_DATA);
  const int64_t HNUMPATS = static_cast<int64_t>(patterns.size());
  const int64_t HPW = patterns.front().Width();
  const int64_t HPH = patterns.front().Height();
  // Bits needed to number the patterns: 17 patterns give 5. A single pattern gives 0, so no plane
  // is read and every gray value stays 0.
  int HBPP = 0;
  while ((int64_t{1} << HBPP) < HNUMPATS) ++HBPP;

  CJbig2Region region = PlacedRegion(CJbig2Bitmap(info.width, info.height, HDEFPIXEL), info);

  // Gray values in 32 bits per cell: HBPP may pass 8.
  if (HGW != 0 && HGH > GetCodecOutputLimit() / 4 / HGW) Fail(JBIG2_ERR_MEMORY);
  // Grid positions carry 8 fraction bits. With HGX = 256, HRX = 2048 and HRY = 0, the cell ng = 3
  // lies at (256 + 6144) >> 8 = 25.
  auto cellX = [&](int64_t mg, int64_t ng) { return (HGX + mg * HRY + ng * HRX) >> 8; };
  auto cellY = [&](int64_t mg, int64_t ng) { return (HGY + mg * HRX - ng * HRY) >> 8; };
  CJbig2Bitmap skip(HENABLESKIP ? HGW : 0, HENABLESKIP ? HGH : 0, 0);
  if (HENABLESKIP) {
    for (int64_t mg = 0; mg < HGH; ++mg)
      for (int64_t ng = 0; ng < HGW; ++ng) {
        const int64_t x = cellX(mg, ng);
        const int64_t y = cellY(mg, ng);
        // A cell is skipped only when its whole pattern misses the region: at HPW = 8, x = -8 is
        // out, while x = -7 still shows one column. The arithmetic decoder reads no bit for a
        // skipped cell, so a wrong mark would shift all bits after it.
        if (x + HPW <= 0 || x >= info.width || y + HPH <= 0 || y >= info.height) skip.SetPixel(ng, mg, 1);
      }
  }
  std::vector<uint32_t> gray;
  try {
    gray.assign(static_cast<size_t>(HGW * HGH), 0);
  } catch (const std::bad_alloc&) {
    Fail(JBIG2_ERR_MEMORY);
  }
  if (HBPP > 0) {
    Jbig2GenericParamsTD params;
    params.GBW = HGW;
    params.GBH = HGH;
    params.GBTEMPLATE = HTEMPLATE;
    params.USESKIP = HENABLESKIP;
    params.SKIP = &skip;
    const int at[8] = {HTEMPLATE <= 1 ? 3 : 2, -1, -3, -1, 2, -2, -2, -2};
    std::copy(at, at + 8, params.GBAT);
    CJbig2ArithDecoder decoder(data.Rest());
    auto contexts = NewGenericContexts(HTEMPLATE);
    // Planes most significant first; each step undoes the Gray code. MMR
    // planes follow each other, each after the bytes of the one before.
    for (int plane = HBPP - 1; plane >= 0; --plane) {
      CJbig2Bitmap bits;
      if (HMMR) {
        int64_t used = 0;
        bits = DecodeMmrGenericBitmap(HGW, HGH, data, &used);
        data.Skip(used);
      } else {
        bits = DecodeGenericBitmap(params, decoder, contexts);
      }
      for (int64_t mg = 0; mg < HGH; ++mg)
        for (int64_t ng = 0; ng < HGW; ++ng) {
          uint32_t& value = gray[static_cast<size_t>(mg * HGW + ng)];
          // Bit 0 of value is the bit decoded from the plane before. Plane bits 1, 1, 0 give 1,
          // then 1 ^ 1 = 0, then 0 ^ 0 = 0: binary 100, gray value 4.
          value = (value << 1) | (static_cast<uint32_t>(bits.GetPixel(ng, mg)) ^ (value & 1));
        }
    }
    // All arithmetic planes share one decoder and its contexts, so their bytes are skipped once,
    // after the last plane.
    if (!HMMR) data.Skip(std::min(decoder.BytesFetched(), data.Remaining()));
  }
  // Cells that land outside the region cost a step each; those inside are
  // counted by the composition.
  SpendWork(HGW * HGH);
  for (int64_t mg = 0; mg < HGH; ++mg)
    for (int64_t ng = 0; ng < HGW; ++ng) {
      if (HENABLESKIP && skip.GetPixel(ng, mg) != 0) continue;
      // A value past the patterns takes the last one.
      const uint32_t value = gray[static_cast<size_t>(mg * HGW + ng)];
      const CJbig2Bitmap& pattern = patterns[std::min<int64_t>(value, HNUMPATS - 1)];
      region.bitmap.Compose(cellX(mg, ng), cellY(mg, ng), pattern, HCOMBOP);
    }
  return region;
}

}  // namespace jbig2
