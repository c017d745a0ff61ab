#pragma once
// The workbook exporter: keeps the pending sheet, decides whether a page
// continues it, writes finished sheets and saves the workbook.

#include <memory>
#include <string>
#include <vector>

#include "5_compose/CGRDXSheet.h"
#include "sheetwright/record_store.h"

namespace IXWCpp {
class IXWCppInterface;
struct CXWSheet;
}
class CGRDXFont;

// The document information handed to the workbook (UTF-16 fields).
struct CGRDXDocProperties {
  std::string version;
  std::u16string author;
  std::string creationDate;
  std::string modDate;
  std::u16string creator;
  std::u16string producer;
  std::u16string title;
  std::u16string subject;
  std::u16string keywords;
  std::string pageSize;
};

class CGRDXExport {
 public:
  CGRDXExport();
  ~CGRDXExport();
  CGRDXExport(const CGRDXExport&) = delete;
  CGRDXExport& operator=(const CGRDXExport&) = delete;

  // Each raises CErrException 6 when the writer fails.
  void CreateWorkbook(const std::string& outputPath);
  void SetProperties(const CGRDXDocProperties& properties);
  [[nodiscard]] bool CanContinueSheet(const CGRDXSheet& next) const;
  void SetCurrentPage(int page);
  void AppendPage(const CGRDXSheetPtr& next);
  // From now on the rows of a sheet that no final pass changes go to the
  // writer as each page is appended, and the page lets go of them: memory
  // follows the page, not the document. fonts must outlive the exporter.
  void StreamRows(const CGRDXFont* fonts) { streamFonts_ = fonts; }
  void WriteSheet(const CGRDXFont& fonts, const std::u16string& name);
  // final: no sheet follows, so the writer may let go of each sheet's cells
  // while it builds the file (and closes the document).
  int SaveWorkbook(bool final = false);
  // Drops the pending sheet and the page state, for a new conversion.
  void Reset();

  uint8_t continueOption = 1;
  uint8_t headerMode = 0;
  uint8_t pageBreakOption = 0;
  const std::vector<int>& BreakRows() const { return breakRows_; }

 private:
  std::string outputPath_;
  CGRDXSheetPtr pending_;
  int firstPage_ = 0;
  int currentPage_ = 0;
  std::unique_ptr<IXWCpp::IXWCppInterface> writer_;
  std::vector<int> breakRows_;
  const CGRDXFont* streamFonts_ = nullptr;
  // The record blocks of one batch of streamed rows, kept for the next.
  IXWCpp::CXWBlockReserve rowBlocks_;

  [[nodiscard]] bool Streams(const CGRDXSheet& sheet) const;
  // Hands the pending sheet's rows to the writer, when it streams.
  void StreamPendingRows();
  // Names the filled record and hands it to the writer.
  void FinishWriteSheet(IXWCpp::CXWSheet& record, const std::u16string& name);
};
