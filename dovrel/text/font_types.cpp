/*
 * Looks up widths and glyph names in a font already read, orders the font-resource map, returns a
 * page's text runs and fills exported font rows. While a font is read, its Differences grow the
 * description's slots one by one; name lookups scan those slots, and the row writer later copies
 * them out. Once a font has given up its description, its glyph names are gone and its row carries
 * just a name.
 */
#include "text/font_types.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "text/font_fields.h"
#include "text/page_run.h"
#include "text/run_buffer_pool.h"
#include "text/text_run_store.h"

bool FontTD::WidthOf(int32_t code, uint16_t* width) const {
  if (code < firstChar || code > lastChar) return false;
  const int64_t slot = static_cast<int64_t>(code) - firstChar;
  // The widths can be empty even inside the code range: a LastChar of 300 makes ReadWidthsArray
  // leave none. With FirstChar 32, code 65 reads slot 33.
  if (slot < 0 || static_cast<uint64_t>(slot) >= widths.size()) return false;
  *width = widths[static_cast<size_t>(slot)];
  return true;
}

bool FontKeyLess(const FontKeyTD& a, const FontKeyTD& b) {
  if (a.page != b.page) return a.page < b.page;
  // std::string compares through char_traits<char>, which orders as unsigned bytes.
  return a.name.compare(b.name) < 0;
}

// Buffers go back while the runs can still be read; clearing the store comes last because the list
// holds plain pointers.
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
    // With Differences [65 /A 65 /B] this gives "A", though the code table keeps B's entry.
    if (slot.code == code && slot.glyphName[0] != '\0') return std::string(FixedFieldText(slot.glyphName));
  }
  return std::string();
}

// Growing may move the slots, so a returned reference holds only until the next growth.
GlyphSlotTD& FontDescriptionTD::Slot(size_t k) {
  if (k >= glyphs.size()) glyphs.resize(k + 1);
  return glyphs[k];
}

void WriteFontRow(const FontTD& font, FontTblDataTD* row) {
  // Copied from a blank row made once (static, so its padding is zero):
  // value-initialising the row in place clears its 11 KB twice, the whole
  // row and then the glyph slots.
  static const FontTblDataTD kBlank{};
  std::memcpy(static_cast<void*>(row), &kBlank, sizeof kBlank);
  if (font.description == nullptr) {
    CopyFixedField(row->baseFont, font.matchName);
    return;
  }
  const FontDescriptionTD& d = *font.description;
  row->flags = d.flags;
  // The size is the row's, so the description's array must be at least as long.
  std::memcpy(row->baseFont, d.baseFont, sizeof(row->baseFont));
  std::memcpy(row->subtype, d.subtype, sizeof(row->subtype));
  row->ascent = d.ascent;
  row->descent = d.descent;
  row->fontWeight = d.fontWeight;
  row->italicAngle = d.italicAngle;
  row->dw2[0] = d.dw2[0];
  row->dw2[1] = d.dw2[1];
  row->fontFileKind = d.fontFileKind;
  row->programLength = d.programLength;
  row->programCapacity = d.programCapacity;
  row->programPosition = d.programPosition;
  // Only the pointer is copied: the bytes must outlive the row.
  row->program = d.program;
  row->programSubtype = d.programSubtype;
  row->decodability = d.decodability;
  std::memcpy(row->encodingName, d.encodingName, sizeof(row->encodingName));
  // Slots past the font's last stay blank from the copy above.
  for (size_t k = 0; k < d.glyphs.size() && k < std::size(row->glyphs); ++k) row->glyphs[k] = d.glyphs[k];
  std::memcpy(row->fontBBox, d.fontBBox, sizeof(row->fontBBox));
  row->fontMatrix = d.fontMatrix;
  row->cidToGidLength = d.cidToGidLength;
  row->cidToGidCapacity = d.cidToGidCapacity;
  row->cidToGidPosition = d.cidToGidPosition;
  row->cidToGid = d.cidToGid;
}
