#pragma once
// Conversion of PDF text strings (PDFDocEncoding, or UTF-16 with a byte-order
// mark, or a "D:" date) to the caller's output encoding.
//
// This is the small built-in form: it produces "UTF-16" (also spelled
// "UTF-16LE", "ISO-10646-UCS-2", "UCS-2"; little-endian units, no mark) and
// "UTF-8". Other target names leave the bytes as they are.

#include <cstdint>
#include <string>

struct FileContextTD;

// Converts the first *n bytes of text in place; *n receives the new count.
// Nothing happens when *n is below 1. Answers 0.
int ConvertTextString(std::string* text, FileContextTD* ctx, int32_t* n, const char* targetEncoding);
