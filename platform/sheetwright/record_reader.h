// Checked reading of the caller's records into the writer's own copy.
#pragma once

#include <string>
#include <vector>

#include "sheetwright/sheet_model.h"
#include "sheetwright/writer_records.h"
#include "sheetwright/xw_error.h"

namespace sheetwright {

// Reads the whole sheet record. takenNames are the names of the sheets
// written before; the new sheet gets a valid name unique among them.
[[nodiscard]] IXWCpp::XWErr ReadSheet(const IXWCpp::CXWSheet& record, const std::vector<std::string>& takenNames,
                                      SheetModel& out);

[[nodiscard]] IXWCpp::XWErr ReadDocProperty(const IXWCpp::CXWDocProperty& record, DocumentModel& out);

}  // namespace sheetwright
