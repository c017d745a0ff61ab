#pragma once
// Passing over values with raw tokens, so that keys of nested dictionaries,
// arrays and strings are never taken for the object's own.

#include <istream>
#include <string>

#include "bytes/status.h"

// Passes over a literal string whose "(" was read. kOk or a read failure.
[[nodiscard]] Status SkipLiteralString(std::istream* in);

// A raw token that begins a '%' comment, and passing over the rest of its
// line (the tokenizer may have taken the line end already).
bool IsRawComment(const std::string& token);
[[nodiscard]] Status SkipCommentRest(std::istream* in);
