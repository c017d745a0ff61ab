#pragma once
// Working buffers of the per-run text steps (measuring a shown string,
// decoding a run). Their contents live for one call; the buffers are kept
// from run to run so a page of many runs does not allocate them anew for
// each.

#include <cstdint>
#include <string>
#include <vector>

struct TextScratchTD {
  std::vector<float> running;          // AdvanceTextMatrix: spacing and width after each glyph
  std::vector<uint8_t> bytes;          // DecodeTextRun: the run's bytes being converted
  std::vector<uint16_t> units;         // DecodeTextRun: UTF-16 units decoded here
  std::vector<int32_t> glyphOfUnit;    // DecodeTextRun: the glyph each unit came from
  std::vector<uint32_t> values;        // DecodeTextRun: the values of one ToUnicode lookup
  std::string arrayText;               // ShowTextArray: the shown array, read element by element
  std::string operand;                 // one shown string's bytes as read
  std::string hexBytes;                // the bytes a hexadecimal string gives
};
