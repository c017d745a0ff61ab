#pragma once
// The open page's images in drawing order. The list owns each image's data
// and clip keys: they are freed with the list, or when it is emptied.

#include <vector>

#include <dovrel/pdf_content.h>  // ImgTD

class PageImageListTD : public std::vector<ImgTD> {
 public:
  PageImageListTD() = default;
  ~PageImageListTD() { Clear(); }
  PageImageListTD(const PageImageListTD&) = delete;
  PageImageListTD& operator=(const PageImageListTD&) = delete;
  PageImageListTD(PageImageListTD&&) noexcept = default;
  PageImageListTD& operator=(PageImageListTD&& other) noexcept;
  // The images a list was parked in come back; the list's own go first.
  PageImageListTD& operator=(std::vector<ImgTD>&& images) noexcept;

  // Frees every image and empties the list.
  void Clear() noexcept;
};
