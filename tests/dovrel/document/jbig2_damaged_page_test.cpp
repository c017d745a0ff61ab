// A page with a JBIG2 image between two lines of text: whatever the image's
// data (whole, cut short, bytes flipped), the page delivers both lines and
// ends; the image arrives when its data still decode, or is dropped.

#include <gtest/gtest.h>

#include <string>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_content.h>
#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "doc_test_util.h"
#include "support/pdf_builder.h"
#include "support/test_paths.h"

namespace {

std::string PageWithImage(const std::string& jbig2) {
  testkit::PdfBuilder b;
  const testkit::Ref font = testkit::AddStandardFont(b, "Helvetica");
  const testkit::Ref image = b.Stream(
      "<< /Type /XObject /Subtype /Image /Width 399 /Height 400 /BitsPerComponent 1 /ColorSpace /DeviceGray "
      "/Filter /JBIG2Decode >>",
      jbig2);
  testkit::PageSpec page;
  page.content =
      "BT /F1 12 Tf 72 700 Td (Before) Tj ET q 200 0 0 200 72 400 cm /Im Do Q BT /F1 12 Tf 72 300 Td (After) Tj ET";
  page.resources = "<< /Font << /F1 " + font.R() + " >> /XObject << /Im " + image.R() + " >> >>";
  testkit::AddDocument(b, {page});
  return b.Build(testkit::XrefTable);
}

struct Items {
  int texts = 0;
  int images = 0;
  bool ended = false;
};

Items Deliver(const std::string& pdf) {
  doctest::OpenedDoc doc(pdf);
  Items items;
  if (!doc.Opened() || doc.Begin() != PDF_OK) return items;
  int number = 1;
  if (Pdf_PageBegin(doc.handle, &number, 0) != PDF_OK) return items;
  ContentItemTD item{};
  int cursor = 0;
  for (int i = 0; i < 10000 && !items.ended; ++i) {
    if (Pdf_GetContent(doc.handle, &item, &cursor) != PDF_OK) break;
    if (item.kind == CONTENT_TEXT) ++items.texts;
    if (item.kind == CONTENT_IMAGE) {
      ++items.images;
      FreeByteBuffer(&item.image.data);
    }
    items.ended = item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END;
  }
  Pdf_PageEnd(doc.handle);
  return items;
}

TEST(Jbig2DamagedPage, OtherItemsArriveWhateverTheImageData) {
  const std::string stream =
      testkit::ReadFileBytes(std::string(TABULON_SOURCE_DIR) + "/tests/dovrel/decode/fixtures/jbig2/bitmap-mmr-5.jb2");
  ASSERT_GT(stream.size(), 100u);
  const Items whole = Deliver(PageWithImage(stream));
  EXPECT_TRUE(whole.ended);
  EXPECT_EQ(whole.images, 1);
  const int texts = whole.texts;
  ASSERT_GE(texts, 2);
  // Cut in the page information, in the region header, in the coded data;
  // all bits flipped in the segment headers and region fields.
  for (size_t cut : {size_t{5}, size_t{20}, size_t{40}, size_t{70}, stream.size() / 2}) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const Items items = Deliver(PageWithImage(stream.substr(0, cut)));
    EXPECT_TRUE(items.ended);
    EXPECT_EQ(items.texts, texts);
    EXPECT_LE(items.images, 1);
  }
  for (size_t at : {size_t{4}, size_t{5}, size_t{10}, size_t{34}, size_t{45}, size_t{60}, size_t{80}}) {
    SCOPED_TRACE("flipped at " + std::to_string(at));
    std::string damaged = stream;
    damaged[at] = static_cast<char>(~damaged[at]);
    const Items items = Deliver(PageWithImage(damaged));
    EXPECT_TRUE(items.ended);
    EXPECT_EQ(items.texts, texts);
    EXPECT_LE(items.images, 1);
  }
}

}  // namespace
