// The fax decoder on a scanned page: issue5747.pdf's 2,480 x 1,748 Group 3
// one-dimensional image (object 9, no K: one-dimensional). The goal is
// under 20 ms a page.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "decode/codec_buffer.h"
#include "decode/codec_dispatch.h"
#include "decode/filter_list.h"

namespace {

// The stream bytes of object 9, found in the file's text (the stream is
// stored as it is, without other filters or encryption).
std::string PageStream() {
  const char* dir = std::getenv("TABULON_CORPUS_DIR");
  const std::string path = std::string(dir != nullptr ? dir : TABULON_CORPUS_DIR) +
                           "/robustness/filter-ccitt/issue5747.pdf";
  std::ifstream in(path, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t object = file.find("\n9 0 obj");
  const size_t keyword = object == std::string::npos ? object : file.find("stream", object);
  if (keyword == std::string::npos) return {};
  size_t start = keyword + 6;
  if (start < file.size() && file[start] == '\r') ++start;
  if (start < file.size() && file[start] == '\n') ++start;
  const size_t end = file.find("endstream", start);
  return end == std::string::npos ? std::string() : file.substr(start, end - start);
}

void BM_CcittG3Page(benchmark::State& state) {
  const std::string data = PageStream();
  if (data.empty()) {
    state.SkipWithError("issue5747.pdf is missing");
    return;
  }
  FilterParamsTD params;
  params.kind = FILTER_CCITTFAX;
  params.columns = 2480;
  params.rows = 1748;
  CodecBufferTD input{};
  AppendCodecData(&input, data.data(), static_cast<int32_t>(data.size()));
  CodecBufferTD output{};
  for (auto _ : state) {
    if (DecodeFilterData(&input, &output, &params) != CODEC_OK || output.length != 310 * 1748) {
      state.SkipWithError("the page does not decode");
      break;
    }
    benchmark::DoNotOptimize(output.data);
  }
  state.counters["bytes in"] = static_cast<double>(data.size());
  ReleaseCodecBuffer(&input);
  ReleaseCodecBuffer(&output);
}
BENCHMARK(BM_CcittG3Page)->Unit(benchmark::kMillisecond);

}  // namespace
