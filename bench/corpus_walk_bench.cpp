// A full open-and-walk of the table corpus: every file opened, begun, every
// page begun, delivered item by item up to its end marker, and ended, as
// the converter reads a document.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_content.h>

#include "bytes/byte_buffer.h"

namespace {

std::vector<std::string> CorpusTables() {
  std::vector<std::string> paths;
  const std::filesystem::path root = std::filesystem::path(TABULON_CORPUS_DIR) / "tables";
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file() && it->path().extension() == ".pdf") paths.push_back(it->path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Items delivered over the whole file; a page that fails to begin is skipped.
size_t WalkFile(const std::string& path) {
  FileOpenOptionTD options;
  DocContextTD* handle = nullptr;
  int state = 0;
  size_t items = 0;
  const int opened = Pdf_FileOpenFilename(path.c_str(), &handle, &options, &state);
  int count = 0;
  const bool usable = (opened == PDF_OK || (opened >= PDF_RESTRICTED && opened <= PDF_RESTRICTED_LAST)) &&
                      Pdf_FileBegin(handle, "") == PDF_OK && Pdf_GetPageCount(handle, &count) == PDF_OK;
  for (int page = 1; usable && page <= count; ++page) {
    int number = page;
    if (Pdf_PageBegin(handle, &number, 0) != PDF_OK) {
      Pdf_PageEnd(handle);
      continue;
    }
    ContentItemTD item{};
    int cursor = 0;
    // A generous bound keeps a faulty walk from spinning the benchmark.
    for (int calls = 0; calls < 10000000; ++calls) {
      if (Pdf_GetContent(handle, &item, &cursor) != PDF_OK) break;
      ++items;
      if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
    }
    if (item.kind == CONTENT_IMAGE) FreeByteBuffer(&item.image.data);
    Pdf_PageEnd(handle);
  }
  if (handle != nullptr) {
    if (usable) Pdf_FileEnd(handle);
    Pdf_FileClose(handle);
  }
  return items;
}

void BM_CorpusOpenAndWalk(benchmark::State& state) {
  const std::vector<std::string> paths = CorpusTables();
  if (paths.empty()) {
    state.SkipWithError("no corpus tables found");
    return;
  }
  size_t items = 0;
  for (auto _ : state) {
    items = 0;
    for (const std::string& path : paths) items += WalkFile(path);
    benchmark::DoNotOptimize(items);
  }
  state.counters["files"] = static_cast<double>(paths.size());
  state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_CorpusOpenAndWalk)->Unit(benchmark::kMillisecond);

}  // namespace
