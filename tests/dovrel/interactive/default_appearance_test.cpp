// Default appearance strings, the DA font found in the document's font
// list, the form's default resources joining that list, and field texts
// converted through a font.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/doc_context.h"
#include "document/document_records.h"
#include "interactive/default_appearance.h"
#include "navigation_test_util.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "text/encoding_lookup.h"
#include "text/font_types.h"

namespace {

using doctest::OpenedDoc;

std::string Bytes(const ByteBufferTD& b) {
  return b.data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(b.data), static_cast<size_t>(b.length));
}

// UTF-16 little-endian, as the documents are opened to give.
std::string Utf16(const std::u16string& text) {
  std::string out;
  for (const char16_t u : text) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

TEST(DefaultAppearance, ParsesFontSizeAndColour) {
  struct Case {
    std::string da;
    int result;
    std::string font;
    float size, red, green, blue;
  };
  const Case cases[] = {
      {"/Helv 0 Tf 0 g", 0, "Helv", 12, 0, 0, 0},
      {"/F1 9 Tf 1 0 0 rg", 0, "F1", 9, 1, 0, 0},
      {"/F1 9 Tf 1 0 0 rg 0 0 1 RG", 0, "F1", 9, 0, 0, 1},  // one colour for both operators
      {"0.5 G /Cour 10 Tf 2 Tc", 0, "Cour", 10, 0.5f, 0.5f, 0.5f},
      {"/Helv 10 Tf 1 2 3 4 5 rg", 1000, "Helv", 10, 0, 0, 0},  // a fifth number in a row
      // A string that lost its end stops at the dictionary after it.
      {"/Helv 8 Tf 0 g >> /Next 3 0 R /F2 7 Tf", 0, "Helv", 8, 0, 0, 0},
      {"/Helv 8 Tf endobj 9 0 obj /F2 7 Tf", 0, "Helv", 8, 0, 0, 0},
      {"/Helv 8 Tf /" + std::string(1025, 'x') + " 7 Tf", 1, "Helv", 8, 0, 0, 0},  // the name is too long
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.da.substr(0, 40));
    DefaultAppearanceTD da;
    EXPECT_EQ(ToPdfResult(ParseDefaultAppearance(nullptr, PdfValue::String(c.da), &da)), c.result);
    EXPECT_EQ(da.fontName, c.font);
    EXPECT_EQ(da.fontSize, c.size);
    EXPECT_EQ(da.textColor.red, c.red);
    EXPECT_EQ(da.textColor.green, c.green);
    EXPECT_EQ(da.textColor.blue, c.blue);
    EXPECT_EQ(da.fontIndex, -1);
  }
}

// Catalog /DR 50 0 R: the default resources each test reads (kept away
// from an AcroForm, so the file-begin reading leaves them to the test).
std::string ResourcesDocument(const std::string& dr) {
  testkit::PdfBuilder b;
  navtest::AddThreePages(b, "/TestDR 50 0 R");
  b.Object(50, dr);
  b.Object(51, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  b.Object(52, "<< /Type /Font /Subtype /Type1 /BaseFont /Arial,Bold >>");
  return b.Build();
}

class Resources : public ::testing::Test {
 protected:
  int Read(const std::string& dr) {
    doc = std::make_unique<OpenedDoc>(ResourcesDocument(dr), OPENOPT_NAVIGATION);
    EXPECT_EQ(doc->Begin(""), 0);
    ctx = doc->handle;
    const ResolvedValue catalog = ResolveReference(ctx, ctx->file.rootRef);
    EXPECT_TRUE(catalog->IsDict());
    return ToPdfResult(ReadDRResources(reading(), catalog.Written("TestDR")));
  }
  const FontTD& Font(int32_t i) const { return *ctx->text.fonts[static_cast<size_t>(i)]; }
  uint8_t Glyph(const char* name) const {
    bool known = false;
    const uint8_t code = GlyphCodeForName(name, &known);
    EXPECT_TRUE(known) << name;
    return code;
  }
  std::vector<uint8_t> Table(int32_t i) const { return std::vector<uint8_t>(Font(i).codeTable, Font(i).codeTable + 256); }

  const InteractiveReadTD* reading() { return &reading_.emplace(InteractiveReadOf(ctx)); }
  std::unique_ptr<OpenedDoc> doc;
  DocContextTD* ctx = nullptr;
  std::optional<InteractiveReadTD> reading_;
};

// The fonts are read before the Encoding whatever order the DR writes them in.
TEST_F(Resources, EncodingDifferencesGoToEveryDRFont) {
  const std::string fonts = "/Font << /Helv 51 0 R /Arl 52 0 R >>";
  const std::string encoding = "/Encoding << /PDFDocEncoding << /Type /Encoding /Differences [65 /B /C 200 /ntilde] >> >>";
  for (const std::string& dr : {"<< " + fonts + " " + encoding + " >>", "<< " + encoding + " " + fonts + " >>"}) {
  SCOPED_TRACE(dr);
  ASSERT_EQ(Read(dr), 0);
  const AcroFormTD& form = ctx->interactive.acroForm;
  ASSERT_EQ(form.endDrFonts - form.firstDrFont, 2);
  EXPECT_EQ(form.firstDrFont, 14);  // after the standard fonts
  EXPECT_EQ(Font(14).resourceName, "Helv");
  EXPECT_EQ(Font(15).resourceName, "Arl");
  std::vector<uint8_t> expected(256);
  for (int c = 0; c < 256; ++c) expected[static_cast<size_t>(c)] = static_cast<uint8_t>(c);
  expected[65] = Glyph("B");
  expected[66] = Glyph("C");
  expected[200] = Glyph("ntilde");
  EXPECT_EQ(Table(14), expected);
  EXPECT_EQ(Table(15), expected);
  }
}

TEST_F(Resources, FontsWithoutEncodingOrEncodingWithoutFontsLeaveZeroTables) {
  const std::string zero(256, '\0');
  struct Case {
    std::string dr;
    size_t fontsAdded;  // the DR fonts, and a scratch font an Encoding alone leaves
  };
  const Case cases[] = {
      {"<< /Font << /Helv 51 0 R /Arl 52 0 R >> >>", 2},
      {"<< /Encoding << /PDFDocEncoding << /Differences [65 /B] >> >> >>", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dr);
    ASSERT_EQ(Read(c.dr), 0);
    ASSERT_EQ(ctx->text.fonts.size(), 14 + c.fontsAdded);
    const AcroFormTD& form = ctx->interactive.acroForm;
    for (int32_t i = form.firstDrFont; i < form.endDrFonts; ++i) EXPECT_EQ(Table(i), std::vector<uint8_t>(256, 0));
    if (c.fontsAdded == 1) {
      EXPECT_GE(form.firstDrFont, form.endDrFonts);  // no DR fonts
    }
  }
}

TEST_F(Resources, DifferencesOutsideTheCodeRangeAreSkipped) {
  ASSERT_EQ(Read("<< /Font << /Helv 51 0 R >> /Encoding << /PDFDocEncoding << /Differences "
                 "[-5 /A /B /C 254 /D /E /F] >> >> >>"),
            0);
  const std::vector<uint8_t> table = Table(14);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[1], 1);  // -5 names -5 to -3: none of them is a code
  EXPECT_EQ(table[254], Glyph("D"));
  EXPECT_EQ(table[255], Glyph("E"));  // 256 is past the table
}

TEST_F(Resources, DifferencesTypeMustBeEncoding) {
  EXPECT_EQ(Read("<< /Font << /Helv 51 0 R >> /Encoding << /PDFDocEncoding << /Type /Font /Differences [65 /B] >> >> >>"),
            1000);
}

TEST_F(Resources, DRThatIsOneFontDictionary) {
  ASSERT_EQ(Read("<< /Type /Font /Subtype /Type1 /BaseFont /Courier-Bold >>"), 0);
  const AcroFormTD& form = ctx->interactive.acroForm;
  ASSERT_EQ(form.endDrFonts - form.firstDrFont, 1);
  EXPECT_EQ(Font(form.firstDrFont).matchName, "Courier-Bold");
}

TEST_F(Resources, FindDAFontByResourceNameThenStandardAbbreviation) {
  ASSERT_EQ(Read("<< /Font << /Arl 52 0 R /ZaDb 51 0 R >> >>"), 0);
  struct Case {
    const char* name;
    int result;
    int32_t index;
  };
  const Case cases[] = {
      {"ZaDb", 0, 15},       // a resource name wins over the standard font it abbreviates
      {"Arl", 0, 14},
      {"Arial,Bold", 0, 14},  // a base-font name
      {"Cour", 0, 0},
      {"Helv", 0, 4},
      {"TiRo", 0, 8},
      {"Arial", 6000, -1},
      {"", 6000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DefaultAppearanceTD da;
    da.fontName = c.name;
    da.fontIndex = 3;
    EXPECT_EQ(ToPdfResult(FindDAFont(ctx->text.fonts, &da)), c.result);
    EXPECT_EQ(da.fontIndex, c.index);
  }
  DefaultAppearanceTD zapf;
  zapf.fontName = "ZaDb";
  while (ctx->text.fonts.size() > 14) ctx->text.fonts.pop_back();  // the standard fonts only
  EXPECT_EQ(ToPdfResult(FindDAFont(ctx->text.fonts, &zapf)), 0);
  EXPECT_EQ(zapf.fontIndex, 13);
}

TEST_F(Resources, FieldTextsConvertedThroughAFont) {
  ASSERT_EQ(Read("<< /Font << /Helv 51 0 R >> >>"), 0);
  const std::string grusse = Utf16(u"Gr\u00FC\u00DFe");
  for (const int32_t font : {4, 14}) {  // a standard font, and a DR font
    SCOPED_TRACE(font);
    struct Case {
      std::string in;
    };
    for (const std::string& in : {std::string("Gr\xFC\xDF" "e"), std::string("\xFE\xFF\0G\0r\0\xFC\0\xDF\0e", 12)}) {
      ByteBufferTD buffer{};
      ASSERT_EQ(AppendByteBuffer(&buffer, in.data(), static_cast<int32_t>(in.size())), Status::kOk);
      ConvertFieldBuffer(reading(), &buffer, font);
      EXPECT_EQ(Bytes(buffer), grusse);
      FreeByteBuffer(&buffer);
      std::string text = in;
      ConvertFieldString(reading(), &text, static_cast<int32_t>(text.size()), font);
      EXPECT_EQ(text, grusse);
    }
  }
  // Font -1 (no font found) and an index past the list leave the text.
  for (const int32_t font : {-1, 99}) {
    std::string text = "abc";
    ConvertFieldString(reading(), &text, 3, font);
    EXPECT_EQ(text, "abc");
  }
}

TEST_F(Resources, FieldStringKeepsAtMost127Bytes) {
  ASSERT_EQ(Read("<< >>"), 0);
  for (const size_t length : {200u, 5000u}) {
    SCOPED_TRACE(length);
    std::string text(length, 'a');
    ConvertFieldString(reading(), &text, static_cast<int32_t>(length), 4);
    EXPECT_EQ(text.size(), 127u);
    EXPECT_EQ(text.substr(0, 4), Utf16(u"aa"));
  }
}

TEST_F(Resources, CMapConversionCutsNamesToTheirFields) {
  ASSERT_EQ(Read("<< >>"), 0);
  // The names come from the file: longer than the run's name fields.
  auto* font = new FontTD;
  font->decoding = FONT_DECODING_CMAP;
  font->encodingName = std::string(100, 'E');
  font->matchName = std::string(300, 'B');
  ctx->text.fonts.push_back(std::unique_ptr<FontTD>(font));  // the document frees it
  const int32_t index = static_cast<int32_t>(ctx->text.fonts.size()) - 1;
  for (const int32_t length : {3, 0, 99}) {
    SCOPED_TRACE(length);
    std::string text = "abc";
    int32_t n = length;
    ConvertFieldStringCMap(reading(), &text, &n, index);
    EXPECT_EQ(n, static_cast<int32_t>(text.size()));
    EXPECT_EQ(text.empty(), length == 0);
  }
}

}  // namespace
