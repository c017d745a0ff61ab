#pragma once
// Reading a string operand out of content bytes: a literal string with its
// escapes resolved, or the digits of a hexadecimal string as they stand.

#include <cstdint>
#include <string>

class FontListTD;

// Reads from *position (just after the opening delimiter) up to the matching
// closing delimiter, which is consumed and not kept, or up to end. Nested
// unescaped delimiter pairs stay in the string. Short octal escapes (one or
// two digits) count only for fonts that take single-byte codes. Answers the
// number of bytes in *out.
int ReadStringOperand(const FontListTD& fonts, int32_t fontIndex, const char* data, char open, char close,
                      std::string* out, int32_t* position, int32_t end);
// Where ReadStringOperand would leave the position, without collecting the
// bytes: for strings that are only passed over.
[[nodiscard]] int32_t SkipStringOperand(const char* data, char open, char close, int32_t position, int32_t end);
