#pragma once
// Font mapping: which spreadsheet font name the cells of each PDF font get.
// Holds the host's substitution table, one record per document font and the
// output font names, of which the first eight are defaults chosen by style.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <cellark/GRDXTypes.h>
#include <dovrel/pdf_font.h>

#include "1_model/CGRDXMeta.h"

// One font of the document's font table.
struct CGRDXFontRecord {
  int flags = -1;  // FontDescriptor Flags; -1 without a descriptor
  std::string baseFont;
  std::string subtype;
};

// One LOGFONT_EX entry, each name up to its first 0 unit.
struct CGRDXFontSubstitution {
  std::u16string name;      // byte 2
  std::u16string fullName;  // byte 516
  std::u16string exactName; // byte 1540
  std::u16string outName;   // byte 1028: the name the cells get
};

class CGRDXFont {
 public:
  // FontDescriptor Flags the mapper reads.
  static constexpr int kFixedPitch = 0x1;
  static constexpr int kSerif = 0x2;
  static constexpr int kDefaultNameCount = 8;

  CGRDXFont();

  // Forgets everything of the previous document (records, cache,
  // substitutions, added output names); a document starts with this.
  void Reset();
  // Appends one substitution per entry (none for count <= 0), then the eight
  // default output names.
  void LoadUserFonts(int count, const LOGFONT_EX* fonts);
  // Appends records for the table's fonts beyond those already known.
  void LoadDocumentFonts(const FontTblTD& table);
  // The output font index for a document font; the first language name
  // asked with decides for the font. CErrException 5 for an unknown index.
  int GetFontIndex(int index, std::string_view language);
  // The output font index once a document font has been matched, else
  // negative: asked for every text item, it spares the item's language.
  int KnownFontIndex(int index) const {
    return index >= 0 && static_cast<size_t>(index) < indexCache_.size() ? indexCache_[static_cast<size_t>(index)]
                                                                          : kNotMatched;
  }

  int FontCount() const { return static_cast<int>(records_.size()); }
  // The record of a document font; CErrException 5 for an unknown index.
  const CGRDXFontRecord& FontRecord(int index) const {
    if (index < 0 || index >= FontCount()) UnknownFont();
    return *records_[static_cast<size_t>(index)];
  }
  const std::vector<std::unique_ptr<std::u16string>>& OutputNames() const { return outputNames_; }
  // The output font name at index, or an empty name.
  std::u16string OutputName(int index) const;

 private:
  [[noreturn]] static void UnknownFont();
  int MatchFont(int index, std::string_view language);
  int OutputIndexOf(const std::u16string& name);
  static int StyleFallback(int flags, std::string_view language);

  std::vector<std::unique_ptr<CGRDXFontRecord>> records_;
  std::vector<std::unique_ptr<CGRDXFontSubstitution>> substitutions_;
  std::vector<std::unique_ptr<std::u16string>> outputNames_;
  static constexpr int kNotMatched = -1;  // output indexes are never negative
  std::vector<int> indexCache_;           // by document font index
  std::map<std::u16string, std::u16string> standardMap_;
  std::map<std::u16string, int> outputNameIndex_;
};
