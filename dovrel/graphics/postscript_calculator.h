#pragma once
// The calculator language of type 4 functions: a program text is parsed once
// into a flat list of steps (procedures of if and ifelse become jumps), then
// run over an operand stack as often as the function is evaluated.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bytes/status.h"
#include "graphics/graphics_bounds.h"

enum class CalculatorOp : uint8_t {
  kNumber,      // pushes the step's number
  kJumpUnless,  // pops a condition; goes to target when it is not true
  kJump,        // goes to target
  kTrue, kFalse,
  kPop, kExch, kDup, kCopy, kIndex, kRoll,
  kAdd, kSub, kMul, kDiv, kIdiv, kMod, kNeg, kAbs,
  kCeiling, kFloor, kRound, kTruncate, kCvi, kCvr,
  kSqrt, kSin, kCos, kAtan, kExp, kLn, kLog,
  kEq, kNe, kGt, kGe, kLt, kLe,
  kAnd, kOr, kXor, kNot, kBitshift,
  kIgnored,     // a word that is no operator: does nothing
};

struct CalculatorStep {
  CalculatorOp op = CalculatorOp::kIgnored;
  int32_t target = 0;   // jumps: the step to go to
  double number = 0.0;  // kNumber
};

class CalculatorProgram {
 public:
  // Reads the program text (with the braces of its outer procedure) from
  // bytes[0 .. length). Status::kSyntax when it is no well-formed program:
  // unbalanced braces, a procedure not taken by if or ifelse, nesting beyond
  // the limit, a number out of range or too many steps.
  [[nodiscard]] static Status Parse(const uint8_t* bytes, int32_t length, CalculatorProgram* out);

  // Runs the program on a stack that starts with the inputs (the last on
  // top); *stack receives the values left, from the bottom up. kSyntax when
  // the stack would outgrow its limit (*stack then holds what was there).
  [[nodiscard]] Status Run(const std::vector<double>& inputs, std::vector<double>* stack) const;

  size_t StepCount() const { return steps_.size(); }

 private:
  std::vector<CalculatorStep> steps_;
};
