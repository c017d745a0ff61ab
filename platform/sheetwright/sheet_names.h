// The names of a workbook's sheets, given out one by one: valid in a
// spreadsheet and unique ignoring case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace sheetwright {

class SheetNames {
 public:
  // The name of the next sheet: wanted cleaned and cut, "SheetN" when
  // nothing is left of it (N the sheet's number), with " (2)", " (3)"...
  // when it is taken. The name is taken from then on.
  std::string Take(std::u16string_view wanted);
  // Takes a name as it is (a sheet written without this list).
  void Add(std::string_view name);
  std::size_t Count() const { return count_; }

 private:
  bool Taken(const std::u32string& name) const;
  void Keep(const std::u32string& name);

  std::size_t count_ = 0;
  std::unordered_set<std::u32string> folded_;
  // Per folded name asked for: the counter below which every suffix is
  // taken, so that many sheets of one name do not try them all again.
  std::unordered_map<std::u32string, std::size_t> nextCounter_;
};

}  // namespace sheetwright
