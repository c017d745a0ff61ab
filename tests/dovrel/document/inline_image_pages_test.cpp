// Corpus pages with inline images, whole or cut short by the end of the
// content: each page goes on to its end item, the text pdftotext extracts
// from it is delivered (also where it is drawn after the image), and the
// images arrive or are dropped (1 x 1 pictures) as the reader decides.

#include <string>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>

#include "document/doc_context.h"
#include "page_test_util.h"
#include "support/pdf_builder.h"
#include "support/test_paths.h"

namespace {

struct PageCase {
  const char* path;
  int page;
  bool potato;  // pdftotext -f page -l page extracts "Potato"
  int images;   // image items delivered
};

// The text column is pdftotext's answer (poppler-utils 22), stored here.
constexpr PageCase kPages[] = {
    {"robustness/damaged/eof-in-inline-image.pdf", 1, true, 0},
    {"robustness/damaged/content-stream-errors.pdf", 1, true, 0},
    {"robustness/damaged/content-stream-errors.pdf", 2, true, 0},
    {"robustness/damaged/content-stream-errors.pdf", 3, true, 0},
    {"robustness/damaged/content-stream-errors.pdf", 4, true, 0},
    {"robustness/structure/tokens.pdf", 2, true, 1},
    {"robustness/structure/tokens.pdf", 7, false, 1},
    {"robustness/damaged/damaged-inline-image.pdf", 1, false, 2},
};

// The page's runs as UTF-16LE text, concatenated.
std::u16string PageText(DocContextTD* handle) {
  std::u16string text;
  for (const PageRunTD* run : handle->page.textRuns)
    for (int32_t i = 0; run->text.data != nullptr && i + 1 < run->text.length; i += 2)
      text.push_back(static_cast<char16_t>(run->text.data[i] | (run->text.data[i + 1] << 8)));
  return text;
}

TEST(InlineImagePages, PagesGoOnToTheirEndWithTheirText) {
  for (const PageCase& c : kPages) {
    SCOPED_TRACE(std::string(c.path) + " page " + std::to_string(c.page));
    FileOpenOptionTD options;
    std::snprintf(options.encodingName, sizeof(options.encodingName), "UTF-16");
    DocContextTD* handle = nullptr;
    int state = 0;
    ASSERT_EQ(Pdf_FileOpenFilename(testkit::CorpusFile(c.path).c_str(), &handle, &options, &state), PDF_OK);
    ASSERT_EQ(Pdf_FileBegin(handle, ""), PDF_OK);
    int number = c.page;
    ASSERT_EQ(Pdf_PageBegin(handle, &number, 0), PDF_OK);
    EXPECT_EQ(PageText(handle).find(u"Potato") != std::u16string::npos, c.potato);
    const pagetest::PageWalk walk = pagetest::WalkToPageEnd(handle);
    EXPECT_TRUE(walk.ended);
    EXPECT_EQ(walk.images, c.images);
    Pdf_PageEnd(handle);
    Pdf_FileEnd(handle);
    Pdf_FileClose(handle);
  }
}

// tokens.pdf page 2 draws its text again after the image, with "EI" followed
// by "BT": that text is read, so its run comes after the image in the order.
TEST(InlineImagePages, TextAfterTheImageIsRead) {
  FileOpenOptionTD options;
  DocContextTD* handle = nullptr;
  int state = 0;
  ASSERT_EQ(Pdf_FileOpenFilename(testkit::CorpusFile("robustness/structure/tokens.pdf").c_str(), &handle, &options,
                                 &state),
            PDF_OK);
  ASSERT_EQ(Pdf_FileBegin(handle, ""), PDF_OK);
  int number = 2;
  ASSERT_EQ(Pdf_PageBegin(handle, &number, 0), PDF_OK);
  ASSERT_EQ(handle->page.images.size(), 1u);
  EXPECT_EQ(handle->page.textObjectCount, 2);
  Pdf_PageEnd(handle);
  Pdf_FileEnd(handle);
  Pdf_FileClose(handle);
}

// An image whose dictionary is split between two content streams (the first
// one long enough to be read on its own) arrives, and the content after it
// is read.
TEST(InlineImagePages, ImageSplitBetweenContentStreams) {
  const std::string samples = "000102030405060708090a0b> EI 0 0 6 6 re f";
  const std::pair<std::string, std::string> splits[] = {
      {"BI /W 4 /H 3 /BPC 8 /CS /G /F /AHx ID", samples},
      {"BI /W 4 /H 3", "/BPC 8 /CS /G /F /AHx ID " + samples},
  };
  for (const auto& [head, tail] : splits) {
    SCOPED_TRACE(head);
    testkit::PdfBuilder b;
    const testkit::Ref catalog = b.Reserve();
    const testkit::Ref pages = b.Reserve();
    const testkit::Ref page = b.Reserve();
    const testkit::Ref first = b.Reserve();
    const testkit::Ref second = b.Reserve();
    b.Object(catalog.num, "<< /Type /Catalog /Pages " + pages.R() + " >>");
    b.Object(pages.num, "<< /Type /Pages /Kids [" + page.R() + "] /Count 1 >>");
    b.Object(page.num, "<< /Type /Page /Parent " + pages.R() + " /MediaBox [0 0 612 792] /Contents [" + first.R() +
                           " " + second.R() + "] >>");
    b.Stream("<< >>", std::string(70000, ' ') + "0 0 5 5 re f " + head, testkit::StreamOpts{.num = first.num});
    b.Stream("<< >>", tail, testkit::StreamOpts{.num = second.num});
    b.Root(catalog);
    pagetest::OpenPage p(b.Build());
    ASSERT_EQ(p.beginResult, PDF_OK);
    EXPECT_EQ(p.ctx()->page.contentLoads, 1);
    ASSERT_EQ(p.ctx()->page.images.size(), 1u);
    EXPECT_FLOAT_EQ(p.ctx()->page.images[0].sampleHeight, 3.0f);
    EXPECT_EQ(p.ctx()->page.pathList.size(), 2u);
  }
}

}  // namespace
