// Pages full of images, each begun, delivered item by item and ended:
// every page of icdar2013/eu-011.pdf (nine Indexed images of 1,253 x 195
// each; the goal is under 50 ms a page), and pages whose JPEGs stay the
// document's own data, which must decode none of them (the run stops with
// an error when one is decoded), and scanned fax pages read without pixels,
// which must decode no fax data either.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_content.h>

#include "bytes/byte_buffer.h"
#include "decode/ccitt_decoder.h"
#include "pictorin/raster_decode.h"

namespace {

// An open document for one benchmark; closed on every way out.
class OpenDocument {
 public:
  explicit OpenDocument(const std::string& relative) {
    const std::string path = std::string(TABULON_CORPUS_DIR) + "/" + relative;
    FileOpenOptionTD options;
    int openState = 0;
    const int opened = Pdf_FileOpenFilename(path.c_str(), &handle_, &options, &openState);
    usable_ = (opened == PDF_OK || (opened >= PDF_RESTRICTED && opened <= PDF_RESTRICTED_LAST)) &&
              Pdf_FileBegin(handle_, "") == PDF_OK;
  }
  ~OpenDocument() {
    if (handle_ == nullptr) return;
    if (usable_) Pdf_FileEnd(handle_);
    Pdf_FileClose(handle_);
  }
  OpenDocument(const OpenDocument&) = delete;
  OpenDocument& operator=(const OpenDocument&) = delete;

  bool usable() const { return usable_; }

  // Reads and delivers one page with the page options given; the number of
  // image items.
  size_t DeliverPage(int page, int options = 0) {
    size_t images = 0;
    int number = page;
    if (Pdf_PageBegin(handle_, &number, options) == PDF_OK) {
      ContentItemTD item{};
      int cursor = 0;
      for (int calls = 0; calls < 100000; ++calls) {
        if (Pdf_GetContent(handle_, &item, &cursor) != PDF_OK) break;
        if (item.kind == CONTENT_IMAGE) {
          ++images;
          FreeByteBuffer(&item.image.data);
        }
        if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
      }
    }
    Pdf_PageEnd(handle_);
    return images;
  }

 private:
  DocContextTD* handle_ = nullptr;
  bool usable_ = false;
};

void BM_Eu011ImagePage(benchmark::State& state) {
  OpenDocument doc("tables/icdar2013/eu-011.pdf");
  if (!doc.usable()) {
    state.SkipWithError("eu-011.pdf does not open");
    return;
  }
  size_t images = 0;
  for (auto _ : state) {
    images = doc.DeliverPage(static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(images);
  }
  state.counters["images"] = static_cast<double>(images);
}
BENCHMARK(BM_Eu011ImagePage)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

const char* const kEncodedJpegPages[] = {
    "robustness/filter-dct/pdflatex-image.pdf",         // one RGB JPEG of 300 x 200
    "robustness/encrypted/encrypted-with-images.pdf",   // two RGB JPEGs, decrypted
    "robustness/filter-dct/large_jpeg_downscale.pdf",   // one RGB JPEG of 40,000 x 512
};

// Delivers page 1 of file with flags on every iteration and fails the run
// when decoded() moves: the images it counts must stay undecoded.
template <typename Count>
void DeliverWithoutDecodes(benchmark::State& state, const char* file, int flags, Count decoded,
                           const char* counter, const char* failure) {
  state.SetLabel(file);
  OpenDocument doc(file);
  if (!doc.usable()) {
    state.SkipWithError("the document does not open");
    return;
  }
  size_t images = 0;
  const int64_t before = decoded();
  for (auto _ : state) {
    images = doc.DeliverPage(1, flags);
    benchmark::DoNotOptimize(images);
  }
  const int64_t count = decoded() - before;
  state.counters["images"] = static_cast<double>(images);
  state.counters[counter] = static_cast<double>(count);
  if (count != 0) state.SkipWithError(failure);
}

void BM_JpegsStayEncoded(benchmark::State& state) {
  DeliverWithoutDecodes(state, kEncodedJpegPages[state.range(0)], 0, [] { return qvgs::DecodedJpegCount(); },
                        "jpeg_decodes", "a JPEG that stays encoded was decoded");
}
BENCHMARK(BM_JpegsStayEncoded)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

const char* const kFaxPages[] = {
    "robustness/filter-ccitt/issue13372.pdf",
    "robustness/filter-ccitt/issue5747.pdf",
};

// A scanned page read as the converter reads it, without pixels: the fax
// image is placed and sized from its dictionary, its data never decoded.
void BM_FaxPagesWithoutPixels(benchmark::State& state) {
  DeliverWithoutDecodes(state, kFaxPages[state.range(0)], PAGEOPT_NO_IMAGE_PIXELS,
                        [] { return DecodedCcittCount(); }, "fax_decodes",
                        "a fax image was decoded without pixels asked for");
}
BENCHMARK(BM_FaxPagesWithoutPixels)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
