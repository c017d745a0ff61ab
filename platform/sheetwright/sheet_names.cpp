#include "sheetwright/sheet_names.h"

#include "sheetwright/text_clean.h"

namespace sheetwright {
namespace {

void TrimApostrophes(std::u32string& s) {
  const std::size_t first = s.find_first_not_of(U'\'');
  if (first == std::u32string::npos) {
    s.clear();
    return;
  }
  const std::size_t last = s.find_last_not_of(U'\'');
  s = s.substr(first, last - first + 1);
}

// Cuts to at most units UTF-16 units, never half a pair.
void CutToUnits(std::u32string& s, std::size_t units) {
  std::size_t used = 0;
  std::size_t keep = 0;
  while (keep < s.size()) {
    const std::size_t width = s[keep] >= 0x10000 ? 2 : 1;
    if (used + width > units) break;
    used += width;
    ++keep;
  }
  s.resize(keep);
}

}  // namespace

bool SheetNames::Taken(const std::u32string& name) const { return folded_.contains(FoldCase(name)); }

void SheetNames::Keep(const std::u32string& name) {
  folded_.insert(FoldCase(name));
  ++count_;
}

void SheetNames::Add(std::string_view name) { Keep(FromUtf8(name)); }

std::string SheetNames::Take(std::u16string_view wanted) {
  std::u32string name = CleanCodePoints(wanted);
  for (char32_t& c : name) {
    if (c == U'[' || c == U']' || c == U':' || c == U'*' || c == U'?' || c == U'/' || c == U'\\') c = U'_';
    // Line breaks and tabs are legal XML but not in a sheet name.
    if (c < 0x20) c = U'_';
  }
  TrimApostrophes(name);
  CutToUnits(name, kMaxSheetNameUnits);
  TrimApostrophes(name);
  if (name.empty()) name = FromUtf8("Sheet" + std::to_string(count_ + 1));

  if (!Taken(name)) {
    Keep(name);
    return ToUtf8(name);
  }
  // Names only ever join the list, so a suffix found taken stays taken.
  std::size_t& counter = nextCounter_.try_emplace(FoldCase(name), 2).first->second;
  for (;; ++counter) {
    const std::u32string suffix = FromUtf8(" (" + std::to_string(counter) + ")");
    std::u32string candidate = name;
    CutToUnits(candidate, kMaxSheetNameUnits - suffix.size());
    candidate += suffix;
    if (!Taken(candidate)) {
      Keep(candidate);
      ++counter;
      return ToUtf8(candidate);
    }
  }
}

}  // namespace sheetwright
