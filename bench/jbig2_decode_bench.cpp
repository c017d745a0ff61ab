// The JBIG2 decoder on a letter-size page at 300 dpi (2,550 x 3,300) of one
// generic region made by the test writer: a text-like picture coded with MMR
// (goal: under 50 ms) and with arithmetic coding, template 0 with typical
// prediction (goal: under 200 ms); and the first page picture of
// Seige_of_Vicksburg_Sample_OCR.pdf, symbols and text regions (goal: under 60 ms).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "decode/jbig2/jbig2_decoder.h"
#include "support/jbig2_writer.h"

namespace {

constexpr int kWidth = 2550;
constexpr int kHeight = 3300;

// Lines of glyph-like blocks with white margins and gaps, as a text page has.
testkit::Jbig2Image TextPage() {
  testkit::Jbig2Image image(kWidth, kHeight);
  uint32_t seed = 12345;
  for (int line = 300; line + 40 < kHeight - 300; line += 50) {
    for (int x = 300; x + 30 < kWidth - 300;) {
      seed = seed * 1103515245u + 12345u;
      const int w = 12 + static_cast<int>((seed >> 16) % 18);
      const int h = 20 + static_cast<int>((seed >> 8) % 14);
      for (int y = line + 34 - h; y < line + 34; ++y) {
        for (int dx = 0; dx < w; ++dx) {
          if (((dx + y) % 7) < 4 || dx < 3 || dx >= w - 3) image.Set(x + dx, y);
        }
      }
      x += w + 4 + static_cast<int>((seed >> 24) % 3) * 10;
    }
  }
  return image;
}

std::string Page(bool mmr) {
  const testkit::Jbig2Image image = TextPage();
  testkit::Jbig2GenericOptions options;
  options.mmr = mmr;
  options.templ = 0;
  options.tpgdon = !mmr;
  return testkit::Jbig2Segment(0, 48, {}, 1, testkit::Jbig2PageInfo(kWidth, kHeight)) +
         testkit::Jbig2Segment(1, 38, {}, 1,
                               testkit::Jbig2RegionInfo(kWidth, kHeight, 0, 0, 0) +
                                   testkit::Jbig2GenericRegion(image, options));
}

void Decode(benchmark::State& state, const std::string& data) {
  for (auto _ : state) {
    unsigned char* block = nullptr;
    int64_t length = 0;
    const int rc = DecodeJbig2(reinterpret_cast<const unsigned char*>(data.data()), static_cast<int64_t>(data.size()),
                               &block, &length);
    if (rc != 0) state.SkipWithError("the page does not decode");
    std::free(block);
    benchmark::DoNotOptimize(length);
  }
  state.counters["input bytes"] = static_cast<double>(data.size());
}

void BM_Jbig2GenericMmrLetterPage(benchmark::State& state) { Decode(state, Page(true)); }
void BM_Jbig2GenericArithLetterPage(benchmark::State& state) { Decode(state, Page(false)); }

// The first page picture's stream: object 5, stored as it is.
void BM_Jbig2SymbolsSeigePage(benchmark::State& state) {
  const char* dir = std::getenv("TABULON_CORPUS_DIR");
  const std::string path = std::string(dir != nullptr ? dir : TABULON_CORPUS_DIR) +
                           "/robustness/filter-jbig2/Seige_of_Vicksburg_Sample_OCR.pdf";
  std::ifstream in(path, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t object = file.find("\n5 0 obj");
  const size_t keyword = object == std::string::npos ? object : file.find("stream", object);
  if (keyword == std::string::npos) {
    state.SkipWithError("Seige_of_Vicksburg_Sample_OCR.pdf is missing");
    return;
  }
  size_t start = keyword + 6;
  if (start < file.size() && file[start] == '\r') ++start;
  if (start < file.size() && file[start] == '\n') ++start;
  const size_t end = file.find("endstream", start);
  Decode(state, file.substr(start, end - start));
}

}  // namespace

BENCHMARK(BM_Jbig2GenericMmrLetterPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jbig2GenericArithLetterPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jbig2SymbolsSeigePage)->Unit(benchmark::kMillisecond);
