// Checked reading of the caller's records into the writer's own copy.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sheetwright/sheet_model.h"
#include "sheetwright/writer_records.h"
#include "sheetwright/xw_error.h"

namespace sheetwright {

// Reads the whole sheet record but its name (see SheetNames). The cells
// already in out.cells are replaced; their storage serves the new ones.
[[nodiscard]] IXWCpp::XWErr ReadSheet(const IXWCpp::CXWSheet& record, SheetModel& out);

// The name the record asks for, valid while the record is.
[[nodiscard]] IXWCpp::XWErr ReadSheetName(const IXWCpp::CXWSheet& record, std::u16string_view& out);

[[nodiscard]] IXWCpp::XWErr ReadDocProperty(const IXWCpp::CXWDocProperty& record, DocumentModel& out);

}  // namespace sheetwright
