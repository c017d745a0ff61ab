#pragma once
// Small byte operations on text: hex text to bytes, substring test,
// blanking UTF-16 controls, mapping single-byte codes through a font's
// tables, and the converter descriptor's defaults.

#include <cstdint>
#include <string>

#include "bytes/status.h"

struct ByteBufferTD;
struct FontTD;
struct TxtTD;

// Empties out and appends one byte per pair of hex digits among the first
// count characters of text (other characters skipped, an odd last digit
// dropped). A 0x5C byte is doubled for a font decoded through its code table.
// Answers the number of bytes put out.
int32_t HexTextToBytes(const FontTD* font, std::string* out, const char* text, int32_t count);

// Whether pattern occurs in text (an empty pattern always does).
[[nodiscard]] bool ContainsSubstring(const std::string& text, const std::string& pattern);

// UTF-16BE units 0x0002, 0x0007, 0x0008 and 0x0019 become spaces (even,
// non-empty buffers only).
void BlankControlUnits(ByteBufferTD* buffer);

// Where converted text ends: an encoding that holds every character, or an
// 8-bit one in which a few letters are spelled with plain ones.
enum class TextTarget { kUnicode, kEightBit };
// The UTF-16 and UTF-8 names are kUnicode; every other name kEightBit.
[[nodiscard]] TextTarget TextTargetFor(const char* encodingName);

// Rewrites the run's bytes as UTF-16BE through the font's code table and
// Unicode table: two bytes per byte, four for a table value of two units.
// For an 8-bit target a few bytes (0xDF, 0xFE, 0xAA, 0xE2, 0x84, 0x8A,
// 0x92, 0x95) become plain letters or marks first. *mapped tells whether
// some byte went through the tables; kNoMemory when memory runs out.
[[nodiscard]] Status MapCodesThroughUnicodeTable(TxtTD* run, const FontTD* font, TextTarget target, bool* mapped);

// Size of the converter-open descriptor and the defaults it starts with.
constexpr int32_t kConverterDescriptorSize = 288;
void SetConverterDescriptorDefaults(uint8_t* descriptor);
