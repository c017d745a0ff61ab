#pragma once
// Showing text: Tj, TJ and the quote operators turn the working run of a
// text object into finished runs on the page's text-run list, measured and
// placed. A shown string does not move the text matrix: the next run starts
// at the text matrix after a positioning operator, else where the page's
// previous run ended.

#include <cstdint>
#include <string>
#include <string_view>

#include <dovrel/pdf_content.h>

#include "bytes/status.h"

struct ContentContextTD;
class RunBufferPoolTD;
struct TextOperandsTD;

// Tj, TJ, ' and ". For TJ the run's bytes hold the array's raw text.
// kOperandCount (" without two numbers, a hexadecimal string without a
// font); kNoMemory.
Status ShowTextOperator(ContentContextTD* ctx, TxtTD* run, const std::string& op, TextOperandsTD* ops);

// Empties the run's buffers (the bytes belong to the finished copy) and
// zeroes its counts, origin, advance and flags; names, font, colours and
// matrix stay.
TxtTD* ResetTextRun(TxtTD* run);

// The bytes of a string operand become the run's (replacing what it held,
// the block taken from the pool), with room to spare and a NUL after them.
// kNoMemory when the block cannot be had.
Status SetTextRunBytes(RunBufferPoolTD& buffers, TxtTD* run, std::string_view bytes);
// An odd number of hexadecimal digits gets a final 0 (white space between
// the digits does not count).
void PadHexDigits(std::string* digits);
