// The exported class: forwards to its implementation and turns what is
// thrown inside into result codes.
#include <cellark/CGRDXConverter.h>

#include <cerrno>

#include "6_driver/CGRDXConverterImp.h"

namespace TABULON_NAMESPACE {

namespace {

// Runs one operation with the object's temporary-file log installed: a
// CErrException answers its code, anything else 4. A failed write leaves
// the system's reason in errno for the host to name.
template <typename Operation>
GRDXErr Guarded(CGRDXConverterImp* imp, Operation operation) {
  GRDXErr answer = GRDX_OK;
  int cause = 0;
  {
    // The inner block ends this scope before errno is written back below, so its clean-up cannot
    // overwrite the restored value.
    CTempFileLog::Scope scope(imp->TempFiles());
    try {
      answer = static_cast<GRDXErr>(operation());
    } catch (const CErrException& e) {
      answer = static_cast<GRDXErr>(e.Code());
      // Taken before the scope's clean-up may overwrite it.
      cause = errno;
    } catch (...) {
      answer = GRDX_ERR_UNEXPECTED;
    }
  }
  // Only these two codes touch errno; after any other answer its value means nothing to the host.
  if (answer == GRDX_ERR_OUTPUT || answer == GRDX_ERR_SCRATCH) errno = cause;
  return answer;
}

}  // namespace

CGRDXConverter::CGRDXConverter() : imp_(new CGRDXConverterImp) {}

CGRDXConverter::~CGRDXConverter() {
  CTempFileLog::Scope scope(imp_->TempFiles());
  delete imp_;
}

void CGRDXConverter::GRDX_SetCallBack(long* p) { CGRDXConverterImp::SetCallBack(p); }

// GRDX_OK may come with pwd set to PWD_REQUIRED: the document is then open but not begun, and the
// page count answers GRDX_ERR_INTERNAL until GRDX_SetPDFPassword succeeds. The library gets the
// stream's address, so the caller keeps the stream alive until the document is closed.
GRDXErr CGRDXConverter::GRDX_OpenPDFFile(std::istream& stream, PWDTYPE& pwd, int count, const LOGFONT_EX* fonts) {
  return Guarded(imp_, [&] {
    imp_->OpenPDFFile(stream, pwd, count, fonts);
    return GRDX_OK;
  });
}

// A null path is allowed in: it becomes a failed stream, and the library's refusal supplies the
// code. The previous document is closed even when the new one fails to open.
GRDXErr CGRDXConverter::GRDX_OpenPDFFile(const char* path, PWDTYPE& pwd, int count, const LOGFONT_EX* fonts) {
  return Guarded(imp_, [&] {
    imp_->OpenPDFFile(path, pwd, count, fonts);
    return GRDX_OK;
  });
}

// Reads a flag set by the last open, so it answers GRDX_FALSE before any document was opened.
GRDXBOOLTYPE CGRDXConverter::GRDX_IsCopyProtected() { return imp_->IsCopyProtected() ? GRDX_TRUE : GRDX_FALSE; }

// GRDX_FALSE covers a wrong password, no open document and a failure inside alike.
GRDXBOOLTYPE CGRDXConverter::GRDX_IsOwnerPassword(const char* password) {
  try {
    return imp_->IsOwnerPassword(password) ? GRDX_TRUE : GRDX_FALSE;
  } catch (...) {
    return GRDX_FALSE;
  }
}

// A failed begin leaves the document waiting, so the call can be repeated with another password.
// Once begun, it answers GRDX_OK without looking at the password.
GRDXErr CGRDXConverter::GRDX_SetPDFPassword(PWDTYPE pwd, const char* password) {
  return Guarded(imp_, [&] {
    imp_->SetPDFPassword(pwd, password);
    return GRDX_OK;
  });
}

GRDXErr CGRDXConverter::GRDX_SetConvertPage(std::vector<int>& pages, OPTMODE mode) {
  try {
    imp_->SetConvertPage(pages, mode);
    return GRDX_OK;
  } catch (...) {
    return GRDX_ERR_UNEXPECTED;
  }
}

// count is written last, so a failed call leaves the caller's value as it was.
GRDXErr CGRDXConverter::GRDX_GetPDFPageCount(int& count) {
  return Guarded(imp_, [&] {
    imp_->GetPDFPageCount(count);
    return GRDX_OK;
  });
}

GRDXErr CGRDXConverter::GRDX_ConvertToExcel(int options, const char* outputPath, const char* settingsPath) {
  return Guarded(imp_, [&] { return imp_->ConvertToExcel(options, outputPath, settingsPath); });
}

namespace {

// Copies one of the last conversion's page lists.
template <typename List>
GRDXErr CopyPageList(const List& from, List& to) {
  try {
    to = from;
    return GRDX_OK;
  } catch (...) {
    return GRDX_ERR_UNEXPECTED;
  }
}

}  // namespace

GRDXErr CGRDXConverter::GRDX_GetPagesWithoutText(std::vector<int>& pages) {
  return CopyPageList(imp_->PagesWithoutText(), pages);
}

GRDXErr CGRDXConverter::GRDX_GetScannedPages(std::vector<int>& pages) {
  return CopyPageList(imp_->ScannedPages(), pages);
}

GRDXErr CGRDXConverter::GRDX_GetBlankPages(std::vector<int>& pages) {
  return CopyPageList(imp_->BlankPages(), pages);
}

GRDXErr CGRDXConverter::GRDX_GetCutPages(std::vector<GRDXPageCut>& pages) {
  return CopyPageList(imp_->CutPages(), pages);
}

// Answers a number of strings, not a result code. The range's edges are divided by 20 as integers,
// so a top of 1450 is taken as 72.
int CGRDXConverter::GRDX_GetTableHeaderString(int page, QORPDF_RANGE range, unsigned short** out) {
  CTempFileLog::Scope scope(imp_->TempFiles());
  return imp_->GetTableHeaderString(page, range, out);
}

void CGRDXConverter::GRDX_ReleaseTableHeaderString() { imp_->ReleaseTableHeaderString(); }

// Answers the number of column edges, one more than the columns: three columns give four. An edge
// at 36 points is given as 720.
int CGRDXConverter::CGDXGetCellxs(int page, long** out, int rotation) {
  CTempFileLog::Scope scope(imp_->TempFiles());
  return imp_->GetCellxs(page, out, rotation);
}

void CGRDXConverter::CGDXReleaseCellxs() { imp_->ReleaseCellxs(); }

// The handle is dropped even when the library fails to end the document, so a second close finds
// nothing open and answers GRDX_OK.
GRDXErr CGRDXConverter::GRDX_ClosePDFFile() {
  return Guarded(imp_, [&] {
    imp_->ClosePDFFile();
    return GRDX_OK;
  });
}

}  // namespace TABULON_NAMESPACE
