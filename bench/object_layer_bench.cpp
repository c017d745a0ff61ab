// Throughput of the lowest layers that every page passes through.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <sstream>
#include <string>

#include "decode/codec_buffer.h"
#include "decode/codec_dispatch.h"
#include "decode/filter_list.h"
#include "object/tokenizer.h"

namespace {

// Whole lines are appended until the target is reached, so the text can run past bytes by at most
// one line less a byte. Throughput is therefore computed from the real size(), not from the size
// asked for.
std::string ContentLikeText(size_t bytes) {
  std::string text;
  while (text.size() < bytes) {
    text += "q 1 0 0 1 50 700 cm 0.5 w 0 0 300 60 re S /F1 12 Tf (Total 1,234.50) Tj Q\n";
  }
  return text;
}

void BM_StreamTokenizer(benchmark::State& state) {
  const std::string text = ContentLikeText(1 << 20);
  std::string token;
  for (auto _ : state) {
    // Each iteration needs a new stream, because the loop below reads until ReadStreamToken no
    // longer gives an Ok result.
    std::istringstream in(text);
    size_t count = 0;
    while (Ok(ReadStreamToken(&in, token))) ++count;
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_StreamTokenizer);

void BM_FlateDecode(benchmark::State& state) {
  const std::string plain = ContentLikeText(4 << 20);
  uLongf packedSize = compressBound(plain.size());
  std::string packed(packedSize, '\0');
  // packedSize goes in as the capacity from compressBound and comes back as the length written;
  // the resize below cuts off the unused tail.
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
            reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 9);
  packed.resize(packedSize);
  FilterParamsTD params;
  params.kind = FILTER_FLATE;
  for (auto _ : state) {
    CodecBufferTD in;
    CodecBufferTD out;
    InitCodecBuffer(&in);
    InitCodecBuffer(&out);
    AppendCodecData(&in, packed.data(), static_cast<int32_t>(packed.size()));
    in.position = 0;
    benchmark::DoNotOptimize(DecodeFilterData(&in, &out, &params));
    FreeCodecBuffer(&in);
    FreeCodecBuffer(&out);
  }
  // Counts decoded bytes, not the much smaller packed input.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(plain.size()));
}
BENCHMARK(BM_FlateDecode);

}  // namespace
