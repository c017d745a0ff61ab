// Parsing and running calculator programs. Values are doubles that remember
// whether they are booleans, so that not, and, or and xor of comparisons are
// logical, as the language has them; everywhere else a boolean is 1 or 0.

#include "graphics/postscript_calculator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <string_view>

namespace {

// ---- Reading the text ----

enum class TokenKind { kEnd, kOpen, kClose, kWord };

// One lexical unit. The text is filled for words alone and is a view into the program's bytes, so
// it must not outlive them.
struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string_view text;
};

bool IsWhite(uint8_t c) { return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// strchr also finds the terminating zero of its string, so without the second test a zero byte
// would count as a delimiter as well as white space.
bool IsDelimiter(uint8_t c) { return std::strchr("()<>[]{}/%", c) != nullptr && c != 0; }

// Tokens of bytes[0 .. length): braces, and words between white space and
// delimiters; comments run to the end of their line.
class Lexer {
 public:
  // A negative length becomes 0, so the first Next gives kEnd without reading a byte.
  Lexer(const uint8_t* bytes, int32_t length) : bytes_(bytes), length_(length < 0 ? 0 : length) {}

  Token Next() {
    for (;;) {
      while (pos_ < length_ && IsWhite(bytes_[pos_])) ++pos_;
      if (pos_ < length_ && bytes_[pos_] == '%') {
        while (pos_ < length_ && bytes_[pos_] != '\n' && bytes_[pos_] != '\r') ++pos_;
        // White space or a further comment may follow the comment just skipped, so both tests
        // start again.
        continue;
      }
      break;
    }
    if (pos_ >= length_) return {};
    const int32_t start = pos_;
    const uint8_t c = bytes_[pos_++];
    if (c == '{') return {TokenKind::kOpen, {}};
    if (c == '}') return {TokenKind::kClose, {}};
    // A delimiter other than a brace becomes a word of one character. For "(ab" the words are "("
    // and "ab".
    if (!IsDelimiter(c)) {
      while (pos_ < length_ && !IsWhite(bytes_[pos_]) && !IsDelimiter(bytes_[pos_])) ++pos_;
    }
    return {TokenKind::kWord,
            std::string_view(reinterpret_cast<const char*>(bytes_ + start), static_cast<size_t>(pos_ - start))};
  }

 private:
  const uint8_t* bytes_;
  int32_t length_;
  int32_t pos_ = 0;
};

// Separates a word that is no number, which may still be an operator, from one spelled as a number
// that a double cannot hold, which fails the parse.
enum class NumberRead { kNotNumber, kNumber, kOutOfRange };

// A signed decimal with an optional fraction and exponent ("5", "-.5", "1e3").
NumberRead ReadNumber(std::string_view text, double* value) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Counts digits on both sides of the point, so "5." and ".5" are numbers while ".", "-" and the
  // empty word are not.
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return NumberRead::kNotNumber;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponentDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++exponentDigits;
    if (exponentDigits == 0) return NumberRead::kNotNumber;
  }
  // The whole word must fit the pattern: "12ab" is not read as 12 but goes on to the operator
  // lookup.
  if (i != text.size()) return NumberRead::kNotNumber;
  // from_chars takes no '+'.
  std::string_view plain = text[0] == '+' ? text.substr(1) : text;
  const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), *value, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != plain.data() + plain.size() || !std::isfinite(*value)) {
    return NumberRead::kOutOfRange;
  }
  return NumberRead::kNumber;
}

struct OperatorName {
  const char* name;
  CalculatorOp op;
};

// The step kinds kNumber, kJump and kJumpUnless have no entry, so a program text cannot name them;
// the parser alone makes them.
constexpr OperatorName kOperators[] = {
    {"true", CalculatorOp::kTrue},       {"false", CalculatorOp::kFalse},   {"pop", CalculatorOp::kPop},
    {"exch", CalculatorOp::kExch},       {"dup", CalculatorOp::kDup},       {"copy", CalculatorOp::kCopy},
    {"index", CalculatorOp::kIndex},     {"roll", CalculatorOp::kRoll},     {"add", CalculatorOp::kAdd},
    {"sub", CalculatorOp::kSub},         {"mul", CalculatorOp::kMul},       {"div", CalculatorOp::kDiv},
    {"idiv", CalculatorOp::kIdiv},       {"mod", CalculatorOp::kMod},       {"neg", CalculatorOp::kNeg},
    {"abs", CalculatorOp::kAbs},         {"ceiling", CalculatorOp::kCeiling}, {"floor", CalculatorOp::kFloor},
    {"round", CalculatorOp::kRound},     {"truncate", CalculatorOp::kTruncate}, {"cvi", CalculatorOp::kCvi},
    {"cvr", CalculatorOp::kCvr},         {"sqrt", CalculatorOp::kSqrt},     {"sin", CalculatorOp::kSin},
    {"cos", CalculatorOp::kCos},         {"atan", CalculatorOp::kAtan},     {"exp", CalculatorOp::kExp},
    {"ln", CalculatorOp::kLn},           {"log", CalculatorOp::kLog},       {"eq", CalculatorOp::kEq},
    {"ne", CalculatorOp::kNe},           {"gt", CalculatorOp::kGt},         {"ge", CalculatorOp::kGe},
    {"lt", CalculatorOp::kLt},           {"le", CalculatorOp::kLe},         {"and", CalculatorOp::kAnd},
    {"or", CalculatorOp::kOr},           {"xor", CalculatorOp::kXor},       {"not", CalculatorOp::kNot},
    {"bitshift", CalculatorOp::kBitshift},
};

// A linear, case-sensitive search. It runs while parsing, so evaluating a function does not pay
// for it.
CalculatorOp LookUpOperator(std::string_view word) {
  for (const OperatorName& entry : kOperators) {
    if (word == entry.name) return entry.op;
  }
  return CalculatorOp::kIgnored;
}

// Recursive descent in one pass: Procedure hands each inner brace to Conditional, which calls
// Procedure for the bodies. Steps are appended in the order of the text, and jump targets are
// filled in once the length of a body is known.
class Parser {
 public:
  Parser(const uint8_t* bytes, int32_t length, std::vector<CalculatorStep>* steps) : lexer_(bytes, length), steps_(steps) {}

  // The outer procedure; what follows its closing brace is not read.
  Status Program() {
    if (lexer_.Next().kind != TokenKind::kOpen) return Status::kSyntax;
    return Procedure(0);
  }

 private:
  // The tokens after an opening brace, up to its closing one.
  Status Procedure(int32_t depth) {
    for (;;) {
      const Token token = lexer_.Next();
      switch (token.kind) {
        case TokenKind::kEnd: return Status::kSyntax;  // never closed
        case TokenKind::kClose: return Status::kOk;
        case TokenKind::kOpen: {
          // The depth grows by one for each level of braces. Conditional checks it before
          // recursing, which bounds the use of the call stack on deeply nested input.
          const Status s = Conditional(depth + 1);
          if (!Ok(s)) return s;
          break;
        }
        case TokenKind::kWord: {
          const Status s = Word(token.text);
          if (!Ok(s)) return s;
          break;
        }
      }
    }
  }

  // Gives back the position of the new step rather than a pointer, since later appends may move
  // the vector's storage. The step limit counts the jumps too.
  Status Append(CalculatorOp op, double number, size_t* index) {
    if (steps_->size() >= static_cast<size_t>(kMaxCalculatorSteps)) return Status::kSyntax;
    if (index != nullptr) *index = steps_->size();
    steps_->push_back(CalculatorStep{op, 0, number});
    return Status::kOk;
  }

  // Numbers are tried before operators. An ignored word leaves no step, so Execute does not meet
  // kIgnored in a parsed program.
  Status Word(std::string_view word) {
    double number = 0.0;
    switch (ReadNumber(word, &number)) {
      case NumberRead::kNumber: return Append(CalculatorOp::kNumber, number, nullptr);
      case NumberRead::kOutOfRange: return Status::kSyntax;
      case NumberRead::kNotNumber: break;
    }
    const CalculatorOp op = LookUpOperator(word);
    // Unknown words, and if or ifelse without their procedures, do nothing.
    if (op == CalculatorOp::kIgnored) return Status::kOk;
    return Append(op, 0.0, nullptr);
  }

  // A procedure just opened: { a } if, or { a } { b } ifelse.
  Status Conditional(int32_t depth) {
    // Emits the test before the body, because the word that tells if from ifelse comes after it.
    // "{ 1 } { 2 } ifelse" at the start of a program gives 0: jump unless to 3, 1: number 1, 2:
    // jump to 4, 3: number 2. Target 4 is one past the last step, which ends the run.
    if (depth > kMaxCalculatorNesting) return Status::kSyntax;
    size_t test = 0;
    Status s = Append(CalculatorOp::kJumpUnless, 0.0, &test);
    if (!Ok(s)) return s;
    s = Procedure(depth);
    if (!Ok(s)) return s;
    const Token next = lexer_.Next();
    if (next.kind == TokenKind::kWord && next.text == "if") {
      (*steps_)[test].target = static_cast<int32_t>(steps_->size());
      return Status::kOk;
    }
    if (next.kind != TokenKind::kOpen) return Status::kSyntax;
    // The jump ends the first body and must be appended before the test's target is set, so that a
    // false condition lands behind it, on the second body.
    size_t skip = 0;
    s = Append(CalculatorOp::kJump, 0.0, &skip);
    if (!Ok(s)) return s;
    (*steps_)[test].target = static_cast<int32_t>(steps_->size());
    s = Procedure(depth);
    if (!Ok(s)) return s;
    const Token word = lexer_.Next();
    if (word.kind != TokenKind::kWord || word.text != "ifelse") return Status::kSyntax;
    (*steps_)[skip].target = static_cast<int32_t>(steps_->size());
    return Status::kOk;
  }

  Lexer lexer_;
  std::vector<CalculatorStep>* steps_;
};

// ---- Running ----

struct Value {
  double number = 0.0;
  bool boolean = false;
};

// Truncated toward zero into 32 bits; the stack holds finite values only.
int32_t ToInt(double v) {
  // Values beyond the range stick to its ends, since converting such a double to int32_t is
  // undefined in C++. 2.9 gives 2 and -2.9 gives -2.
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

double Degrees(double radians) { return radians * 180.0 / std::numbers::pi; }
// The angle is reduced to less than one turn before it is scaled, which keeps large angles exact
// for longer: 450 becomes 90 degrees, then pi/2.
double Radians(double degrees) { return std::fmod(degrees, 360.0) * std::numbers::pi / 180.0; }

double Ceiling(double v) {
  // A fraction of at most 0.0001 above an integer counts as that integer.
  const double whole = std::trunc(v);
  // For negative values the difference is zero or less, so truncation already gives the ceiling:
  // -1.5 gives -1. 2.5 gives 3, and 2.00005 gives 2.
  return v - whole > 0.0001 ? whole + 1.0 : whole;
}

// A positive s shifts left and a negative one right. The left shift works on unsigned bits and
// returns to signed, so 1 shifted by 31 gives -2147483648.
double Bitshift(int32_t x, int32_t s) {
  // Shifts of 32 places or more leave no bit of a 32-bit value.
  if (s > 0) return s >= 32 ? 0.0 : static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(x) << s));
  // Widened before negating, because the negation of INT32_MIN does not fit 32 bits. The right
  // shift keeps the sign: -8 shifted by -1 gives -4.
  const int64_t right = -static_cast<int64_t>(s);
  if (right >= 32) return x < 0 ? -1.0 : 0.0;
  return static_cast<double>(x >> right);
}

// Works directly on the caller's vector, which must outlive it; Run reads the results from there.
// Top and Pop do not check for an empty stack, so callers ask Has first.
class Machine {
 public:
  explicit Machine(std::vector<Value>* stack) : s_(*stack) {}

  bool Has(size_t n) const { return s_.size() >= n; }
  Value& Top(size_t below = 0) { return s_[s_.size() - 1 - below]; }

  // Non-finite results are dropped; false only when the stack is full.
  bool Push(double number, bool boolean = false) {
    // Returning true lets the program go on. The operands are already popped by then, so "1 0 div"
    // leaves nothing on the stack.
    if (!std::isfinite(number)) return true;
    if (s_.size() >= static_cast<size_t>(kMaxCalculatorStack)) return false;
    s_.push_back(Value{number, boolean});
    return true;
  }
  bool PushBool(bool b) { return Push(b ? 1.0 : 0.0, true); }
  Value Pop() {
    const Value v = s_.back();
    s_.pop_back();
    return v;
  }

  // One operator; false when the stack would overflow.
  bool Execute(CalculatorOp op);

 private:
  bool Unary(CalculatorOp op);
  bool Binary(CalculatorOp op);
  bool Copy();
  bool Index();
  void Roll();

  std::vector<Value>& s_;
};

// Duplicates the top n values in their order: 3 5 with "2 copy" becomes 3 5 3 5. A count that is
// not positive or exceeds the stack is popped and copies nothing.
bool Machine::Copy() {
  const int32_t n = ToInt(Pop().number);
  if (n <= 0 || static_cast<size_t>(n) > s_.size()) return true;
  // Tested before the first copy, so an overflow leaves no partial group behind.
  if (s_.size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxCalculatorStack)) return false;
  const size_t first = s_.size() - static_cast<size_t>(n);
  s_.reserve(s_.size() + static_cast<size_t>(n));  // the copies read the vector they grow
  for (size_t i = 0; i < static_cast<size_t>(n); ++i) s_.push_back(s_[first + i]);
  return true;
}

// Copies the value n places below the top, counted after n is popped: 10 20 30 with "2 index"
// pushes 10, and "0 index" acts as dup. An n outside the stack pushes 0 in its place, so the depth
// stays what the program expects.
bool Machine::Index() {
  const int32_t n = ToInt(Pop().number);
  if (n < 0 || static_cast<size_t>(n) >= s_.size()) return Push(0.0);
  const Value v = Top(static_cast<size_t>(n));
  s_.push_back(v);  // room: n itself was popped
  return true;
}

void Machine::Roll() {
  // Both operands are read in place, not popped, so when the group is missing they stay on the
  // stack. The caller has checked that there are two, which keeps size() - 2 from wrapping.
  const int32_t n = ToInt(Top(1).number);
  const int32_t j = ToInt(Top().number);
  if (n < 0 || static_cast<size_t>(n) > s_.size() - 2) return;  // the group is not there
  s_.resize(s_.size() - 2);
  if (n == 0) return;
  // Brings j into 0..n-1, as % keeps the sign of j. With n = 3 and j = -1 the shift is 2, and 1 2
  // 3 becomes 2 3 1; with j = 1 it becomes 3 1 2.
  const int64_t shift = ((static_cast<int64_t>(j) % n) + n) % n;
  std::rotate(s_.end() - n, s_.end() - shift, s_.end());
}

// Needs one operand, which Execute has checked. Apart from a logical not, the results are plain
// numbers, even when the operand was a boolean.
bool Machine::Unary(CalculatorOp op) {
  const Value v = Pop();
  const double x = v.number;
  switch (op) {
    case CalculatorOp::kNeg: return Push(-x);
    case CalculatorOp::kAbs: return Push(std::fabs(x));
    case CalculatorOp::kCeiling: return Push(Ceiling(x));
    case CalculatorOp::kFloor: return Push(std::floor(x));
    // Halves go up: 2.5 gives 3 and -2.5 gives -2.
    case CalculatorOp::kRound: return Push(std::floor(x + 0.5));
    case CalculatorOp::kTruncate: return Push(std::trunc(x));
    case CalculatorOp::kCvi: return Push(ToInt(x));
    case CalculatorOp::kCvr: return Push(x);
    case CalculatorOp::kSqrt: return Push(std::sqrt(x));
    case CalculatorOp::kSin: return Push(std::sin(Radians(x)));
    case CalculatorOp::kCos: return Push(std::cos(Radians(x)));
    // The NAN is what makes Push drop the result for zero and negative operands.
    case CalculatorOp::kLn: return Push(x > 0.0 ? std::log(x) : NAN);
    case CalculatorOp::kLog: return Push(x > 0.0 ? std::log10(x) : NAN);
    // The flag chooses the meaning: not of true is false, while not of the number 5 flips its bits
    // and gives -6.
    case CalculatorOp::kNot: return v.boolean ? PushBool(x == 0.0) : Push(~ToInt(x));
    default: return true;
  }
}

bool Machine::Binary(CalculatorOp op) {
  // The right operand lies on top and comes off first, so "7 2 sub" computes 7 - 2.
  const Value b = Pop();
  const Value a = Pop();
  const double u = a.number;
  const double v = b.number;
  // Both operands must be booleans for a logical result; a boolean paired with a number goes
  // through the bitwise branch and gives a number.
  const bool logical = a.boolean && b.boolean;
  switch (op) {
    case CalculatorOp::kAdd: return Push(u + v);
    case CalculatorOp::kSub: return Push(u - v);
    case CalculatorOp::kMul: return Push(u * v);
    case CalculatorOp::kDiv: return Push(v != 0.0 ? u / v : NAN);
    case CalculatorOp::kIdiv: return Push(v != 0.0 ? std::trunc(u / v) : NAN);
    case CalculatorOp::kMod: {
      // In 64 bits, since INT32_MIN % -1 overflows in 32. The remainder takes the sign of the
      // dividend: "-5 3 mod" gives -2. A divisor that truncates to 0 gives no result.
      const int64_t x = ToInt(u);
      const int64_t y = ToInt(v);
      return Push(y != 0 ? static_cast<double>(x % y) : NAN);
    }
    case CalculatorOp::kAtan: {
      if (u == 0.0 && v == 0.0) return true;
      double angle = Degrees(std::atan2(u, v));
      // atan2 gives -180 to 180 degrees and the language wants 0 up to 360: "-1 0 atan" turns from
      // -90 into 270.
      if (angle < 0.0) angle += 360.0;
      // A tiny negative angle plus 360 can round to exactly 360, which has to read as 0.
      if (angle >= 360.0) angle = 0.0;
      return Push(angle);
    }
    // A negative base with a fractional exponent gives NaN, which Push drops.
    case CalculatorOp::kExp: return Push(std::pow(u, v));
    case CalculatorOp::kEq: return PushBool(u == v);
    case CalculatorOp::kNe: return PushBool(u != v);
    case CalculatorOp::kGt: return PushBool(u > v);
    case CalculatorOp::kGe: return PushBool(u >= v);
    case CalculatorOp::kLt: return PushBool(u < v);
    case CalculatorOp::kLe: return PushBool(u <= v);
    case CalculatorOp::kAnd:
      return logical ? PushBool(u != 0.0 && v != 0.0) : Push(ToInt(u) & ToInt(v));
    case CalculatorOp::kOr:
      return logical ? PushBool(u != 0.0 || v != 0.0) : Push(ToInt(u) | ToInt(v));
    case CalculatorOp::kXor:
      return logical ? PushBool((u != 0.0) != (v != 0.0)) : Push(ToInt(u) ^ ToInt(v));
    case CalculatorOp::kBitshift: return Push(Bitshift(ToInt(u), ToInt(v)));
    default: return true;
  }
}

// Checks the operand count before dispatching, so an operator with too few operands leaves the
// stack as it is and the run goes on.
bool Machine::Execute(CalculatorOp op) {
  switch (op) {
    case CalculatorOp::kTrue: return PushBool(true);
    case CalculatorOp::kFalse: return PushBool(false);
    case CalculatorOp::kPop:
      if (Has(1)) s_.pop_back();
      return true;
    case CalculatorOp::kExch:
      if (Has(2)) std::swap(Top(), Top(1));
      return true;
    case CalculatorOp::kDup:
      if (!Has(1)) return true;
      return Push(Top().number, Top().boolean);
    case CalculatorOp::kCopy: return Has(1) ? Copy() : true;
    case CalculatorOp::kIndex: return Has(1) ? Index() : true;
    case CalculatorOp::kRoll:
      if (Has(2)) Roll();
      return true;
    case CalculatorOp::kNeg: case CalculatorOp::kAbs: case CalculatorOp::kCeiling: case CalculatorOp::kFloor:
    case CalculatorOp::kRound: case CalculatorOp::kTruncate: case CalculatorOp::kCvi: case CalculatorOp::kCvr:
    case CalculatorOp::kSqrt: case CalculatorOp::kSin: case CalculatorOp::kCos: case CalculatorOp::kLn:
    case CalculatorOp::kLog: case CalculatorOp::kNot:
      return Has(1) ? Unary(op) : true;
    // Whatever is not listed above is taken as binary and loses two operands. A new operator with
    // one operand therefore needs its own entry in the list.
    default:
      return Has(2) ? Binary(op) : true;
  }
}

}  // namespace

Status CalculatorProgram::Parse(const uint8_t* bytes, int32_t length, CalculatorProgram* out) {
  if (out == nullptr) return Status::kSyntax;
  // Cleared first, so a failed parse leaves an empty program and not the previous one. The new
  // steps are built aside and moved in on success.
  out->steps_.clear();
  if (bytes == nullptr || length <= 0) return Status::kSyntax;
  std::vector<CalculatorStep> steps;
  Parser parser(bytes, length, &steps);
  const Status s = parser.Program();
  if (!Ok(s)) return s;
  out->steps_ = std::move(steps);
  return Status::kOk;
}

Status CalculatorProgram::Run(const std::vector<double>& inputs, std::vector<double>* stack) const {
  if (stack == nullptr) return Status::kSyntax;
  stack->clear();
  std::vector<Value> values;
  // This reserves capacity for typical growth; the limit itself is kept by Push.
  values.reserve(std::min<size_t>(inputs.size() + 32, kMaxCalculatorStack));
  Machine machine(&values);
  Status result = Status::kOk;
  for (double input : inputs) {
    // A non-finite input is replaced by 0 here, because Push would drop it and the inputs above
    // would slide into its position.
    if (!machine.Push(std::isfinite(input) ? input : 0.0)) {
      result = Status::kSyntax;
      break;
    }
  }
  // Jumps only go forward, so a run is at most one pass over the steps.
  size_t pc = 0;
  while (Ok(result) && pc < steps_.size()) {
    const CalculatorStep& step = steps_[pc];
    switch (step.op) {
      case CalculatorOp::kNumber:
        if (!machine.Push(step.number)) result = Status::kSyntax;
        ++pc;
        break;
      case CalculatorOp::kJump: pc = static_cast<size_t>(step.target); break;
      case CalculatorOp::kJumpUnless: {
        // A missing condition counts as false.
        const bool taken = machine.Has(1) && ToInt(machine.Pop().number) == 1;
        pc = taken ? pc + 1 : static_cast<size_t>(step.target);
        break;
      }
      default:
        if (!machine.Execute(step.op)) result = Status::kSyntax;
        ++pc;
        break;
    }
  }
  // Copied after a failure as well, so the caller can still use the values reached by then. The
  // boolean flags are lost here: true comes out as 1.
  stack->reserve(values.size());
  for (const Value& v : values) stack->push_back(v.number);
  return result;
}
