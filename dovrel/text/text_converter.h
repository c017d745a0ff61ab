#pragma once
// The page text converter: the character-set converter that run decoding
// opens with the first run it converts and that stays open until the
// document ends.

#include <cstdint>

#include "glyphmor/glyphmor.h"

struct PageTextConverterTD {
  TextConverterTD block{};
  ConverterTargetTD target{};
  ConverterSourceTD source{};
  char encodingName[256] = {};   // the open options' output encoding, saved once
  char languageName[256] = {};
  int32_t converterWords[4] = {};
  int16_t converterShort = 0;
  int32_t openCount = 0;         // 1 once the converter has opened
  bool utf16Target = false;      // the encoding name is "UTF-16"
};

// Closes the converter when it is open and sets the open count to 0.
void CloseTextConverter(PageTextConverterTD* converter);
