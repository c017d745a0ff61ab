#include "text/font_types.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "text/font_fields.h"
#include "text/page_run.h"
#include "text/run_buffer_pool.h"
#include "text/text_run_store.h"

bool FontTD::WidthOf(int32_t code, uint16_t* width) const {
  if (code < firstChar || code > lastChar) return false;
  const int64_t slot = static_cast<int64_t>(code) - firstChar;
  if (slot < 0 || static_cast<uint64_t>(slot) >= widths.size()) return false;
  *width = widths[static_cast<size_t>(slot)];
  return true;
}

bool FontKeyLess(const FontKeyTD& a, const FontKeyTD& b) {
  if (a.page != b.page) return a.page < b.page;
  // std::string compares through char_traits<char>, which orders as unsigned bytes.
  return a.name.compare(b.name) < 0;
}

void FreeTextRuns(std::vector<PageRunTD*>& runs, TextRunStoreTD& store, RunBufferPoolTD& buffers) {
  for (PageRunTD* run : runs) {
    if (run == nullptr) continue;
    buffers.Release(&run->text);
    buffers.Release(&run->other);
    buffers.ReleaseFloats(run->trailingBlock, run->glyphEndCount);
  }
  runs.clear();
  store.Clear();
}

std::string GlyphNameForCode(const FontTD* font, int32_t code) {
  if (font == nullptr || font->description == nullptr) return std::string();
  for (const GlyphSlotTD& slot : font->description->glyphs) {
    if (slot.code == code && slot.glyphName[0] != '\0') return std::string(FixedFieldText(slot.glyphName));
  }
  return std::string();
}

void WriteFontRow(const FontTD& font, FontTblDataTD* row) {
  if (font.description != nullptr) {
    std::memcpy(row, font.description.get(), sizeof(FontTblDataTD));
    return;
  }
  // Value-initialised, so the padding is zero as in a copied description.
  new (row) FontTblDataTD();
  CopyFixedField(row->baseFont, font.matchName);
}
