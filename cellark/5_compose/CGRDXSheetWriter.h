#pragma once
// The per-element fills of a worksheet's writer record.

#include "5_compose/CGRDXSheet.h"

namespace IXWCpp {
struct CXWColumn;
struct CXWRow;
struct CXWCell;
}  // namespace IXWCpp

// Model values below 0.01 in magnitude are written as 0.
double WriterValue(CFuzzyFloat value);
void FillWriterColumn(CGRDXSheetColumn& column, IXWCpp::CXWColumn& out, bool writerLayout);
void FillWriterRow(const CGRDXSheetRow& row, IXWCpp::CXWRow& out, const CGRDXFont& fonts, int rowOffset,
                   bool writerLayout);
void FillWriterCell(const CGRDXSheetCell& cell, IXWCpp::CXWCell& out, const CGRDXFont& fonts, int rowOffset);
