/*
 * Estimates the memory each font keeps and adds it to a running total, which is compared with a
 * bound derived from the file's size. Set the bound before fonts are charged, as the total is
 * compared with whatever bound stands at that moment. A charge is a snapshot: growth of a font
 * after it is not added.
 */
#include "text/font_memory.h"

#include <algorithm>
#include <vector>

#include <dovrel/pdf_font.h>

#include "text/font_types.h"

namespace {

// Counts capacity, not size: room for 10 elements holding 3 counts as 10. Memory the elements own
// themselves must be added by the caller.
template <typename T>
int64_t HeldBytes(const std::vector<T>& values) {
  return static_cast<int64_t>(values.capacity() * sizeof(T));
}

int64_t WidthEntryBytes(const std::vector<CidWidthEntryTD>& entries) {
  int64_t bytes = HeldBytes(entries);
  for (const CidWidthEntryTD& entry : entries) bytes += HeldBytes(entry.values);
  return bytes;
}

}  // namespace

void SetFontMemoryBound(FontMemoryTD& memory, int64_t fileBytes) {
  // A negative size becomes 0, leaving the base alone; the upper limit keeps the product within a
  // quarter of INT64_MAX, so it cannot overflow.
  const int64_t size = std::clamp<int64_t>(fileBytes, 0, INT64_MAX / 4 / kFontMemoryBytesPerFileByte);
  memory.bound = kFontMemoryBaseBytes + size * kFontMemoryBytesPerFileByte;
}

int64_t FontFootprint(const FontTD& font) {
  int64_t bytes = static_cast<int64_t>(sizeof(FontTD) + sizeof(FontTblDataTD));
  bytes += static_cast<int64_t>(font.resourceName.capacity() + font.matchName.capacity() +
                                font.encodingType.capacity() + font.encodingName.capacity());
  bytes += HeldBytes(font.widths) + HeldBytes(font.widthByByte) + HeldBytes(font.oneByteUnicode) +
           HeldBytes(font.codeText);
  // A map shared with other fonts (or kept for them) is counted with its stream.
  if (font.toUnicode.shared().use_count() == 1) {
    bytes += HeldBytes(font.toUnicode.entries());
    for (const ToUnicodeEntryTD& entry : font.toUnicode) bytes += HeldBytes(entry.destinations);
  }
  if (font.description != nullptr) bytes += sizeof(FontDescriptionTD) + HeldBytes(font.description->glyphs);
  if (font.descriptor != nullptr) bytes += sizeof(FontDescriptorTD);
  if (font.cidFont != nullptr) {
    const CidFontTD& cid = *font.cidFont;
    bytes += sizeof(CidFontTD) + WidthEntryBytes(cid.widths) + WidthEntryBytes(cid.verticalWidths) +
             HeldBytes(cid.widthSpans);
  }
  if (font.predefinedCMap != nullptr) bytes += sizeof(PredefinedCMapTD);
  return bytes;
}

void ChargeFont(FontMemoryTD& memory, const FontTD& font) {
  // Capping the total at half the range leaves headroom for the next addition.
  memory.held = std::min(memory.held + FontFootprint(font), INT64_MAX / 2);
}
