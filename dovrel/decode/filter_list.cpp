/*
 * Empties a filter chain, freeing the globals of JBIG2 entries first, then swapping in a fresh
 * vector to release its storage.
 */
#include "decode/filter_list.h"

#include <cstdlib>

void ClearFilterList(FilterListTD* list) {
  if (list == nullptr) return;
  for (FilterParamsTD& entry : list->entries) {
    if (entry.kind == FILTER_JBIG2 && entry.jbig2Globals != nullptr) {
      std::free(entry.jbig2Globals);
      entry.jbig2Globals = nullptr;
      entry.jbig2GlobalsLength = 0;
    }
  }
  std::vector<FilterParamsTD>().swap(list->entries);
}
