// Calculator programs of type 4 functions: the text is parsed and, when it
// parses, run twice over a few inputs taken from the front of the bytes.

#include <algorithm>
#include <cmath>
#include <vector>

#include "fuzz_targets.h"
#include "graphics/postscript_calculator.h"

// Named, not anonymous: the regression replay compiles every target into one
// translation unit.
namespace fuzz_calculator {

// Broken promises, reported as the target's answer.
enum CalculatorFault : int {
  kFaultStepCount = 1,
  kFaultStackDepth = 2,
  kFaultNotFinite = 3,
  kFaultNotRepeatable = 4,
};

}  // namespace fuzz_calculator

int FuzzCalculatorOne(const uint8_t* data, size_t size) {
  using namespace fuzz_calculator;
  if (size > kFuzzMaxInputSize || size == 0) return 0;
  // The first byte: how many inputs (up to 7) follow, one byte each.
  const size_t count = std::min<size_t>(data[0] % 8, size - 1);
  std::vector<double> inputs;
  for (size_t i = 0; i < count; ++i) inputs.push_back((data[1 + i] - 128) / 16.0);
  const size_t start = 1 + count;
  CalculatorProgram program;
  if (!Ok(CalculatorProgram::Parse(data + start, static_cast<int32_t>(size - start), &program))) return 0;
  if (program.StepCount() > static_cast<size_t>(kMaxCalculatorSteps)) return kFaultStepCount;
  std::vector<double> first;
  std::vector<double> second;
  const Status a = program.Run(inputs, &first);
  const Status b = program.Run(inputs, &second);
  if (first.size() > static_cast<size_t>(kMaxCalculatorStack)) return kFaultStackDepth;
  for (double v : first) {
    if (!std::isfinite(v)) return kFaultNotFinite;
  }
  if (a != b || first != second) return kFaultNotRepeatable;
  return 0;
}
