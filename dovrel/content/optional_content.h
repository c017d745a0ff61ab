#pragma once
// Optional content as the document's default configuration sets it (the
// catalog's /OCProperties /D: BaseState, ON, OFF): whether content marked
// with an /OC entry (a group or a membership dictionary) is shown.

#include <cstdint>
#include <set>
#include <unordered_map>

struct ContentContextTD;
class PdfValue;

// The default configuration, read once per document.
struct OptionalContentTD {
  bool read = false;
  bool baseOff = false;        // BaseState /OFF: groups listed nowhere are hidden
  std::set<int32_t> on;        // object numbers of the groups listed ON
  std::set<int32_t> off;       // and OFF (OFF wins over ON)
  // /VE results of membership dictionaries, by object number.
  std::unordered_map<int32_t, bool> expressionShown;
};

// Whether content whose /OC entry is `oc` is shown. Anything that is no
// group or membership dictionary (absent, damaged) leaves it shown.
[[nodiscard]] bool OptionalContentShown(ContentContextTD* ctx, const PdfValue& oc);
