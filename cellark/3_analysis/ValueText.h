#pragma once
// What a text reads as when table columns are told apart: a value (a number
// in any of the shapes a table prints one), a note mark, a bracket alone.

#include <string>

// A number as the number reader takes it, a date, a code of digits, and the
// shapes the reader leaves as text yet a table prints as values: a
// percentage, a signed value, a bracketed value, a range of two values
// ("12.0–14.5"), a code of digits grouped by brackets and dashes ("(405)
// 680-3701"), a dash standing for no value. A bracket that opens or closes
// counts with the value it holds ("(12.0", "14.5)"). Spaces at the edges do
// not count.
bool IsValueText(const std::u16string& text);

// A mark that refers a value to its note: a digit or letter or two in
// brackets, "(1)", "(a)", or its opening part when the page drew the
// closing bracket apart ("(1"). Beside a value it belongs to it.
bool IsNoteMark(const std::u16string& text);

// An opening or a closing bracket alone (spaces at the edges aside): it
// belongs to the value it touches.
bool IsOpeningBracket(const std::u16string& text);
bool IsClosingBracket(const std::u16string& text);

// Leader dots at the end of a text ("Total ........", "Male. . . ."):
// three points or more, single spaces between them allowed, leading the
// eye from a row's label to its values. They end the label's cell.
bool EndsWithLeader(const std::u16string& text);

// A number grouped in thousands by commas, complete in itself
// ("1,204,550", "-12,080.5", "(4,952.71)"): a space never continues it, so
// two of them side by side are two values however near they stand.
bool IsGroupedNumber(const std::u16string& text);

// An ordinal's suffix, "st", "nd", "rd" or "th" in either case.
bool IsOrdinalSuffix(char16_t first, char16_t second);

// An ordinal, "1st", "23rd", "8TH": a position or a rank, which a table
// prints as a value of its own column. Edge spaces aside.
bool IsOrdinalText(const std::u16string& text);

// A value for the side-by-side rule, wherever texts of a row are parted:
// what the value rule reads as one, or an ordinal.
bool IsSideValue(const std::u16string& text);
