#include "text/text_converter.h"

#include "text/font_types.h"

void CloseTextConverter(TextConverterTD* converter) {
  if (converter == nullptr || converter->openWord <= 0) return;
  converter->descriptor = nullptr;
  converter->openWord = 0;
}
