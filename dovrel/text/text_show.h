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

struct DocContextTD;
struct TextOperandsTD;
struct FontTD;

// Tj, TJ, ' and ". For TJ the run's bytes hold the array's raw text. 0;
// 1001 (" without two numbers, a hexadecimal string without a font); 5000.
int ShowTextOperator(DocContextTD* ctx, TxtTD* run, const std::string& op, TextOperandsTD* ops);

// The graphics state's text, line and colour values into the run; with the
// matrix flag the run's text matrix becomes text matrix x CTM first.
void CopyStateToTextRun(DocContextTD* ctx, TxtTD* run, int32_t withMatrix);
// Places the run at the end of the page's last run.
void ContinueFromPreviousRun(DocContextTD* ctx, TxtTD* run);
// Places the run after the page's last run, within one TJ array.
void ContinueWithinTextArray(DocContextTD* ctx, TxtTD* run);
// Appends a copy of the run to the page's list (the bytes and positions go
// with it) and resets the run. 0 or 5000.
int FinishTextRun(DocContextTD* ctx, TxtTD* run, int32_t* made);
// Empties the run's buffers (the bytes belong to the finished copy) and
// zeroes its counts, origin, advance and flags; names, font, colours and
// matrix stay.
TxtTD* ResetTextRun(TxtTD* run);

// The bytes of a string operand become the run's (replacing what it held),
// with room to spare and a NUL after them. 0 or 5000.
int SetTextRunBytes(DocContextTD* ctx, TxtTD* run, std::string_view bytes);
// An odd number of hexadecimal digits gets a final 0 (white space between
// the digits does not count).
void PadHexDigits(std::string* digits);
// The font at a font-list index; null when the list has none there.
FontTD* FontAtIndex(const DocContextTD* ctx, int32_t index);
