// A CMap stream given as a Type0 font's /Encoding.

#include <memory>

#include "bytes/byte_buffer.h"
#include "resvault/resvault.h"
#include "text/cid_font_reader.h"
#include "text/font_types.h"

std::shared_ptr<const resvault::CMapTD> ParseEmbeddedCMap(const ByteBufferTD& data) {
  if (data.data == nullptr || data.length <= 0) return nullptr;
  std::shared_ptr<const resvault::CMapTD> cmap;
  if (Resvault_ParseEmbeddedCMap(data.data, static_cast<size_t>(data.length), &cmap) != 0) return nullptr;
  return cmap;
}

void ParseEmbeddedCMap(FontTD* font, const ByteBufferTD& data) {
  if (font == nullptr) return;
  // A CMap that maps nothing leaves the font on Identity.
  if (std::shared_ptr<const resvault::CMapTD> cmap = ParseEmbeddedCMap(data)) font->embeddedCMap = std::move(cmap);
}
