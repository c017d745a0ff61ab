#pragma once
// The descendant CIDFont of a Type0 font and the mappings of a ToUnicode
// CMap, as a font record holds them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct CidSystemInfoTD {
  std::string registry;
  std::string ordering;
  int32_t supplement = 0;
};

// One W or W2 entry: {first, 0, [w1..wn]} for the list form, {first, last, [w]}
// (three values per range for W2) for the range form.
struct CidWidthEntryTD {
  int32_t firstCid = 0;
  int32_t lastCid = 0;
  std::vector<int32_t> values;
};

// CIDs [first, end) whose width the W entry at index entry gives.
struct CidWidthSpanTD {
  int64_t first = 0;
  int64_t end = 0;
  size_t entry = 0;
};

struct CidFontTD {
  std::string type, subtype, baseFont;
  CidSystemInfoTD systemInfo;
  int32_t defaultWidth = 1000;  // DW
  std::vector<CidWidthEntryTD> widths;          // W
  // W as disjoint spans ordered by CID, each naming the first entry that
  // holds its CIDs: at most two spans per entry, whatever CIDs they cover.
  // Lookups walk W itself while widthsIndexed is false.
  std::vector<CidWidthSpanTD> widthSpans;
  bool widthsIndexed = false;
  std::vector<CidWidthEntryTD> verticalWidths;  // W2
  int32_t winCharSet = 0;
};

// One bfchar or bfrange mapping; a font keeps them sorted by source code.
// What the ToUnicode lookup answers for a one-byte code, kept per font once
// a run first shows the code; answers of several values are not kept.
struct OneByteUnicodeTD {
  uint32_t value = 0;
  uint16_t other = 0;
  bool known = false;
};

struct ToUnicodeEntryTD {
  uint16_t sourceCode = 0;
  int32_t count = 0;
  uint32_t firstDestination = 0;
  uint8_t sourceDigits = 0;
  int32_t arrayFlag = 0;
  std::vector<uint32_t> destinations;
};

// A font's ToUnicode mappings, sorted by source code. Fonts naming one
// stream hold one parsed copy: a file of a thousand fonts sharing a map of
// 65,536 mappings would otherwise hold a thousand.
class ToUnicodeMapTD {
 public:
  using Entries = std::vector<ToUnicodeEntryTD>;

  // May throw std::bad_alloc.
  ToUnicodeMapTD& operator=(Entries entries) {
    entries_ = entries.empty() ? nullptr : std::make_shared<const Entries>(std::move(entries));
    return *this;
  }
  void Share(std::shared_ptr<const Entries> entries) { entries_ = std::move(entries); }
  // Null while the font has none.
  [[nodiscard]] const std::shared_ptr<const Entries>& shared() const { return entries_; }
  [[nodiscard]] const Entries& entries() const { return entries_ != nullptr ? *entries_ : None(); }
  operator const Entries&() const { return entries(); }  // NOLINT: read as the entries themselves
  [[nodiscard]] bool empty() const { return entries().empty(); }
  [[nodiscard]] size_t size() const { return entries().size(); }
  const ToUnicodeEntryTD& operator[](size_t i) const { return entries()[i]; }
  [[nodiscard]] Entries::const_iterator begin() const { return entries().begin(); }
  [[nodiscard]] Entries::const_iterator end() const { return entries().end(); }
  void clear() { entries_.reset(); }

 private:
  static const Entries& None() {
    static const Entries none;
    return none;
  }
  std::shared_ptr<const Entries> entries_;
};
