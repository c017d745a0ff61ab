// The font dictionary reader through page begin: the font records a page's
// fonts become, their lookups, and damaged font dictionaries.

#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_font.h>

#include "font_test_util.h"
#include "support/test_paths.h"
#include "resvault/resvault.h"
#include "text/encoding_tables.h"
#include "text/font_fields.h"
#include "text/standard_fonts.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator keeps the count (its runtime exports it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

using fonttest::Lookup;
using fonttest::OneFontPage;
using fonttest::ReadFonts;
using pagetest::OpenPage;

// Opens small documents built in memory, or a fixture, begins their pages and checks the font
// records that result. Records join the document's font list behind the 14 standard fonts, so the
// first font of a page has index 14. Tests look at them in three ways: directly, through lookup by
// resource name and page, and through the exported table, whose rows are made from the records. A
// page must be ended before the next one begins, while the records and the names of earlier pages
// stay. The later cases feed damaged dictionaries, extreme code ranges and documents opened
// without font programs.
std::string Text(const char* field) { return std::string(field); }

// The font's row of the exported table.
FontTblDataTD RowOf(const FontTD& font) {
  FontTblDataTD row;
  // The glyph names and codes of Differences are checked through such a row, because the record
  // itself does not hold the row's 256 slots.
  WriteFontRow(font, &row);
  return row;
}

TEST(FontTable, StandardFontsRightAfterOpen) {
  // No Begin and no page: the standard fonts are there as soon as the document is open.
  doctest::OpenedDoc doc(testkit::MinimalPdf(1));
  ASSERT_EQ(doc.openResult, PDF_OK);
  FontTblTD table{};
  ASSERT_EQ(Pdf_MakeFontTblData(doc.handle, &table), PDF_OK);
  ASSERT_EQ(table.count, 14);
  ASSERT_NE(table.entries, nullptr);
  EXPECT_EQ(Text(table.entries[0].baseFont), "Courier");
  EXPECT_EQ(Text(table.entries[4].baseFont), "Helvetica");
  // The exported subtype is empty although the record's kind is Type1, so a caller can't tell
  // these fonts by their subtype.
  EXPECT_EQ(Text(table.entries[4].subtype), "");
  EXPECT_EQ(Text(table.entries[13].baseFont), "ZapfDingbats");
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(table.entries[i].flags, -1) << i;
    const FontTD* font = doc.handle->text.fonts[static_cast<size_t>(i)];
    EXPECT_EQ(font->decoding, FONT_DECODING_STANDARD);
    EXPECT_EQ(font->kind, FONT_KIND_TYPE1);
    EXPECT_EQ(font->firstChar, 0);
    EXPECT_EQ(font->lastChar, 255);
    EXPECT_TRUE(font->encodingName.empty());
  }
  // Nothing new: the same record comes back.
  const FontTblTD first = table;
  // The count of 14 goes in with the call, as a caller does that already has these rows. Both the
  // count and the pointer must be the ones given before.
  ASSERT_EQ(Pdf_MakeFontTblData(doc.handle, &table), PDF_OK);
  EXPECT_EQ(table.count, first.count);
  EXPECT_EQ(table.entries, first.entries);
  // A null table gives the same error as a null document.
  EXPECT_EQ(Pdf_MakeFontTblData(nullptr, &table), PDF_ERR_HANDLE);
  EXPECT_EQ(Pdf_MakeFontTblData(doc.handle, nullptr), PDF_ERR_HANDLE);
}

// The standard fonts keep no description of their own; their rows are made
// when asked and must equal, byte for byte, a default description under the
// font's name, as each font used to carry and the table used to copy.
TEST(FontTable, StandardRowsEqualADefaultDescriptionByName) {
  doctest::OpenedDoc doc(testkit::MinimalPdf(1));
  ASSERT_EQ(doc.openResult, PDF_OK);
  FontTblTD table{};
  ASSERT_EQ(Pdf_MakeFontTblData(doc.handle, &table), PDF_OK);
  ASSERT_EQ(table.count, static_cast<int32_t>(kStandardFontCount));
  for (size_t i = 0; i < kStandardFontCount; ++i) {
    // The buffer is zeroed before the object is built in it, so that padding between the fields
    // compares equal too; memcmp looks at those bytes as well as at the fields.
    std::vector<unsigned char> bytes(sizeof(FontTblDataTD), 0);
    auto* reference = new (bytes.data()) FontTblDataTD;
    reference->flags = -1;
    CopyFixedField(reference->baseFont, kStandardFonts[i].name);
    EXPECT_EQ(std::memcmp(&table.entries[i], bytes.data(), bytes.size()), 0) << kStandardFonts[i].name;
    // An unused glyph slot has code -1, since 0 is a valid character code.
    EXPECT_EQ(table.entries[i].glyphs[255].code, -1) << i;
  }
}

// The converter asks with the count it was last given, so rows below it are
// not copied again: they must still equal what a whole-table call gives
// after the last page, for every kind of font and whatever was read later.
TEST(FontTable, RowsAskedPageByPageEqualTheWholeTable) {
  testkit::PdfBuilder b;
  // Objects 1-8: catalog, pages, three pages with their contents; fonts from 9.
  testkit::AddDocument(
      b, {{.content = "BT /F1 12 Tf (AB) Tj ET", .resources = "<< /Font << /F1 9 0 R >> >>"},
          {.content = "BT /F2 12 Tf (AB) Tj /F3 9 Tf <00010002> Tj /F4 10 Tf (a) Tj ET",
           .resources = "<< /Font << /F2 12 0 R /F3 13 0 R /F4 16 0 R >> >>"},
          {.content = "BT /F1 12 Tf (C) Tj /F5 8 Tf (D) Tj /F4 10 Tf (a) Tj ET",
           .resources = "<< /Font << /F1 9 0 R /F4 16 0 R /F5 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica"
                        " /Encoding /WinAnsiEncoding >> >> >>"}});
  // Object 9 is F1 of pages 1 and 3. Its program, object 11, is the nine bytes "not a ttf", which
  // is where the length 9 checked below comes from.
  b.Object(9, "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Arial /FirstChar 65 /LastChar 67"
              " /Widths [600 610 620] /Encoding /WinAnsiEncoding /FontDescriptor 10 0 R >>");
  b.Object(10, "<< /Type /FontDescriptor /FontName /ABCDEF+Arial /Flags 32 /FontBBox [0 -200 1000 900]"
               " /ItalicAngle 0 /Ascent 900 /Descent -200 /FontFile2 11 0 R >>");
  b.Stream("<< /Length1 9 >>", "not a ttf", testkit::StreamOpts{.num = 11});
  b.Object(12, "<< /Type /Font /Subtype /Type1 /BaseFont /Custom /Encoding << /Type /Encoding"
               " /Differences [65 /B /A] >> >>");
  b.Object(13, "<< /Type /Font /Subtype /Type0 /BaseFont /MSGothic /Encoding /Identity-H"
               " /DescendantFonts [14 0 R] >>");
  b.Object(14, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /MSGothic /CIDSystemInfo << /Registry (Adobe)"
               " /Ordering (Japan1) /Supplement 2 >> /DW 1000 /W [1 [500 600]] /CIDToGIDMap 15 0 R >>");
  // The length 6 is given because the bytes start with NUL. They are three two-byte glyph numbers,
  // 0, 5 and 6, for CIDs 0 to 2.
  b.Stream("<< >>", std::string("\0\0\0\5\0\6", 6), testkit::StreamOpts{.encoding = testkit::Flate, .num = 15});
  b.Object(16, "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 1000 1000]"
               " /FirstChar 97 /LastChar 97 /Widths [1000] /Encoding << /Differences [97 /a] >>"
               " /CharProcs << /a 17 0 R >> >>");
  b.Stream("<< >>", "1000 0 d0 0 0 m 1000 0 l 1000 1000 l f", testkit::StreamOpts{.num = 17});
  b.Root(testkit::Ref{1, 0});
  doctest::OpenedDoc doc(b.Build());
  ASSERT_EQ(doc.openResult, PDF_OK);
  ASSERT_EQ(doc.Begin(), PDF_OK);

  std::vector<unsigned char> seen;  // the bytes of each row as it was first handed out
  // The count from the last answer, passed back with the next question. Rows below it are already
  // in seen.
  int32_t known = 0;
  auto ask = [&] {
    // The pointer starts as null, so a call that hands out nothing can be told from one that does.
    FontTblTD table{known, 0, nullptr};
    ASSERT_EQ(Pdf_MakeFontTblData(doc.handle, &table), PDF_OK);
    if (table.entries == nullptr) return;  // nothing new
    ASSERT_GT(table.count, known);
    const auto* rows = reinterpret_cast<const unsigned char*>(table.entries);
    // entries points at row 0 of the whole table, not at the first new row, so the new rows begin
    // at index known and end before count.
    seen.insert(seen.end(), rows + sizeof(FontTblDataTD) * static_cast<size_t>(known),
                rows + sizeof(FontTblDataTD) * static_cast<size_t>(table.count));
    known = table.count;
  };
  std::vector<int32_t> counts;
  // Asked once before any page, which gives the 14 standard fonts.
  ask();
  counts.push_back(known);
  for (int page = 1; page <= 3; ++page) {
    // The call gets a pointer to the page number, so it is given a copy and the loop's own counter
    // stays out of its reach.
    int number = page;
    ASSERT_EQ(Pdf_PageBegin(doc.handle, &number, 0), PDF_OK) << page;
    ContentItemTD item{};
    // The limit of 1000 items stops the test if the end of the page is never delivered.
    for (int cursor = 0, i = 0; i < 1000; ++i) {
      ASSERT_EQ(Pdf_GetContent(doc.handle, &item, &cursor), PDF_OK);
      if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
    }
    ask();
    // Page 1 adds object 9, page 2 adds objects 12, 13 and 16, and page 3 adds only the font
    // written in place as F5. That makes 14, 15, 18 and 19.
    counts.push_back(known);
    ASSERT_EQ(Pdf_PageEnd(doc.handle), PDF_OK) << page;
  }
  // Fonts came on every page; page 3 has one of its own beside two known ones.
  EXPECT_EQ(counts, (std::vector<int32_t>{14, 15, 18, 19}));

  // A count of 0 asks for the table from the start, to be compared with the bytes gathered piece
  // by piece.
  FontTblTD whole{};
  ASSERT_EQ(Pdf_MakeFontTblData(doc.handle, &whole), PDF_OK);
  ASSERT_EQ(sizeof(FontTblDataTD) * static_cast<size_t>(whole.count), seen.size());
  // Compared row by row, not in one memcmp, so that a failure names the font.
  for (int32_t i = 0; i < whole.count; ++i) {
    SCOPED_TRACE(Text(whole.entries[i].baseFont));
    EXPECT_EQ(std::memcmp(&whole.entries[i], &seen[sizeof(FontTblDataTD) * static_cast<size_t>(i)], sizeof(FontTblDataTD)), 0)
        << i;
  }
  // Rows follow the order in which the fonts were read: 14 is object 9, 15 is object 12, 16 is
  // object 13 and 17 is object 16.
  EXPECT_EQ(Text(whole.entries[14].subtype), "TrueType");
  EXPECT_EQ(whole.entries[14].programLength, 9);
  // "encodeobj" is the name a font gets when its Encoding is a dictionary without a BaseEncoding.
  EXPECT_EQ(Text(whole.entries[15].encodingName), "encodeobj");
  // Slots are filled in the order of the names, not by character code: in [65 /B /A] the A stands
  // for code 66 but sits in slot 1.
  EXPECT_EQ(Text(whole.entries[15].glyphs[1].glyphName), "A");
  EXPECT_EQ(whole.entries[16].cidToGidLength, 6);
  EXPECT_EQ(Text(whole.entries[17].subtype), "Type3");

  // A count that was never handed out starts over with the whole table,
  // every row still as first handed out.
  for (const int32_t stranger : {-1, 99, 0}) {
    FontTblTD table{stranger, 0, nullptr};
    ASSERT_EQ(Pdf_MakeFontTblData(doc.handle, &table), PDF_OK);
    EXPECT_EQ(table.count, whole.count) << stranger;
    EXPECT_EQ(table.entries, whole.entries) << stranger;
    EXPECT_EQ(std::memcmp(table.entries, seen.data(), seen.size()), 0) << stranger;
  }

  // Once exported, the Type3 font still names its glyphs for drawing them.
  EXPECT_EQ(GlyphNameForCode(doc.handle->text.fonts[17], 97), "a");
}

TEST(FontTable, StandardWidthsComeFromTheMetrics) {
  doctest::OpenedDoc doc(testkit::MinimalPdf(1));
  ASSERT_EQ(doc.openResult, PDF_OK);
  const FontTD* helvetica = doc.handle->text.fonts[4];
  const struct {
    int code;
    uint16_t width;
  } cases[] = {{32, 278}, {65, 667}, {128, 350}, {146, 222}, {173, 333}, {0, 0}};
  for (const auto& c : cases) {
    // Starts at 1 because code 0 has width 0: the check then shows that the width was written.
    uint16_t width = 1;
    ASSERT_TRUE(helvetica->WidthOf(c.code, &width)) << c.code;
    EXPECT_EQ(width, c.width) << c.code;
  }
  uint16_t width = 0;
  // Codes outside 0 to 255 have no width and return false, unlike code 0, which returns true with
  // a width of 0.
  EXPECT_FALSE(helvetica->WidthOf(256, &width));
  EXPECT_FALSE(helvetica->WidthOf(-1, &width));
  ASSERT_TRUE(doc.handle->text.fonts[0]->WidthOf(200, &width));
  EXPECT_EQ(width, 600);  // Courier is fixed pitch
}

// The three kinds a table PDF mixes: a TrueType subset with WinAnsiEncoding,
// a Type1 font with Differences, a Type0 font over Identity-H.
TEST(FontReader, PageWithTrueTypeType1AndType0Fonts) {
  const std::string program = "fake TrueType program bytes";
  // In the font texts and the extra objects, @1 stands for the first extra object, @2 for the
  // second and so on: descriptor, program and descendant font.
  const std::string bytes = OneFontPage(
      {"<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Arial#2DBold /FirstChar 32 /LastChar 34"
       " /Widths [250 333.5] /Encoding /WinAnsiEncoding /FontDescriptor @1 0 R >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Custom /Encoding << /Type /Encoding"
       " /Differences [32 /space /A] >> >>",
       "<< /Type /Font /Subtype /Type0 /BaseFont /MSGothic /Encoding /Identity-H /DescendantFonts [@3 0 R] >>"},
      {"<< /Type /FontDescriptor /FontName /ABCDEF+Arial#2DBold /Flags 32 /FontBBox [-628 -376 2000 1010]"
       " /ItalicAngle -12.5 /Ascent 905 /Descent -212 /FontWeight 700 /FontFile2 @2 0 R >>",
       "stream:<< /Length1 27 >>|" + program,
       "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /MSGothic /CIDSystemInfo << /Registry (Adobe)"
       " /Ordering (Japan1) /Supplement 2 >> /DW 1000 >>"});
  OpenPage page(bytes);
  ASSERT_EQ(page.beginResult, PDF_OK);
  DocContextTD* ctx = page.ctx();
  const std::vector<const FontTD*> fonts = ReadFonts(ctx);
  ASSERT_EQ(fonts.size(), 3u);

  const FontTD& trueType = *fonts[0];
  EXPECT_EQ(trueType.kind, FONT_KIND_TRUETYPE);
  // The name keeps its subset prefix, and #2D is decoded to a hyphen.
  EXPECT_EQ(trueType.matchName, "ABCDEF+Arial-Bold");
  EXPECT_EQ(Text(trueType.description->baseFont), "ABCDEF+Arial-Bold");
  EXPECT_EQ(Text(trueType.description->subtype), "TrueType");
  EXPECT_EQ(trueType.description->flags, 32);
  // The kind follows the key that held the program: 2 for FontFile2, 1 for FontFile in the
  // LibreOffice test below, and 0 when there is none.
  EXPECT_EQ(trueType.description->fontFileKind, 2);
  EXPECT_EQ(trueType.description->programSubtype, 1);
  ASSERT_EQ(trueType.description->programLength, static_cast<int32_t>(program.size()));
  // The program is raw bytes with a length, not a C string, so the size has to be passed along.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(trueType.description->program), program.size()), program);
  EXPECT_EQ(trueType.decoding, FONT_DECODING_CODE_TABLE);
  EXPECT_EQ(trueType.description->decodability, 1);
  // The angle -12.5 loses its fraction toward zero in the record, giving -12.
  EXPECT_EQ(trueType.italicAngle, -12);
  EXPECT_FLOAT_EQ(trueType.description->ascent, 905.0f);
  EXPECT_EQ(trueType.description->fontWeight, 700);
  EXPECT_FLOAT_EQ(trueType.description->fontBBox[2], 2000.0f);
  EXPECT_EQ(Text(trueType.description->encodingName), "WinAnsiEncoding");
  EXPECT_EQ(0, std::memcmp(trueType.codeTable, kWinAnsiCodes, 256));
  // Codes 32 to 34 need three widths and the array has two: 333.5 is cut to 333 and the missing
  // third becomes 0.
  EXPECT_EQ(trueType.widths, (std::vector<uint16_t>{250, 333, 0}));
  EXPECT_EQ(trueType.resourceName, "F1");
  EXPECT_EQ(trueType.page, 1);

  const FontTD& type1 = *fonts[1];
  EXPECT_EQ(type1.kind, FONT_KIND_TYPE1);
  // Without a descriptor the flags stay at -1, which keeps "not given" apart from flags of 0.
  EXPECT_EQ(type1.description->flags, -1);
  EXPECT_EQ(type1.description->fontFileKind, 0);
  EXPECT_EQ(type1.description->program, nullptr);
  EXPECT_EQ(type1.encodingName, "encodeobj");
  EXPECT_EQ(type1.encodingType, "Encoding");
  EXPECT_EQ(type1.decoding, FONT_DECODING_CODE_TABLE);
  const FontTblDataTD type1Row = RowOf(type1);
  EXPECT_EQ(Text(type1Row.glyphs[0].glyphName), "space");
  EXPECT_EQ(type1Row.glyphs[0].code, 32);
  EXPECT_EQ(Text(type1Row.glyphs[1].glyphName), "A");
  EXPECT_EQ(type1Row.glyphs[1].code, 33);
  // The first slot after the two names of the Differences is still unused.
  EXPECT_EQ(type1Row.glyphs[2].code, -1);
  // The names overwrite codes 32 and 33 only: a number in Differences sets the code of the next
  // name, and each further name takes the code after it.
  EXPECT_EQ(type1.codeTable[32], 0x20);
  EXPECT_EQ(type1.codeTable[33], 0x41);
  EXPECT_EQ(type1.codeTable[39], kDefaultCodes[39]);  // the rest from the default table
  EXPECT_EQ(type1.codeTable[232], kDefaultCodes[232]);
  EXPECT_EQ(GlyphNameForCode(&type1, 33), "A");
  EXPECT_EQ(type1.description->decodability, 1);

  const FontTD& type0 = *fonts[2];
  EXPECT_EQ(type0.kind, FONT_KIND_TYPE0);
  EXPECT_EQ(type0.decoding, FONT_DECODING_CMAP);
  EXPECT_EQ(type0.encodingName, "Identity-H");
  ASSERT_NE(type0.predefinedCMap, nullptr);  // loaded through Resvault
  EXPECT_NE(type0.predefinedCMap->handle, 0u);
  // Two-byte code 0102 must come back as CID 0102, which shows that the loaded CMap can be used
  // and isn't just a handle.
  EXPECT_EQ(Resvault_CodeToCid(type0.predefinedCMap->handle, 0x0102), 0x0102u);  // the Identity CMap
  EXPECT_STREQ(type0.predefinedCMap->registry, "Adobe");
  EXPECT_EQ(type0.vertical, 0);
  EXPECT_EQ(Text(type0.description->encodingName), "Identity-H");

  EXPECT_EQ(Lookup(ctx, "F1", 1), fonts[0]);
  EXPECT_EQ(Lookup(ctx, "F2", 1), fonts[1]);
  EXPECT_EQ(Lookup(ctx, "F3", 1), fonts[2]);

  FontTblTD table{};
  ASSERT_EQ(Pdf_MakeFontTblData(ctx, &table), PDF_OK);
  // The 14 standard fonts and the three of this page.
  ASSERT_EQ(table.count, 17);
  EXPECT_EQ(Text(table.entries[14].baseFont), "ABCDEF+Arial-Bold");
  EXPECT_EQ(Text(table.entries[16].subtype), "Type0");
}

TEST(FontReader, Type0EncodingsAndTheirWritingMode) {
  const struct {
    std::string encoding;
    bool kept;
    int vertical;
  } cases[] = {
      {"/Identity-V", true, 1},
      {"/90ms-RKSJ-H", true, 0},
      {"/UniJIS-UCS2-V", true, 1},
      {"/No-Such-CMap", false, 0},  // Resvault refuses it: the font is dropped
      // An embedded CMap keeps the font with identity codes in its writing mode.
      {"@1 0 R", true, 1},
  };
  for (const auto& c : cases) {
    // The CMap stream is part of each document, but only the last case refers to it. Its WMode of
    // 1 is what makes that font vertical.
    OpenPage page(OneFontPage({"<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding " + c.encoding + " >>"},
                              {"stream:<< /Type /CMap /CMapName /Custom-V /WMode 1 >>|"
                               "begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange endcmap"}));
    ASSERT_EQ(page.beginResult, PDF_OK) << c.encoding;
    const std::vector<const FontTD*> fonts = ReadFonts(page.ctx());
    ASSERT_EQ(fonts.size(), c.kept ? 1u : 0u) << c.encoding;
    // With the font dropped there is no record to look at, and fonts[0] would be out of range.
    if (!c.kept) continue;
    EXPECT_EQ(fonts[0]->vertical, c.vertical) << c.encoding;
    EXPECT_EQ(fonts[0]->decoding, FONT_DECODING_CMAP) << c.encoding;
    EXPECT_EQ(Lookup(page.ctx(), "F1", 1), fonts[0]) << c.encoding;
  }
}

TEST(FontReader, EncodingNamesSelectTheCodeTable) {
  // A null table marks the case with Differences, where no constant table matches all 256 codes
  // and single entries are checked instead.
  const struct {
    std::string encoding;
    const uint8_t* table;
  } cases[] = {
      {"/MacRomanEncoding", kMacRomanCodes},
      {"/MacExpertEncoding", kMacExpertCodes},
      {"/PDFDocEncoding", kPdfDocCodes},
      {"<< /BaseEncoding /MacRomanEncoding /Differences [65 /Eacute] >>", nullptr},
  };
  for (const auto& c : cases) {
    OpenPage page(OneFontPage({"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding " + c.encoding + " >>"}));
    ASSERT_EQ(page.beginResult, PDF_OK);
    const std::vector<const FontTD*> fonts = ReadFonts(page.ctx());
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0]->decoding, FONT_DECODING_CODE_TABLE) << c.encoding;
    if (c.table != nullptr) {
      EXPECT_EQ(0, std::memcmp(fonts[0]->codeTable, c.table, 256)) << c.encoding;
    } else {
      EXPECT_EQ(fonts[0]->codeTable[65], 0xC9);  // the Differences win over the base table
      EXPECT_EQ(fonts[0]->codeTable[66], kMacRomanCodes[66]);
      // With a BaseEncoding the record takes that name, and not "encodeobj" as for a dictionary
      // without one.
      EXPECT_EQ(fonts[0]->encodingName, "MacRomanEncoding");
    }
  }
}

// Widths are sized from FirstChar and LastChar whatever the key order, and
// a range outside one byte or upside down gives no widths at all.
TEST(FontReaderSafety, WidthsFollowTheCodeRange) {
  // A list that is too short is filled up with 0 and one that is too long is cut. 70000 becomes
  // 4464 because 65536 is dropped. In the last case, last minus first does not fit in 32 bits, so
  // the range has to be checked before a count is computed from it.
  const struct {
    std::string keys;
    std::vector<uint16_t> widths;
  } cases[] = {
      {"/Widths [250 333.5] /FirstChar 32 /LastChar 34", {250, 333, 0}},
      {"/FirstChar 32 /LastChar 33 /Widths [1 2 3 4 5]", {1, 2}},
      {"/FirstChar 0 /LastChar 0 /Widths [70000]", {4464}},  // kept in 16 bits
      {"/FirstChar -5 /LastChar 10 /Widths [1 2 3]", {}},
      {"/FirstChar 10 /LastChar 300 /Widths [1 2 3]", {}},
      {"/FirstChar 40 /LastChar 39 /Widths [1 2 3]", {}},
      {"/FirstChar 2147483647 /LastChar -2147483648 /Widths [1]", {}},
  };
  for (const auto& c : cases) {
    OpenPage page(OneFontPage({"<< /Type /Font /Subtype /TrueType /BaseFont /W " + c.keys + " >>"}));
    ASSERT_EQ(page.beginResult, PDF_OK) << c.keys;
    const std::vector<const FontTD*> fonts = ReadFonts(page.ctx());
    // A bad range costs the font its widths only; the font itself is still read.
    ASSERT_EQ(fonts.size(), 1u) << c.keys;
    EXPECT_EQ(fonts[0]->widths, c.widths) << c.keys;
    uint16_t width = 0;
    // The codes lie at and just beyond the ends of a byte and just below 32. When a width is
    // found, the code must be within the font's range; a false result is accepted for any of them.
    for (int code : {-1, 0, 31, 255, 256, 300}) {
      if (fonts[0]->WidthOf(code, &width)) {
        EXPECT_GE(code, fonts[0]->firstChar);
        EXPECT_LE(code, fonts[0]->lastChar);
      }
    }
  }
}

TEST(FontReaderSafety, DifferencesStayInsideTheTables) {
  std::string many;
  // 300 names from code 0 on are more than the 256 slots of a row and the 256 codes of the table.
  for (int i = 0; i < 300; ++i) many += " /g" + std::to_string(i);
  const std::string longName(40, 'n');
  // Slots and codes are limited separately. In [-2 /A /B /C] the names get codes -2, -1 and 0, so
  // three slots are named but only C reaches the code table, at 0. In [254 /A /B /C /D] four slots
  // are named and two codes are written. In the case starting at 2147483647, the code after the
  // first name would no longer fit in an int.
  const struct {
    std::string differences;
    int slotsNamed;
    std::vector<std::pair<int, uint8_t>> entries;  // code -> internal code
  } cases[] = {
      {"[-2 /A /B /C]", 3, {{0, 0x43}}},                     // negative codes write nothing
      {"[254 /A /B /C /D]", 4, {{254, 0x41}, {255, 0x42}}},  // nor codes past 255
      {"[2147483647 /A /B]", 2, {}},
      {"[0" + many + "]", 256, {{0, '?'}, {255, '?'}}},      // unknown names give '?'
      {"[65 /" + longName + " /ff /Ccedillasmall]", 3, {{65, '?'}, {66, 0x42}, {67, 0x01}}},  // /ff leaves 66 to the default table
  };
  for (const auto& c : cases) {
    OpenPage page(OneFontPage(
        {"<< /Type /Font /Subtype /Type1 /BaseFont /D /Encoding << /Differences " + c.differences + " >> >>"}));
    ASSERT_EQ(page.beginResult, PDF_OK);
    const std::vector<const FontTD*> fonts = ReadFonts(page.ctx());
    ASSERT_EQ(fonts.size(), 1u);
    const FontTD& font = *fonts[0];
    int named = 0;
    const FontTblDataTD row = RowOf(font);
    for (const GlyphSlotTD& slot : row.glyphs) {
      // Each slot's name must end inside its field, which the 40-letter name puts to the test.
      ASSERT_NE(std::memchr(slot.glyphName, '\0', sizeof slot.glyphName), nullptr);
      if (slot.glyphName[0] != '\0') ++named;
    }
    EXPECT_EQ(named, c.slotsNamed) << c.differences.substr(0, 30);
    // Only the listed codes are compared; the case at 2147483647 lists none, so there the count of
    // slots is the check.
    for (const auto& [code, internal] : c.entries) {
      EXPECT_EQ(font.codeTable[code], internal) << code;
    }
  }
}

// Bytes the process holds on its heap now.
size_t HeldBytes() {
#if defined(__SANITIZE_ADDRESS__)
  // With the sanitizer's allocator in place, the C library's own statistics would not describe the
  // program's heap.
  return __sanitizer_get_current_allocated_bytes();
#else
  // Counts bytes in blocks now in use, so memory already freed does not add to the figure.
  return mallinfo2().uordblks;
#endif
}

// A font record holds what its font uses: 2,000 plain fonts without
// Differences hold no glyph slots (a row of the table has 256, 10 KB), so
// each font read, its dictionary and its names included, holds less than
// one row.
TEST(FontReader, ARecordHoldsWhatItsFontUses) {
  constexpr size_t kFonts = 2000;
  std::vector<std::string> fonts;
  for (size_t i = 0; i < kFonts; ++i) {
    // The number makes each BaseFont different, and each dictionary is a separate font, so records
    // can't be shared.
    fonts.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica" + std::to_string(i) + " >>");
  }
  doctest::OpenedDoc doc(OneFontPage(fonts));
  ASSERT_TRUE(doc.Opened()) << doc.openResult;
  ASSERT_EQ(doc.Begin(), PDF_OK);
  // Measured after the document has begun, so that only what page begin adds is counted, not the
  // file or the standard fonts.
  const size_t before = HeldBytes();
  int number = 1;
  ASSERT_EQ(Pdf_PageBegin(doc.handle, &number, 0), PDF_OK);
  // The vector returned here is gone at the end of the statement, so it is not part of the figure
  // taken next.
  ASSERT_EQ(ReadFonts(doc.handle).size(), kFonts);
  const size_t held = HeldBytes() - before;
  // The limit is an average over all the fonts. One row stored per font would already reach it.
  EXPECT_LT(held / kFonts, sizeof(FontTblDataTD)) << held / kFonts << " bytes per font";
  EXPECT_EQ(Pdf_PageEnd(doc.handle), PDF_OK);
}

TEST(FontReaderSafety, FixedFieldsAreCutToTheirSize) {
  const std::string longBase(60, 'B');
  const std::string longSubtype = "TrueTypeWithAVeryLongName";
  const std::string longEncoding(300, 'E');
  OpenPage page(OneFontPage({"<< /Type /Font /Subtype /" + longSubtype + " /BaseFont /" + longBase +
                             " /Encoding /" + longEncoding + " >>"}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  const std::vector<const FontTD*> fonts = ReadFonts(page.ctx());
  ASSERT_EQ(fonts.size(), 1u);
  const FontTblDataTD d = RowOf(*fonts[0]);
  // The fields hold 31, 15 and 255 characters and the closing NUL; longer values are cut, not
  // refused.
  EXPECT_EQ(Text(d.baseFont), longBase.substr(0, 31));
  EXPECT_EQ(Text(d.subtype), longSubtype.substr(0, 15));
  EXPECT_EQ(std::strlen(d.encodingName), 255u);
  // The long subtype only begins with "TrueType", and the font is still classed as one, so the
  // kind does not need an exact match.
  EXPECT_EQ(fonts[0]->kind, FONT_KIND_TRUETYPE);
}

// A BaseFont written as a reference names the font its object holds, in a
// simple font and in a Type0 font's descendant alike.
TEST(FontReader, BaseFontByReferenceGivesTheNameItLeadsTo) {
  // A null descendant marks the simple font, for which the CID part of the check is skipped.
  const struct {
    std::string font;
    const char* name;
    const char* descendant;
  } cases[] = {
      {"<< /Type /Font /Subtype /TrueType /BaseFont @1 0 R >>", "ABCDEF+Arial-Bold", nullptr},
      {"<< /Type /Font /Subtype /Type0 /BaseFont @1 0 R /Encoding /Identity-H /DescendantFonts [@2 0 R] >>",
       "ABCDEF+Arial-Bold", "MSGothic"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font);
    // Both documents get the same three objects: the name for the font, the descendant, and the
    // name the descendant's BaseFont leads to.
    OpenPage page(OneFontPage({c.font}, {"/ABCDEF+Arial#2DBold", "<< /Type /Font /Subtype /CIDFontType2 /BaseFont @3 0 R"
                                         " /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> >>",
                                         "/MSGothic"}));
    ASSERT_EQ(page.beginResult, PDF_OK);
    const std::vector<const FontTD*> fonts = ReadFonts(page.ctx());
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(Text(fonts[0]->description->baseFont), c.name);
    if (c.descendant == nullptr) continue;
    ASSERT_NE(fonts[0]->cidFont, nullptr);
    EXPECT_EQ(fonts[0]->cidFont->baseFont, c.descendant);
  }
}

// A FontMatrix or FontBBox that cannot be read ends the pass, but the font
// is still finished: named, registered and described.
TEST(FontReader, BrokenMatrixOrBoxStillFinishesTheFont) {
  // Three ways to fail: an array with a word in it, a name where an array belongs, and a reference
  // to object 99, which is not among the objects given here.
  for (const std::string broken : {"/FontMatrix [0.001 0 oops]", "/FontBBox /None", "/FontMatrix 99 0 R"}) {
    OpenPage page(OneFontPage({"<< /Type /Font /Subtype /Type3 /BaseFont /Glyphs " + broken +
                               " /CharProcs << /a 5 0 R >> >>"}));
    ASSERT_EQ(page.beginResult, PDF_OK) << broken;
    const std::vector<const FontTD*> fonts = ReadFonts(page.ctx());
    ASSERT_EQ(fonts.size(), 1u) << broken;
    // Found by its resource name, so registration took place even though it comes after the broken
    // key.
    EXPECT_EQ(Lookup(page.ctx(), "F1", 1), fonts[0]) << broken;
    EXPECT_EQ(Text(fonts[0]->description->baseFont), "Glyphs") << broken;
    EXPECT_EQ(fonts[0]->page, 1) << broken;
  }
}

TEST(FontReader, Type3KeepsItsMatrixAndDefersCharProcs) {
  OpenPage page(OneFontPage({"<< /Type /Font /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0]"
                             " /FontBBox [0 0 100 100] /CharProcs << /a 5 0 R >> /Encoding << /Differences"
                             " [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [100] >>"}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  const std::vector<const FontTD*> fonts = ReadFonts(page.ctx());
  ASSERT_EQ(fonts.size(), 1u);
  const FontTD& font = *fonts[0];
  EXPECT_EQ(font.kind, FONT_KIND_TYPE3);
  EXPECT_FLOAT_EQ(font.description->fontMatrix.a, 0.01f);
  EXPECT_FLOAT_EQ(font.description->fontBBox[3], 100.0f);
  ASSERT_TRUE(font.charProcs->IsDict());
  // CharProcs stays a dictionary in the record. The test looks only for the glyph's key, not for a
  // stream behind it.
  EXPECT_TRUE(font.charProcs->Has("a"));
  // The Type3 font has no BaseFont, but code 97 still leads to the name "a", which is also the key
  // in CharProcs.
  EXPECT_EQ(GlyphNameForCode(&font, 97), "a");
}

// Keys F1 and F2 naming one object read it once; a page sharing the
// Resources of another registers the same fonts for itself.
TEST(FontReader, SharedFontsAndSharedResources) {
  testkit::PdfBuilder b;
  const std::string shared = "<< /Font << /F1 20 0 R /F2 20 0 R >> >>";
  // Pages 1 and 2 refer to the same Resources object, 10. Page 3 has its own, where F1 is a
  // different font, object 21.
  testkit::DocRefs d = testkit::AddDocument(
      b, {testkit::PageSpec{.content = "BT /F1 9 Tf ET", .resources = "10 0 R"},
          testkit::PageSpec{.content = "BT /F1 9 Tf ET", .resources = "10 0 R"},
          testkit::PageSpec{.content = "BT /F1 9 Tf ET", .resources = "<< /Font << /F1 21 0 R >> >>"}});
  b.Object(10, shared);
  b.Object(20, "<< /Type /Font /Subtype /TrueType /BaseFont /Shared >>");
  b.Object(21, "<< /Type /Font /Subtype /TrueType /BaseFont /Other >>");
  (void)d;
  OpenPage page(b.Build());
  ASSERT_EQ(page.beginResult, PDF_OK);
  DocContextTD* ctx = page.ctx();
  ASSERT_EQ(ReadFonts(ctx).size(), 1u);
  // The pointer is compared on later pages too, so a record has to stay at its address while the
  // list grows.
  const FontTD* shared20 = ReadFonts(ctx)[0];
  EXPECT_EQ(Lookup(ctx, "F1", 1), shared20);
  EXPECT_EQ(Lookup(ctx, "F2", 1), shared20);

  ASSERT_EQ(page.End(), PDF_OK);
  ASSERT_EQ(page.Begin(2), PDF_OK);
  EXPECT_EQ(ReadFonts(ctx).size(), 1u);  // not read again
  EXPECT_EQ(Lookup(ctx, "F1", 2), shared20);
  EXPECT_EQ(Lookup(ctx, "F2", 2), shared20);
  // The record's page moves on to the latest page that uses it. Page 1 still finds the font
  // further down, so names are kept per page and don't depend on this field.
  EXPECT_EQ(shared20->page, 2);

  ASSERT_EQ(page.End(), PDF_OK);
  ASSERT_EQ(page.Begin(3), PDF_OK);
  // The list now holds both fonts: going to page 3 does not drop the one from the pages before.
  ASSERT_EQ(ReadFonts(ctx).size(), 2u);
  const FontTD* other = ReadFonts(ctx)[1];
  EXPECT_EQ(Lookup(ctx, "F1", 3), other);
  EXPECT_EQ(Lookup(ctx, "F1", 2), shared20);  // each page keeps its own
  EXPECT_EQ(Lookup(ctx, "F1", 1), shared20);
  EXPECT_EQ(Lookup(ctx, "F1", 7), other);     // not named there: the latest page below
  // "MyHelveticaFont" is no font's name but contains Helvetica, so it gives index 4.
  // "Helvetica-Bold" contains it as well and still gives 5, so the fuller name wins. An empty name
  // gives the first font, and a name without any match gives -1.
  EXPECT_EQ(fonttest::LookupIndex(ctx, "MyHelveticaFont", 3), 4);  // a standard font by name
  EXPECT_EQ(fonttest::LookupIndex(ctx, "Helvetica-Bold", 3), 5);
  EXPECT_EQ(fonttest::LookupIndex(ctx, "", 3), 0);
  EXPECT_EQ(fonttest::LookupIndex(ctx, "Unknown", 3), -1);
}

// A shared Resources object whose /Font value is itself a reference still
// registers its fonts for the second page.
TEST(FontReader, SharedResourcesWithAnIndirectFontDictionary) {
  testkit::PdfBuilder b;
  testkit::AddDocument(b, {testkit::PageSpec{.content = "BT /F1 9 Tf ET", .resources = "10 0 R"},
                           testkit::PageSpec{.content = "BT /F1 9 Tf ET", .resources = "10 0 R"}});
  // The way to the font has one more step than in the test before: page to object 10, to 11, to
  // the font in 20.
  b.Object(10, "<< /Font 11 0 R >>");
  b.Object(11, "<< /F1 20 0 R >>");
  b.Object(20, "<< /Type /Font /Subtype /TrueType /BaseFont /Shared >>");
  OpenPage page(b.Build());
  ASSERT_EQ(page.beginResult, PDF_OK);
  DocContextTD* ctx = page.ctx();
  ASSERT_EQ(ReadFonts(ctx).size(), 1u);
  ASSERT_EQ(page.End(), PDF_OK);
  ASSERT_EQ(page.Begin(2), PDF_OK);
  EXPECT_EQ(ReadFonts(ctx).size(), 1u);
  // The record moved to page 2, which shows that the fonts were registered again although none was
  // read again.
  EXPECT_EQ(ReadFonts(ctx)[0]->page, 2);
  EXPECT_EQ(Lookup(ctx, "F1", 2), ReadFonts(ctx)[0]);
}

// Resources reached through references that lead back to themselves, and
// fonts whose dictionaries are damaged, end the walk without harm.
TEST(FontReaderSafety, CyclesAndDamageEndTheWalk) {
  // In order: two references that lead to each other; a Resources object that is its own Font,
  // XObject and Pattern dictionary; a Type0 font that is its own descendant and descriptor; a
  // dictionary that breaks off inside Differences; and an array left open in a font written before
  // another one.
  const struct {
    std::string resources;
    std::vector<std::pair<int, std::string>> objects;
  } cases[] = {
      {"10 0 R", {{10, "11 0 R"}, {11, "10 0 R"}}},
      {"10 0 R", {{10, "<< /Font 10 0 R /XObject 10 0 R /Pattern 10 0 R >>"}}},
      {"<< /Font << /F1 12 0 R >> >>", {{12, "<< /Type /Font /Subtype /Type0 /DescendantFonts [12 0 R]"
                                              " /Encoding /Identity-H /FontDescriptor 12 0 R >>"}}},
      {"<< /Font << /F1 13 0 R >> >>", {{13, "<< /Type /Font /Subtype /Type1 /Encoding << /Differences [1 /a"}}},
      {"<< /Font << /F1 << /Subtype /Type1 /Widths [1 2 /FirstChar 1 >> /F2 14 0 R >> >>",
       {{14, "<< /Subtype /Type1 /BaseFont /Fine >>"}}},
  };
  for (const auto& c : cases) {
    testkit::PdfBuilder b;
    testkit::AddDocument(b, {testkit::PageSpec{.content = "BT /F1 9 Tf ET", .resources = c.resources}});
    for (const auto& [num, body] : c.objects) b.Object(num, body);
    OpenPage page(b.Build());
    // Damage in the resources does not fail the page: begin still reports success.
    EXPECT_EQ(page.beginResult, PDF_OK) << c.resources;
    // The list of the walk must be empty again once page begin is over, however the walk ended.
    EXPECT_TRUE(page.ctx()->resources.walk.empty());
  }
}

// A spreadsheet exported by LibreOffice: two embedded Type1 subsets with
// ToUnicode maps and indirect program lengths.
TEST(FontReader, LibreOfficeTableFonts) {
  const std::string path = std::string(TABULON_SOURCE_DIR) + "/tests/dovrel/text/fixtures/libreoffice_table.pdf";
  const std::string bytes = testkit::ReadFileBytes(path);
  // An empty result means the fixture could not be read; the path is printed to show where it was
  // looked for.
  ASSERT_FALSE(bytes.empty()) << path;
  OpenPage page(bytes);
  ASSERT_EQ(page.beginResult, PDF_OK);
  DocContextTD* ctx = page.ctx();
  const FontTD* bold = Lookup(ctx, "F1", 1);
  const FontTD* regular = Lookup(ctx, "F2", 1);
  ASSERT_NE(bold, nullptr);
  ASSERT_NE(regular, nullptr);
  EXPECT_EQ(ReadFonts(ctx).size(), 2u);
  EXPECT_EQ(bold->matchName, "BAAAAA+NimbusSansBold");
  EXPECT_EQ(regular->matchName, "CAAAAA+NimbusSans");
  for (const FontTD* font : {bold, regular}) {
    EXPECT_EQ(font->kind, FONT_KIND_TYPE1);
    EXPECT_EQ(Text(font->description->subtype), "Type1");
    EXPECT_EQ(font->description->flags, 4);
    EXPECT_EQ(font->description->fontFileKind, 1);
    // The ToUnicode map decides how these fonts are decoded, even though they are Type1 fonts.
    EXPECT_EQ(font->decoding, FONT_DECODING_TOUNICODE);
  }
  EXPECT_EQ(bold->description->programLength, 4599);  // decoded FontFile bytes
  EXPECT_EQ(regular->description->programLength, 6687);
  ASSERT_NE(regular->descriptor, nullptr);
  // The three parts add up to the whole program: 949 + 5206 + 532 = 6687, the decoded length
  // checked above.
  EXPECT_EQ(regular->descriptor->length1, 949);
  EXPECT_EQ(regular->descriptor->length2, 5206);
  EXPECT_EQ(regular->descriptor->length3, 532);
  EXPECT_EQ(bold->widths.size(), 21u);
  EXPECT_EQ(bold->widths[1], 722);
  EXPECT_EQ(regular->widths.size(), 33u);
}

}  // namespace

// Opened without font programs, every font keeps what it had but its program
// bytes: the exported record, the widths, the code table and the decoding.
TEST(FontReader, FontProgramsLeftOutKeepEverythingElse) {
  const std::string program = "fake program bytes";
  // The three fonts hold their programs under different keys: FontFile2 and FontFile3 by
  // reference, and FontFile in place.
  const std::string built = OneFontPage(
      {"<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Arial /FirstChar 32 /LastChar 34"
       " /Widths [250 333 500] /Encoding /WinAnsiEncoding /FontDescriptor @1 0 R >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Compact /FirstChar 65 /LastChar 66 /Widths [611 722]"
       " /Encoding << /Differences [65 /B /A] >> /FontDescriptor @3 0 R >>",
       // A program written in place (damaged): the keys after it still count.
       "<< /Type /Font /Subtype /Type1 /BaseFont /InPlace /FontDescriptor << /Flags 4"
       " /FontFile << /Length 4 >> stream\nabcd\nendstream /FontWeight 700 /Flags 34 >> >>"},
      {"<< /Type /FontDescriptor /FontName /ABCDEF+Arial /Flags 32 /FontBBox [-628 -376 2000 1010]"
       " /ItalicAngle -12 /Ascent 905 /Descent -212 /FontWeight 700 /FontFile2 @2 0 R /MissingWidth 77 >>",
       "stream:<< /Length1 18 >>|" + program,
       "<< /Type /FontDescriptor /FontName /Compact /Flags 6 /FontFile3 @4 0 R /ItalicAngle 3 >>",
       "stream:<< /Subtype /CIDFontType0C >>|" + program});
  const std::string fixture =
      testkit::ReadFileBytes(std::string(TABULON_SOURCE_DIR) + "/tests/dovrel/text/fixtures/libreoffice_table.pdf");
  ASSERT_FALSE(fixture.empty());

  // Each input is opened twice, once with its programs and once without, and the two results are
  // compared field by field.
  for (const std::string* bytes : {&built, &fixture}) {
    OpenPage full(*bytes);
    OpenPage lean(*bytes, 1, 0, OPENOPT_NO_FONT_PROGRAMS);
    ASSERT_EQ(full.beginResult, PDF_OK);
    ASSERT_EQ(lean.beginResult, PDF_OK);
    FontTblTD fullTable{}, leanTable{};
    ASSERT_EQ(Pdf_MakeFontTblData(full.ctx(), &fullTable), PDF_OK);
    ASSERT_EQ(Pdf_MakeFontTblData(lean.ctx(), &leanTable), PDF_OK);
    ASSERT_EQ(leanTable.count, fullTable.count);
    // More than the standard fonts must be there, or the loop below would have nothing to compare.
    ASSERT_GT(fullTable.count, 14);
    int programs = 0;
    // Starts behind the standard fonts, which have no program in the file.
    for (int i = 14; i < fullTable.count; ++i) {
      const FontTblDataTD& a = fullTable.entries[i];
      const FontTblDataTD& b = leanTable.entries[i];
      SCOPED_TRACE(Text(a.baseFont));
      // Counted in the full document, so that the end of the loop can tell whether there were
      // programs to leave out at all.
      if (a.programLength > 0) ++programs;
      EXPECT_EQ(b.programLength, 0);
      EXPECT_EQ(b.programCapacity, 0);
      EXPECT_EQ(b.programPosition, 0);
      EXPECT_EQ(b.program, nullptr);
      EXPECT_EQ(a.flags, b.flags);
      EXPECT_EQ(Text(a.baseFont), Text(b.baseFont));
      EXPECT_EQ(Text(a.subtype), Text(b.subtype));
      EXPECT_EQ(a.ascent, b.ascent);
      EXPECT_EQ(a.descent, b.descent);
      EXPECT_EQ(a.fontWeight, b.fontWeight);
      EXPECT_EQ(a.italicAngle, b.italicAngle);
      // The kind and subtype of the program are kept without its bytes, so a caller can still tell
      // that the font was embedded, and how.
      EXPECT_EQ(a.fontFileKind, b.fontFileKind);
      EXPECT_EQ(a.programSubtype, b.programSubtype);
      EXPECT_EQ(a.decodability, b.decodability);
      EXPECT_EQ(Text(a.encodingName), Text(b.encodingName));
      for (int g = 0; g < 256; ++g) {
        EXPECT_EQ(Text(a.glyphs[g].glyphName), Text(b.glyphs[g].glyphName)) << g;
        EXPECT_EQ(a.glyphs[g].code, b.glyphs[g].code) << g;
      }
      EXPECT_EQ(0, std::memcmp(a.fontBBox, b.fontBBox, sizeof a.fontBBox));
      EXPECT_EQ(0, std::memcmp(&a.fontMatrix, &b.fontMatrix, sizeof a.fontMatrix));
      EXPECT_EQ(a.cidToGidLength, b.cidToGidLength);

      // Row i of the table and font i of the list are the same font, so one index serves both.
      const FontTD& fullFont = *full.ctx()->text.fonts[static_cast<size_t>(i)];
      const FontTD& leanFont = *lean.ctx()->text.fonts[static_cast<size_t>(i)];
      EXPECT_EQ(fullFont.widths, leanFont.widths);
      EXPECT_EQ(fullFont.decoding, leanFont.decoding);
      EXPECT_EQ(fullFont.kind, leanFont.kind);
      EXPECT_EQ(0, std::memcmp(fullFont.codeTable, leanFont.codeTable, sizeof fullFont.codeTable));
      // An ASSERT, because the block below reads both descriptors after testing only the full one.
      ASSERT_EQ(fullFont.descriptor != nullptr, leanFont.descriptor != nullptr);
      if (fullFont.descriptor != nullptr) {
        EXPECT_EQ(fullFont.descriptor->missingWidth, leanFont.descriptor->missingWidth);
        EXPECT_EQ(fullFont.descriptor->embedded, leanFont.descriptor->embedded);
        // The lengths belong to the program's stream dictionary, so that dictionary has to be read
        // even when the bytes are left out.
        EXPECT_EQ(fullFont.descriptor->length1, leanFont.descriptor->length1);
        EXPECT_EQ(fullFont.descriptor->length2, leanFont.descriptor->length2);
        EXPECT_EQ(fullFont.descriptor->length3, leanFont.descriptor->length3);
      }
    }
    // Without the option the programs come out as before.
    EXPECT_GE(programs, 2);
  }
}
