/*
 * Gives blank runs a style that carries the font of the neighbouring text, reusing a recent style
 * when the font matches. TakeFontOf searches the few cached entries with SameFont and, on a miss,
 * builds a style with MakeStyle and stores it over the oldest. SameFont has to compare exactly the
 * fields MakeStyle copies from the neighbour; a field in only one of them would give blanks the
 * wrong shared style.
 */
#include "3_analysis/CBlankStyleCache.h"

#include <cstring>

#include "3_analysis/CGRDXTextRun.h"


namespace {

bool SameBits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

// The units' comparison of std::u16string goes one unit at a time; names
// are compared on every blank.
bool SameText(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() && SameBits(a.data(), b.data(), a.size() * sizeof(char16_t));
}

}  // namespace

// Everything not assigned below keeps the value of the blank's own style.
std::shared_ptr<CGRDXTextStyle> CBlankStyleCache::MakeStyle(const CGRDXTextStyle& base, const CGRDXTextStyle& beside) {
  std::shared_ptr<CGRDXTextStyle> style = std::make_shared<CGRDXTextStyle>(base);
  style->displayFontName = beside.displayFontName;
  style->fontName = beside.fontName;
  style->fontIndex = beside.fontIndex;
  style->size = beside.size;
  style->strokeColor = beside.strokeColor;
  style->fillColor = beside.fillColor;
  style->styleBits = beside.styleBits;
  return style;
}

// Bits, not values, where they are floats: a style with size -0 is not the
// one with size 0.
bool CBlankStyleCache::SameFont(const CGRDXTextStyle& a, const CGRDXTextStyle& b) {
  // The cheap integer comparisons come first, so the names are compared only when all else agrees.
  return a.fontIndex == b.fontIndex && a.styleBits == b.styleBits && SameBits(&a.size, &b.size, sizeof a.size) &&
         SameBits(&a.strokeColor, &b.strokeColor, sizeof a.strokeColor) &&
         SameBits(&a.fillColor, &b.fillColor, sizeof a.fillColor) && SameText(a.fontName, b.fontName) &&
         SameText(a.displayFontName, b.displayFontName);
}

void CBlankStyleCache::TakeFontOf(CGRDXTextRun& blank, const CGRDXTextStyle& beside) {
  if (blank.Style().get() == nullptr) return;
  for (const std::shared_ptr<CGRDXTextStyle>& entry : entries_) {
    if (entry.get() != nullptr && SameFont(*entry, beside)) {
      blank.SetSharedStyle(entry);
      return;
    }
  }
  std::shared_ptr<CGRDXTextStyle>& slot = entries_[next_];
  slot = MakeStyle(*blank.Style(), beside);
  // Runs 0, 1, 2, 3, 0: a fifth font replaces the first. Runs already holding the replaced style
  // keep it alive through their shared pointer.
  next_ = (next_ + 1) % kEntries;
  blank.SetSharedStyle(slot);
}
