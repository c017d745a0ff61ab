// The calculator through its interface: programs parsed from text and run
// over inputs, compared with the stacks they should leave.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/postscript_calculator.h"

namespace {

// Keeps parsed and ran apart, so a test can tell a program that Parse refused from one that failed
// in Run. The stack is filled even when the run fails.
struct Outcome {
  bool parsed = false;
  bool ran = false;
  std::vector<double> stack;
};

// Runs the text only if it parses; the inputs lie on the stack before the first token, so "{ 2 mul
// }" over {3} leaves {6}. Without inputs the program starts on an empty stack.
Outcome RunText(const std::string& text, const std::vector<double>& inputs = {}) {
  Outcome outcome;
  CalculatorProgram program;
  outcome.parsed =
      Ok(CalculatorProgram::Parse(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()), &program));
  if (outcome.parsed) outcome.ran = Ok(program.Run(inputs, &outcome.stack));
  return outcome;
}

// The size check comes first because the loop indexes both vectors by got's size. A failed ASSERT
// leaves only this function, not the calling test. The tolerance grows with the value: for 225 it
// is 0.00002 + 0.0045 = 0.00452.
void ExpectStack(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    // The reference printed six significant digits of single-precision reals.
    EXPECT_NEAR(got[i], want[i], 2e-5 + 2e-5 * std::fabs(want[i])) << "value " << i;
  }
}

// Both vectors run from the bottom of the stack to its top: in {3, 1, 2} the 2 is on top.
struct ProgramCase {
  const char* program;
  std::vector<double> inputs;
  std::vector<double> expected;
};

// Halves round upwards, so -1.5 gives -1 while -1.6 gives -2. atan takes numerator and denominator
// and answers in degrees from 0 up, hence 225 for -1 -1. In the resulting stack a boolean shows as
// 1 or 0.
TEST(PostScriptCalculatorTest, DocumentedCases) {
  const std::vector<ProgramCase> cases = {
      {"{ 2 mul }", {3}, {6}},
      {"{ dup 0.5 gt { 1 } { 0 } ifelse }", {0.7}, {0.7, 1}},
      {"{ dup 0.5 gt { 1 } { 0 } ifelse }", {0.2}, {0.2, 0}},
      // A fraction of at most 0.0001 above an integer is that integer.
      {"{ 1.00005 ceiling }", {}, {1}},
      {"{ 1.5 ceiling }", {}, {2}},
      {"{ -1.5 ceiling }", {}, {-1}},
      {"{ -1.5 floor }", {}, {-2}},
      {"{ -1.6 round }", {}, {-2}},
      {"{ -1.5 round }", {}, {-1}},
      {"{ -1.5 truncate }", {}, {-1}},
      {"{ 90 sin }", {}, {1}},
      {"{ -1 -1 atan }", {}, {225}},
      {"{ 1 0 div }", {}, {}},
      {"{ 3 1 roll }", {1, 2, 3}, {3, 1, 2}},
      {"{ 3 -1 roll }", {1, 2, 3}, {2, 3, 1}},
      {"{ 1 true and }", {}, {1}},
      {"{ 1 0 xor }", {}, {1}},
      {"{ 4 -1 bitshift }", {}, {2}},
  };
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(c.program);
    const Outcome o = RunText(c.program, c.inputs);
    ASSERT_TRUE(o.parsed);
    EXPECT_TRUE(o.ran);
    ExpectStack(o.stack, c.expected);
  }
}

// Here inputs is program text rather than values: it is put before body inside the same braces, so
// these cases also test how literals are parsed.
struct ReferenceCase {
  const char* inputs;
  const char* body;
  std::vector<double> expected;
};

// Expected stacks as Debian's ghostscript 10.00 leaves them for
// `<inputs> <body>` (gs -q -dNODISPLAY -dBATCH, booleans written 1 and 0).
TEST(PostScriptCalculatorTest, AgreesWithReferenceInterpreter) {
  // roll takes its shift modulo the count: with three values 7 and -5 both act as 1, giving 3 1 2.
  // "4 2 roll" on 1 2 3 4 5 leaves the 1 alone and turns 2 3 4 5 into 4 5 2 3. mod takes the sign
  // of the dividend, so -7 2 gives -1 and 7 -2 gives 1.
  const std::vector<ReferenceCase> cases = {
      {"5. .5 -.5 +2 1e2", "-1.5E-1", {5, 0.5, -0.5, 2, 100, -0.15}},
      {"0.3 0.6", "add", {0.9}},
      {"5 3", "sub", {2}},
      {"2.5 4", "mul", {10.0}},
      {"7 2", "div", {3.5}},
      {"-7 2", "idiv", {-3}},
      {"-7 2", "mod", {-1}},
      {"7 -2", "mod", {1}},
      {"3", "neg", {-3}},
      {"-3.5", "abs", {3.5}},
      {"-1.5", "floor", {-2.0}},
      {"2.5", "round", {3.0}},
      {"-2.5", "round", {-2.0}},
      {"-1.5", "truncate", {-1.0}},
      {"3.7", "cvi", {3}},
      {"-3.7", "cvi", {-3}},
      {"4", "cvr", {4.0}},
      {"1.5", "ceiling", {2.0}},
      {"-1.5", "ceiling", {-1.0}},
      {"2", "ceiling", {2}},
      {"2", "sqrt", {1.41421}},
      {"30", "sin", {0.5}},
      {"60", "cos", {0.5}},
      {"-30", "sin", {-0.5}},
      {"400", "sin", {0.642788}},
      {"1 1", "atan", {45.0}},
      {"-1 -1", "atan", {225.0}},
      {"0 1", "atan", {0.0}},
      {"1 0", "atan", {90.0}},
      {"-1 1", "atan", {315.0}},
      {"2 10", "exp", {1024.0}},
      {"2 0.5", "exp", {1.41421}},
      {"-2 3", "exp", {-8.0}},
      {"100", "log", {2.0}},
      {"2.718281828", "ln", {1.0}},
      {"10", "ln", {2.30259}},
      {"1 2", "lt", {1}},
      {"2 2", "le", {1}},
      {"3 2", "gt", {1}},
      {"2 2", "ge", {1}},
      {"1 1", "eq", {1}},
      {"1 2", "ne", {1}},
      {"1 1.0", "eq", {1}},
      {"12 10", "and", {8}},
      {"12 10", "or", {14}},
      {"12 10", "xor", {6}},
      {"5", "not", {-6}},
      {"0", "not", {-1}},
      {"1 2 lt", "not", {0}},
      {"1 2 gt", "not", {1}},
      {"1 2 lt 3 4 lt", "and", {1}},
      {"1 2 lt 3 4 gt", "or", {1}},
      {"1 2 lt 3 4 lt", "xor", {0}},
      {"1 4", "bitshift", {16}},
      {"-16 -2", "bitshift", {-4}},
      {"4 -1", "bitshift", {2}},
      {"-1 -31", "bitshift", {-1}},
      {"1 2 3", "pop", {1, 2}},
      {"1 2", "exch", {2, 1}},
      {"1", "dup", {1, 1}},
      {"1 2 3", "2 copy", {1, 2, 3, 2, 3}},
      {"1 2 3", "0 copy", {1, 2, 3}},
      {"1 2 3", "2 index", {1, 2, 3, 1}},
      {"1 2 3", "0 index", {1, 2, 3, 3}},
      {"1 2 3", "3 1 roll", {3, 1, 2}},
      {"1 2 3", "3 -1 roll", {2, 3, 1}},
      {"1 2 3 4 5", "4 2 roll", {1, 4, 5, 2, 3}},
      {"1 2 3", "3 7 roll", {3, 1, 2}},
      {"1 2 3", "3 -5 roll", {3, 1, 2}},
      {"1 2 3", "0 1 roll", {1, 2, 3}},
      {"0.7", "dup 0.5 gt { 1 } { 0 } ifelse", {0.7, 1}},
      {"0.2", "dup 0.5 gt { 1 } { 0 } ifelse", {0.2, 0}},
      {"0.3", "dup 0.5 lt { 2 mul dup 0.5 gt { 1 sub } if } if", {-0.4}},
      {"0.8", "dup 0.5 gt { dup 0.75 gt { 3 } { 2 } ifelse } { 1 } ifelse", {0.8, 3}},
      {"0.6", "dup 0.5 gt { dup 0.75 gt { 3 } { 2 } ifelse } { 1 } ifelse", {0.6, 2}},
      {"0.1", "dup 0.5 gt { dup 0.75 gt { 3 } { 2 } ifelse } { 1 } ifelse", {0.1, 1}},
      {"0.4", "dup 0.5 mul exch dup 0.2 mul exch dup 0.9 mul exch pop 0", {0.2, 0.08, 0.36, 0}},
      {"0.2 0.6", "2 copy add 1 exch sub 3 1 roll exch 0.5 mul exch 0.25 mul", {0.2, 0.1, 0.15}},
      {"0.5 0.25", "1 index 1 index add 3 1 roll pop pop", {0.75}},
  };
  for (const ReferenceCase& c : cases) {
    SCOPED_TRACE(std::string(c.inputs) + " | " + c.body);
    const Outcome o = RunText(std::string("{ ") + c.inputs + " " + c.body + " }");
    ASSERT_TRUE(o.parsed);
    EXPECT_TRUE(o.ran);
    ExpectStack(o.stack, c.expected);
  }
}

// Programs the reference refuses with an error, and operators short of
// operands: the stack keeps what it had, and results that are no finite
// number (or a division by zero) push nothing after taking their operands.
TEST(PostScriptCalculatorTest, ShortOperandsAndUndefinedResults) {
  // "4 1 roll" over three values finds too few below its operands and leaves all five numbers,
  // while "3 copy" over two takes its count and copies nothing. index out of range pushes 0. idiv
  // and mod cut their operands to integers first: 7.9 2 idiv is 7 / 2 = 3, and 5 0.5 mod divides
  // by 0. A shift of 1000000001 on three values is a shift of 2.
  const std::vector<ProgramCase> cases = {
      {"{ add }", {5}, {5}},
      {"{ atan }", {5}, {5}},
      {"{ neg }", {}, {}},
      {"{ exch pop dup }", {}, {}},
      {"{ roll }", {3}, {3}},
      {"{ 4 1 roll }", {1, 2, 3}, {1, 2, 3, 4, 1}},
      {"{ -1 1 roll }", {1, 2}, {1, 2, -1, 1}},
      {"{ 3 1000000001 roll }", {1, 2, 3}, {2, 3, 1}},
      {"{ 3 copy }", {1, 2}, {1, 2}},
      {"{ -1 copy }", {1, 2}, {1, 2}},
      {"{ 5 index }", {1, 2}, {1, 2, 0}},
      {"{ -1 index }", {1}, {1, 0}},
      {"{ 0 0 atan }", {7}, {7}},
      {"{ -1 sqrt }", {7}, {7}},
      {"{ 0 ln }", {7}, {7}},
      {"{ -10 log }", {7}, {7}},
      {"{ 0 -1 exp }", {7}, {7}},
      {"{ -8 0.5 exp }", {7}, {7}},
      {"{ 1e300 1e300 mul }", {7}, {7}},
      {"{ 5 0 idiv 5 0.5 mod }", {7}, {7}},
      {"{ 7.9 2 idiv }", {}, {3}},
      {"{ if { 1 } if }", {}, {}},
      {"{ 2 { 1 } if }", {}, {}},
      {"{ unknown [ ] 3 }", {}, {3}},
      // Shifts stay within 32 bits; 32 places or more leave no bit.
      {"{ 1 31 bitshift 1 32 bitshift -8 -40 bitshift }", {}, {-2147483648.0, 0, -1}},
      {"{ -2147483648 -1 mod 5e9 cvi }", {}, {0, 2147483647}},
      {"{ 0 not 1 2 gt not }", {}, {-1, 1}},
  };
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(c.program);
    const Outcome o = RunText(c.program, c.inputs);
    ASSERT_TRUE(o.parsed);
    // None of these cases fails the run: short operands and undefined results are passed over, and
    // the program goes on.
    EXPECT_TRUE(o.ran);
    ExpectStack(o.stack, c.expected);
  }
}

// Nested(2) is "{ 1 true { true { 2 } if } if }": depth counts the inner procedures and not the
// outer braces. Each condition is true, so a run reaches the 2 and leaves 1 2.
std::string Nested(int depth) {
  std::string text = "{ 1 ";
  for (int i = 0; i < depth; ++i) text += "true { ";
  text += "2 ";
  for (int i = 0; i < depth; ++i) text += "} if ";
  return text + "}";
}

TEST(PostScriptCalculatorTest, RefusesMalformedProgramsAndBoundsItsStack) {
  // Refusal is about structure and literals: a missing brace, a procedure that no fitting if or
  // ifelse follows, a number too large for a double, or nesting one level too deep. An unknown
  // operator name is no ground for it, as the cases above show.
  const std::vector<std::string> refused = {
      "", "   ", "2 mul", "{ 2 mul", "{ { 1 } }", "{ true { 1 } 2 }", "{ true { 1 } { 2 } if }",
      "{ true { 1 } { 2 }", "{ 1e999 }", Nested(kMaxCalculatorNesting + 1),
  };
  for (const std::string& text : refused) {
    SCOPED_TRACE(text.substr(0, 60));
    EXPECT_FALSE(RunText(text).parsed);
  }

  // Deepest nesting allowed; comments and text after the outer procedure are not read.
  Outcome o = RunText(Nested(kMaxCalculatorNesting));
  ASSERT_TRUE(o.parsed);
  ExpectStack(o.stack, {1, 2});
  // The comment hides the brace and the 5 up to the line break. Were that brace read, the program
  // would end there and leave only 1.
  o = RunText("%lead\n{ 1 % } 5\n 2 } trailing {");
  ASSERT_TRUE(o.parsed);
  ExpectStack(o.stack, {1, 2});

  // The program text is read only within the length given.
  const std::string text = "{ 1 } 2 }";
  CalculatorProgram program;
  // Four bytes cover "{ 1 " only, so the closing brace lies beyond the length and the procedure
  // stays open.
  EXPECT_FALSE(Ok(CalculatorProgram::Parse(reinterpret_cast<const uint8_t*>(text.data()), 4, &program)));

  // Up to the stack's limit values are pushed; one more fails the run.
  std::string fill = "{";
  for (int i = 0; i < kMaxCalculatorStack - 1; ++i) fill += " 1";
  // The one input and the kMaxCalculatorStack - 1 literals fill the stack exactly; the dup further
  // down is the one value too many, and the full stack is kept.
  o = RunText(fill + " }", {0});
  EXPECT_TRUE(o.ran);
  EXPECT_EQ(o.stack.size(), static_cast<size_t>(kMaxCalculatorStack));
  o = RunText(fill + " dup }", {0});
  EXPECT_FALSE(o.ran);
  EXPECT_EQ(o.stack.size(), static_cast<size_t>(kMaxCalculatorStack));
  // A single operator asks for 500 values at once here, which with the 600 inputs would make 1100.
  o = RunText("{ 500 copy }", std::vector<double>(600, 1.0));
  EXPECT_FALSE(o.ran);
  // Inputs count against the limit too: they are over it before the program pushes anything.
  o = RunText("{ 1 }", std::vector<double>(kMaxCalculatorStack + 1, 1.0));
  EXPECT_FALSE(o.ran);
}

}  // namespace
