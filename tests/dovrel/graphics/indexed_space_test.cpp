// Indexed colour spaces read from a ColorSpace resource dictionary: the
// lookup table as a palette of blue, green, red, 0 entries.

#include "content/content_records.h"
#include "graphics/indexed_space.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "colour_test_util.h"
#include "graphics/colour_space_list.h"
#include "graphics/colour_space_reader.h"
#include "graphics/colour_types.h"
#include "support/pdf_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes PaletteOf(colourtest::ColourDoc* doc, const char* name) {
  const ColorSpaceTD* s = FindColorSpaceByName(doc->ctx.colour, name, 1);
  if (s == nullptr || !s->indexed || s->indexed->info.lookup.data == nullptr) return Bytes();
  const ByteBufferTD& p = s->indexed->info.lookup;
  return Bytes(p.data, p.data + p.length);
}

TEST(IndexedSpace, LookupTablesBecomePalettes) {
  testkit::PdfBuilder b;
  const auto table = b.Stream("<< /Filter /ASCIIHexDecode >>", "0000FF FFFFFF>");
  std::string wideTable = "<";
  for (int i = 0; i < 255; ++i) wideTable += "808080";
  wideTable += "010203>";
  const auto resources = b.Object(
      "<< /Rgb [/Indexed /DeviceRGB 1 <FF000000FF00>] /Cmyk [/Indexed /DeviceCMYK 0 <00000000>] "
      "/Short [/Indexed /DeviceRGB 1 <FF000000FF00AA>] /Lying [/Indexed /DeviceRGB 200 <FF0000>] "
      "/Gray [/Indexed /DeviceGray 1 (\\001\\377)] /Filtered [/Indexed /DeviceRGB 1 " +
      table.R() + "] /Escaped [/Indexed /DeviceRGB 2 (\\\\\\\\\\\\\\r\\r\\rABC)] "
      "/Wide [/Indexed /DeviceRGB 255 " + wideTable + "] >>");
  b.Root(b.Object("<< /Type /Catalog >>"));
  colourtest::ColourDoc doc(b.Build());
  ASSERT_EQ(doc.loadResult, 0);
  ASSERT_EQ(doc.ReadSpaceResources(resources.num), 0);
  // 256 RGB entries in hexadecimal: 1,536 digits, every entry kept.
  const Bytes wide = PaletteOf(&doc, "Wide");
  ASSERT_EQ(wide.size(), 1024u);
  EXPECT_EQ((Bytes(wide.end() - 4, wide.end())), (Bytes{0x03, 0x02, 0x01, 0}));
  EXPECT_EQ(PaletteOf(&doc, "Rgb"), (Bytes{0, 0, 0xFF, 0, 0, 0xFF, 0, 0}));
  EXPECT_EQ(PaletteOf(&doc, "Cmyk"), (Bytes{255, 255, 255, 0}));
  EXPECT_EQ(PaletteOf(&doc, "Short"), (Bytes{0, 0, 0xFF, 0, 0, 0xFF, 0, 0}));
  // hival 200 with one entry's table: the rest is black, nothing read past.
  const Bytes lying = PaletteOf(&doc, "Lying");
  ASSERT_EQ(lying.size(), 201u * 4u);
  EXPECT_EQ((Bytes(lying.begin(), lying.begin() + 8)), (Bytes{0, 0, 0xFF, 0, 0, 0, 0, 0}));
  EXPECT_EQ(PaletteOf(&doc, "Gray"), (Bytes{1, 1, 1, 0, 255, 255, 255, 0}));
  EXPECT_EQ(PaletteOf(&doc, "Filtered"), (Bytes{0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}));
  // A grey entry of backslashes is data: each escaped byte counts once.
  EXPECT_EQ(PaletteOf(&doc, "Escaped"), (Bytes{0x5C, 0x5C, 0x5C, 0, 13, 13, 13, 0, 'C', 'B', 'A', 0}));
  const ColorSpaceTD* rgb = FindColorSpaceByName(doc.ctx.colour, "Rgb", 1);
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(rgb->family, CS_INDEXED);
  EXPECT_EQ(rgb->indexed->info.baseFamily, CS_DEVICERGB);
}

// The palette over an ICCBased base goes through the profile (written in
// place or read from its own object), a grey profile included; a profile
// that does not open leaves the table to the plain expansion.
TEST(IndexedSpace, IccBasedBasesGoThroughTheirProfile) {
  testkit::PdfBuilder b;
  const auto rgbProfile = b.Stream("<< /N 3 >>", colourtest::LinearRgbProfile(), testkit::Flate);
  const auto grayProfile = b.Stream("<< /N 1 >>", colourtest::LinearGrayProfile(), testkit::Flate);
  const auto brokenProfile = b.Stream("<< /N 3 >>", "not a profile");
  const auto base = b.Object("[/ICCBased " + rgbProfile.R() + "]");
  const auto resources = b.Object("<< /Base " + base.R() + " /Inline [/Indexed [/ICCBased " + rgbProfile.R() +
                                  "] 1 <808080 FF0000>] /ByRef [/Indexed " + base.R() +
                                  " 1 <808080 FF0000>] /Gray [/Indexed [/ICCBased " + grayProfile.R() +
                                  "] 1 <80FF>] /Broken [/Indexed [/ICCBased " + brokenProfile.R() +
                                  "] 0 <102030>] >>");
  b.Root(b.Object("<< /Type /Catalog >>"));
  colourtest::ColourDoc doc(b.Build());
  ASSERT_EQ(doc.loadResult, 0);
  ASSERT_EQ(doc.ReadSpaceResources(resources.num), 0);
  // Linear 128 is about 188 in sRGB; full red stays red.
  for (const char* name : {"Inline", "ByRef"}) {
    SCOPED_TRACE(name);
    const Bytes palette = PaletteOf(&doc, name);
    ASSERT_EQ(palette.size(), 8u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(palette[i], 188, 2) << i;
    EXPECT_EQ(palette[3], 0);
    EXPECT_NEAR(palette[4], 0, 1);
    EXPECT_NEAR(palette[6], 255, 1);
    const ColorSpaceTD* space = FindColorSpaceByName(doc.ctx.colour, name, 1);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->family, CS_INDEXED);
    EXPECT_EQ(space->indexed->info.baseFamily, CS_ICCBASED);
  }
  const Bytes gray = PaletteOf(&doc, "Gray");
  ASSERT_EQ(gray.size(), 8u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(gray[i], 188, 2) << i;
  for (int i = 4; i < 7; ++i) EXPECT_NEAR(gray[i], 255, 1) << i;
  EXPECT_EQ(PaletteOf(&doc, "Broken"), (Bytes{0x30, 0x20, 0x10, 0}));
}

TEST(IndexedSpace, DeviceNTablesStayAsRead) {
  ByteBufferTD palette{};
  const uint8_t table[3] = {1, 2, 3};
  ASSERT_EQ(LookupToPalette(2, 0, false, table, 3, &palette), Status::kOk);
  EXPECT_EQ(Bytes(palette.data, palette.data + palette.length), (Bytes{1, 2, 3}));
  FreeByteBuffer(&palette);
}

}  // namespace
