// Pdf_MakeFontTblData: the document's font descriptions for the converter.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "document/export_guard.h"
#include "bytes/status.h"
#include "text/font_types.h"

static_assert(std::is_trivially_copyable_v<FontTblDataTD>, "descriptions are copied as bytes");

namespace {

// Room taken for the fonts every document has, and a few of its own.
constexpr int64_t kFirstCapacity = 16;

// Makes room for `needed` rows. Rows past those written are never handed
// out as fonts, so the new room is not cleared: a 10 KB row left untouched
// costs no page.
Status ReserveRows(FontTblTD& table, int32_t needed) {
  if (needed <= table.capacity) return Status::kOk;
  const int64_t capacity =
      std::min<int64_t>(INT32_MAX, std::max<int64_t>({needed, int64_t{table.capacity} * 2, kFirstCapacity}));
  size_t bytes = 0;
  if (__builtin_mul_overflow(static_cast<size_t>(capacity), sizeof(FontTblDataTD), &bytes)) return Status::kNoMemory;
  void* grown = std::realloc(table.entries, bytes);
  if (grown == nullptr) return Status::kNoMemory;
  table.entries = static_cast<FontTblDataTD*>(grown);
  table.capacity = static_cast<int32_t>(capacity);
  return Status::kOk;
}

}  // namespace

int Pdf_MakeFontTblData(DocContextTD* handle, FontTblTD* io) try {
  if (handle == nullptr || io == nullptr) return PDF_ERR_HANDLE;
  FontTblTD& table = handle->doc.fontTable;
  const size_t fonts = handle->text.fonts.size();
  if (fonts > static_cast<size_t>(INT32_MAX)) return PDF_ERR_NOMEMORY;
  const int32_t n = static_cast<int32_t>(fonts);
  // A count the caller did not get from us starts over with the whole table.
  const int32_t from = io->count >= 0 && io->count <= table.count ? io->count : 0;
  if (n <= from) return PDF_OK;
  const Status r = ReserveRows(table, n);
  if (!Ok(r)) return ToPdfResult(r);
  // Each row is written once: a font's description is complete when the
  // call that read the font returns and never changes after, so rows made
  // by an earlier call already hold what this one would write.
  for (int32_t i = table.count; i < n; ++i) {
    FontTD* font = handle->text.fonts[static_cast<size_t>(i)];
    if (font == nullptr) {
      table.entries[i] = FontTblDataTD{};
      continue;
    }
    WriteFontRow(*font, &table.entries[i]);
    // The row is the description from now on; a Type3 font keeps its own,
    // whose glyph names are looked up each time one of its glyphs is drawn.
    if (font->kind != FONT_KIND_TYPE3) font->description.reset();
  }
  table.count = n;
  *io = table;
  return PDF_OK;
} catch (...) {
  return CaughtExportResult();
}
