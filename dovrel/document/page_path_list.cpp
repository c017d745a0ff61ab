/*
 * Releases each path's heap arrays before the underlying vector drops or replaces its elements.
 */
#include "document/page_path_list.h"

#include <cstdlib>
#include <utility>

PagePathListTD& PagePathListTD::operator=(PagePathListTD&& other) noexcept {
  return *this = static_cast<std::vector<GraphicGroupTD>&&>(other);
}

PagePathListTD& PagePathListTD::operator=(std::vector<GraphicGroupTD>&& paths) noexcept {
  // Self-assignment would otherwise free the very paths being kept.
  if (&paths == this) return *this;
  Clear();
  std::vector<GraphicGroupTD>::operator=(std::move(paths));
  return *this;
}

void PagePathListTD::Clear() noexcept {
  for (GraphicGroupTD& path : *this) {
    // Both arrays must come from malloc's family; null is ignored.
    std::free(path.segments);
    std::free(path.clipIndices);
  }
  clear();
}
