#pragma once
// The open page's images and paths, each list in drawing order. A list owns
// what its items point to (an image's data and clip keys, a path's segments
// and clip indices): they are freed with the list, when it is emptied, and
// when other items are moved in.

#include <cstddef>
#include <utility>
#include <vector>

#include <dovrel/pdf_content.h>   // ImgTD
#include <dovrel/pdf_graphics.h>  // GraphicGroupTD

// The free step of each kind of item; the item stays, its parts are gone.
void FreePageImage(ImgTD& image) noexcept;
void FreePagePath(GraphicGroupTD& path) noexcept;

template <typename Item, void (*FreeItem)(Item&) noexcept>
class PageItemListTD : public std::vector<Item> {
  using Items = std::vector<Item>;

 public:
  PageItemListTD() = default;
  ~PageItemListTD() { Clear(); }
  PageItemListTD(const PageItemListTD&) = delete;
  PageItemListTD& operator=(const PageItemListTD&) = delete;
  PageItemListTD(PageItemListTD&&) noexcept = default;
  PageItemListTD& operator=(PageItemListTD&& other) noexcept { return *this = static_cast<Items&&>(other); }
  // The items a list was parked in come back; the list's own go first.
  PageItemListTD& operator=(Items&& items) noexcept {
    if (&items == this) return *this;
    Clear();
    Items::operator=(std::move(items));
    return *this;
  }

  // Frees every item and empties the list (its memory stays for the next
  // page).
  void Clear() noexcept {
    for (Item& item : *this) FreeItem(item);
    Items::clear();
  }
  // Frees and drops the items from index count on.
  void TruncateTo(size_t count) noexcept {
    if (count >= Items::size()) return;
    for (size_t i = count; i < Items::size(); ++i) FreeItem((*this)[i]);
    Items::erase(Items::begin() + static_cast<std::ptrdiff_t>(count), Items::end());
  }
};

using PageImageListTD = PageItemListTD<ImgTD, FreePageImage>;
using PagePathListTD = PageItemListTD<GraphicGroupTD, FreePagePath>;
