#pragma once
// Escape handling for the bodies of PDF strings once they have been read.
// Each function rewrites the string in place and updates the byte count n;
// none of them fails.

#include <cstdint>
#include <string>

// Full literal-string escapes: \n \r \t \b \f \( \) \\, octal \ddd, and
// backslash line continuations. Other escapes keep both characters.
void UnescapeLiteralString(std::string* text, int32_t* n);

// The subset that survives decryption: \n \r \t \f \( \) \\ and line
// continuations; octal digits and \b stay as written.
void UnescapeLiteralBasic(std::string* text, int32_t* n);

// Undoes the doubling of backslashes and the \r \n \f forms at even byte
// positions, as they occur in UTF-16 text strings.
void UnescapeUtf16String(std::string* text, int32_t* n);
