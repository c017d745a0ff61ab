// Text objects on a begun page: the runs they make, where they are placed,
// and the state they carry.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_content.h>
#include <dovrel/pdf_result.h>

#include "content/content_operands.h"
#include "content/text_object.h"
#include "font_test_util.h"

namespace {

using fonttest::OneFontPage;
using pagetest::OpenPage;

const std::string kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
// Helvetica widths: A 667, B 667, H 722, e 556, l 222, o 556, a 556, b 556.
constexpr float kWidthA12 = 8.004f;

// The bytes as shown: page begin keeps them in the second buffer when it
// decodes the run.
std::string Bytes(const PageRunTD* run) {
  const ByteBufferTD& shown = run->other.length > 0 ? run->other : run->text;
  if (shown.data == nullptr || shown.length <= 0) return std::string();
  return std::string(reinterpret_cast<const char*>(shown.data), static_cast<size_t>(shown.length));
}

std::u16string Utf16(const char16_t* text) { return std::u16string(text); }

// The runs of a one-page document with Helvetica as F1 and the content given.
class ShownPage {
 public:
  explicit ShownPage(const std::string& content, const std::vector<std::string>& fonts = {kHelvetica},
                     const std::vector<std::string>& extra = {})
      : page(OneFontPage(fonts, extra, content)) {
    EXPECT_EQ(page.beginResult, PDF_OK);
  }
  const std::vector<PageRunTD*>& runs() { return page.ctx()->page.textRuns; }
  // The run's item as it is handed out.
  TextItemTD item(size_t i) {
    TxtTD whole;
    page.ctx()->page.runStore.Assemble(*runs().at(i), &whole);
    return whole.item;
  }
  OpenPage page;
};

TEST(TextObject, OneStringShownAtTheTextMatrix) {
  ShownPage p("BT /F1 12 Tf 72 720 Td (Hello) Tj ET");
  ASSERT_EQ(p.runs().size(), 1u);
  const PageRunTD* run = p.runs()[0];
  EXPECT_EQ(Bytes(run), "Hello");
  EXPECT_FLOAT_EQ(run->item.originX, 72.0f);
  EXPECT_FLOAT_EQ(run->item.originY, 720.0f);
  EXPECT_FLOAT_EQ(run->item.fontSize, 12.0f);
  EXPECT_NEAR(run->item.advance, 27.336f, 1e-3f);
  EXPECT_EQ(run->item.textObject, 1);
  EXPECT_FLOAT_EQ(run->item.textMatrix.e, 72.0f);
  EXPECT_FLOAT_EQ(run->item.textMatrix.f, 720.0f);
  EXPECT_EQ(run->words[0], 5);  // glyphs
  EXPECT_EQ(run->trailingWord, 1);
  ASSERT_EQ(run->glyphEndCount, 5);
  EXPECT_NEAR(run->trailingBlock[4], 27.336f, 1e-3f);
  EXPECT_EQ(Utf16(p.item(0).displayFontName), u"Helvetica");
  EXPECT_EQ(Utf16(p.item(0).baseFontName), u"Helvetica");
  EXPECT_EQ(run->item.clipPathIndex, -1);
}

TEST(TextObject, ArrayElementsBecomeRunsWithTheirKerning) {
  ShownPage p("BT /F1 12 Tf 72 720 Td [(A) -500 (B)] TJ ET");
  ASSERT_EQ(p.runs().size(), 2u);
  EXPECT_EQ(Bytes(p.runs()[0]), "A");
  EXPECT_EQ(Bytes(p.runs()[1]), "B");
  EXPECT_FLOAT_EQ(p.item(0).originX, 72.0f);
  EXPECT_NEAR(p.item(0).advance, kWidthA12, 1e-4f);
  EXPECT_NEAR(p.item(1).originX, 72.0f + kWidthA12 + 6.0f, 1e-3f);
  EXPECT_FLOAT_EQ(p.item(1).originY, 720.0f);
  EXPECT_LT(p.runs()[0]->sequence, p.runs()[1]->sequence);
}

// A kerning number moves the next string as the same text read as an
// operand number would: signs, bare points, long and malformed spellings.
TEST(TextObject, ArrayNumbersReadAsOperandNumbers) {
  const char* const numbers[] = {"-500", "+250", ".5", "-.25", "0.000001", "1000000", "007",
                                 "123456789012345678901", "--5", "5-3", "1.2.3", "-", "."};
  for (const char* number : numbers) {
    SCOPED_TRACE(number);
    ShownPage p(std::string("BT /F1 12 Tf 72 720 Td [(A) ") + number + " (B)] TJ ET");
    ASSERT_EQ(p.runs().size(), 2u);
    const float expected = 72.0f + kWidthA12 - OperandFloat(number) * 12.0f * 0.001f;
    EXPECT_NEAR(p.item(1).originX, expected, 1e-3f + std::fabs(expected) * 1e-6f);
  }
}

TEST(TextObject, PositioningAndLineOperators) {
  struct Case {
    const char* content;
    float x, y;  // of the last run
  };
  const float a12 = 6.672f;  // "a" at 12 points
  const Case cases[] = {
      {"BT /F1 12 Tf 10 TL 72 720 Td T* (a) Tj ET", 72.0f, 710.0f},
      {"BT /F1 12 Tf 72 720 Td 0 -12 TD T* (a) Tj ET", 72.0f, 696.0f},
      {"BT /F1 12 Tf 2 0 0 2 100 500 Tm (a) Tj ET", 100.0f, 500.0f},
      // The quote moves to the next line, and that line start stays.
      {"BT /F1 12 Tf 12 TL 72 720 Td (a) ' 0 0 Td (b) Tj ET", 72.0f, 708.0f},
      {"BT /F1 12 Tf 12 TL 72 720 Td (a) ' (b) Tj ET", 72.0f + a12, 708.0f},
      {"BT /F1 12 Tf 12 TL 72 720 Td 0 0 (a) \" ET", 72.0f, 708.0f},
      // Two strings in a row chain; a positioning operator breaks the chain.
      {"BT /F1 12 Tf 72 720 Td (A) Tj (B) Tj ET", 72.0f + kWidthA12, 720.0f},
      {"BT /F1 12 Tf 72 720 Td (A) Tj 0 -14 Td (B) Tj ET", 72.0f, 706.0f},
      // A TJ array that opens a text object starts at the text matrix.
      {"BT /F1 12 Tf 72 720 Td (A) Tj ET BT /F1 12 Tf [(B)] TJ ET", 0.0f, 0.0f},
      // Numbers ending an array carry into the next run.
      {"BT /F1 10 Tf 72 720 Td [(A) -1000] TJ (B) Tj ET", 72.0f + 6.67f + 10.0f, 720.0f},
      // A wrong operand count ends the text object: its later strings are gone.
      {"BT /F1 12 Tf 72 720 Td (A) Tj 5 Td (B) Tj ET", 72.0f, 720.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    ShownPage p(c.content);
    ASSERT_FALSE(p.runs().empty());
    const PageRunItemTD& last = p.runs().back()->item;
    EXPECT_NEAR(last.originX, c.x, 1e-3f);
    EXPECT_NEAR(last.originY, c.y, 1e-3f);
  }
}

// Runs are placed in page space: text matrix x CTM, advances scaled with it.
TEST(TextObject, TheCtmPlacesAndScalesRuns) {
  ShownPage p("2 0 0 2 10 10 cm BT /F1 12 Tf 5 5 Td (A) Tj (A) Tj ET BT 1 0 0 1 100 0 cm (B) Tj ET");
  ASSERT_EQ(p.runs().size(), 3u);
  EXPECT_FLOAT_EQ(p.item(0).originX, 20.0f);
  EXPECT_FLOAT_EQ(p.item(0).originY, 20.0f);
  EXPECT_NEAR(p.item(0).advance, 2 * kWidthA12, 1e-3f);
  EXPECT_NEAR(p.item(1).originX, 20.0f + 2 * kWidthA12, 1e-3f);
  EXPECT_FLOAT_EQ(p.item(0).textMatrix.a, 2.0f);
  EXPECT_FLOAT_EQ(p.item(2).originX, 210.0f);  // cm inside a text object moves what follows
}

TEST(TextObject, DoubleQuoteSetsTheSpacing) {
  ShownPage p("BT /F1 12 Tf 12 TL 2 1 (a b) \" ET");
  ASSERT_EQ(p.runs().size(), 1u);
  EXPECT_FLOAT_EQ(p.item(0).wordSpacing, 2.0f);
  EXPECT_FLOAT_EQ(p.item(0).charSpacing, 1.0f);
  EXPECT_NE(p.runs()[0]->words[2] & 0x100, 0);
}

TEST(TextObject, RunsPerTextObjectAndWithoutStrings) {
  struct Case {
    const char* content;
    size_t runs;
  };
  const Case cases[] = {
      {"BT /F1 12 Tf [] TJ [-200 300] TJ ET", 0},
      {"BT /F1 12 Tf 1 2 Tc (a) Tj ET", 1},                      // a bad Tc is ignored
      {"BT /F1 12 Tf (a) Tj /F9 10 Tf (b) Tj ET", 2},            // the unknown font keeps the first
      {"BT /F1 12 Tf (a) Tj /F9 10 Tf [(b)] TJ ET", 1},          // an array then is not shown
      {"BT (a) Tj ET", 0},                                      // no font at all
      {"BT /F1 12 Tf (a) Tj BDC /Span << /MCID 0 >> BDC EMC (b) Tj ET", 2},
      {"BT /F1 12 Tf 2 \" (a) Tj ET", 0},                       // " without two numbers ends it
      {"BT /F1 12 Tf (a) Tj (cut", 1},                          // the content ends inside a string
      {"BT /F1 12 Tf (a) Tj [(b) 5", 1},                        // ... or inside an array
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    ShownPage p(c.content);
    EXPECT_EQ(p.runs().size(), c.runs);
  }
}

// Brackets and parentheses inside an array's strings do not end the array;
// the operators after it are still read.
TEST(TextObject, ArrayEndsAtItsOwnBracket) {
  struct Case {
    const char* content;
    std::vector<std::string> runs;
  };
  const Case cases[] = {
      {"BT /F1 12 Tf [(a]b) -20 (c\\)]d)] TJ (z) Tj ET", {"a]b", "c)]d", "z"}},
      {"BT /F1 12 Tf [(e(f])g) 5 <41> (h[)]TJ(z)Tj ET", {"e(f])g", "A", "h[", "z"}},
      {"BT /F1 12 Tf [(\\\\) (\\051]\\050)] TJ ET", {"\\", ")](", }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    ShownPage p(c.content);
    std::vector<std::string> shown;
    for (const PageRunTD* run : p.runs()) shown.push_back(Bytes(run));
    EXPECT_EQ(shown, c.runs);
  }
}

TEST(TextObject, UnknownFontKeepsTheFirstFont) {
  ShownPage p("BT /F1 12 Tf 5 Tc (a) Tj /F9 10 Tf 1 2 Tc (b) Tj ET");
  ASSERT_EQ(p.runs().size(), 2u);
  EXPECT_EQ(p.item(1).fontIndex, p.item(0).fontIndex);
  EXPECT_FLOAT_EQ(p.item(1).charSpacing, 5.0f);
}

TEST(TextObject, TextObjectsAreNumberedAndFontsCarryOver) {
  ShownPage p("BT /F1 12 Tf (a) Tj ET BT (b) Tj ET");
  ASSERT_EQ(p.runs().size(), 2u);
  EXPECT_EQ(p.item(0).textObject, 1);
  EXPECT_EQ(p.item(1).textObject, 2);
  EXPECT_EQ(p.item(1).fontIndex, p.item(0).fontIndex);
  EXPECT_FLOAT_EQ(p.item(1).fontSize, 12.0f);
}

TEST(TextObject, ColourOperatorsColourTheRuns) {
  ShownPage p("BT /F1 12 Tf /DeviceRGB cs 1 0 0 sc (r) Tj 0 0 1 rg (b) Tj 0.5 G (g) Tj ET");
  ASSERT_EQ(p.runs().size(), 3u);
  EXPECT_FLOAT_EQ(p.item(0).fillColor.red, 1.0f);
  EXPECT_FLOAT_EQ(p.item(0).fillColor.green, 0.0f);
  EXPECT_FLOAT_EQ(p.item(1).fillColor.blue, 1.0f);
  EXPECT_FLOAT_EQ(p.item(1).fillColor.red, 0.0f);
  EXPECT_FLOAT_EQ(p.item(2).strokeColor.green, 0.5f);
}

TEST(TextObject, VerticalFontChainsDownwards) {
  ShownPage p("BT /F1 10 Tf 100 700 Td 2 Tc (AA) Tj (BB) Tj ET",
              {"<< /Type /Font /Subtype /Type0 /BaseFont /V /Encoding /Identity-V /DescendantFonts [@1 0 R] >>"},
              {"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /V /CIDSystemInfo << /Registry (Adobe) "
               "/Ordering (Identity) /Supplement 0 >> /DW 1000 >>"});
  ASSERT_EQ(p.runs().size(), 2u);
  EXPECT_EQ(p.item(0).vertical, 1);
  EXPECT_FLOAT_EQ(p.item(0).charSpacing, -2.0f);  // held negated for vertical writing
  EXPECT_FLOAT_EQ(p.item(1).originX, 100.0f);
  EXPECT_GT(p.item(0).advance, 0.0f);
  EXPECT_NEAR(p.item(1).originY, 700.0f - p.item(0).advance, 1e-3f);
}

TEST(TextObject, LongNamesAreCutToTheirFields) {
  const std::string longBase(100, 'B');
  ShownPage p("BT /F1 12 Tf (a) Tj ET",
              {"<< /Type /Font /Subtype /Type1 /BaseFont /" + longBase + " >>"});
  ASSERT_EQ(p.runs().size(), 1u);
  EXPECT_EQ(Utf16(p.item(0).baseFontName), std::u16string(63, u'B'));
  EXPECT_EQ(Utf16(p.item(0).displayFontName), std::u16string(63, u'B'));

  // Name operands joined past the 256-byte buffer are cut there.
  const std::string longName(300, 'N');
  ShownPage names("BT /" + longName + "/" + longName + " 12 Tf (a) Tj /F1 12 Tf (b) Tj ET");
  ASSERT_EQ(names.runs().size(), 1u);
  EXPECT_EQ(Bytes(names.runs()[0]), "b");
}

TEST(TextObject, StringEscapesFollowTheFont) {
  // A single-byte font takes short octal escapes too.
  ShownPage p("BT /F1 12 Tf (\\101\\12x\\(\\)) Tj <41 4> Tj ET");
  ASSERT_EQ(p.runs().size(), 2u);
  EXPECT_EQ(Bytes(p.runs()[0]), "A\nx()");
  EXPECT_EQ(Bytes(p.runs()[1]), "A@");  // an odd last digit is read with a 0 after it
}

TEST(TextObject, InlineImageDataIsPassedOver) {
  ShownPage p("BT /F1 12 Tf (a) Tj BI /W 4 /H 1 /BPC 8 /CS /G ID ET() EI (b) Tj ET");
  ASSERT_EQ(p.runs().size(), 2u);
  EXPECT_EQ(Bytes(p.runs()[1]), "b");
}

// A string that the end of a page stream cuts goes on in the next stream
// (the first batch of page content is 64 KB, the rest comes stream by stream).
TEST(TextObject, StringGoesOnInTheNextPageStream) {
  testkit::PdfBuilder b;
  const testkit::Ref catalog = b.Reserve();
  const testkit::Ref pages = b.Reserve();
  const testkit::Ref page = b.Reserve();
  const testkit::Ref first = b.Reserve();
  const testkit::Ref second = b.Reserve();
  const testkit::Ref font = b.Reserve();
  b.Object(catalog.num, "<< /Type /Catalog /Pages " + pages.R() + " >>");
  b.Object(pages.num, "<< /Type /Pages /Kids [" + page.R() + "] /Count 1 >>");
  b.Object(page.num, "<< /Type /Page /Parent " + pages.R() + " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " +
                         font.R() + " >> >> /Contents [" + first.R() + " " + second.R() + "] >>");
  b.Stream("<< >>", std::string(70000, ' ') + "BT /F1 12 Tf (Hel", testkit::StreamOpts{.num = first.num});
  b.Stream("<< >>", "lo) Tj (x) Tj ET", testkit::StreamOpts{.num = second.num});
  b.Object(font.num, kHelvetica);
  b.Root(catalog);
  OpenPage p(b.Build());
  ASSERT_EQ(p.beginResult, PDF_OK);
  EXPECT_EQ(p.ctx()->page.contentLoads, 1);  // the second stream came by a refill
  const auto& runs = p.ctx()->page.textRuns;
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(Bytes(runs[0]), "Hel\rlo");  // streams are joined by the end of line added after each
  EXPECT_EQ(Bytes(runs[1]), "x");
}

TEST(TextOperands, NameEscapesAndNumericText) {
  struct Case {
    const char* source;
    bool wellFormed;
    std::string out;
  };
  const Case cases[] = {
      {"F1", true, "F1"},
      {"a\\nb", true, "a\nb"},
      {"\\101\\(", true, "A("},
      {"a\\qb", false, "a"},
      {"a\\", false, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    char out[16];
    int32_t written = -1;
    EXPECT_EQ(UnescapeNameOperand(out, sizeof out, c.source, &written), c.wellFormed);
    EXPECT_EQ(std::string(out), c.out);
    EXPECT_EQ(written, static_cast<int32_t>(c.out.size()));
  }
  char small[4];
  int32_t written = 0;
  EXPECT_TRUE(UnescapeNameOperand(small, sizeof small, "abcdef", &written));
  EXPECT_EQ(std::string(small), "abc");

  EXPECT_TRUE(IsNumericText("(A) -500 (B)", 12));
  EXPECT_TRUE(IsNumericText(" -12 <00", 8));
  EXPECT_FALSE(IsNumericText("3 2] 0 d", 8));
  EXPECT_FALSE(IsNumericText("] TJ", 0));
}

}  // namespace
