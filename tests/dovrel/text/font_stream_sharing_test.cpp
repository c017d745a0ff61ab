// Streams that many fonts name, decoded once: a CIDToGIDMap, an embedded
// CMap, a ToUnicode CMap and a font program shared by sixteen fonts; their
// decoded bytes counted once against the document's work.

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../document/doc_test_util.h"
#include "document/doc_context.h"
#include "font_test_util.h"
#include "text/cid_font.h"

namespace {

using fonttest::OneFontPage;
using fonttest::ReadFonts;
using pagetest::OpenPage;

// Sixteen Type0 fonts naming one embedded CMap (@1), ToUnicode CMap (@2),
// descendant (@3) with its CIDToGIDMap (@4) and program (@6).
std::string SharedStreamsPage(const std::string& map, const std::string& program) {
  const std::vector<std::string> fonts(
      16, "<< /Type /Font /Subtype /Type0 /BaseFont /Shared /Encoding @1 0 R /ToUnicode @2 0 R"
          " /DescendantFonts [@3 0 R] >>");
  return OneFontPage(
      fonts,
      {"stream:<< /Type /CMap /CMapName /Shared-H >>|begincmap 1 begincodespacerange <0000> <FFFF>"
       " endcodespacerange 1 begincidrange <0000> <00FF> 7 endcidrange endcmap",
       "stream:<< >>|begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange"
       " 2 beginbfchar <0041> <0061> <0042> <0062> endbfchar endcmap",
       "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Shared /CIDSystemInfo << /Registry (Adobe)"
       " /Ordering (Identity) /Supplement 0 >> /CIDToGIDMap @4 0 R /FontDescriptor @5 0 R >>",
       "stream:<< >>|" + map,
       "<< /Type /FontDescriptor /FontName /Shared /Flags 4 /FontFile2 @6 0 R >>",
       "stream:<< /Length1 " + std::to_string(program.size()) + " >>|" + program});
}

TEST(FontStreams, SharedStreamsAreDecodedOnceAndHeldOnce) {
  const std::string map(512, '\x01');
  const std::string program(300, 'P');
  const std::string bytes = SharedStreamsPage(map, program);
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
    EXPECT_EQ(font->toUnicode.shared(), first.toUnicode.shared());
    EXPECT_EQ(font->toUnicode[1].sourceCode, 0x42);
    EXPECT_EQ(font->toUnicode[1].firstDestination, 0x62u);
    EXPECT_EQ(font->decoding, FONT_DECODING_TOUNICODE);
  }
  EXPECT_EQ(ctx->text.fontStreams.decoded, 4);
}

// Sixteen fonts cost the document what one does: each stream's decoded
// bytes count once (20,000 + 20,000 and the CMaps), well within a bound
// that sixteen copies would pass. Under a bound the streams pass, the
// fonts go without them and the page still begins.
TEST(FontStreams, DecodedBytesCountOnceAgainstTheDocumentsWork) {
  const std::string map(20000, '\x01');
  const std::string program(20000, 'P');
  const std::string bytes = SharedStreamsPage(map, program);
  constexpr int64_t kOneSet = 40000;
  for (const int64_t bound : {3 * kOneSet, int64_t{100}}) {
    doctest::OpenedDoc doc(bytes);
    ASSERT_TRUE(doc.Opened()) << doc.openResult;
    ASSERT_EQ(doc.Begin(), PDF_OK);
    const int64_t before = DocumentContentWork(doc.handle).contentBytes;
    SetDocumentContentBudgetBounds(doc.handle, {.contentBytes = bound});
    int number = 1;
    ASSERT_EQ(Pdf_PageBegin(doc.handle, &number, 0), PDF_OK) << bound;
    const std::vector<const FontTD*> read = ReadFonts(doc.handle);
    ASSERT_EQ(read.size(), 16u);
    const int64_t used = DocumentContentWork(doc.handle).contentBytes - before;
    if (bound > kOneSet) {
      EXPECT_GE(used, kOneSet);
      EXPECT_LT(used, 2 * kOneSet);
      EXPECT_FALSE(ContentBudgetSpent(doc.handle));
      for (const FontTD* font : read) {
        EXPECT_EQ(font->cidToGid, read[0]->cidToGid);
        ASSERT_NE(font->descriptor, nullptr);
        EXPECT_NE(font->descriptor->program, nullptr);
        EXPECT_NE(font->embeddedCMap, nullptr);
        EXPECT_EQ(font->toUnicode.size(), 2u);
      }
    } else {
      EXPECT_TRUE(ContentBudgetSpent(doc.handle));
      // The first stream decoded passes the bound: none is kept after it.
      size_t without = 0;
      for (const FontTD* font : read) {
        without += font->cidToGid == nullptr ? 1 : 0;
        without += font->descriptor == nullptr || font->descriptor->program == nullptr ? 1 : 0;
        without += font->embeddedCMap == nullptr ? 1 : 0;
        without += font->toUnicode.empty() ? 1 : 0;
      }
      EXPECT_EQ(without, 4u * 16u);
    }
    EXPECT_EQ(Pdf_PageEnd(doc.handle), PDF_OK);
  }
}

// Two thousand fonts naming one ToUnicode map of 20,000 mappings hold it
// once: each its own copy, 2,000 times a megabyte, passed the memory the
// document's fonts may hold, and most of the fonts were read as Helvetica.
TEST(FontStreams, FontsSharingALargeMapAreAllKept) {
  std::string map = "begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
  for (int at = 0; at < 20000; at += 100) {
    map += "100 beginbfchar\n";
    for (int code = at; code < at + 100; ++code) {
      char line[32];
      std::snprintf(line, sizeof line, "<%04X> <%04X>\n", code, 0x4E00 + code);
      map += line;
    }
    map += "endbfchar\n";
  }
  map += "endcmap";
  const std::vector<std::string> fonts(
      2000, "<< /Type /Font /Subtype /TrueType /BaseFont /Shared /FirstChar 65 /LastChar 66 /Widths [500 500]"
            " /ToUnicode @1 0 R >>");
  OpenPage page(OneFontPage(fonts, {"stream:<< >>|" + map}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  EXPECT_EQ(ReadFonts(page.ctx()).size(), 2000u);
  int cause = -1;
  ASSERT_EQ(Pdf_GetPageCut(page.ctx(), &cause), PDF_OK);
  EXPECT_EQ(cause, PAGE_CUT_NONE);
}

// A CIDToGIDMap maps CIDs 0 to 65535, two bytes each: a map that inflates
// to 4 MiB is decoded no further than its first 131,072 bytes.
TEST(FontStreams, CidToGidMapIsDecodedNoFurtherThanItsCids) {
  std::string map(4 << 20, '\0');
  for (size_t i = 0; i < map.size(); i += 2) map[i + 1] = static_cast<char>(i / 2 % 251);
  OpenPage page(SharedStreamsPage(map, "P"));
  ASSERT_EQ(page.beginResult, PDF_OK);
  const std::vector<const FontTD*> read = ReadFonts(page.ctx());
  ASSERT_EQ(read.size(), 16u);
  FontTblDataTD row;
  WriteFontRow(*read[0], &row);
  ASSERT_NE(row.cidToGid, nullptr);
  EXPECT_EQ(row.cidToGidLength, 131072);
  // Never more held than the CIDs use: the rest was not decoded.
  EXPECT_LE(row.cidToGidCapacity, 2 * 131072);
  EXPECT_EQ(row.cidToGid[2 * 65535 + 1], static_cast<uint8_t>(65535 % 251));
}

// Three TrueType fonts, each with its own program past the programs' bound
// (each alone would take most of the document's work), and a line in a
// standard font: the programs cost at most their share of the work, the
// fonts read as fonts without a program, and the page keeps its text, where
// the second program spent the document's work and the page ended empty.
TEST(FontStreams, ProgramsPastTheirBoundLeaveThePageItsText) {
  const std::string program(size_t{34} << 20, '\0');
  std::vector<std::string> fonts;
  std::vector<std::string> extra;
  for (int i = 0; i < 3; ++i) {
    const std::string descriptor = "@" + std::to_string(2 * i + 1);
    const std::string stream = "@" + std::to_string(2 * i + 2);
    fonts.push_back("<< /Type /Font /Subtype /TrueType /BaseFont /Big" + std::to_string(i) +
                    " /FirstChar 65 /LastChar 65 /Widths [500] /FontDescriptor " + descriptor + " 0 R >>");
    extra.push_back("<< /Type /FontDescriptor /FontName /Big" + std::to_string(i) + " /Flags 32 /FontFile2 " +
                    stream + " 0 R >>");
    extra.push_back("stream:<< /Length1 " + std::to_string(program.size()) + " >>|" + program);
  }
  fonts.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  const std::string bytes = OneFontPage(
      fonts, extra, "BT /F1 12 Tf (A) Tj /F2 12 Tf (A) Tj /F3 12 Tf (A) Tj /F4 12 Tf 1 0 0 1 72 700 Tm (Kept) Tj ET");
  doctest::OpenedDoc doc(bytes);
  ASSERT_TRUE(doc.Opened()) << doc.openResult;
  ASSERT_EQ(doc.Begin(), PDF_OK);
  SetDocumentContentBudgetBounds(doc.handle, {.contentBytes = int64_t{48} << 20});
  int number = 1;
  ASSERT_EQ(Pdf_PageBegin(doc.handle, &number, 0), PDF_OK);
  EXPECT_FALSE(ContentBudgetSpent(doc.handle));
  EXPECT_LE(DocumentContentWork(doc.handle).contentBytes, int64_t{25} << 20);
  // The standard font's run is there, after the three others.
  std::string shown;
  ContentItemTD item{};
  int cursor = 0;
  for (int i = 0; i < 100 && Pdf_GetContent(doc.handle, &item, &cursor) == PDF_OK; ++i) {
    if (item.kind == CONTENT_TEXT) {
      for (int32_t k = 0; k < item.text.text.length; ++k) {
        if (item.text.text.data[k] != 0) shown += static_cast<char>(item.text.text.data[k]);
      }
    }
    if (item.kind == CONTENT_PAGE_END) break;
  }
  EXPECT_NE(shown.find("Kept"), std::string::npos) << shown;
  const std::vector<const FontTD*> read = ReadFonts(doc.handle);
  for (const FontTD* font : read) {
    if (font->descriptor != nullptr) {
      EXPECT_EQ(font->descriptor->program, nullptr);
    }
  }
  EXPECT_EQ(Pdf_PageEnd(doc.handle), PDF_OK);
}

}  // namespace
