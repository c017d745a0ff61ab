/*
 * Turns the data part of generic and refinement region segments into a placed bitmap. A reader
 * takes the region information, the flags and the adaptive pixel offsets from the caller's view,
 * hands the coded bytes behind them to the MMR or arithmetic decoder, and wraps the result with
 * PlacedRegion. The caller's view moves past the coded data only once decoding has succeeded,
 * since a failure leaves by exception before the final Skip.
 */
#include "decode/jbig2/region_reader.h"

#include <algorithm>
#include <utility>

#include "decode/jbig2/arith_decoder.h"
#include "decode/jbig2/generic_region.h"
#include "decode/jbig2/jbig2_result.h"
#include "decode/jbig2/refinement_region.h"

namespace jbig2 {

namespace {

// The end of coded data of unknown length: the offset just past the end
// sequence (T.88 7.2.7: 0xFF 0xAC after arithmetic data, 0x00 0x00 after
// MMR data), from the view's position; -1 none.
int64_t FindCodedEnd(const CJbig2DataView& data, bool mmr) {
  const uint8_t first = mmr ? 0x00 : 0xFF;
  const uint8_t second = mmr ? 0x00 : 0xAC;
  const uint8_t* p = data.Bytes() + data.Position();
  // The first match wins and the offset counts both marker bytes: 0x12 0xFF 0xAC gives 3 for
  // arithmetic data. With fewer than two bytes left the answer is -1.
  for (int64_t i = 0; i + 1 < data.Remaining(); ++i) {
    if (p[i] == first && p[i + 1] == second) return i + 2;
  }
  return -1;
}

}  // namespace

CJbig2RegionInfo ReadRegionInfo(CJbig2DataView& data) {
  CJbig2RegionInfo info;
  info.width = data.ReadUInt32();
  info.height = data.ReadUInt32();
  // Read unsigned, then taken as signed: 0xFFFFFFFF becomes -1, so a region may start left of or
  // above the page.
  info.x = static_cast<int32_t>(data.ReadUInt32());
  info.y = static_cast<int32_t>(data.ReadUInt32());
  info.flags = data.ReadByte();
  info.op = CombinationOperatorFromCode(info.flags & 7);
  return info;
}

CJbig2Region PlacedRegion(CJbig2Bitmap bitmap, const CJbig2RegionInfo& info) {
  CJbig2Region region;
  region.bitmap = std::move(bitmap);
  region.x = info.x;
  region.y = info.y;
  region.op = info.op;
  return region;
}

CJbig2Region ReadGenericRegion(CJbig2DataView& data, bool unknownLength) {
  const CJbig2RegionInfo info = ReadRegionInfo(data);
  const uint8_t flags = data.ReadByte();
  Jbig2GenericParamsTD params;
  params.MMR = (flags & 1) != 0;
  params.GBTEMPLATE = (flags >> 1) & 3;
  params.TPGDON = (flags & 8) != 0;
  params.GBW = info.width;
  params.GBH = info.height;
  // MMR regions have no adaptive pixels.
  if (!params.MMR) {
    // Template 0 has four x, y pairs, the others one. Each offset is a signed byte, so 0xFD means
    // -3.
    const int atCount = params.GBTEMPLATE == 0 ? 8 : 2;
    for (int i = 0; i < atCount; ++i) params.GBAT[i] = static_cast<int8_t>(data.ReadByte());
  }

  CJbig2DataView coded = data.Rest();
  int64_t codedLength = -1;
  if (unknownLength) {
    codedLength = FindCodedEnd(data, params.MMR);
    if (codedLength < 0) Fail(JBIG2_ERR_DATA);
    coded = CJbig2DataView(data.Bytes() + data.Position(), codedLength);
    // The row count after the end sequence is the region's true height.
    CJbig2DataView after(data.Bytes() + data.Position() + codedLength, data.Remaining() - codedLength);
    params.GBH = after.ReadUInt32();
  }
  CJbig2Bitmap bitmap;
  int64_t used = 0;
  if (params.MMR) {
    bitmap = DecodeMmrGenericBitmap(params.GBW, params.GBH, coded, &used);
  } else {
    CJbig2ArithDecoder decoder(coded);
    auto contexts = NewGenericContexts(params.GBTEMPLATE);
    bitmap = DecodeGenericBitmap(params, decoder, contexts);
    used = std::min(decoder.BytesFetched(), data.Remaining());
  }
  CJbig2Region region = PlacedRegion(std::move(bitmap), info);
  // After a marker search codedLength already counts the two marker bytes, so 4 more pass the row
  // count.
  data.Skip(unknownLength ? codedLength + 4 : used);
  return region;
}

CJbig2Region ReadRefinementRegion(CJbig2DataView& data, const CJbig2Bitmap* reference, const CJbig2Bitmap* page) {
  const CJbig2RegionInfo info = ReadRegionInfo(data);
  const uint8_t flags = data.ReadByte();
  Jbig2RefinementParamsTD params;
  params.GRTEMPLATE = flags & 1;
  params.TPGRON = (flags & 2) != 0;
  params.GRW = info.width;
  params.GRH = info.height;
  if (params.GRTEMPLATE == 0) {
    for (int& at : params.GRAT) at = static_cast<int8_t>(data.ReadByte());
  }
  // Without a referred-to region the page inside the region's rectangle is
  // refined (T.88 7.4.7.5); either way the reference lies at offset 0.
  CJbig2Bitmap cut;
  if (reference == nullptr) {
    if (page == nullptr) Fail(JBIG2_ERR_DATA);
    cut = CJbig2Bitmap(info.width, info.height, 0);
    // The page is laid at the negated origin: for a region at (10, 20), page pixel (10, 20) lands
    // on (0, 0) of cut. Widening to 64 bits first keeps the negation of the smallest int32
    // defined.
    cut.Compose(-static_cast<int64_t>(info.x), -static_cast<int64_t>(info.y), *page, COMBOP_REPLACE);
    reference = &cut;
  }
  params.GRREFERENCE = reference;
  CJbig2ArithDecoder decoder(data.Rest());
  auto contexts = NewRefinementContexts(params.GRTEMPLATE);
  CJbig2Region region = PlacedRegion(DecodeRefinementBitmap(params, decoder, contexts), info);
  data.Skip(std::min(decoder.BytesFetched(), data.Remaining()));
  return region;
}

}  // namespace jbig2
