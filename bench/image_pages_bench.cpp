// Pages full of images: every page of icdar2013/eu-011.pdf (nine Indexed
// images of 1,253 x 195 each) begun, delivered item by item and ended.
#include <benchmark/benchmark.h>

#include <string>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_content.h>

#include "bytes/byte_buffer.h"

namespace {

void BM_Eu011ImagePage(benchmark::State& state) {
  const std::string path = std::string(TABULON_CORPUS_DIR) + "/tables/icdar2013/eu-011.pdf";
  FileOpenOptionTD options;
  DocContextTD* handle = nullptr;
  int openState = 0;
  const int opened = Pdf_FileOpenFilename(path.c_str(), &handle, &options, &openState);
  if (opened != PDF_OK || Pdf_FileBegin(handle, "") != PDF_OK) {
    state.SkipWithError("eu-011.pdf does not open");
    if (handle != nullptr) Pdf_FileClose(handle);
    return;
  }
  size_t images = 0;
  for (auto _ : state) {
    int number = static_cast<int>(state.range(0));
    images = 0;
    if (Pdf_PageBegin(handle, &number, 0) == PDF_OK) {
      ContentItemTD item{};
      int cursor = 0;
      for (int calls = 0; calls < 100000; ++calls) {
        if (Pdf_GetContent(handle, &item, &cursor) != PDF_OK) break;
        if (item.kind == CONTENT_IMAGE) {
          ++images;
          FreeByteBuffer(&item.image.data);
        }
        if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
      }
    }
    Pdf_PageEnd(handle);
    benchmark::DoNotOptimize(images);
  }
  state.counters["images"] = static_cast<double>(images);
  Pdf_FileEnd(handle);
  Pdf_FileClose(handle);
}
BENCHMARK(BM_Eu011ImagePage)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

}  // namespace
