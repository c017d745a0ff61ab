// Corpus pages with inline images, whole or cut short by the end of the
// content: each page goes on to its end item, the text pdftotext extracts
// from it is delivered (also where it is drawn after the image), and the
// images arrive or are dropped (1 x 1 pictures) as the reader decides.

#include <string>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>

#include <zlib.h>

#include "document/doc_context.h"
#include "pictorin/raster_decode.h"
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

std::string Deflated(const std::string& raw) {
  uLongf size = compressBound(raw.size());
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                      raw.size(), 9),
            Z_OK);
  out.resize(size);
  return out;
}

// An image split between two content streams (the first one long enough to
// be read on its own, so the second replaces it) arrives whole, whether the
// dictionary or the data are split, and the content after it is read. The
// line end the loader puts after each stream is no data byte: Flate data
// with one inserted would not decode.
TEST(InlineImagePages, ImageSplitBetweenContentStreams) {
  const std::string after = " EI 0 0 6 6 re f BT /F1 12 Tf 10 10 Td (Potato) Tj ET";
  const std::string grey = "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b";
  const std::string deflated = Deflated(grey);
  const size_t half = deflated.size() / 2;
  struct Split {
    const char* what;
    std::string head, tail;
  };
  const Split splits[] = {
      {"at ID", "BI /W 4 /H 3 /BPC 8 /CS /G /F /AHx ID", "101112131415161718191a1b>" + after},
      {"in the dictionary", "BI /W 4 /H 3", "/BPC 8 /CS /G /F /AHx ID 101112131415161718191a1b>" + after},
      {"in hexadecimal data", "BI /W 4 /H 3 /BPC 8 /CS /G /F /AHx ID 10111213", "1415161718191a1b>" + after},
      {"in Flate data", "BI /W 4 /H 3 /BPC 8 /CS /G /F /Fl ID " + deflated.substr(0, half), deflated.substr(half) + after},
      {"in unfiltered data", "BI /W 4 /H 3 /BPC 8 /CS /G ID " + grey.substr(0, 5), grey.substr(5) + after},
  };
  for (const Split& split : splits) {
    SCOPED_TRACE(split.what);
    testkit::PdfBuilder b;
    const testkit::Ref catalog = b.Reserve();
    const testkit::Ref pages = b.Reserve();
    const testkit::Ref page = b.Reserve();
    const testkit::Ref first = b.Reserve();
    const testkit::Ref second = b.Reserve();
    const testkit::Ref font = b.Object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.Object(catalog.num, "<< /Type /Catalog /Pages " + pages.R() + " >>");
    b.Object(pages.num, "<< /Type /Pages /Kids [" + page.R() + "] /Count 1 >>");
    b.Object(page.num, "<< /Type /Page /Parent " + pages.R() + " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " +
                           font.R() + " >> >> /Contents [" + first.R() +
                           " " + second.R() + "] >>");
    b.Stream("<< >>", std::string(70000, ' ') + "0 0 5 5 re f " + split.head, testkit::StreamOpts{.num = first.num});
    b.Stream("<< >>", split.tail, testkit::StreamOpts{.num = second.num});
    b.Root(catalog);
    pagetest::OpenPage p(b.Build());
    ASSERT_EQ(p.beginResult, PDF_OK);
    EXPECT_EQ(p.ctx()->page.contentLoads, 1);
    ASSERT_EQ(p.ctx()->page.images.size(), 1u);
    const ImgTD& image = p.ctx()->page.images[0];
    EXPECT_FLOAT_EQ(image.sampleHeight, 3.0f);
    qvgs::RasterTD raster;
    ASSERT_EQ(qvgs::DecodeRaster(image.data.data, static_cast<size_t>(image.data.length), qvgs::RasterRequestTD(),
                                 &raster),
              qvgs::RASTER_OK);
    ASSERT_EQ(raster.width * raster.height, 12);
    std::string samples;
    for (size_t i = 0; i < raster.pixels.size(); i += static_cast<size_t>(raster.components))
      samples.push_back(static_cast<char>(raster.pixels[i]));
    EXPECT_EQ(samples, grey);
    EXPECT_EQ(p.ctx()->page.pathList.size(), 2u);
    EXPECT_EQ(p.ctx()->page.textRuns.size(), 1u);
  }
}

}  // namespace
