// Type0 fonts read from documents: the descendant CID font, CIDSystemInfo,
// widths, CIDToGIDMap, ToUnicode streams and embedded CMaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../document/page_test_util.h"
#include "document/doc_context.h"
#include "support/pdf_builder.h"
#include "support/test_paths.h"
#include "text/font_types.h"
#include "text/glyph_widths.h"

namespace {

// A one-page document whose page names the font F1 (object 5); extra
// objects follow as 6, 7, ...: plain bodies, or "stream:<dict>|<data>".
std::string FontPage(const std::string& font, const std::vector<std::string>& extra = {}) {
  testkit::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
              "/Contents 4 0 R >>");
  b.Stream("<< >>", "BT /F1 12 Tf (A) Tj ET", testkit::StreamOpts{.num = 4});
  b.Object(5, font);
  int num = 6;
  for (const std::string& text : extra) {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. In "stream:<< >>|abc" the bar is at 12, which makes the dictionary the 5 characters
    // from 7 on. Only the first bar splits, so the data may contain bars of its own.
    if (text.rfind("stream:", 0) == 0) {
      const size_t bar = text.find('|');
      b.Stream(text.substr(7, bar - 7), text.substr(bar + 1), testkit::StreamOpts{.encoding = testkit::Flate, .num = num});
    } else {
      b.Object(num, text);
    }
    // Both kinds of extra use up one number, so an extra's position alone fixes the object number
    // that references must use: the first is 6, the second 7.
    ++num;
  }
  b.Root(testkit::Ref{1, 0});
  return b.Build();
}

// The font read for the page (the first after the standard fourteen).
const FontTD* ReadFont(pagetest::OpenPage& page) {
  // Null means that no font was added beyond the first fourteen, which is how the tests recognise
  // a font that failed to read.
  DocContextTD* ctx = page.ctx();
  return ctx->text.fonts.size() > 14 ? ctx->text.fonts[14] : nullptr;
}

// The descendant is fixed as object 6, so the caller must pass it as the first extra to FontPage.
// Further entries for the font dictionary go in rest.
std::string Type0(const std::string& encoding, const std::string& rest = "") {
  return "<< /Type /Font /Subtype /Type0 /BaseFont /MSGothic /Encoding " + encoding + " /DescendantFonts [6 0 R] " +
         rest + " >>";
}

// The #20 in the name is the PDF escape for a space, so the base font is expected to read back as
// "MS Gothic".
std::string Descendant(const std::string& ordering, const std::string& rest = "") {
  return "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /MS#20Gothic /CIDSystemInfo << /Registry (Adobe) /Ordering (" +
         ordering + ") /Supplement 2 >> " + rest + " >>";
}

TEST(CidFontReader, Type0OverIdentityHByOrdering) {
  // The encoding is the same in every row, so differences in the results come from the ordering
  // alone. Japan1 and GB1 set a flag, while Korea1 and CNS1 share their decodability of 1 without
  // one. Japan2 has an ordering kind of its own but the decodability of Identity.
  struct Case {
    const char* ordering;
    uint32_t flags;
    int32_t decodability;
    int32_t orderingKind;
  } cases[] = {
      {"Japan1", kFontFlagJapan1, 1, 1}, {"GB1", kFontFlagGB1, 1, 3},  {"Identity", 0, 2, 6},
      {"Korea1", 0, 1, 4},               {"CNS1", 0, 1, 5},           {"Japan2", 0, 2, 2},
  };
  for (const Case& c : cases) {
    pagetest::OpenPage page(FontPage(Type0("/Identity-H"), {Descendant(c.ordering)}));
    const FontTD* font = ReadFont(page);
    ASSERT_NE(font, nullptr) << c.ordering;
    ASSERT_NE(font->cidFont, nullptr);
    EXPECT_EQ(font->cidFont->systemInfo.ordering, c.ordering);
    EXPECT_EQ(font->cidFont->systemInfo.registry, "Adobe");
    EXPECT_EQ(font->cidFont->systemInfo.supplement, 2);
    EXPECT_EQ(font->orderingKind, c.orderingKind) << c.ordering;
    EXPECT_EQ(font->flags, c.flags) << c.ordering;
    EXPECT_EQ(font->description->decodability, c.decodability) << c.ordering;
    EXPECT_EQ(font->decoding, FONT_DECODING_CMAP);
    ASSERT_NE(font->predefinedCMap, nullptr);
    EXPECT_NE(font->predefinedCMap->handle, 0u);
  }
}

TEST(CidFontReader, DescendantDictionary) {
  // The /W array mixes its two forms: "1 [500 600]" lists widths from CID 1 upwards, and "10 20
  // 1000" gives one width to a whole range. The map data is built with an explicit length of 4
  // because it contains zero bytes, which would otherwise end the string early.
  pagetest::OpenPage page(FontPage(
      Type0("/Identity-H"),
      {Descendant("Japan1", "/DW 900 /DW2 [900 -1100] /W [1 [500 600] 10 20 1000] /W2 [1 [1000 500 880]] "
                            "/WinCharSet 128 /CIDToGIDMap 7 0 R"),
       std::string("stream:<< >>|") + std::string("\x00\x01\x00\x02", 4)}));
  const FontTD* font = ReadFont(page);
  ASSERT_NE(font, nullptr);
  ASSERT_NE(font->cidFont, nullptr);
  const CidFontTD& cid = *font->cidFont;
  EXPECT_EQ(cid.baseFont, "MS Gothic");
  EXPECT_EQ(cid.subtype, "CIDFontType2");
  EXPECT_EQ(cid.type, "Font");
  EXPECT_EQ(cid.defaultWidth, 900);
  EXPECT_EQ(cid.winCharSet, 128);
  EXPECT_EQ(font->description->dw2[0], 900);
  EXPECT_EQ(font->description->dw2[1], -1100);
  ASSERT_EQ(cid.widths.size(), 2u);
  EXPECT_EQ(cid.widths[0].firstCid, 1);
  // A list entry keeps 0 as its last CID, since the number of values already gives its extent;
  // only the range form below fills the field.
  EXPECT_EQ(cid.widths[0].lastCid, 0);
  EXPECT_EQ(cid.widths[0].values, std::vector<int32_t>({500, 600}));
  EXPECT_EQ(cid.widths[1].firstCid, 10);
  EXPECT_EQ(cid.widths[1].lastCid, 20);
  EXPECT_EQ(cid.widths[1].values, std::vector<int32_t>({1000}));
  ASSERT_EQ(cid.verticalWidths.size(), 1u);
  EXPECT_EQ(cid.verticalWidths[0].values, std::vector<int32_t>({1000, 500, 880}));
  // The length counts bytes, not glyphs: 00 01 00 02 is two big-endian pairs, and index 3 is the
  // low byte of the second.
  EXPECT_EQ(font->description->cidToGidLength, 4);
  ASSERT_NE(font->description->cidToGid, nullptr);
  EXPECT_EQ(font->description->cidToGid[3], 2);
  // The widths measure two-byte codes: 0001 500, 0002 600, 0014 1000, 0015 DW.
  int32_t width = 0;
  // 0x14 is 20, the inclusive end of the range 10 to 20, and 0x15 is the first code past it, so
  // the last two rows pin down the boundary.
  for (auto [code, want] : {std::pair<uint16_t, int32_t>{1, 500}, {2, 600}, {0x14, 1000}, {0x15, 900}}) {
    GetCidWidth(font, code, 2, &width);
    EXPECT_EQ(width, want) << code;
  }
}

TEST(CidFontReader, OnlyTheFirstDescendantAndReferencedWidths) {
  pagetest::OpenPage page(FontPage(
      "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [6 0 R 7 0 R] >>",
      {Descendant("Japan1", "/W 8 0 R"), Descendant("GB1", "/DW 1"), "[5 [250]]"}));
  const FontTD* font = ReadFont(page);
  ASSERT_NE(font, nullptr);
  ASSERT_NE(font->cidFont, nullptr);
  EXPECT_EQ(font->cidFont->systemInfo.ordering, "Japan1");
  // The first descendant has no /DW, so the default of 1000 applies. Reading the second one would
  // give 1 here and GB1 above.
  EXPECT_EQ(font->cidFont->defaultWidth, 1000);
  ASSERT_EQ(font->cidFont->widths.size(), 1u);
  EXPECT_EQ(font->cidFont->widths[0].values, std::vector<int32_t>({250}));
}

TEST(CidFontReader, DamagedDescendantsStayBounded) {
  // The reference is nested too deeply, absent, outside an array, or in an array that never
  // closes. The descendant's /W is broken as well, with a name where a width belongs and an
  // unclosed list at the end. Only the result of opening the page is checked, so a font may or may
  // not come out of it.
  for (const std::string& descendants : {std::string("[[[[[6 0 R]]]]]"), std::string("[]"), std::string("6 0 R"),
                                         std::string("[6 0 R")}) {
    pagetest::OpenPage page(FontPage(
        "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts " + descendants + " >>",
        {Descendant("Japan1", "/W [1 [500 600] 10 20 /x 3 [") }));
    EXPECT_EQ(page.beginResult, 0) << descendants;
  }
}

// A reference to object 0 is no reference: the entry reads as null and the
// font stays, where one that leads nowhere fails the font (W, W2) or leaves
// the defaults (DW2).
TEST(CidFontReader, ReferencesToObjectZeroReadAsNull) {
  struct Case {
    const char* entries;
    bool kept;
  } cases[] = {
      {"/W 0 0 R", true},    {"/W2 0 0 R", true},   {"/W 99 0 R", false},
      {"/DW2 0 0 R", true},  {"/DW2 99 0 R", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    pagetest::OpenPage page(FontPage(Type0("/Identity-H"), {Descendant("Japan1", c.entries)}));
    const FontTD* font = ReadFont(page);
    // A dropped font is the expected outcome for /W 99 0 R, so null has to be compared with the
    // row before it can end the iteration.
    ASSERT_EQ(font != nullptr, c.kept);
    if (font == nullptr) continue;
    ASSERT_NE(font->cidFont, nullptr);
    EXPECT_TRUE(font->cidFont->widths.empty());
    EXPECT_TRUE(font->cidFont->verticalWidths.empty());
    // Only the DW2 rows go on to the vertical defaults, 880 and -1000, which hold for both the
    // null reference and the one that leads nowhere.
    if (std::string(c.entries).find("DW2") == std::string::npos) continue;
    EXPECT_EQ(font->description->dw2[0], 880);
    EXPECT_EQ(font->description->dw2[1], -1000);
  }
}

const char* kToUnicode =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "1 begincodespacerange <00> <FF> endcodespacerange\n"
    "2 beginbfchar <41> <0058> <42> <0059> endbfchar\nendcmap end end\n";

TEST(CidFontReader, ToUnicodeStreams) {
  const std::string simple =
      "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding /ToUnicode 6 0 R >>";
  {
    pagetest::OpenPage page(FontPage(simple, {std::string("stream:<< >>|") + kToUnicode}));
    const FontTD* font = ReadFont(page);
    ASSERT_NE(font, nullptr);
    // The stream takes precedence over the /WinAnsiEncoding that the same font names.
    EXPECT_EQ(font->decoding, FONT_DECODING_TOUNICODE);
    ASSERT_EQ(font->toUnicode.size(), 2u);
    // Entries keep the order of the bfchar lines, so index 1 is the pair <42> <0059>.
    EXPECT_EQ(font->toUnicode[1].firstDestination, 0x59u);
  }
  // A map that cannot be read, or maps nothing, leaves the font's own encoding.
  for (const std::string& extra : {std::string("stream:<< >>|%!PS no mappings"), std::string("<< /Length 0 >>"),
                                   std::string("(not a stream)")}) {
    pagetest::OpenPage page(FontPage(simple, {extra}));
    const FontTD* font = ReadFont(page);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->toUnicode.empty());
    EXPECT_EQ(font->decoding, FONT_DECODING_CODE_TABLE) << extra;
  }
  // A name in place of the stream: no entries, the CMap decoding stays.
  pagetest::OpenPage page(FontPage(Type0("/Identity-H", "/ToUnicode /Identity-H"), {Descendant("Japan1")}));
  const FontTD* font = ReadFont(page);
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->toUnicode.empty());
  EXPECT_EQ(font->decoding, FONT_DECODING_CMAP);
}

// LibreOffice writes one-byte ToUnicode maps for its embedded subsets.
TEST(CidFontReader, ToUnicodeOfARealFile) {
  const std::string bytes =
      testkit::ReadFileBytes(std::string(TABULON_SOURCE_DIR) + "/tests/dovrel/text/fixtures/libreoffice_table.pdf");
  ASSERT_FALSE(bytes.empty());
  pagetest::OpenPage page(bytes);
  std::vector<size_t> counts;
  // Starts past the standard fourteen, so only the fonts of the document itself are counted.
  for (size_t i = 14; i < page.ctx()->text.fonts.size(); ++i) {
    const FontTD* font = page.ctx()->text.fonts[i];
    counts.push_back(font->toUnicode.size());
    for (const ToUnicodeEntryTD& e : font->toUnicode) {
      // Digits are hexadecimal, so two of them make a one-byte code.
      EXPECT_EQ(e.sourceDigits, 2);
      if (e.firstDestination == 0x20AC) {  // the euro sign
        EXPECT_TRUE(e.sourceCode == 0x11 || e.sourceCode == 0x10);
      }
    }
  }
  // Sorting keeps the check independent of the order in which the fonts were read.
  std::sort(counts.begin(), counts.end());
  EXPECT_EQ(counts, std::vector<size_t>({20, 32}));
}

TEST(CidFontReader, EmbeddedCMapMapsCodesForWidths) {
  // Codes up to 7F take one byte and those from 8000 take two, so the first byte decides the
  // length. The range maps 20 to CID 1 and counts up from there, so 41 would be CID 34.
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Test-H def /WMode 0 def\n"
      "2 begincodespacerange <00> <7F> <8000> <FFFF> endcodespacerange\n"
      "1 begincidrange <20> <7E> 1 endcidrange 1 begincidchar <8140> 100 endcidchar\nendcmap end end\n";
  // The encoding is a reference to object 7, the second extra. The /W entries use the range form
  // with equal ends to give a width to a single CID.
  pagetest::OpenPage page(FontPage("<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding 7 0 R /DescendantFonts [6 0 R] >>",
                                   {Descendant("Japan1", "/DW 1000 /W [1 1 500 100 100 800]"),
                                    "stream:<< /Type /CMap /CMapName /Test-H >>|" + cmap}));
  DocContextTD* ctx = page.ctx();
  ASSERT_GT(ctx->text.fonts.size(), 14u);
  const FontTD* font = ctx->text.fonts[14];
  ASSERT_NE(font->embeddedCMap, nullptr);
  EXPECT_EQ(font->encodingName, "Identity-H");
  // " " is CID 1 (500 wide), 0x8140 CID 100 (800): one byte, then two.
  TxtTD run{};
  run.item.fontIndex = 14;
  run.item.fontSize = 10.0f;
  // The length is passed explicitly: three bytes that the CMap must split into two codes, 20 and
  // 8140.
  ASSERT_EQ(AppendByteBuffer(&run.text, "\x20\x81\x40", 3), Status::kOk);
  ASSERT_EQ(AdvanceTextMatrix(ctx->text, &run), Status::kOk);
  EXPECT_EQ(run.words[0], 2);
  // The widths are in thousandths of the font size: (500 + 800) / 1000 * 10 = 13.
  EXPECT_NEAR(run.item.advance, 13.0f, 1e-3);
  // The run's text buffer and trailing block are released by hand here, each with its own call.
  FreeByteBuffer(&run.text);
  std::free(run.trailingBlock);
}

}  // namespace
