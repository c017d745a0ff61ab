#pragma once
// The open page's painted and clipping paths in drawing order. The list
// owns each path's segments and clip indices: they are freed with the
// list, or when it is emptied.

#include <vector>

#include <dovrel/pdf_graphics.h>  // GraphicGroupTD

class PagePathListTD : public std::vector<GraphicGroupTD> {
 public:
  PagePathListTD() = default;
  ~PagePathListTD() { Clear(); }
  PagePathListTD(const PagePathListTD&) = delete;
  PagePathListTD& operator=(const PagePathListTD&) = delete;
  PagePathListTD(PagePathListTD&&) noexcept = default;
  PagePathListTD& operator=(PagePathListTD&& other) noexcept;
  // The paths a list was parked in come back; the list's own go first.
  PagePathListTD& operator=(std::vector<GraphicGroupTD>&& paths) noexcept;

  // Frees every path and empties the list (its memory stays for the next
  // page).
  void Clear() noexcept;
};
