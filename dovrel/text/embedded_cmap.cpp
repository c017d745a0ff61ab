// A CMap stream given as a Type0 font's /Encoding.

#include <memory>

#include "bytes/byte_buffer.h"
#include "resvault/resvault.h"
#include "text/cid_font_reader.h"
#include "text/font_types.h"

void ParseEmbeddedCMap(FontTD* font, const ByteBufferTD& data) {
  if (font == nullptr || data.data == nullptr || data.length <= 0) return;
  std::shared_ptr<const resvault::CMapTD> cmap;
  // A CMap that maps nothing leaves the font on Identity.
  if (Resvault_ParseEmbeddedCMap(data.data, static_cast<size_t>(data.length), &cmap) != 0) return;
  font->embeddedCMap = std::move(cmap);
}
