#pragma once
// Passing over values with raw tokens, so that keys of nested dictionaries,
// arrays and strings are never taken for the object's own.

#include <istream>
#include <string>

#include "bytes/status.h"

// Passes over the rest of an array whose "[" was read (nested arrays,
// dictionaries and strings included). kOk, kNone when the object ends
// first ("endobj" or "obj" met), or a read failure.
[[nodiscard]] Status SkipArray(std::istream* in);
// The same for a dictionary whose "<<" was read.
[[nodiscard]] Status SkipDictionary(std::istream* in);
// Passes over a literal string whose "(" was read. kOk or a read failure.
[[nodiscard]] Status SkipLiteralString(std::istream* in);

// A raw token that begins a '%' comment, and passing over the rest of its
// line (the tokenizer may have taken the line end already).
bool IsRawComment(const std::string& token);
[[nodiscard]] Status SkipCommentRest(std::istream* in);
