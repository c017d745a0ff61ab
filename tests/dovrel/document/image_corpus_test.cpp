// The image items of corpus pages against poppler's pdfimages -list
// (image_corpus.inc, made by make_image_corpus.sh): every listed image
// arrives as one item of its pixel size whose file parses.

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>

#include "document/doc_context.h"
#include "pictorin/raster_decode.h"
#include "support/test_paths.h"

namespace {

struct ListedImageTD {
  const char* path;
  int page;
  int width;
  int height;
  const char* type;
};

const ListedImageTD kListed[] = {
#include "image_corpus.inc"
};

using Size = std::pair<int, int>;

// Listed images drawn inside form XObjects, which are not interpreted yet.
const ListedImageTD kInsideForms[] = {
    {"tables/icdar2013/eu-002.pdf", 1, 606, 312, "image"},
};

bool InsideForm(const std::string& path, int page, const Size& s) {
  for (const ListedImageTD& f : kInsideForms)
    if (path == f.path && page == f.page && s == Size(f.width, f.height)) return true;
  return false;
}

bool FileParses(const ImgTD& image) {
  const ByteBufferTD& d = image.data;
  if (d.data == nullptr || d.length < 8) return false;
  if (image.dataForm == IMAGE_PNG || image.dataForm == IMAGE_MASK_PNG)
    return d.data[0] == 0x89 && d.data[1] == 'P' && d.data[2] == 'N' && d.data[3] == 'G';
  qvgs::RasterTD raster;
  return qvgs::DecodeRaster(d.data, static_cast<size_t>(d.length), qvgs::RasterRequestTD(), &raster) ==
         qvgs::RASTER_OK;
}

// Sizes of the page's image items whose files parse.
std::vector<Size> DeliveredSizes(DocContextTD* handle, int page, std::vector<std::string>* problems) {
  std::vector<Size> sizes;
  int number = page;
  if (Pdf_PageBegin(handle, &number, 0) != PDF_OK) {
    problems->push_back("page " + std::to_string(page) + " does not begin");
    return sizes;
  }
  ContentItemTD item{};
  int cursor = 0;
  for (int i = 0; i < 100000; ++i) {
    if (Pdf_GetContent(handle, &item, &cursor) != PDF_OK) break;
    if (item.kind == CONTENT_IMAGE) {
      if (FileParses(item.image))
        sizes.emplace_back(static_cast<int>(item.image.sampleWidth), static_cast<int>(item.image.sampleHeight));
      else
        problems->push_back("page " + std::to_string(page) + ": an item's file does not parse");
      FreeByteBuffer(&item.image.data);
    }
    if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
  }
  Pdf_PageEnd(handle);
  return sizes;
}

TEST(ImageCorpusTest, ListedImagesArriveWithTheirSizes) {
  std::map<std::string, std::map<int, std::vector<Size>>> expected;
  for (const ListedImageTD& l : kListed) expected[l.path][l.page].emplace_back(l.width, l.height);
  for (const auto& [path, pages] : expected) {
    SCOPED_TRACE(path);
    const std::string full = testkit::CorpusFile(path);
    FileOpenOptionTD options;
    DocContextTD* handle = nullptr;
    int state = 0;
    int r = Pdf_FileOpenFilename(full.c_str(), &handle, &options, &state);
    ASSERT_TRUE(r == PDF_OK || (r >= PDF_RESTRICTED && r <= PDF_RESTRICTED_LAST)) << r;
    ASSERT_EQ(Pdf_FileBegin(handle, ""), PDF_OK);
    std::vector<std::string> problems;
    for (const auto& [page, want] : pages) {
      std::vector<Size> got = DeliveredSizes(handle, page, &problems);
      for (const Size& s : want) {
        auto it = std::find(got.begin(), got.end(), s);
        if (it == got.end() && !InsideForm(path, page, s))
          problems.push_back("page " + std::to_string(page) + ": no item of " + std::to_string(s.first) + " x " +
                             std::to_string(s.second));
        else if (it != got.end())
          got.erase(it);
      }
    }
    for (const std::string& p : problems) ADD_FAILURE() << p;
    Pdf_FileEnd(handle);
    Pdf_FileClose(handle);
  }
}

}  // namespace
