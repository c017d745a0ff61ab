#pragma once
// Values of font dictionaries as the font readers take them. The readers
// answer as the token walks they replace did: a reference is followed one
// step (its object's body is the value), and a value of the wrong kind
// gives what its first token gave (a reference "N G R" read where a number
// belongs counts as the number N).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <dovrel/pdf_basic_types.h>

#include "object/pdf_value.h"
#include "object/object_resolver.h"

struct DocContextTD;

// The value at the reader's position: just after a key, or just after the
// "obj" of the object the caller entered. Parsed with that object's
// identity (its strings decrypted with its key).
[[nodiscard]] ResolvedValue ParseValueHere(DocContextTD* ctx);

// How a reference that leads nowhere counts.
enum class Unreached {
  kAbsent,  // as if the key were not there
  kFails,   // the reader fails with the code of entering the object
};

// What a value stands for, as a reader handed the value got it: the body
// of the object a reference names (a reference to object 0 or below is no
// reference), else the value itself. *code is 0, or the code of entering an
// object that cannot be reached (the value is then null).
class FontValue {
 public:
  FontValue(DocContextTD* ctx, const PdfValue& value, const ObjRefTD& within);

  const PdfValue& get() const { return *value_; }
  const PdfValue* operator->() const { return value_; }
  const PdfValue& operator*() const { return *value_; }
  // Whether the value was a reference that could not be followed.
  bool unreached() const { return code_ != 0; }
  int code() const { return code_; }
  // The object the value lies in (its strings' key, and where it was read).
  const ObjRefTD& object() const { return object_; }
  // The object's reference when the value was one; {0, 0} otherwise.
  const ObjRefTD& reference() const { return reference_; }

 private:
  std::shared_ptr<const PdfValue> held_;
  const PdfValue* value_ = &NullValue();
  ObjRefTD object_{};
  ObjRefTD reference_{};
  int code_ = 0;
};

// The number the value's first token gave: a number, or a reference's
// object number. False for other values.
bool LeadingNumber(const PdfValue& value, double* number);
// As ReadNumberValue made it: a float (mode of the real readers) and an
// integer (truncated, saturated).
bool LeadingFloat(const PdfValue& value, float* number);
bool LeadingInt(const PdfValue& value, int32_t* number);
// The text of the value's first token: a name without its '/', a number's
// digits (a real in its shortest form), "<<", "[", "(", "true", ...
std::string LeadingText(const PdfValue& value);

// The tokens a value was written as, for the readers of number and name
// arrays whose answers depend on where each token stands (Widths, W,
// Differences, FontMatrix): containers open and close, a reference gives its
// two numbers and "R", and a string stands as one token (its bytes are not
// read as tokens). The list ends with kEnd, where the value ends.
enum class ValueTokenKind { kNumber, kName, kOpenArray, kCloseArray, kOpenDict, kCloseDict, kOther, kEnd };

struct ValueTokenTD {
  ValueTokenKind kind = ValueTokenKind::kEnd;
  float real = 0.0f;          // a number as the real readers took it
  int32_t integer = 0;        // a number's integer part, as atoi took it (0 for other tokens)
  std::string_view name{};    // a name's text (without '/'); valid while the value lives
};

[[nodiscard]] std::vector<ValueTokenTD> ValueTokens(const PdfValue& value);
