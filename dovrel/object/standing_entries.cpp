/*
 * Walks the keys from last to first, so the first insertion of a key into the set is its last
 * entry.
 */
#include "object/standing_entries.h"

#include <string_view>
#include <unordered_set>

std::vector<bool> StandingEntries(const PdfValue& dict) {
  std::vector<bool> standing;
  if (!dict.IsDict()) return standing;
  const size_t n = dict.size();
  standing.assign(n, false);
  std::unordered_set<std::string_view> later;
  for (size_t i = n; i-- > 0;) standing[i] = later.insert(dict.KeyAt(i)).second;
  return standing;
}
