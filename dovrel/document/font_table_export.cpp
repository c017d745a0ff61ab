// Pdf_MakeFontTblData: the document's font descriptions for the converter.

#include <cstring>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "document/doc_context.h"

int Pdf_MakeFontTblData(DocContextTD* handle, FontTblTD* io) {
  if (handle == nullptr || io == nullptr) return PDF_ERR_HANDLE;
  FontTblTD& table = handle->doc.fontTable;
  const size_t fonts = handle->text.fonts.size();
  if (fonts > static_cast<size_t>(INT32_MAX)) return PDF_ERR_NOMEMORY;
  const int32_t n = static_cast<int32_t>(fonts);
  // A count the caller did not get from us starts over.
  const int32_t from = io->count >= 0 && io->count <= table.count ? io->count : 0;
  if (n <= from) return PDF_OK;
  if (n > table.capacity) {
    void* entries = table.entries;
    int32_t capacity = table.capacity;
    const int r = GrowArray(&entries, n, &capacity, sizeof(FontTblDataTD), 10);
    if (r != PDF_OK) return r;
    table.entries = static_cast<FontTblDataTD*>(entries);
    table.capacity = capacity;
  }
  for (int32_t i = from; i < n; ++i) {
    const FontTD* font = handle->text.fonts[static_cast<size_t>(i)];
    const FontTblDataTD description = font != nullptr ? font->description : FontTblDataTD{};
    std::memcpy(&table.entries[i], &description, sizeof(FontTblDataTD));
  }
  table.count = n;
  *io = table;
  return PDF_OK;
}
