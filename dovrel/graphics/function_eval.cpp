// Evaluation of the function types; every count is checked against the
// arrays the function actually holds.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/colour_tables.h"
#include "graphics/function_reader.h"
#include "object/tokenizer.h"

namespace {

// NaN passes through unchanged, since both comparisons fail; with lo above hi the result is hi.
float Clip(float x, float lo, float hi) {
  if (x < lo) x = lo;
  if (x > hi) x = hi;
  return x;
}

// The pair i of an array, or the default when the array is shorter.
float At(const std::vector<float>& values, size_t i, float fallback) {
  return i < values.size() ? values[i] : fallback;
}

// Declared ahead because stitching and this dispatcher call each other.
void EvaluateAt(ColorTablesTD& colour, const FunctionTD& function, const std::vector<float>& inputs,
                std::vector<float>* outputs, int32_t depth);

// Each output is C0 + x^N * (C1 - C0): with C0 0.2, C1 0.8, N 2 and x 0.5 it is 0.2 + 0.25 * 0.6 =
// 0.35. The reader has already padded c0 and c1 to f.n entries, so both can be indexed without a
// check.
void EvaluateExponential(const FunctionBodyTD& body, const std::vector<float>& inputs, std::vector<float>* out) {
  const ExponentialFunctionTD& f = body.exponential;
  if (inputs.empty()) return;
  const float x = Clip(inputs[0], f.domain[0], f.domain[1]);
  const double power = std::pow(static_cast<double>(x), static_cast<double>(f.exponent));
  for (int32_t j = 0; j < f.n; ++j) {
    const size_t uj = static_cast<size_t>(j);
    float y = static_cast<float>(body.c0[uj] + power * (body.c1[uj] - body.c0[uj]));
    // Only an output with a complete Range pair is clipped; without Range the value goes out as
    // computed.
    if (body.range.size() >= 2 * uj + 2) y = Clip(y, body.range[2 * uj], body.range[2 * uj + 1]);
    out->push_back(y);
  }
}

// Picks the part that holds x, maps x onto that part's Encode pair and evaluates its function.
// With Domain 0 to 1, Bounds 0.5 and Encode 0 1 1 0, x = 0.6 falls in part 1, t is 0.2 and the
// part's function gets 1 + 0.2 * (0 - 1) = 0.8.
void EvaluateStitching(ColorTablesTD& colour, const FunctionBodyTD& body, const std::vector<float>& inputs,
                       std::vector<float>* out, int32_t depth) {
  const StitchingFunctionTD& f = body.stitching;
  const int32_t k = static_cast<int32_t>(body.functions.size());
  if (k <= 0 || inputs.empty()) return;
  const float x = inputs[0];
  // The last part is the default: it takes an x at or above every bound, and NaN. An x equal to a
  // bound belongs to the part that starts there.
  int32_t i = k - 1;
  for (int32_t b = 0; b < k - 1; ++b) {
    if (x < At(body.bounds, static_cast<size_t>(b), f.domain[1])) {
      i = b;
      break;
    }
  }
  const float lower = i == 0 ? f.domain[0] : At(body.bounds, static_cast<size_t>(i - 1), f.domain[1]);
  const float upper = i == k - 1 ? f.domain[1] : At(body.bounds, static_cast<size_t>(i), f.domain[1]);
  const float e0 = At(body.encode, 2 * static_cast<size_t>(i), 0.0f);
  const float e1 = At(body.encode, 2 * static_cast<size_t>(i) + 1, 1.0f);
  // Equal ends map the whole part to its Encode start.
  const float t = upper != lower ? (x - lower) / (upper - lower) : 0.0f;
  // Parts are held as keys, not pointers, and looked up at each evaluation. A part missing from
  // the tables yields no outputs.
  const ObjRefTD id = body.functions[static_cast<size_t>(i)];
  const FunctionTD* sub = FindFunction(colour, id.objectNumber, id.generation);
  if (sub == nullptr) return;
  EvaluateAt(colour, *sub, {e0 + t * (e1 - e0)}, out, depth + 1);
}

// The unsigned field of `bits` bits at bit offset `start`, most significant first.
uint32_t SampleAt(const ByteBufferTD& data, uint64_t start, int32_t bits) {
  // No bounds check here: the caller must know that the whole field lies inside the data. Fields
  // may cross bytes: 12 bits at offset 12 of AB CD EF give DEF.
  uint64_t value = 0;
  for (int32_t b = 0; b < bits; ++b) {
    const uint64_t bit = start + static_cast<uint64_t>(b);
    const uint8_t byte = data.data[bit >> 3];
    value = (value << 1) | ((byte >> (7 - (bit & 7))) & 1u);
  }
  return static_cast<uint32_t>(value);
}

void EvaluateSampled(const FunctionBodyTD& body, const std::vector<float>& inputs, std::vector<float>* out) {
  const SampledFunctionTD& f = body.sampled;
  const int32_t m = f.m;
  const int32_t n = f.n;
  const int32_t bps = f.bitsPerSample;
  // The input limit also protects the fixed arrays e and t below.
  if (m <= 0 || n <= 0 || m > kMaxFunctionInputs || n > kMaxFunctionOutputs) return;
  if (static_cast<int32_t>(body.size.size()) < m) return;
  if (bps != 1 && bps != 2 && bps != 4 && bps != 8 && bps != 12 && bps != 16 && bps != 24 && bps != 32) return;
  // Every sample the Size grid names must lie inside the data.
  uint64_t total = 1;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t s = body.size[static_cast<size_t>(i)];
    if (s <= 0) return;
    total *= static_cast<uint64_t>(s);
    // Checked after every factor, so the 64-bit product cannot wrap before the limit is seen.
    if (total > (1ull << 32)) return;
  }
  const uint64_t neededBits = total * static_cast<uint64_t>(n) * static_cast<uint64_t>(bps);
  if (f.samples.data == nullptr || neededBits > static_cast<uint64_t>(f.samples.length) * 8u) return;

  float e[kMaxFunctionInputs] = {};
  int64_t t[kMaxFunctionInputs] = {};
  for (int32_t i = 0; i < m; ++i) {
    const size_t ui = static_cast<size_t>(i);
    const float size = static_cast<float>(body.size[ui]);
    const float d0 = body.domain[2 * ui];
    const float d1 = body.domain[2 * ui + 1];
    const float x = Clip(i < static_cast<int32_t>(inputs.size()) ? inputs[ui] : 0.0f, d0, d1);
    const float en0 = f.encode != nullptr ? At(body.encode, 2 * ui, 0.0f) : 0.0f;
    const float en1 = f.encode != nullptr ? At(body.encode, 2 * ui + 1, size - 1.0f) : size - 1.0f;
    // A Domain pair with equal ends would divide by zero, so it maps to the Encode start.
    float v = d1 != d0 ? en0 + (x - d0) * (en1 - en0) / (d1 - d0) : en0;
    // Must come before the cast to an integer, which is undefined for NaN; Clip alone would let
    // NaN through.
    if (!(v >= 0.0f)) v = 0.0f;  // NaN too
    v = Clip(v, 0.0f, size - 1.0f);
    e[i] = v;
    t[i] = static_cast<int64_t>(v);
  }
  uint64_t q = 0;
  // The first input varies fastest: for Size 4 3 and positions 1 and 2, q is 2 * 4 + 1 = 9.
  for (int32_t i = m - 1; i >= 0; --i) q = q * static_cast<uint64_t>(body.size[static_cast<size_t>(i)]) + static_cast<uint64_t>(t[i]);
  // The neighbour along the first input. At the end of a row the fraction of e[0] is 0, so the
  // neighbour has no weight; the minimum keeps its index inside the table at the last sample.
  const uint64_t q1 = std::min(q + 1, total - 1);
  const double maxSample = std::ldexp(1.0, bps) - 1.0;
  for (int32_t j = 0; j < n; ++j) {
    const size_t uj = static_cast<size_t>(j);
    const uint64_t nn = static_cast<uint64_t>(n);
    // The n outputs of one grid point are stored side by side, hence the index n * q + j.
    const double s0 = SampleAt(f.samples, (nn * q + uj) * static_cast<uint64_t>(bps), bps);
    const double s1 = SampleAt(f.samples, (nn * q1 + uj) * static_cast<uint64_t>(bps), bps);
    double r = s0 + (s1 - s0) * (e[0] - static_cast<float>(t[0]));
    const float r0 = At(body.range, 2 * uj, 0.0f);
    const float r1 = At(body.range, 2 * uj + 1, 1.0f);
    const float dec0 = f.decode != nullptr ? At(body.decode, 2 * uj, r0) : r0;
    const float dec1 = f.decode != nullptr ? At(body.decode, 2 * uj + 1, r1) : r1;
    // Maps 0..maxSample onto the Decode pair, or onto Range without one: an 8-bit 51 with Decode
    // -1 1 gives -1 + 51 * 2 / 255 = -0.6.
    r = dec0 + r * (dec1 - dec0) / maxSample;
    out->push_back(Clip(static_cast<float>(r), r0, r1));
  }
}

// Each input clipped to its Domain pair is pushed (the first deepest); the
// values left from the bottom up are the outputs, at most one per Range pair.
void EvaluateCalculator(const FunctionBodyTD& body, const std::vector<float>& inputs, std::vector<float>* out) {
  if (!body.calculatorParsed) return;
  const size_t m = body.domain.size() / 2;
  const size_t n = std::min<size_t>(body.range.size() / 2, kMaxFunctionOutputs);
  // Without a Range pair there is no output to deliver, so the program is not run.
  if (m == 0 || n == 0) return;
  std::vector<double> stack;
  stack.reserve(m);
  for (size_t i = 0; i < m; ++i) {
    // A missing, infinite or NaN input counts as 0, then is clipped to its Domain like the others.
    const float x = i < inputs.size() && std::isfinite(inputs[i]) ? inputs[i] : 0.0f;
    stack.push_back(Clip(x, body.domain[2 * i], body.domain[2 * i + 1]));
  }
  std::vector<double> left;
  if (!Ok(body.calculator.Run(stack, &left))) return;
  const size_t count = std::min(left.size(), n);
  for (size_t j = 0; j < count; ++j) {
    const float y = ConvertDoubleToFloat(left[j]);
    out->push_back(Clip(y, body.range[2 * j], body.range[2 * j + 1]));
  }
}

void EvaluateAt(ColorTablesTD& colour, const FunctionTD& function, const std::vector<float>& inputs,
                std::vector<float>* outputs, int32_t depth) {
  // A stitching function that leads back to itself ends here.
  if (depth > kMaxFunctionDepth || function.body == nullptr) return;
  // Inputs beyond the limit are dropped; the copy also keeps them apart from *outputs.
  std::vector<float> clipped(inputs.begin(), inputs.begin() + std::min<size_t>(inputs.size(), kMaxFunctionInputs));
  std::vector<float> result;
  switch (function.type) {
    case 0: EvaluateSampled(*function.body, clipped, &result); break;
    case 2: EvaluateExponential(*function.body, clipped, &result); break;
    case 3: EvaluateStitching(colour, *function.body, clipped, &result, depth); break;
    case 4: EvaluateCalculator(*function.body, clipped, &result); break;
    default: break;
  }
  // Outputs are replaced only when the function produced some, so a failed evaluation leaves the
  // caller's earlier values in place.
  if (!result.empty()) *outputs = std::move(result);
}

}  // namespace

// There is no status: a caller that must notice failure can pass an empty vector and test whether
// it is still empty.
void EvaluateFunction(ColorTablesTD& colour, const FunctionTD& function, const std::vector<float>& inputs,
                      std::vector<float>* outputs) {
  if (outputs == nullptr) return;
  EvaluateAt(colour, function, inputs, outputs, 0);
}
