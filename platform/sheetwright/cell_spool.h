// The cells of written sheets, kept on disk until the workbook is saved:
// a workbook of thousands of pages would otherwise hold every cell in
// memory. The scratch file is created exclusively (mode 0600) in a private
// folder and unlinked at once, so it is gone on every way out, a signal
// included; folder and file live as long as the spool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sheetwright/sheet_model.h"
#include "sheetwright/xw_error.h"

namespace sheetwright {

class CellSpool {
 public:
  CellSpool() = default;
  ~CellSpool();
  CellSpool(const CellSpool&) = delete;
  CellSpool& operator=(const CellSpool&) = delete;

  // Appends the cells; out says where they went.
  [[nodiscard]] IXWCpp::XWErr Append(const std::vector<CellModel>& cells, CellBatch& out);
  // Reads one batch back into cells (replacing what was there).
  [[nodiscard]] IXWCpp::XWErr Read(const CellBatch& batch, std::vector<CellModel>& cells) const;

 private:
  [[nodiscard]] IXWCpp::XWErr Open();

  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::string buffer_;
};

// The encoding of one cell, exposed for its test.
void EncodeCell(const CellModel& cell, std::string& out);
// Decodes one cell at [at, end), advancing at; false when the bytes are not
// a whole cell.
[[nodiscard]] bool DecodeCell(const unsigned char*& at, const unsigned char* end, CellModel& cell);

}  // namespace sheetwright
