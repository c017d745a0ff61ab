/*
 * Gathers the operands that come before an operator and turns their text into values. PushNumber
 * fills the slots in token order, and Float and Int read them back by index, giving 0 for an index
 * outside the slots. Trouble is only noted, in count and spoiled, so whoever runs the operator has
 * to ask Overflowed first.
 */
#include "content/content_operands.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "object/decimal_text.h"
#include "object/tokenizer.h"

void OperandAreaTD::ClearNumbers() {
  for (double& number : numbers) number = 0.0;
  // A terminator in the first byte is enough to empty the text; the bytes after it are stale.
  firstNumberText[0] = '\0';
  count = 0;
  spoiled = 0;
}

void OperandAreaTD::Clear() {
  ClearNumbers();
  name[0] = '\0';
  lastName[0] = '\0';
  afterOCTag = 0;
}

void OperandAreaTD::PushNumber(const std::string& token) {
  const bool fits = token.size() < static_cast<size_t>(kOperandSlotBytes) && count >= 0 && count < kOperandSlots;
  // A token that will not be stored is not converted; the overload repeats the same tests, so the
  // 0.0 never reaches a slot.
  PushNumber(token, fits ? ConvertTextToDouble(token.c_str()) : 0.0);
}

void OperandAreaTD::PushNumber(const std::string& token, double value) {
  if (token.size() >= static_cast<size_t>(kOperandSlotBytes)) {
    spoiled = 1;  // no operand holds it: the operator it belongs to is skipped
  } else if (count >= 0 && count < kOperandSlots) {
    numbers[count] = value;
    if (count == 0) {
      std::memcpy(firstNumberText, token.data(), token.size());
      firstNumberText[token.size()] = '\0';
    }
  }
  // Stops one past the slots: the tenth number makes count 10, which Overflowed reports, and later
  // ones leave it there, so it cannot wrap.
  if (count < kOperandSlots + 1) count += 1;
}

float OperandAreaTD::Float(int32_t i) const {
  if (i < 0 || i >= kOperandSlots) return 0.0f;
  return ConvertDoubleToFloat(numbers[i]);
}

int32_t OperandAreaTD::Int(int32_t i) const {
  if (i < 0 || i >= kOperandSlots) return 0;
  // As the text's integer part reads: truncated towards zero, saturated.
  const double whole = std::trunc(numbers[i]);
  // Clamped before the cast, since converting an out-of-range double to int32_t is undefined:
  // 3000000000 gives 2147483647, and -2.7 gives -2.
  if (whole >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (whole <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(whole);
}

float OperandFloat(const char* text) { return ConvertDoubleToFloat(ConvertTextToDouble(text)); }

int32_t OperandInt(const char* text) { return ConvertTextToInt(text); }

bool IsContentNumber(const std::string& token) {
  size_t i = 0;
  if (!token.empty() && token[0] == '-') i = 1;
  if (i >= token.size()) return false;
  for (; i < token.size(); ++i) {
    const char c = token[i];
    // Points are not counted, so "1.2.3" and "." pass, while "+5", "--5" and a lone "-" fail.
    if ((c < '0' || c > '9') && c != '.') return false;
  }
  return true;
}

bool ReadContentNumberText(const std::string& token, double* value) {
  const char* p = token.data();
  const char* end = p + token.size();
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  // The short reader gets the digits without their sign; the fallback below converts the whole
  // token, sign included, so it must not negate again.
  if (ReadShortDecimal(p, end, value)) {
    if (negative) *value = -*value;
    return true;
  }
  if (!IsContentNumber(token)) return false;
  *value = ConvertTextToDouble(token.c_str());
  return true;
}
