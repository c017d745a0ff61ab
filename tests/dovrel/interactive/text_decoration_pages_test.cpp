// Decoration and annotation order as a page read from a file gives them:
// the annotation records and their appearances come from the readers.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_annotation.h>

#include "dovrel/document/page_test_util.h"
#include "support/pdf_builder.h"

namespace {

// "Hello" in Courier at size 10 (30 wide) at (100, 700), and "World" below
// it; an Underline over "Hello" whose appearance strokes a blue line.
std::string UnderlinedPage() {
  testkit::PdfBuilder b;
  const testkit::Ref font = testkit::AddStandardFont(b, "Courier");
  // The line runs from x 100 to 130 at y 699, one unit below the baseline of "Hello" and exactly
  // as wide as the word.
  const testkit::Ref appearance = b.Stream("<< /Type /XObject /Subtype /Form /BBox [100 698 131 710] >>",
                                           "0 0 1 RG 1 w 100 699 m 130 699 l S");
  // Courier is 600 units wide for each character, so five characters at size 10 take 30 and end at
  // x 130, inside this rectangle.
  const testkit::Ref underline = b.Object(
      "<< /Type /Annot /Subtype /Underline /Rect [100 698 131 710] /Contents (Hello) /C [0 0 1]"
      " /QuadPoints [100 710 131 710 100 698 131 698] /AP << /N " + appearance.R() + " >> >>");
  testkit::PageSpec page;
  // "World" has its baseline at y 600, far below the annotation's lower edge of 698, so it must
  // stay unmarked.
  page.content =
      "BT /F1 10 Tf 1 0 0 1 100 700 Tm (Hello) Tj ET "
      "BT /F1 10 Tf 1 0 0 1 100 600 Tm (World) Tj ET";
  page.resources = "<< /Font << /F1 " + font.R() + " >> >>";
  page.extra = "/Annots [" + underline.R() + "]";
  testkit::AddDocument(b, {page});
  return b.Build();
}

std::string Ascii(const ByteBufferTD& text) {
  std::string out;
  // Takes two bytes at a time. The i + 1 in the condition leaves out a last odd byte, which would
  // otherwise be read together with the byte after the buffer.
  for (int32_t i = 0; i + 1 < text.length; i += 2) {
    const char16_t unit = *reinterpret_cast<const char16_t*>(text.data + i);
    out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  }
  return out;
}

TEST(DecorationFromTheFile, UnderlineMarksItsRunOnlyWithTheAnnotationFlag) {
  struct CaseTD {
    int flags;
    uint8_t hello;  // decoration of the "Hello" run
  };
  // The links-only flag reads the Underline as a bare entry: nothing marks.
  const CaseTD cases[] = {{0, 0}, {PAGEOPT_ANNOTATIONS, 1}, {PAGEOPT_LINKS_ONLY, 0}, {PAGEOPT_WIDGETS, 0}};
  for (const CaseTD& c : cases) {
    SCOPED_TRACE(c.flags);
    pagetest::OpenPage page(UnderlinedPage(), 1, c.flags);
    ASSERT_EQ(page.beginResult, PDF_OK);
    int texts = 0;
    for (const ContentItemTD& item : page.Walk()) {
      if (item.kind != CONTENT_TEXT) continue;
      ++texts;
      const bool hello = Ascii(item.text.text) == "Hello";
      // "World" must have no decoration in any of the four cases. "Hello" has one only in the case
      // with the annotation flag.
      EXPECT_EQ(item.text.item.decoration, hello ? c.hello : 0);
      if (hello && c.hello != 0) {
        EXPECT_EQ(item.text.item.decorationColor.blue, 1.0f);
        EXPECT_EQ(item.text.item.decorationColor.red, 0.0f);
      }
    }
    // Without this count, a page that delivered no text would pass, because the checks in the loop
    // would not run.
    EXPECT_EQ(texts, 2);
  }
}

TEST(DecorationFromTheFile, AnnotationsComeTopToBottomThenLeftToRight) {
  testkit::PdfBuilder b;
  // The tops are 700, 500 and 700. The first and the third rectangle tie, and their left edges,
  // 300 and 100, put the third one first.
  const char* rects[] = {"[300 690 320 700]", "[50 490 70 500]", "[100 690 120 700]"};
  std::string annots;
  std::vector<int> objects;
  for (const char* rect : rects) {
    const testkit::Ref link =
        b.Object(std::string("<< /Type /Annot /Subtype /Link /Rect ") + rect + " /A << /S /URI /URI (https://example.com) >> >>");
    objects.push_back(link.num);
    annots += link.R() + " ";
  }
  testkit::PageSpec spec;
  spec.extra = "/Annots [" + annots + "]";
  testkit::AddDocument(b, {spec});
  pagetest::OpenPage page(b.Build(), 1, PAGEOPT_ANNOTATIONS);
  ASSERT_EQ(page.beginResult, PDF_OK);
  std::vector<int> delivered;
  for (const ContentItemTD& item : page.Walk()) {
    if (item.kind == CONTENT_ANNOTATION && item.annotation != nullptr) delivered.push_back(item.annotation->objectNumber);
  }
  // The page lists its annotations as 0, 1, 2, so delivery in file order would fail here.
  EXPECT_EQ(delivered, (std::vector<int>{objects[2], objects[0], objects[1]}));
}

}  // namespace
