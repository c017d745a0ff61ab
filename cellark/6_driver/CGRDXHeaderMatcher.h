#pragma once
// Which table-header definition a page belongs to: by a definition's page
// range, by the page's header texts against a definition's header strings,
// or by the header texts of earlier pages; and how its sheets are named.

#include <map>
#include <string>
#include <vector>

#include <memory>
#include "2_gate/CGRDXHeaderDef.h"

class CGRDXSheet;

// A definition bound by its header strings, ready for matching by position.
struct CGRDXHeaderSpec {
  int areaFlag = 0;
  int first = 0;
  int second = 0;
  int third = 0;
  int fourth = 0;
  std::vector<std::u16string> headerStrings;
  int definitionIndex = 0;
};

// No units, or only units in 0..32 and 127..255.
[[nodiscard]] bool IsBlankText(const std::u16string& s);
// Whether trimmed b occurs in trimmed a (an empty b always does).
[[nodiscard]] bool MatchHeaderString(std::u16string a, std::u16string b);
// Every non-blank string of the shorter list occurs in some non-blank
// string of the longer one.
[[nodiscard]] bool MatchHeaderLists(const std::vector<std::u16string>& shorter,
                                    const std::vector<std::u16string>& longer);
// A page header text as it takes part in matching: trimmed and cut to the
// units a definition's header string holds.
[[nodiscard]] std::u16string PageHeaderString(std::u16string s);

class CGRDXHeaderMatcher {
 public:
  using DefPtr = std::shared_ptr<CGRDXHeaderDef>;
  struct Remembered {
    std::vector<std::u16string> strings;
    int definition = 0;
  };

  // Copies the definitions and appends a spec for each one bound by its
  // header strings; answers whether any spec exists.
  bool PrepareHeaderSpecs(const std::vector<DefPtr>& definitions);

  // Chooses the definition of page (1-based) from the cursor on. The pointer
  // names the chosen definition, def receives a copy the page may change.
  [[nodiscard]] bool FindHeaderDef(int page, int pageCount, const std::vector<std::u16string>& pageStrings,
                                   DefPtr& pointer, CGRDXHeaderDef& def, int& cursor);

  // Appends the zero-padded counter; a new definition restarts it at 1.
  void AppendNameCounter(std::u16string& name, bool sameDefinition);

  // Puts the sheet's first column left in front of the definition's columns
  // when the two lie 3 points or more apart. False without columns.
  [[nodiscard]] static bool AlignDefColumns(const CGRDXSheet* sheet, std::vector<int>& columns);

  const std::vector<DefPtr>& Definitions() const { return definitions_; }
  const std::vector<CGRDXHeaderSpec>& Specs() const { return specs_; }
  const std::map<int, Remembered>& Memory() const { return memory_; }

  DefPtr lastDefinition;

 private:
  void Remember(int page, const std::vector<std::u16string>& strings, int index);
  // Sets pointer and copy to definition index; false when it holds none.
  bool Take(size_t index, DefPtr& pointer, CGRDXHeaderDef& def) const;

  std::vector<DefPtr> definitions_;
  std::vector<CGRDXHeaderSpec> specs_;
  std::map<int, Remembered> memory_;
  int nameCounter_ = 1;
};
