#include "imagecodec/image_size.h"

namespace imagecodec {

bool CheckedImageSize(int64_t width, int64_t height, int64_t components, int64_t bits, int64_t limit,
                      ImageSizeTD* size) {
  if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX) return false;
  if (components < 1 || components > kMaxSizedComponents || bits < 1 || bits > kMaxSizedBits) return false;
  if (limit < 1) return false;
  // Below 2^41: width, components and bits are bounded above.
  const int64_t rowBytes = (width * components * bits + 7) / 8;
  if (rowBytes > limit || height > limit / rowBytes) return false;
  if (width > limit / height) return false;
  size->pixels = width * height;
  size->rowBytes = rowBytes;
  size->bytes = rowBytes * height;
  return true;
}

bool DataCanGive(int64_t present, int64_t expansion, int64_t needed) {
  if (needed <= 0 || expansion <= 0) return true;
  if (present <= 0) return false;
  // Rounded up without adding to `needed`, which may be as large as any.
  return present >= needed / expansion + (needed % expansion != 0 ? 1 : 0);
}

}  // namespace imagecodec
