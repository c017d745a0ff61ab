#include "5_compose/CGRDXExport.h"

#include <unordered_map>
#include <vector>

#include <sheetwright/writer_records.h>
#include <sheetwright/xw_interface.h>

#include "1_model/CGRDXMeta.h"

using namespace IXWCpp;

namespace {

constexpr const char* kUnit = "CGRDXExport";

[[noreturn]] void WriterFailed() { GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_WRITER, kUnit); }

// A failed write of the writer, told by where it failed: the host names
// the output or the scratch folder.
[[noreturn]] void WriteFailed(int result) {
  if (result == XW_IO) GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_OUTPUT, kUnit);
  if (result == XW_SCRATCH) GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_SCRATCH, kUnit);
  WriterFailed();
}

void PutText(CXWField& field, const std::u16string& text) {
  if (!SetFieldText(field, text.c_str(), text.size())) WriterFailed();
}

// Frees a document-property record on every way out.
struct PropertyGuard {
  CXWDocProperty& record;
  ~PropertyGuard() { FreeWriterDocProperty(record); }
};

// Frees a sheet record on every way out.
struct SheetGuard {
  CXWSheet& record;
  ~SheetGuard() { FreeWriterSheet(record); }
};

}  // namespace

CGRDXExport::CGRDXExport() = default;

CGRDXExport::~CGRDXExport() = default;

void CGRDXExport::CreateWorkbook(const std::string& outputPath) {
  auto writer = std::make_unique<IXWCppInterface>();
  writer_ = std::move(writer);
  writer_->init();
  if (writer_->createNewDocument() != 0) WriterFailed();
  outputPath_ = outputPath;
}

void CGRDXExport::SetProperties(const CGRDXDocProperties& properties) {
  if (!writer_) WriterFailed();
  CXWDocProperty record{};
  PropertyGuard guard{record};
  PutText(record.title, properties.title);
  PutText(record.subject, properties.subject);
  PutText(record.author, properties.author);
  PutText(record.keywords, properties.keywords);
  if (writer_->setDocumentProperty(&record) != 0) WriterFailed();
}

bool CGRDXExport::CanContinueSheet(const CGRDXSheet& next) const {
  if (!pending_ || pending_->written != 0) return true;
  if (continueOption == 0) return false;
  if (headerMode != 0 && pending_->headerDefinitionFlag != 0)
    return pending_->headerDefinition.get() == next.headerDefinition.get();
  return pending_->HasSameColumns(next);
}

void CGRDXExport::SetCurrentPage(int page) {
  currentPage_ = page;
  if (firstPage_ == 0) firstPage_ = page;
}

void CGRDXExport::AppendPage(const CGRDXSheetPtr& next) {
  if (!next) return;
  if (!pending_ || pending_->written != 0) {
    pending_ = next;
    pending_->written = 0;
    StreamPendingRows();
    return;
  }
  const auto rowCount = [this] { return pending_->streamedRows + static_cast<int>(pending_->rows.size()); };
  if (pageBreakOption != 0 && currentPage_ - firstPage_ == 1) breakRows_.push_back(rowCount());
  pending_->AppendSheet(*next);
  pending_->heightOffset += next->contentHeight;
  if (pageBreakOption != 0) breakRows_.push_back(rowCount());
  StreamPendingRows();
}

// Only a sheet whose rows stay as they are may stream: the final pass of a
// header definition moves rows, and drawings above the table push it down
// by a count of blank rows known only once they are all placed.
bool CGRDXExport::Streams(const CGRDXSheet& sheet) const {
  if (streamFonts_ == nullptr || headerMode != 0 || sheet.headerDefinitionFlag != 0) return false;
  return sheet.noPictures != 0 && (sheet.textBoxesFlag == 0 || sheet.textBoxes.empty());
}

void CGRDXExport::StreamPendingRows() {
  if (!pending_ || pending_->rows.empty() || !Streams(*pending_)) return;
  if (!writer_) WriterFailed();
  // A few hundred rows at a time: the records and the writer's reading of
  // them stay small beside the page's own model.
  constexpr size_t kRowsAtOnce = 256;
  const size_t count = pending_->rows.size();
  for (size_t first = 0; first < count; first += kRowsAtOnce) {
    CXWSheet record{};
    record.store.DrawFrom(&rowBlocks_);
    SheetGuard guard{record};
    pending_->FillWriterRows(record, *streamFonts_, first, kRowsAtOnce);
    if (const int result = writer_->writeExcelSheetRows(&record); result == XW_SCRATCH) WriteFailed(result);
    else if (result != 0) WriterFailed();
  }
  pending_->streamedRows += static_cast<int>(count);
  // The page's rows, cells and text lines go now.
  CSheetRowList().swap(pending_->rows);
}

void CGRDXExport::WriteSheet(const CGRDXFont& fonts, const std::u16string& name) {
  CXWSheet record{};
  record.paperSize = XW_PAPER_A4;
  SheetGuard guard{record};
  if (!pending_) return;
  if (!writer_) WriterFailed();
  // A streamed sheet's rows stay where they were: its breaks are counts.
  if (pending_->streamedRows > 0) {
    pending_->FinishSheet();
    pending_->FillWriterSheet(record, fonts);
    const int lead = pending_->LeadingBlankRows();
    for (int row : breakRows_) record.pageBreaks.push_back(row + lead);
    FinishWriteSheet(record, name);
    return;
  }
  // A break stands before the first row of a page; the final pass may put
  // rows in front of that row, so it is found again by identity.
  std::vector<const CGRDXSheetRow*> pageStarts;
  pageStarts.reserve(breakRows_.size());
  for (int row : breakRows_) {
    const bool inside = row >= 0 && static_cast<size_t>(row) < pending_->rows.size();
    pageStarts.push_back(inside ? pending_->rows[static_cast<size_t>(row)].get() : nullptr);
  }
  pending_->FinishSheet();
  pending_->FillWriterSheet(record, fonts);
  std::unordered_map<const CGRDXSheetRow*, int> rowIndex;
  if (!pageStarts.empty()) {
    for (size_t i = 0; i < pending_->rows.size(); ++i) rowIndex.emplace(pending_->rows[i].get(), static_cast<int>(i));
  }
  // Breaks are model row counts; the written sheet starts with the leading
  // blank rows, known only once the drawings are placed.
  const int lead = pending_->LeadingBlankRows();
  for (const CGRDXSheetRow* start : pageStarts) {
    const auto found = start != nullptr ? rowIndex.find(start) : rowIndex.end();
    const int row = found != rowIndex.end() ? found->second : static_cast<int>(pending_->rows.size());
    record.pageBreaks.push_back(row + lead);
  }
  FinishWriteSheet(record, name);
}

void CGRDXExport::FinishWriteSheet(CXWSheet& record, const std::u16string& name) {
  PutText(record.name, name);
  if (!pending_->pageHeaderText.empty()) PutText(record.pageHeader, pending_->pageHeaderText);
  if (!pending_->pageFooterText.empty()) PutText(record.pageFooter, pending_->pageFooterText);
  if (const int result = writer_->writeExcelSheet(&record); result == XW_SCRATCH) WriteFailed(result);
  else if (result != 0) WriterFailed();
  pending_->written = 1;
  firstPage_ = 0;
  breakRows_.clear();
}

int CGRDXExport::SaveWorkbook(bool final) {
  if (!writer_) WriterFailed();
  const char* path = outputPath_.c_str();
  if (const int result = final ? writer_->saveFinalDocument(path) : writer_->saveDocument(path); result != 0)
    WriteFailed(result);
  return 0;
}

void CGRDXExport::Reset() {
  pending_.reset();
  firstPage_ = 0;
  currentPage_ = 0;
  breakRows_.clear();
  headerMode = 0;
  pageBreakOption = 0;
  continueOption = 1;
}
