// Writes the sheets through libxlsxwriter into one .xlsx file.
#pragma once

#include <string>
#include <vector>

#include "sheetwright/sheet_model.h"
#include "sheetwright/xw_error.h"

namespace sheetwright {

// path: where libxlsxwriter writes; tmpdir: its scratch folder (nullptr: the
// library's default). With no sheets the workbook gets libxlsxwriter's one
// default sheet.
[[nodiscard]] IXWCpp::XWErr BuildWorkbook(const std::string& path, const char* tmpdir, const DocumentModel* properties,
                                          const std::vector<SheetModel>& sheets);

// As BuildWorkbook, for sheets not needed again in full: each sheet's cells
// are released once the sheet is in the workbook; everything else stays.
[[nodiscard]] IXWCpp::XWErr BuildWorkbookReleasingCells(const std::string& path, const char* tmpdir,
                                                        const DocumentModel* properties,
                                                        std::vector<SheetModel>& sheets);

}  // namespace sheetwright
