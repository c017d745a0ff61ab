#pragma once
// Page numbers as a user reads them in a message.

#include <string>
#include <vector>

// Ascending page numbers as "page 4" or "pages 1-3, 7".
std::string PageList(const std::vector<int>& pages);
