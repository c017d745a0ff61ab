// Adds to a workbook libxlsxwriter wrote what it cannot write itself: text
// boxes and EMF pictures as DrawingML drawing parts. Every other entry is
// copied unchanged, without recompressing.
#pragma once

#include <string>
#include <vector>

#include "sheetwright/sheet_model.h"
#include "sheetwright/xw_error.h"

namespace sheetwright {

// sheets are in workbook order: sheets[i] is the part xl/worksheets/sheet<i+1>.xml.
[[nodiscard]] IXWCpp::XWErr AddDrawingParts(const std::string& inPath, const std::string& outPath,
                                            const std::vector<SheetModel>& sheets);

// The uncompressed bytes of one part of a package; false when it is missing
// or cannot be read.
[[nodiscard]] bool ReadPackagePart(const std::string& zipPath, const std::string& partName, std::string& out);

}  // namespace sheetwright
