/*
 * Picks the table-header definition for a page and helps name and align the sheets made from it.
 * PrepareHeaderSpecs must run first, since FindHeaderDef walks the list stored there, starting at
 * the caller's cursor. A definition is tried by its page range, then by its header strings, and
 * one with neither follows the strings remembered from earlier pages. Texts are compared trimmed
 * and by containment, not equality.
 */
#include "6_driver/CGRDXHeaderMatcher.h"

#include <cmath>
#include <cstdio>

#include "5_compose/CGRDXSheet.h"
#include "2_gate/CUtility.h"

namespace {

// Units 161 to 255 are blank too, so a text holding only é (233) counts as blank, while one A (65)
// makes it count.
bool IsBlankUnit(char16_t u) { return u <= 32 || (u >= 127 && u <= 255); }

// The next non-blank string at or after i; the list's size when none.
size_t NextNonBlank(const std::vector<std::u16string>& list, size_t i) {
  while (i < list.size() && IsBlankText(list[i])) ++i;
  return i;
}

}  // namespace

bool IsBlankText(const std::u16string& s) {
  for (char16_t u : s)
    if (!IsBlankUnit(u)) return false;
  return true;
}

// The order matters: "Total amount" as a matches "Total" as b, but not the reverse. Both are
// copies because trimming edits them.
bool MatchHeaderString(std::u16string a, std::u16string b) {
  TrimControlChars(a);
  TrimControlChars(b);
  return a.find(b) != std::u16string::npos;
}

// Position is ignored, and two strings may be found in the same one. A shorter list holding only
// blanks matches anything.
bool MatchHeaderLists(const std::vector<std::u16string>& shorter, const std::vector<std::u16string>& longer) {
  for (const std::u16string& s : shorter) {
    if (IsBlankText(s)) continue;
    bool found = false;
    for (const std::u16string& t : longer) {
      if (!IsBlankText(t) && MatchHeaderString(t, s)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

// Trimming comes before the cut, so leading control characters do not use up the units kept.
std::u16string PageHeaderString(std::u16string s) {
  TrimControlChars(s);
  if (s.size() > static_cast<size_t>(CGRDXHeaderDef::kHeaderUnits)) s.resize(CGRDXHeaderDef::kHeaderUnits);
  return s;
}

bool CGRDXHeaderMatcher::PrepareHeaderSpecs(const std::vector<DefPtr>& definitions) {
  definitions_ = definitions;
  if (definitions_.empty()) return false;
  for (size_t i = 0; i < definitions_.size(); ++i) {
    const CGRDXHeaderDef* d = definitions_[i].get();
    if (d == nullptr || d->firstPage != 0 || d->headerStrings.empty() || d->stringCount <= 0 || !d->area2.used)
      continue;
    CGRDXHeaderSpec spec;
    spec.areaFlag = d->area2.used ? 1 : 0;
    spec.first = d->area2.first;
    spec.second = d->area2.second;
    spec.third = d->area2.third;
    spec.fourth = d->area2.fourth;
    spec.headerStrings = d->headerStrings;
    // The index counts the skipped definitions too: if only the first and third qualify, the specs
    // hold 0 and 2.
    spec.definitionIndex = static_cast<int>(i);
    specs_.push_back(std::move(spec));
  }
  return !specs_.empty();
}

void CGRDXHeaderMatcher::Remember(int page, const std::vector<std::u16string>& strings, int index) {
  // An entry already stored for the page stays; try_emplace ignores the later one.
  memory_.try_emplace(page, Remembered{strings, index});
}

bool CGRDXHeaderMatcher::Take(size_t index, DefPtr& pointer, CGRDXHeaderDef& def) const {
  if (index >= definitions_.size() || !definitions_[index]) return false;
  pointer = definitions_[index];
  def = *pointer;
  return true;
}

bool CGRDXHeaderMatcher::FindHeaderDef(int page, int pageCount, const std::vector<std::u16string>& pageStrings,
                                       DefPtr& pointer, CGRDXHeaderDef& def, int& cursor) {
  const size_t count = definitions_.size();
  if (page > pageCount || count == 0 || cursor < 0 || static_cast<size_t>(cursor) >= count) return false;
  for (size_t i = static_cast<size_t>(cursor); i < count; ++i) {
    // Fills pointer and def before the candidate is tested, so after a false answer they may hold
    // a rejected definition.
    if (!Take(i, pointer, def)) continue;
    const CGRDXHeaderDef& d = *definitions_[i];
    const int index = static_cast<int>(i);
    if (d.firstPage > page) continue;
    if (d.firstPage >= 1) {
      if (d.lastPage >= page) {
        cursor = index;
        return true;
      }
      // A last page of 0 means up to the end: with first page 3 in a 12-page document, pages 3 to
      // 12 match. Only the copy gets the 12; the shared definition keeps its 0.
      if (d.lastPage == 0) {
        def.lastPage = pageCount;
        cursor = index;
        return true;
      }
      continue;
    }
    if (d.firstPage != 0 || pageStrings.empty()) continue;
    if (!d.headerStrings.empty()) {
      // The shorter list is looked up in the longer, so extra texts on either side do not prevent
      // a match.
      const bool defShorter = d.headerStrings.size() <= pageStrings.size();
      const bool match = defShorter ? MatchHeaderLists(d.headerStrings, pageStrings)
                                    : MatchHeaderLists(pageStrings, d.headerStrings);
      if (!match) continue;
      Remember(page, pageStrings, index);
      cursor = index;
      return true;
    }
    // Bound neither by pages nor by strings: follow the pages seen before.
    if (memory_.empty()) {
      Remember(page, pageStrings, index);
      cursor = index;
      return true;
    }
    for (const auto& item : memory_) {
      const Remembered& entry = item.second;
      size_t a = NextNonBlank(entry.strings, 0);
      size_t b = NextNonBlank(pageStrings, 0);
      bool failed = false;
      // Compares non-blank strings pairwise and stops at the shorter list's end: "No", "Name"
      // agrees with "No", "Name", "Qty".
      while (a < entry.strings.size() && b < pageStrings.size()) {
        if (!MatchHeaderString(entry.strings[a], pageStrings[b])) {
          failed = true;
          break;
        }
        a = NextNonBlank(entry.strings, a + 1);
        b = NextNonBlank(pageStrings, b + 1);
      }
      if (failed) continue;
      if (entry.definition < 0 || !Take(static_cast<size_t>(entry.definition), pointer, def)) continue;
      // The cursor stays on the definition being tried, though pointer and def now name the
      // remembered one.
      cursor = index;
      return true;
    }
    if (i + 1 >= count) return false;
    if (!Take(i + 1, pointer, def)) continue;
    Remember(page, pageStrings, index);
    cursor = index;
    return true;
  }
  return false;
}

void CGRDXHeaderMatcher::AppendNameCounter(std::u16string& name, bool sameDefinition) {
  if (!sameDefinition) nameCounter_ = 1;
  char digits[16];
  // Gives 0001, 0002 and so on; 10000 simply takes five digits.
  const int n = std::snprintf(digits, sizeof digits, "%04d", nameCounter_);
  for (int k = 0; k < n; ++k) name += static_cast<char16_t>(digits[k]);
  ++nameCounter_;
}

bool CGRDXHeaderMatcher::AlignDefColumns(const CGRDXSheet* sheet, std::vector<int>& columns) {
  if (sheet == nullptr || sheet->columns.empty()) return false;
  if (columns.empty()) return true;
  const float left = Val(sheet->columns.front()->GetLeft());
  const float d = left - static_cast<float>(columns.front());
  // A sheet left of 52.5 against a column at 50 differs by 2.5 and changes nothing; 54 differs by
  // 4 and is inserted.
  if (std::fabs(d) - 3.0f < -0.01f) return true;
  // Converting a float outside int's range is undefined, and a NaN gets past the test above, so
  // both stop here.
  if (!std::isfinite(left) || std::fabs(left) >= 2.0e9f) return true;
  columns.insert(columns.begin(), static_cast<int>(left));
  return true;
}
