// The spreadsheet writer: collects sheets from the caller's records and
// saves them as an .xlsx workbook.
#pragma once

#include <memory>

#include "sheetwright/writer_records.h"
#include "sheetwright/xw_error.h"

namespace IXWCpp {

class IXWCppInterface {
 public:
  IXWCppInterface();
  ~IXWCppInterface();
  IXWCppInterface(const IXWCppInterface&) = delete;
  IXWCppInterface& operator=(const IXWCppInterface&) = delete;

  // Forgets any document begun before.
  void init();
  // Begins an empty workbook.
  [[nodiscard]] XWErr createNewDocument();
  // Title, subject, author and keywords; empty ones are left out.
  [[nodiscard]] XWErr setDocumentProperty(const CXWDocProperty* property);
  // Copies the sheet and everything it points to (picture files included):
  // the record may be freed as soon as the call returns. Sheets keep the
  // order they were written in. A workbook's first few thousand cells are
  // kept in memory, the rest in a scratch file until the document is closed;
  // every save reads them back from there.
  [[nodiscard]] XWErr writeExcelSheet(const CXWSheet* sheet);
  // The next rows of a sheet still being written, for a caller that lets go
  // of its rows as they are done: only the record's rows are read (cells
  // name their rows from the sheet's first, as in writeExcelSheet). The
  // sheet is finished by writeExcelSheet, whose rows follow these.
  [[nodiscard]] XWErr writeExcelSheetRows(const CXWSheet* part);
  // Writes the whole workbook so far at path, replacing what is there only
  // when everything succeeded. May be called again after more sheets.
  [[nodiscard]] XWErr saveDocument(const char* path);
  // As saveDocument, for the last save: the document is closed afterwards,
  // whether or not the save succeeded (begin a new one to write again), and
  // its scratch file goes.
  [[nodiscard]] XWErr saveFinalDocument(const char* path);

 private:
  struct State;
  [[nodiscard]] XWErr Save(const char* path);
  std::unique_ptr<State> state_;
};

}  // namespace IXWCpp
