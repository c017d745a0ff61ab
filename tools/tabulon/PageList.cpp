/*
 * Folds runs of consecutive page numbers into ranges for a message.
 */
#include "PageList.h"

#include <cstddef>

std::string PageList(const std::vector<int>& pages) {
  std::string out = pages.size() == 1 ? "page " : "pages ";
  for (std::size_t i = 0; i < pages.size();) {
    // Stops at the run's last index: 4, 5, 9 gives "pages 4-5, 9", and a repeated number starts a
    // new run.
    std::size_t end = i;
    while (end + 1 < pages.size() && pages[end + 1] == pages[end] + 1) ++end;
    if (i > 0) out += ", ";
    out += std::to_string(pages[i]);
    if (end > i) {
      out += '-';
      out += std::to_string(pages[end]);
    }
    i = end + 1;
  }
  return out;
}
