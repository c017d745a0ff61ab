#pragma once
// The styles last loaded from text items, handed again to runs of later
// items whose style fields are the same: the runs of a page mostly come in
// a handful of fonts and states (often two alternating), and each style
// loads four names.
//
// Runs given a style from here hold it shared (CGRDXTextRun::MutableStyle
// copies it before any change), so a cached style itself never changes.

#include <array>
#include <cstddef>

#include <dovrel/pdf_content.h>

#include "3_analysis/CGRDXTextStyle.h"
#include <memory>


class CTextStyleCache {
 public:
  // The style LoadFromTextItem makes of the item, shared with earlier runs
  // of an item alike in every field it reads.
  [[nodiscard]] const std::shared_ptr<CGRDXTextStyle>& StyleFor(const TextItemTD& item);
  void Clear();

 private:
  struct Entry {
    std::shared_ptr<CGRDXTextStyle> style;
    TextItemTD source{};
  };
  static constexpr size_t kEntries = 4;

  std::array<Entry, kEntries> entries_;
  size_t last_ = 0;  // the entry that answered last: asked first
  size_t next_ = 0;  // the entry a new style replaces (the oldest made)
};
