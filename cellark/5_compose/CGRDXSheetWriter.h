#pragma once
// The per-element fills of a worksheet's writer record.

#include "5_compose/CGRDXSheet.h"

namespace IXWCpp {
struct CXWColumn;
struct CXWRow;
struct CXWCell;
class CXWRecordStore;
}  // namespace IXWCpp

// Model values below 0.01 in magnitude are written as 0.
double WriterValue(CFuzzyFloat value);
void FillWriterColumn(CGRDXSheetColumn& column, IXWCpp::CXWColumn& out, bool writerLayout);
// With a store, the row's cells and all they point to are placed in it;
// else each is allocated by itself.
void FillWriterRow(const CGRDXSheetRow& row, IXWCpp::CXWRow& out, const CGRDXFont& fonts, int rowOffset,
                   bool writerLayout, IXWCpp::CXWRecordStore* store = nullptr);
void FillWriterCell(const CGRDXSheetCell& cell, IXWCpp::CXWCell& out, const CGRDXFont& fonts, int rowOffset,
                    IXWCpp::CXWRecordStore* store = nullptr);
