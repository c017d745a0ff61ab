#pragma once
// A parsed value written back as PDF syntax, for readers that keep a value's
// text rather than the value (the old-style /Dests destinations).

#include <string>

class PdfValue;

// Elements and entries are separated by one space; names keep their #xx
// escapes as parsed; strings come back in parentheses with ( ) \ escaped, or
// as hexadecimal when they were written so; reals in their shortest form.
std::string ValueText(const PdfValue& value);
