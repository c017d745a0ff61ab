// Long text runs: character mode and the split into characters must stay
// close to linear (a 100,000-character run well under a second), and so
// must a line joined from tens of thousands of runs.
#include <benchmark/benchmark.h>

#include <string>

#include "3_analysis/CGRDXTextLine.h"

namespace {

CTextRunPtr LongRun(size_t n, float start) {
  CTextRunPtr run(new CGRDXTextRun());
  std::shared_ptr<CGRDXTextStyle> style(new CGRDXTextStyle());
  style->size = 10.0f;
  run->SetStyle(style);
  run->SetPosition(start, 100.0f);
  run->SetText(std::u16string(n, u'x'));
  CGlyphEndList ends;
  ends.reserve(n);
  for (size_t i = 0; i < n; ++i) ends.push_back(start + 5.0f * static_cast<float>(i + 1));
  run->SetGlyphEnds(std::move(ends));
  run->SetWidth(5.0f * static_cast<float>(n));
  return run;
}

void BM_SplitIntoCharacters(benchmark::State& state) {
  const CTextRunPtr run = LongRun(static_cast<size_t>(state.range(0)), 0.0f);
  for (auto _ : state) benchmark::DoNotOptimize(run->SplitIntoCharacters().size());
}
BENCHMARK(BM_SplitIntoCharacters)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CharacterModeLine(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const CRulingList none;
  for (auto _ : state) {
    CGRDXTextLine line(LongRun(n, 0.0f));
    line.AddRun(LongRun(1, 5.0f * static_cast<float>(n - 1)), false, none);  // overprints the last one
    line.Finish();
    benchmark::DoNotOptimize(line.Runs().size());
  }
}
BENCHMARK(BM_CharacterModeLine)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ManyRunsLine(benchmark::State& state) {
  // Touching one-character runs joined one by one into one tail.
  const int n = static_cast<int>(state.range(0));
  const CRulingList none;
  for (auto _ : state) {
    CGRDXTextLine line(LongRun(1, 0.0f));
    for (int i = 1; i < n; ++i) line.AddRun(LongRun(1, 5.0f * static_cast<float>(i)), false, none);
    line.Finish();
    benchmark::DoNotOptimize(line.Runs().size());
  }
}
BENCHMARK(BM_ManyRunsLine)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
