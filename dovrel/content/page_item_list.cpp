/*
 * Frees what one item owns; a path's pointers are not reset afterwards.
 */
#include "content/page_item_list.h"

#include <cstdlib>

#include "graphics/image_types.h"

void FreePageImage(ImgTD& image) noexcept { FreeImageData(&image); }

void FreePagePath(GraphicGroupTD& path) noexcept {
  std::free(path.segments);
  std::free(path.clipIndices);
}
