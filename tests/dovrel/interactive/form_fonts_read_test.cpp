// The default appearances, DR fonts, action descriptions and page-level
// handling as the form readers drive them: a document with an AcroForm
// opened with the navigation option, its first page begun with the widget
// flag.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/doc_context.h"
#include "navigation_test_util.h"

namespace {

using doctest::OpenedDoc;

std::string Bytes(const ByteBufferTD& b) {
  return b.data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(b.data), static_cast<size_t>(b.length));
}

std::string Utf16(const std::u16string& text) {
  std::string out;
  for (const char16_t u : text) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

std::string FormDocument() {
  testkit::PdfBuilder b;
  navtest::AddThreePages(b, "/AcroForm << /Fields [20 0 R 21 0 R 22 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 10 0 R >> >> >>",
                         {"/Annots [20 0 R 21 0 R 22 0 R]", "", ""});
  b.Object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  const std::string widget = "/Type /Annot /Subtype /Widget /P 3 0 R /FT /Tx ";
  b.Object(20, "<< " + widget + "/Rect [10 600 200 620] /T (PdfDoc) /V (Gr\\374\\337e) /DA (/Helv 0 Tf 0 g) "
               "/A << /S /JavaScript /JS (go\\(\\); x) >> "
               "/AA << /F << /S /JavaScript /JS (AFNumber_Format\\(2 1 0 0\\);) >> >> >>");
  b.Object(21, "<< " + widget + "/Rect [10 700 200 720] /T (Bom) /V <FEFF0047007200FC00DF0065> /DA (/Helv 9 Tf 0 0 1 rg) >>");
  b.Object(22, "<< " + widget + "/Rect [300 700 400 720] /T (Bad) /V (x) /DA (/NoSuchFont 0 Tf 0 g) >>");
  return b.Build();
}

TEST(FormFontsWithReaders, FieldTextsConvertedThroughTheirDAFonts) {
  OpenedDoc doc(FormDocument(), OPENOPT_NAVIGATION);
  ASSERT_EQ(doc.Begin(""), 0);
  DocContextTD* ctx = doc.handle;
  const AcroFormTD& form = ctx->interactive.acroForm;
  EXPECT_EQ(form.defaultAppearance.fontName, "Helv");
  EXPECT_EQ(form.defaultAppearance.fontSize, 12.0f);
  ASSERT_EQ(form.endDrFonts - form.firstDrFont, 1);
  ASSERT_EQ(form.fields.size(), 3u);

  int page = 1;
  ASSERT_EQ(Pdf_PageBegin(ctx, &page, PAGEOPT_WIDGETS), 0);
  // Top to bottom, then left to right; the field whose font is missing is
  // listed and its texts read as text strings, in the same encoding.
  EXPECT_EQ(ctx->page.pageFields, (std::vector<int32_t>{1, 2, 0}));
  const TextFieldTD* pdfDoc = form.fields[0].text;
  const TextFieldTD* bom = form.fields[1].text;
  const TextFieldTD* bad = form.fields[2].text;
  ASSERT_TRUE(pdfDoc != nullptr && bom != nullptr && bad != nullptr);
  EXPECT_EQ(Bytes(pdfDoc->value), Utf16(u"Gr\u00FC\u00DFe"));
  EXPECT_EQ(Bytes(bom->value), Utf16(u"Gr\u00FC\u00DFe"));
  EXPECT_EQ(Bytes(pdfDoc->defaults.name), Utf16(u"PdfDoc"));
  EXPECT_EQ(Bytes(bad->value), Utf16(u"x"));
  EXPECT_EQ(Bytes(bad->defaults.name), Utf16(u"Bad"));
  EXPECT_EQ(bom->defaults.defaultAppearance.fontSize, 9.0f);
  EXPECT_EQ(bom->defaults.defaultAppearance.textColor.blue, 1.0f);

  // The widget's action and the field's format script.
  ASSERT_FALSE(pdfDoc->widgets.empty());
  const std::vector<ActionDescriptionTD>& actions = pdfDoc->defaults.actions;  // a text field keeps one list
  // A, then AA's F (the field is its own widget, so its format action is described too).
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0].trigger, 1);
  EXPECT_EQ(actions[1].trigger, 7);
  EXPECT_EQ(pdfDoc->format.numberFormat[0], 2);
  EXPECT_EQ(pdfDoc->format.numberFormat[1], 1);
}

}  // namespace
