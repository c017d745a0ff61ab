/*
 * Frees image data before the underlying vector drops or replaces its elements.
 */
#include "document/page_image_list.h"

#include <utility>

#include "graphics/image_types.h"

PageImageListTD& PageImageListTD::operator=(PageImageListTD&& other) noexcept {
  // The cast selects the vector overload; without it this operator would call itself.
  return *this = static_cast<std::vector<ImgTD>&&>(other);
}

PageImageListTD& PageImageListTD::operator=(std::vector<ImgTD>&& images) noexcept {
  if (&images == this) return *this;
  Clear();
  std::vector<ImgTD>::operator=(std::move(images));
  return *this;
}

void PageImageListTD::Clear() noexcept {
  for (ImgTD& image : *this) FreeImageData(&image);
  clear();
}
