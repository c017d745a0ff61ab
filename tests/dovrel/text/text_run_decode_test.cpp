// Decoding of a begun page's text runs: LibreOffice tables checked against
// what mutool reads from them, ToUnicode maps, predefined CMaps, the
// standard fonts and WinAnsi-based encodings, and the glyph ends of units.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_content.h>
#include <dovrel/pdf_result.h>

#include "font_test_util.h"
#include "support/test_paths.h"

namespace {

using fonttest::OneFontPage;
using pagetest::OpenPage;

const std::string kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
const std::string kFixtures = std::string(TABULON_SOURCE_DIR) + "/tests/dovrel/text/fixtures/";

// The run's decoded text (UTF-16, little-endian output).
std::u16string Text(const PageRunTD* run) {
  std::u16string s;
  for (int32_t i = 0; i + 1 < run->text.length; i += 2) {
    s.push_back(static_cast<char16_t>(run->text.data[i] | (run->text.data[i + 1] << 8)));
  }
  return s;
}

std::string Utf8(const std::u16string& s) {
  std::string out;
  for (const char16_t c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

struct RefCharTD {
  double x, y, advance;
  unsigned code;
};

std::vector<RefCharTD> ReadReference(const std::string& path) {
  std::vector<RefCharTD> chars;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    RefCharTD c{};
    if (std::sscanf(line.c_str(), "%lf %lf %lf %x", &c.x, &c.y, &c.advance, &c.code) == 4) chars.push_back(c);
  }
  return chars;
}

// Cells: runs that continue one another on a line join; a gap starts a cell.
std::vector<std::string> Cells(const std::vector<PageRunTD*>& runs) {
  std::vector<std::string> cells;
  const PageRunTD* previous = nullptr;
  std::u16string cell;
  for (const PageRunTD* run : runs) {
    if (run->text.length <= 0) continue;
    const bool joins = previous != nullptr && std::fabs(previous->item.originY - run->item.originY) < 0.01f &&
                       std::fabs(previous->item.originX + previous->item.advance - run->item.originX) < 1.0f;
    if (!joins && !cell.empty()) {
      cells.push_back(Utf8(cell));
      cell.clear();
    }
    cell += Text(run);
    previous = run;
  }
  if (!cell.empty()) cells.push_back(Utf8(cell));
  return cells;
}

// Every UTF-16 unit of the page's runs against mutool's character of the same
// place in reading: origin and advance from the run's origin and glyph ends.
void ExpectMatchesMutool(const std::vector<PageRunTD*>& runs, const std::vector<RefCharTD>& ref) {
  size_t k = 0;
  for (const PageRunTD* run : runs) {
    const std::u16string text = Text(run);
    ASSERT_EQ(run->glyphEndCount, static_cast<int32_t>(text.size()));
    float start = 0.0f;
    for (size_t u = 0; u < text.size(); ++u, ++k) {
      ASSERT_LT(k, ref.size());
      const float end = run->trailingBlock[u];
      EXPECT_EQ(static_cast<unsigned>(text[u]), ref[k].code) << "character " << k;
      EXPECT_NEAR(run->item.originX + start, ref[k].x, 0.01) << "character " << k;
      EXPECT_NEAR(run->item.originY, ref[k].y, 0.01) << "character " << k;
      EXPECT_NEAR(end - start, ref[k].advance, 0.01) << "character " << k;
      start = end;
    }
  }
  EXPECT_EQ(k, ref.size());
}

TEST(TextRunDecode, LibreOfficeTableAgreesWithMutool) {
  OpenPage page(testkit::ReadFileBytes(kFixtures + "libreoffice_table.pdf"));
  ASSERT_EQ(page.beginResult, PDF_OK);
  const std::vector<PageRunTD*>& runs = page.ctx()->page.textRuns;
  const std::vector<std::string> expected = {
      "Article", "Quantité", "Prix (€)", "Total (€)", "Café crème", "2", "3.50 €", "7.00 €", "Thé glacé", "1",
      "4.25 €", "4.25 €", "Crêpe sucrée", "3", "6.00 €", "18.00 €", "Total", "6", "29.25 €"};
  EXPECT_EQ(Cells(runs), expected);
  ExpectMatchesMutool(runs, ReadReference(kFixtures + "libreoffice_table.stext.txt"));
}

TEST(TextRunDecode, JapaneseTableAgreesWithMutool) {
  OpenPage page(testkit::ReadFileBytes(kFixtures + "japanese_table.pdf"));
  ASSERT_EQ(page.beginResult, PDF_OK);
  const std::vector<PageRunTD*>& runs = page.ctx()->page.textRuns;
  const std::vector<std::string> expected = {"品名", "数量", "単価", "合計", "りんご", "2", "150", "300", "みかん",
                                             "5",    "80",   "400",  "日本茶", "1",     "500", "500", "合計", "8",
                                             "1200"};
  EXPECT_EQ(Cells(runs), expected);
  ExpectMatchesMutool(runs, ReadReference(kFixtures + "japanese_table.stext.txt"));
}

// A Type0 font over a CID font without program: the codes are CIDs.
std::string Type0Font(const std::string& encoding, const std::string& toUnicode, const std::string& ordering) {
  return "<< /Type /Font /Subtype /Type0 /BaseFont /Test /Encoding /" + encoding + toUnicode +
         " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Test /CIDSystemInfo << /Registry "
         "(Adobe) /Ordering (" + ordering + ") /Supplement 6 >> /DW 1000 >>] >>";
}

const char* const kToUnicodeCMap =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "/CMapName /Test-UCS def /CMapType 2 def\n"
    "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
    "4 beginbfchar\n<0003> <65E5>\n<0004> <672C>\n<0005> <00660069>\n<0006> <000A>\nendbfchar\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end";

TEST(TextRunDecode, IdentityWithToUnicode) {
  // 日本, the ligature "fi" (two units that share one glyph end), and a code
  // mapped to a line feed, which is dropped.
  const std::string font = Type0Font("Identity-H", " /ToUnicode @1 0 R", "Japan1");
  OpenPage page(OneFontPage({font}, {std::string("stream:<< >>|") + kToUnicodeCMap},
                            "BT /F1 10 Tf 100 700 Td <0003000400050006> Tj ET"));
  ASSERT_EQ(page.beginResult, PDF_OK);
  ASSERT_EQ(page.ctx()->page.textRuns.size(), 1u);
  const PageRunTD* run = page.ctx()->page.textRuns[0];
  EXPECT_EQ(Text(run), u"日本fi");
  ASSERT_EQ(run->glyphEndCount, 4);
  EXPECT_FLOAT_EQ(run->trailingBlock[0], 10.0f);
  EXPECT_FLOAT_EQ(run->trailingBlock[1], 20.0f);
  EXPECT_FLOAT_EQ(run->trailingBlock[2], 30.0f);
  EXPECT_FLOAT_EQ(run->trailingBlock[3], 30.0f);
}

// A one-byte font's codes decode alike in every run that shows them: the
// later runs, which find the codes answered before, as the first.
TEST(TextRunDecode, RepeatedOneByteCodesDecodeAlike) {
  const char* const cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "/CMapName /Test-One def /CMapType 2 def\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "3 beginbfchar\n<41> <0042>\n<42> <00660069>\n<44> <000A>\nendbfchar\n"
      "1 beginbfrange\n<60> <62> <03B1>\nendbfrange\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end";
  const std::string font =
      "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 32 /LastChar 126 /Widths [] "
      "/ToUnicode @1 0 R >>";
  OpenPage page(OneFontPage({font}, {std::string("stream:<< >>|") + cmap},
                            "BT /F1 10 Tf 100 700 Td (AB`aDb) Tj 0 -20 Td (AB`aDb) Tj 0 -20 Td (ba`BA) Tj ET"));
  ASSERT_EQ(page.beginResult, PDF_OK);
  ASSERT_EQ(page.ctx()->page.textRuns.size(), 3u);
  const std::u16string first = Text(page.ctx()->page.textRuns[0]);
  EXPECT_EQ(first, u"Bfi\u03B1\u03B2\u03B3");
  EXPECT_EQ(Text(page.ctx()->page.textRuns[1]), first);
  EXPECT_EQ(Text(page.ctx()->page.textRuns[2]), u"\u03B3\u03B2\u03B1fiB");
}

TEST(TextRunDecode, ShiftJisCMapWithoutToUnicode) {
  const std::string font = Type0Font("90ms-RKSJ-H", "", "Japan1");
  OpenPage page(OneFontPage({font}, {}, "BT /F1 10 Tf 100 700 Td <82A082A282A4> Tj ET"));
  ASSERT_EQ(page.beginResult, PDF_OK);
  ASSERT_EQ(page.ctx()->page.textRuns.size(), 1u);
  const PageRunTD* run = page.ctx()->page.textRuns[0];
  EXPECT_EQ(Text(run), u"あいう");
  EXPECT_EQ(run->glyphEndCount, 3);
}

struct SimpleFontCase {
  const char* name;
  std::string tf;     // font resource named by Tf
  std::string font;   // what F1 stands for
  std::string shown;  // content string operand
  std::u16string text;
};

TEST(TextRunDecode, SimpleFonts) {
  const SimpleFontCase cases[] = {
      // Standard fonts found by name only (no such resource): Latin text
      // reads as Latin text; only Symbol takes the symbol table.
      {"Helvetica by name", "Helvetica", kHelvetica, "(CRUZ -3)", u"CRUZ -3"},
      {"Symbol by name", "Symbol", kHelvetica, "(ab)", u"αβ"},
      {"Times with WinAnsi", "F1",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>", "<80A9>", u"€©"},
      // A dictionary based on WinAnsi decodes through WinAnsi, Differences included.
      {"WinAnsi dictionary", "F1",
       "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 32 /LastChar 255 /Widths [] /Encoding << "
       "/Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [65 /Euro] >> >>",
       "<809641>", u"€–€"},
      // Glyph names of a Differences array give the glyph list's characters,
      // also where the code tables fold a name into another character.
      {"Differences names", "F1",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Gotham-Light /FirstChar 1 /LastChar 5 /Widths [] /Encoding << "
       "/Type /Encoding /Differences [1 /L /quoteright /a /Scaron /quoteleft] >> >>",
       "<0102030405>", u"L’aŠ‘"},
      {"WinAnsi dictionary naming quoteright", "F1",
       "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 32 /LastChar 255 /Widths [] /Encoding << "
       "/Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [65 /quoteright] >> >>",
       "<4142>", u"’B"},
      // Codes give the character their encoding names: the right single
      // quote stays one, the soft hyphen reads as the minus numbers need.
      {"WinAnsi quotes", "F1",
       "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding >>", "<2791929394AD8A>",
       u"'‘’“”-Š"},
      {"WinAnsi dictionary naming minus", "F1",
       "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 32 /LastChar 255 /Widths [] /Encoding << "
       "/Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [65 /minus] >> >>",
       "<418A>", u"−Š"},
      {"MacRoman quotes", "F1",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /MacRomanEncoding >>", "<27D4D5D0>",
       u"'‘’-"},
  };
  for (const SimpleFontCase& c : cases) {
    SCOPED_TRACE(c.name);
    OpenPage page(OneFontPage({c.font}, {}, "BT /" + c.tf + " 10 Tf 100 700 Td " + c.shown + " Tj ET"));
    ASSERT_EQ(page.beginResult, PDF_OK);
    ASSERT_EQ(page.ctx()->page.textRuns.size(), 1u);
    EXPECT_EQ(Text(page.ctx()->page.textRuns[0]), c.text);
  }
}

}  // namespace
