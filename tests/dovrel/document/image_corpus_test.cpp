// The image items of corpus pages against poppler's pdfimages
// (image_corpus.inc and image_corpus_samples.bin, made by
// make_image_corpus.py): every listed image arrives, in drawing order, as
// one item of its pixel size whose file decodes (libjpeg, libpng, our BMP
// reader) to the pixels pdfimages gives: exactly (a CRC-32 of the whole
// picture) where the item is lossless or the document's own JPEG, within 2
// per channel where rounding differs by design, and within a mean of 6 and a
// 99th percentile of 32 per channel where the library re-encodes at quality 80.

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <dovrel/pdf_api.h>

#include "../graphics/png_test_util.h"
#include "document/doc_context.h"
#include "page_test_util.h"
#include "pictorin/raster_decode.h"
#include "support/test_paths.h"

namespace {

struct ListedImageTD {
  const char* path;
  int page;
  int width;
  int height;
  const char* form;     // "rgb", "rgba" or "cmyk" (ink amounts)
  const char* compare;  // "exact", "near", "lossy" or "size"
  uint32_t crc;
  int sampleOffset;
  int gridWidth;
  int gridHeight;
};

const ListedImageTD kListed[] = {
#include "image_corpus.inc"
};

using Bytes = std::vector<uint8_t>;

// A delivered file decoded to top-down pixels of `channels` bytes.
struct Picture {
  int width = 0;
  int height = 0;
  int channels = 0;  // 1 grey, 3 RGB, 4 RGBA or CMYK
  bool cmyk = false;
  bool adobe = false;  // CMYK samples stored inverted
  Bytes pixels;
};

// ---- decoders ----

struct JpegError {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void JpegFail(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
void JpegQuiet(j_common_ptr, int) {}

// libjpeg jumps out on errors: nothing here owns a destructor but the
// picture, which outlives the jump.
bool DecodeJpeg(const Bytes& file, Picture* out) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegFail;
  err.pub.emit_message = JpegQuiet;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : cinfo.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  out->width = static_cast<int>(cinfo.output_width);
  out->height = static_cast<int>(cinfo.output_height);
  out->channels = cinfo.output_components;
  out->cmyk = cmyk;
  out->adobe = cinfo.saw_Adobe_marker != 0;
  out->pixels.assign(static_cast<size_t>(out->width) * out->height * out->channels, 0);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out->pixels.data() + static_cast<size_t>(cinfo.output_scanline) * out->width * out->channels;
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// RGBA whatever the PNG's own form.
bool DecodePng(const Bytes& file, Picture* out) {
  pngtest::PngImage png = pngtest::ReadPngRgba(file);
  if (!png.parsed) return false;
  out->width = png.width;
  out->height = png.height;
  out->channels = 4;
  out->pixels = std::move(png.rgba);
  return true;
}

bool DecodeItem(const ImgTD& image, Picture* out) {
  if (image.data.data == nullptr || image.data.length <= 0) return false;
  const Bytes file(image.data.data, image.data.data + image.data.length);
  if (image.dataForm == IMAGE_JPEG) return DecodeJpeg(file, out);
  if (image.dataForm == IMAGE_PNG || image.dataForm == IMAGE_MASK_PNG) return DecodePng(file, out);
  qvgs::RasterTD raster;
  if (qvgs::DecodeRaster(file.data(), file.size(), qvgs::RasterRequestTD(), &raster) != qvgs::RASTER_OK) return false;
  out->width = raster.width;
  out->height = raster.height;
  out->channels = raster.components;
  out->pixels = std::move(raster.pixels);
  return true;
}

// ---- the listed form ----

// The picture in the row's form, or an empty block when it has no such form.
Bytes InForm(const Picture& p, const std::string& form) {
  const size_t n = static_cast<size_t>(p.width) * p.height;
  Bytes out;
  if (form == "cmyk") {
    if (!p.cmyk) return out;
    out = p.pixels;
    if (p.adobe)
      for (uint8_t& v : out) v = static_cast<uint8_t>(255 - v);
    return out;
  }
  if (p.cmyk) return out;
  const size_t channels = form == "rgba" ? 4 : 3;
  out.resize(n * channels);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* s = p.pixels.data() + i * p.channels;
    for (size_t c = 0; c < 3; ++c) out[i * channels + c] = p.channels == 1 ? s[0] : s[c];
    if (channels == 4) out[i * 4 + 3] = p.channels == 4 ? s[3] : 255;
  }
  return out;
}

const Bytes& Samples() {
  static const Bytes samples = [] {
    const std::string stored =
        testkit::ReadFileBytes(std::string(TABULON_SOURCE_DIR) + "/tests/dovrel/document/image_corpus_samples.bin");
    Bytes out;
    if (stored.size() < 4) return out;
    const uLongf size = static_cast<uint8_t>(stored[0]) | static_cast<uint8_t>(stored[1]) << 8 |
                        static_cast<uint8_t>(stored[2]) << 16 | static_cast<uLongf>(static_cast<uint8_t>(stored[3])) << 24;
    out.resize(size);
    uLongf got = size;
    if (uncompress(out.data(), &got, reinterpret_cast<const Bytef*>(stored.data() + 4), stored.size() - 4) != Z_OK ||
        got != size)
      out.clear();
    return out;
  }();
  return samples;
}

// Differences at the grid cells' centres, channel by channel.
std::string CompareSamples(const ListedImageTD& row, const Bytes& ours, size_t channels, bool lossy) {
  const Bytes& all = Samples();
  const size_t cells = static_cast<size_t>(row.gridWidth) * row.gridHeight;
  if (static_cast<size_t>(row.sampleOffset) + cells * channels > all.size()) return "no stored samples";
  const uint8_t* ref = all.data() + row.sampleOffset;
  std::string problems;
  for (size_t c = 0; c < channels; ++c) {
    std::vector<int> diffs;
    for (int j = 0; j < row.gridHeight; ++j) {
      const int y = (2 * j + 1) * row.height / (2 * row.gridHeight);
      for (int i = 0; i < row.gridWidth; ++i) {
        const int x = (2 * i + 1) * row.width / (2 * row.gridWidth);
        const int a = ours[(static_cast<size_t>(y) * row.width + x) * channels + c];
        const int b = ref[(static_cast<size_t>(j) * row.gridWidth + i) * channels + c];
        diffs.push_back(std::abs(a - b));
      }
    }
    std::sort(diffs.begin(), diffs.end());
    double mean = 0;
    for (int d : diffs) mean += d;
    mean /= static_cast<double>(diffs.size());
    const int p99 = diffs[diffs.size() * 99 / 100];
    const int worst = diffs.back();
    const bool fails = lossy ? (mean > 6.0 || p99 > 32) : worst > 2;
    if (fails) {
      char text[160];
      std::snprintf(text, sizeof text, " channel %zu: mean %.2f, 99th percentile %d, largest %d;", c, mean, p99,
                    worst);
      problems += text;
    }
  }
  return problems;
}

std::string Compare(const ListedImageTD& row, const ImgTD& image) {
  Picture picture;
  if (!DecodeItem(image, &picture)) return "the item's file does not decode";
  if (picture.width != row.width || picture.height != row.height)
    return "decodes to " + std::to_string(picture.width) + " x " + std::to_string(picture.height);
  const std::string form = row.form;
  const Bytes ours = InForm(picture, form);
  if (ours.empty()) return "no " + form + " form (item form " + std::to_string(image.dataForm) + ")";
  const std::string compare = row.compare;
  if (compare == "size") return "";  // pdfimages gives no picture to compare with
  if (compare == "exact") {
    const uint32_t crc = static_cast<uint32_t>(crc32(0L, ours.data(), static_cast<uInt>(ours.size())));
    return crc == row.crc ? "" : "pixels differ from pdfimages (CRC-32)";
  }
  const size_t channels = form == "rgb" ? 3 : 4;
  const std::string problems = CompareSamples(row, ours, channels, compare == "lossy");
  return problems.empty() ? "" : "pixels differ:" + problems;
}

TEST(ImageCorpusTest, ListedImagesArriveWithPdfimagesPixels) {
  ASSERT_FALSE(Samples().empty());
  std::map<std::string, std::map<int, std::vector<const ListedImageTD*>>> expected;
  for (const ListedImageTD& l : kListed) expected[l.path][l.page].push_back(&l);
  for (const auto& [path, pages] : expected) {
    SCOPED_TRACE(path);
    const std::string full = testkit::CorpusFile(path);
    FileOpenOptionTD options;
    DocContextTD* handle = nullptr;
    int state = 0;
    int r = Pdf_FileOpenFilename(full.c_str(), &handle, &options, &state);
    ASSERT_TRUE(r == PDF_OK || (r >= PDF_RESTRICTED && r <= PDF_RESTRICTED_LAST)) << r;
    ASSERT_EQ(Pdf_FileBegin(handle, ""), PDF_OK);
    for (const auto& [page, rows] : pages) {
      SCOPED_TRACE("page " + std::to_string(page));
      int number = page;
      ASSERT_EQ(Pdf_PageBegin(handle, &number, 0), PDF_OK);
      ContentItemTD item{};
      int cursor = 0;
      size_t seen = 0;
      for (int i = 0; i < 100000; ++i) {
        if (Pdf_GetContent(handle, &item, &cursor) != PDF_OK) break;
        if (item.kind == CONTENT_IMAGE) {
          if (seen < rows.size()) {
            const ListedImageTD& row = *rows[seen];
            SCOPED_TRACE("image " + std::to_string(seen) + " of " + std::to_string(row.width) + " x " +
                         std::to_string(row.height));
            EXPECT_EQ(item.image.sampleWidth, row.width);
            EXPECT_EQ(item.image.sampleHeight, row.height);
            const std::string problem = Compare(row, item.image);
            EXPECT_TRUE(problem.empty()) << problem;
          }
          ++seen;
          FreeByteBuffer(&item.image.data);
        }
        if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
      }
      EXPECT_EQ(seen, rows.size()) << "image items on the page";
      Pdf_PageEnd(handle);
    }
    Pdf_FileEnd(handle);
    Pdf_FileClose(handle);
  }
}

// The image bytes of the first image item of page 1; empty when none.
std::string FirstImageFile(const std::string& path) {
  const std::string full = testkit::CorpusFile(path);
  FileOpenOptionTD options;
  DocContextTD* handle = nullptr;
  int state = 0;
  std::string file;
  if (Pdf_FileOpenFilename(full.c_str(), &handle, &options, &state) == PDF_OK && Pdf_FileBegin(handle, "") == PDF_OK) {
    int number = 1;
    if (Pdf_PageBegin(handle, &number, 0) == PDF_OK) {
      ContentItemTD item{};
      int cursor = 0;
      for (int i = 0; i < 100000; ++i) {
        if (Pdf_GetContent(handle, &item, &cursor) != PDF_OK) break;
        if (item.kind == CONTENT_IMAGE) {
          if (file.empty()) file.assign(reinterpret_cast<char*>(item.image.data.data), item.image.data.length);
          FreeByteBuffer(&item.image.data);
        }
        if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
      }
      Pdf_PageEnd(handle);
    }
    Pdf_FileEnd(handle);
  }
  Pdf_FileClose(handle);
  return file;
}

// bitmap-refine-tpgron.pdf refines a generic region with typical prediction
// (TPGRON). pdfimages shows noise in its top-left corner and mutool fails;
// read by T.88 (the toggle's context holds only the reference pixel itself,
// Figures 14 and 15) it is the picture that every other bitmap-*.pdf of the
// set decodes to, so it must arrive as bitmap-template3.pdf's image does.
TEST(ImageCorpusTest, RefinementWithTypicalPredictionGivesTheCommonPicture) {
  const std::string common = FirstImageFile("robustness/filter-jbig2/bitmap-template3.pdf");
  ASSERT_FALSE(common.empty());
  EXPECT_EQ(FirstImageFile("robustness/filter-jbig2/bitmap-refine-tpgron.pdf"), common);
}

// Where one of pdfimages and mutool fails on a symbol-coded file (a blank,
// black or noisy bitmap) the other gives the common picture of the set.
TEST(ImageCorpusTest, SymbolFilesToolsDisagreeOnGiveTheCommonPicture) {
  const std::string common = FirstImageFile("robustness/filter-jbig2/bitmap-template3.pdf");
  ASSERT_FALSE(common.empty());
  for (const char* path : {"robustness/filter-jbig2/bitmap-symbol-symhuff-texthuff.pdf",
                           "robustness/filter-jbig2/bitmap-symbol-symhuffuncompressed-texthuff.pdf",
                           "robustness/filter-jbig2/issue17871_top_right.pdf"}) {
    EXPECT_EQ(FirstImageFile(path), common) << path;
  }
}

// jpeg2000.pdf holds a JBIG2 stencil of symbols (a symbol dictionary that
// comes before the page information, and a text region): the stencil arrives
// with the page.
TEST(ImageCorpusTest, SymbolStencilArrives) {
  const std::string full = testkit::CorpusFile("robustness/filter-jpx/jpeg2000.pdf");
  FileOpenOptionTD options;
  DocContextTD* handle = nullptr;
  int state = 0;
  ASSERT_EQ(Pdf_FileOpenFilename(full.c_str(), &handle, &options, &state), PDF_OK);
  ASSERT_EQ(Pdf_FileBegin(handle, ""), PDF_OK);
  int number = 1;
  EXPECT_EQ(Pdf_PageBegin(handle, &number, 0), PDF_OK);
  const pagetest::PageWalk walk = pagetest::WalkToPageEnd(handle);
  EXPECT_TRUE(walk.ended);
  EXPECT_EQ(walk.images, 1);
  Pdf_PageEnd(handle);
  Pdf_FileEnd(handle);
  Pdf_FileClose(handle);
}

// Each page of Seige_of_Vicksburg_Sample_OCR.pdf draws a background, its
// picture (a JPEG 2000 base with a JBIG2 SMask of 1,800 x 2,700) and two 1 x 1
// images in optional content that the default configuration hides (groups
// that are on, under membership dictionaries of policy AllOff). Through
// Pdf_GetContent the page delivers what pdfimages -list gives for it (sizes
// stored here): the background, then the picture as one PNG of the base's
// size with the mask as its alpha.
TEST(ImageCorpusTest, SeigePagesDeliverTheirPictureAsOnePng) {
  struct Listed {
    int width, height;
    bool png;
  };
  const Listed listed[] = {{600, 900, false}, {450, 675, true}};
  const std::string full = testkit::CorpusFile("robustness/filter-jbig2/Seige_of_Vicksburg_Sample_OCR.pdf");
  FileOpenOptionTD options;
  DocContextTD* handle = nullptr;
  int state = 0;
  ASSERT_EQ(Pdf_FileOpenFilename(full.c_str(), &handle, &options, &state), PDF_OK);
  ASSERT_EQ(Pdf_FileBegin(handle, ""), PDF_OK);
  for (int page = 1; page <= 6; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    int number = page;
    ASSERT_EQ(Pdf_PageBegin(handle, &number, 0), PDF_OK);
    ContentItemTD item{};
    int cursor = 0;
    size_t seen = 0;
    for (int i = 0; i < 100000; ++i) {
      if (Pdf_GetContent(handle, &item, &cursor) != PDF_OK) break;
      if (item.kind == CONTENT_IMAGE) {
        if (seen < std::size(listed)) {
          const Listed& want = listed[seen];
          Picture picture;
          EXPECT_TRUE(DecodeItem(item.image, &picture));
          EXPECT_EQ(picture.width, want.width);
          EXPECT_EQ(picture.height, want.height);
          EXPECT_EQ(item.image.dataForm == IMAGE_PNG, want.png);
          if (want.png) {
            ASSERT_EQ(picture.channels, 4);
            bool clear = false, opaque = false;
            for (size_t p = 3; p < picture.pixels.size(); p += 4) {
              clear = clear || picture.pixels[p] == 0;
              opaque = opaque || picture.pixels[p] == 255;
            }
            EXPECT_TRUE(clear && opaque) << "the mask's text as alpha";
          }
        }
        ++seen;
        FreeByteBuffer(&item.image.data);
      }
      if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
    }
    EXPECT_EQ(seen, std::size(listed));
    Pdf_PageEnd(handle);
  }
  Pdf_FileEnd(handle);
  Pdf_FileClose(handle);
}

}  // namespace
