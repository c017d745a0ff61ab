// Appearances read while a page is begun with its annotations: the page
// delivers what it delivers without them, wherever /Annots stands, and the
// appearances keep their items until page end.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_annotation.h>
#include <dovrel/pdf_api.h>

#include "dovrel/document/page_test_util.h"
#include "navigation_test_util.h"
#include "support/pdf_builder.h"

namespace {

using pagetest::OpenPage;

// /Annots before or after /Contents in the page dictionary.
std::string AnnotatedDocument(bool annotsFirst) {
  // The same entry goes either ahead of /Resources or behind /Contents, so the two documents
  // differ in nothing but key order.
  const std::string annots = "/Annots [50 0 R]";
  testkit::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + (annotsFirst ? annots : "") +
                  " /Resources << /Font << /F1 10 0 R >> >> /Contents 4 0 R " + (annotsFirst ? "" : annots) + " >>");
  // One text and one path here, against one text and two paths in object 20, so appearance items
  // that leaked into the page would change the string PageItems builds.
  b.Stream("<< >>", "BT /F1 12 Tf 10 10 Td (Page) Tj ET 0 0 m 50 50 l S", testkit::StreamOpts{.num = 4});
  b.Object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  b.Stream("<< /Subtype /Form /BBox [0 0 40 20] /Resources << /Font << /F1 10 0 R >> >> >>",
           "BT /F1 10 Tf 2 3 Td (Ap) Tj ET 0 0 m 5 5 l S 1 1 m 2 2 l S", testkit::StreamOpts{.num = 20});
  b.Object(50, "<< /Type /Annot /Subtype /Text /Rect [0 0 40 20] /AP << /N 20 0 R >> >>");
  b.Root(testkit::Ref{1, 0});
  return b.Build();
}

// Lists the walked items by kind, with the decoded string for text, such as "Ap" or "Page".
// Annotation items are skipped because a page begun without annotations has none, and the two
// strings could not match otherwise.
std::string PageItems(OpenPage& page) {
  std::string out;
  for (const ContentItemTD& item : page.Walk()) {
    if (item.kind == CONTENT_ANNOTATION) continue;
    out += std::to_string(item.kind);
    if (item.kind == CONTENT_TEXT) out += ":" + navtest::TextOf(item.text.text);
    out += " ";
  }
  return out;
}

TEST(AppearancePageBegin, PageDeliversTheSameWithAppearances) {
  for (bool annotsFirst : {false, true}) {
    SCOPED_TRACE(annotsFirst ? "Annots first" : "Contents first");
    OpenPage plain(AnnotatedDocument(annotsFirst), 1, 0);
    // The reference comes from the same bytes begun with options 0, so the walk differs from the
    // annotated one just in what the annotations bring.
    const std::string expected = PageItems(plain);
    OpenPage page(AnnotatedDocument(annotsFirst), 1, PAGEOPT_ANNOTATIONS);
    ASSERT_EQ(page.beginResult, PDF_OK);
    ASSERT_EQ(page.ctx()->page.annotations.size(), 1u);
    for (int round = 0; round < 2; ++round) {
      // Begun again: the appearance budget starts anew with each page begin.
      if (round == 1) {
        ASSERT_EQ(page.Begin(1, PAGEOPT_ANNOTATIONS), PDF_OK);
      }
      // Fetched again in each round, because beginning the page again may replace the list and
      // leave an older reference dangling.
      const AnnotEntryTD& entry = page.ctx()->page.annotations.front();
      ASSERT_NE(entry.text, nullptr);
      ASSERT_EQ(entry.text->common.normal.size(), 1u);
      const std::vector<ContentItemTD>& items = *entry.text->common.normal.front().items;
      ASSERT_EQ(items.size(), 3u);
      EXPECT_EQ(navtest::TextOf(items.front().text.text), "Ap");
      // Walked after the appearance items were looked at, so the comparison covers a page whose
      // annotation appearance has already been read.
      EXPECT_EQ(PageItems(page), expected);
    }
  }
}

}  // namespace
