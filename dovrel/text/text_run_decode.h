#pragma once
// Decoding a page's text runs: the bytes as shown become text in the
// caller's output encoding (UTF-16 for the converter) through the font's
// ToUnicode map, code table or CMap and the page text converter. The run's
// glyph ends are rewritten to one value per UTF-16 unit of the result.

#include <cstdint>
#include <vector>

#include "bytes/status.h"

struct FontTD;
class PageRunListTD;
struct PageRunTD;
struct TextOutputTD;
class TextRunStoreTD;
struct TextTablesTD;
struct ToUnicodeEntryTD;

// What decoding runs needs: the text tables (fonts, converter, scratch,
// run buffers), the output chosen at open (whose one-shot control bit a
// run hands on), the store of the runs' looks, the runs of the page, and
// whether the page is recorded (spacing then stays in text space).
struct TextDecodeTD {
  TextTablesTD& text;
  TextOutputTD& output;
  const TextRunStoreTD& runStore;
  const PageRunListTD& runs;
  bool recording;
};

// kOk whether the run was converted or stays undecoded (no bytes, or no
// converter for its source); kNoMemory when memory runs out.
Status DecodeTextRun(const TextDecodeTD& decode, PageRunTD* run);
// Every run of the page's list as a finished page has it: character and
// word spacing in page units (not in recording mode) and its bytes decoded.
void FinishRunSpacingAndText(const TextDecodeTD& decode);

// The value a code maps to through sorted ToUnicode entries (0 none); values
// of a multi-value entry go to *out instead; *other receives the value of an
// entry whose source is of the other length.
uint32_t LookupToUnicode(const FontTD* font, const ToUnicodeEntryTD* entries, std::vector<uint32_t>* out,
                         int32_t count, int32_t code, int32_t codeLength, uint16_t* other);
