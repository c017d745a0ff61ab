// Streams that many fonts name, decoded once: a CIDToGIDMap, an embedded
// CMap, a ToUnicode CMap and a font program shared by sixteen fonts.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "font_test_util.h"
#include "text/cid_font.h"

namespace {

using fonttest::OneFontPage;
using fonttest::ReadFonts;
using pagetest::OpenPage;

TEST(FontStreams, SharedStreamsAreDecodedOnceAndHeldOnce) {
  const std::vector<std::string> fonts(
      16, "<< /Type /Font /Subtype /Type0 /BaseFont /Shared /Encoding @1 0 R /ToUnicode @2 0 R"
          " /DescendantFonts [@3 0 R] >>");
  const std::string map(512, '\x01');
  const std::string program(300, 'P');
  const std::string bytes = OneFontPage(
      fonts,
      {"stream:<< /Type /CMap /CMapName /Shared-H >>|begincmap 1 begincodespacerange <0000> <FFFF>"
       " endcodespacerange 1 begincidrange <0000> <00FF> 7 endcidrange endcmap",
       "stream:<< >>|begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange"
       " 2 beginbfchar <0041> <0061> <0042> <0062> endbfchar endcmap",
       "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Shared /CIDSystemInfo << /Registry (Adobe)"
       " /Ordering (Identity) /Supplement 0 >> /CIDToGIDMap @4 0 R /FontDescriptor @5 0 R >>",
       "stream:<< >>|" + map,
       "<< /Type /FontDescriptor /FontName /Shared /Flags 4 /FontFile2 @6 0 R >>",
       "stream:<< /Length1 300 >>|" + program});
  OpenPage page(bytes);
  ASSERT_EQ(page.beginResult, PDF_OK);
  DocContextTD* ctx = page.ctx();
  const std::vector<const FontTD*> read = ReadFonts(ctx);
  ASSERT_EQ(read.size(), 16u);
  const FontTD& first = *read[0];
  ASSERT_NE(first.description->cidToGid, nullptr);
  EXPECT_EQ(first.description->cidToGidLength, 512);
  ASSERT_NE(first.embeddedCMap, nullptr);
  ASSERT_EQ(first.toUnicode.size(), 2u);
  ASSERT_NE(first.description->program, nullptr);
  EXPECT_EQ(first.description->programLength, 300);
  EXPECT_EQ(first.description->fontFileKind, 2);
  for (const FontTD* font : read) {
    // One copy of each: the map's and the program's bytes and the parsed CMap
    // are the first font's.
    EXPECT_EQ(font->description->cidToGid, first.description->cidToGid);
    EXPECT_EQ(font->embeddedCMap, first.embeddedCMap);
    EXPECT_EQ(font->description->program, first.description->program);
    EXPECT_EQ(font->description->programLength, 300);
    ASSERT_EQ(font->toUnicode.size(), 2u);
    EXPECT_EQ(font->toUnicode[1].sourceCode, 0x42);
    EXPECT_EQ(font->toUnicode[1].firstDestination, 0x62u);
    EXPECT_EQ(font->decoding, FONT_DECODING_TOUNICODE);
  }
  EXPECT_EQ(ctx->text.fontStreams.decoded, 4);
}

}  // namespace
