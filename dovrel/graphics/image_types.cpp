/*
 * Releases an image's byte data and clip keys, and exchanges its data buffer with a caller's.
 */
#include "graphics/image_types.h"

#include <cstdlib>

void FreeImageData(ImgTD* image) {
  if (image == nullptr) return;
  FreeByteBuffer(&image->data);
  std::free(image->clipKeys);
  image->clipKeys = nullptr;
  image->clipKeyCount = 0;
}

void ReplaceImageData(ImgTD* image, OwnedByteBuffer* bytes) { SwapByteBuffers(&image->data, bytes->get()); }
