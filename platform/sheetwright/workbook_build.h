// Writes the sheets through libxlsxwriter into one .xlsx file.
#pragma once

#include <string>
#include <vector>

#include "sheetwright/cell_spool.h"
#include "sheetwright/sheet_model.h"
#include "sheetwright/xw_error.h"

namespace sheetwright {

// path: where libxlsxwriter writes; tmpdir: its scratch folder (nullptr: the
// library's default); spool: where the sheets' spooled cells are. With no
// sheets the workbook gets libxlsxwriter's one default sheet.
[[nodiscard]] IXWCpp::XWErr BuildWorkbook(const std::string& path, const char* tmpdir, const DocumentModel* properties,
                                          const std::vector<SheetModel>& sheets, const CellSpool* spool);

}  // namespace sheetwright
