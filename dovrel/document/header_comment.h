#pragma once
// The comment lines between the file header and the first object
// (Pdf_CheckHeaderComment, Pdf_GetHeaderComment, Pdf_GetHeaderCommentStream
// in <dovrel/pdf_api.h>).
//
// The comment starts at the first '%' after the eight header bytes and runs
// to the first line that starts with a digit 1-9 (the first object's
// number); CR, LF and spaces after a line end belong to it.

#include <cstdint>

// Where the reading of the comment starts: just after "%PDF-1.x".
constexpr int64_t kHeaderCommentStart = 8;
