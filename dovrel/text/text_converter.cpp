/*
 * Closes a converter that opened or still holds state; null is ignored.
 */
#include "text/text_converter.h"

void CloseTextConverter(PageTextConverterTD* converter) {
  if (converter == nullptr) return;
  if (converter->openCount > 0 || converter->block.state != nullptr) Glyphmor_Close(&converter->block);
  converter->openCount = 0;
}
