/*
 * Maps a PDF font to a position in the list of output font names. GetFontIndex runs MatchFont once
 * per document font and caches the answer, so the language matters only on the first call.
 * MatchFont compares the font's name with the host's substitutions and, when none fits, chooses a
 * default name from the style flags. After Reset, LoadUserFonts must run before any font is
 * matched, because StyleFallback returns positions 0 to 7 on the assumption that the defaults
 * stand there.
 */
#include "2_gate/CGRDXFont.h"

#include <cstdlib>
#include <cstring>

#include "2_gate/CUtility.h"

namespace {

constexpr const char* kUnit = "CGRDXFont";

// The order is fixed by StyleFallback: in each group of four come proportional serif, proportional
// sans, fixed serif and fixed sans. The second group serves Japanese.
const char16_t* const kDefaultNames[CGRDXFont::kDefaultNameCount] = {
    u"Times New Roman",
    u"Arial",
    u"Courier New",
    u"Lucida Console",
    u"\uFF2D\uFF33 \uFF30\u660E\u671D",
    u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF",
    u"\uFF2D\uFF33 \u660E\u671D",
    u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF",
};

const char16_t* const kStandardFonts[][2] = {
    {u"Courier", u"Courier New"},
    {u"Courier-Bold", u"Courier New Bold"},
    {u"Courier-Oblique", u"Courier New Italic"},
    {u"Courier-BoldOblique", u"Courier New Bold Italic"},
    {u"Helvetica", u"Arial"},
    {u"Helvetica-Bold", u"Arial Bold"},
    {u"Helvetica-Oblique", u"Arial Italic"},
    {u"Helvetica-BoldOblique", u"Arial Bold Italic"},
    {u"Times-Roman", u"Times New Roman"},
    {u"Times-Bold", u"Times New Roman Bold"},
    {u"Times-Italic", u"Times New Roman Italic"},
    {u"Times-BoldItalic", u"Times New Roman Bold Italic"},
    {u"Symbol", u"Symbol"},
    {u"ZapfDingbats", u"ZapfDingbats"},
};

// A name field of a host record: up to its first 0 unit, at most its size.
template <size_t N>
std::u16string NameOf(const char16_t (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return std::u16string(field, n);
}

// An 8-bit name field of a font-table row, up to its first 0 byte.
template <size_t N>
std::string FieldOf(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

bool Contains(const std::u16string& text, const std::u16string& part) {
  return !part.empty() && text.find(part) != std::u16string::npos;
}

}  // namespace

CGRDXFont::CGRDXFont() {
  for (const auto& entry : kStandardFonts) standardMap_.emplace(entry[0], entry[1]);
}

// standardMap_ is kept, since only the constructor fills it and it does not depend on the
// document.
void CGRDXFont::Reset() {
  records_.clear();
  substitutions_.clear();
  outputNames_.clear();
  indexCache_.clear();
  outputNameIndex_.clear();
}

void CGRDXFont::LoadUserFonts(int count, const LOGFONT_EX* fonts) {
  // A null array loads no substitutions, but the default names below are still appended.
  for (int i = 0; fonts != nullptr && i < count; ++i) {
    const LOGFONT_EX& f = fonts[i];
    auto entry = std::make_unique<CGRDXFontSubstitution>();
    entry->name = NameOf(f.name1);
    entry->fullName = NameOf(f.name2);
    entry->exactName = NameOf(f.altName);
    entry->outName = NameOf(f.outName);
    substitutions_.push_back(std::move(entry));
  }
  for (const char16_t* name : kDefaultNames) outputNames_.push_back(std::make_unique<std::u16string>(name));
}

void CGRDXFont::LoadDocumentFonts(const FontTblTD& table) {
  if (table.entries == nullptr) return;
  // Starting at FontCount() keeps record i equal to table row i: with 3 fonts known and 5 in the
  // table, only rows 3 and 4 are added, and cached answers stay valid.
  for (int i = FontCount(); i < table.count; ++i) {
    const FontTblDataTD& row = table.entries[i];
    auto record = std::make_unique<CGRDXFontRecord>();
    record->flags = row.flags;
    record->baseFont = FieldOf(row.baseFont);
    record->subtype = FieldOf(row.subtype);
    records_.push_back(std::move(record));
  }
}

void CGRDXFont::UnknownFont() { GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_INTERNAL, kUnit); }

std::u16string CGRDXFont::OutputName(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= outputNames_.size()) return {};
  return *outputNames_[static_cast<size_t>(index)];
}

int CGRDXFont::GetFontIndex(int index, std::string_view language) {
  if (index < 0 || index >= FontCount()) UnknownFont();
  // Asked for every text item: the answer is kept by font index.
  const auto slot = static_cast<size_t>(index);
  // Fonts may have been added since the last call. Growing to the record count marks the new slots
  // unmatched and keeps earlier answers; the range check above guarantees that slot then fits.
  if (slot >= indexCache_.size()) indexCache_.resize(records_.size(), kNotMatched);
  if (indexCache_[slot] == kNotMatched) indexCache_[slot] = MatchFont(index, language);
  return indexCache_[slot];
}

int CGRDXFont::MatchFont(int index, std::string_view language) {
  const CGRDXFontRecord& record = *records_[static_cast<size_t>(index)];
  std::u16string w = ToWideString(record.baseFont);
  const auto standard = standardMap_.find(w);
  // Standard PDF names are translated before the host's entries are compared, so Helvetica-Bold is
  // looked up as Arial Bold.
  if (standard != standardMap_.end()) w = standard->second;
  // Returns before the substitutions are searched, so a host entry cannot redirect this name.
  if (w == u"OCRB") return 0;

  int best = -1;
  // A partial hit on name must differ in length by less than the font name's own length. For Arial
  // Bold (10 units), an entry named Arial has distance 5 and beats one named Bold with 6; on a tie
  // the earlier entry stays.
  size_t nearest = w.size();
  for (size_t i = 0; i < substitutions_.size(); ++i) {
    const CGRDXFontSubstitution& s = *substitutions_[i];
    const int entry = static_cast<int>(i);
    // An exact hit here or in the next test ends the search and overrides any partial hit found
    // before.
    if (!s.exactName.empty() && s.exactName == w) {
      best = entry;
      break;
    }
    if (s.fullName == w || s.name == w) {
      best = entry;
      break;
    }
    if (Contains(w, s.fullName) || LooseNameMatch(w, s.fullName)) {
      best = entry;
      // The search goes on so that a later exact hit can still win. As nearest is not lowered, a
      // later partial hit can replace this one too.
      continue;
    }
    if (!s.outName.empty() && LooseNameMatch(w, s.outName)) {
      best = entry;
      break;
    }
    if (Contains(w, s.name) || LooseNameMatch(w, s.name)) {
      // Sizes are unsigned, so the smaller is taken from the larger to avoid wrapping round.
      const size_t distance = w.size() > s.name.size() ? w.size() - s.name.size() : s.name.size() - w.size();
      if (distance < nearest) {
        nearest = distance;
        best = entry;
      }
    }
  }
  if (best >= 0) return OutputIndexOf(substitutions_[static_cast<size_t>(best)]->outName);
  return StyleFallback(record.flags, language);
}

int CGRDXFont::OutputIndexOf(const std::u16string& name) {
  const auto known = outputNameIndex_.find(name);
  // Only names added below are indexed, not the defaults: a substitution to Arial gets its own
  // position after them, not position 1. Positions stay valid until Reset, as names are only
  // appended.
  if (known != outputNameIndex_.end()) return known->second;
  const int position = static_cast<int>(outputNames_.size());
  outputNames_.push_back(std::make_unique<std::u16string>(name));
  outputNameIndex_.emplace(name, position);
  return position;
}

int CGRDXFont::StyleFallback(int flags, std::string_view language) {
  const int base = language.find("Jap") != std::string_view::npos ? 4 : 0;
  // Must precede the bit tests: -1 has every bit set and would read as fixed-pitch serif.
  if (flags == -1) return base;
  const bool fixed = (flags & kFixedPitch) != 0;
  const bool serif = (flags & kSerif) != 0;
  // Flags 0x2 without Japanese give 0, Times New Roman; flags 0x1 with Japanese give 4 + 3 = 7,
  // the last default.
  if (!fixed) return base + (serif ? 0 : 1);
  return base + (serif ? 2 : 3);
}
