#pragma once
// The styles of blank runs put between joined texts: a blank is shown in
// the font of the text beside it, and the texts of a page come in a handful
// of fonts, so blanks beside texts alike in font share one style instead of
// each holding a copy.
//
// Runs given a style from here hold it shared (CGRDXTextRun::MutableStyle
// copies it before any change), so a cached style itself never changes.

#include <array>
#include <cstddef>

#include "3_analysis/CGRDXTextStyle.h"
#include <memory>


class CGRDXTextRun;

class CBlankStyleCache {
 public:
  // Gives a blank made by CGRDXTextRun::MakeBlank the font of the style
  // beside it: face names, output font, size, colours and style bits.
  void TakeFontOf(CGRDXTextRun& blank, const CGRDXTextStyle& beside);

 private:
  // The style a blank made by MakeBlank takes beside the given style.
  [[nodiscard]] static std::shared_ptr<CGRDXTextStyle> MakeStyle(const CGRDXTextStyle& base,
                                                             const CGRDXTextStyle& beside);
  // Whether a blank takes the same font beside either style.
  [[nodiscard]] static bool SameFont(const CGRDXTextStyle& a, const CGRDXTextStyle& b);

  static constexpr size_t kEntries = 4;
  std::array<std::shared_ptr<CGRDXTextStyle>, kEntries> entries_;
  size_t next_ = 0;  // the entry a new style replaces (the oldest made)
};
