// Indexed colour spaces read from a ColorSpace resource dictionary: the
// lookup table as a palette of blue, green, red, 0 entries.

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
  const ColorSpaceTD* s = FindColorSpaceByName(&doc->ctx, name, 1);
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
  ASSERT_EQ(doc.AtObject(resources.num, [&] { return ReadColorSpaceResources(&doc.ctx); }), 0);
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
  const ColorSpaceTD* rgb = FindColorSpaceByName(&doc.ctx, "Rgb", 1);
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(rgb->family, CS_INDEXED);
  EXPECT_EQ(rgb->indexed->info.baseFamily, CS_DEVICERGB);
}

TEST(IndexedSpace, DeviceNTablesStayAsRead) {
  ByteBufferTD palette{};
  const uint8_t table[3] = {1, 2, 3};
  ASSERT_EQ(LookupToPalette(2, 0, false, table, 3, &palette), 0);
  EXPECT_EQ(Bytes(palette.data, palette.data + palette.length), (Bytes{1, 2, 3}));
  FreeByteBuffer(&palette);
}

}  // namespace
