#pragma once
// The operands collected before a content operator. Numbers are kept as
// numbers, converted once when they are met; a number token too long for an
// operand, or more numbers than an operator can take, make the operator be
// skipped.

#include <cstdint>
#include <string>

#include "object/decimal_text.h"

constexpr int32_t kOperandSlots = 9;
// Longest number or name operand kept (a longer number spoils the operator;
// a longer name is cut).
constexpr int32_t kOperandSlotBytes = 256;

struct OperandAreaTD {
  double numbers[kOperandSlots] = {};  // 0 beyond those met
  char firstNumberText[kOperandSlotBytes] = {};  // the first number as written ("Do" may take it for a name)
  char name[kOperandSlotBytes] = {};   // the last name operand, without its slash
  char lastName[256] = {};  // the stream's last name operand or unrecognised operator; "Do" falls back on it
  int32_t count = 0;    // numbers met; above kOperandSlots the operator is skipped
  int32_t spoiled = 0;  // a malformed operand was met: the next operator is skipped
  int32_t afterOCTag = 0;  // the name before the last name was /OC (a BDC's optional-content tag)

  void ClearNumbers();  // count 0, numbers zeroed, spoiled cleared
  void Clear();         // numbers and names
  // Stores a number token in the next slot; counts it in any case. A token
  // that does not fit an operand spoils the operator.
  void PushNumber(const std::string& token);
  // The same with the token's value already read (ReadContentNumber).
  void PushNumber(const std::string& token, double value);
  bool Overflowed() const { return count > kOperandSlots || spoiled != 0; }
  // Operand i as a float, or as an integer (truncated, saturated to 32 bits);
  // 0 beyond those met.
  float Float(int32_t i) const;
  int32_t Int(int32_t i) const;
};

// An optional "-" then one or more of digits and ".".
bool IsContentNumber(const std::string& token);
// IsContentNumber and, when true, *value as ConvertTextToDouble reads the
// token: one pass over the bytes for the usual short numbers.
[[nodiscard]] bool ReadContentNumberText(const std::string& token, double* value);
// The same, with most tokens that are no number turned away inline.
[[nodiscard]] inline bool ReadContentNumber(const std::string& token, double* value) {
  // Operators and names are told by their first byte.
  if (token.empty()) return false;
  const char c = token[0];
  if (c != '-' && c != '.' && (c < '0' || c > '9')) return false;
  // The usual short number, read in place.
  const char* begin = token.data() + (c == '-' ? 1 : 0);
  if (ReadShortDecimal(begin, token.data() + token.size(), value)) {
    if (c == '-') *value = -*value;
    return true;
  }
  return ReadContentNumberText(token, value);
}

// Text-to-number conversion of an operand: the longest valid leading
// number, 0 when none.
float OperandFloat(const char* text);
int32_t OperandInt(const char* text);
