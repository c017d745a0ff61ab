#pragma once
// Helpers of the converter tests on scripted documents.

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_standin/pdf_standin.h"

namespace scripted {

// The calls recorded since the last ClearCalls whose name starts with one of
// the prefixes (all when none is given).
inline std::vector<std::string> CallsOf(std::initializer_list<const char*> prefixes = {}) {
  std::vector<std::string> out;
  for (const std::string& call : standin::Calls()) {
    if (prefixes.size() == 0 ||
        std::any_of(prefixes.begin(), prefixes.end(), [&](const char* p) { return call.rfind(p, 0) == 0; })) {
      out.push_back(call);
    }
  }
  return out;
}

}  // namespace scripted
