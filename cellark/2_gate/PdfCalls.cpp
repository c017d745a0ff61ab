// The wrappers of CUtility around the document library's twelve calls.
#include <dovrel/pdf_document.h>

#include "2_gate/CUtility.h"

namespace {

constexpr const char* kUnit = "CUtility";

[[noreturn]] void LibraryFailed() { GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_LIBRARY, kUnit); }

// A failure with a code of its own for the host, else the library's.
[[noreturn]] void LibraryFailedWith(int result) {
  if (result == PDF_ERR_ENCRYPT_REVISION) GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_ENCRYPTION, kUnit);
  LibraryFailed();
}

// Runs one library call: 0 passes, anything else (a result or something
// thrown) becomes CErrException 2.
template <typename Call>
int Checked(Call call) {
  int result = 0;
  try {
    result = call();
  } catch (...) {
    LibraryFailed();
  }
  if (result != PDF_OK) LibraryFailed();
  return 0;
}

}  // namespace

int CallPdfFileOpen(DocContextTD** handle, std::istream* source, FileOpenOptionTD* options, int* restriction,
                    int* passwordState) {
  int state = 0;
  int result = 0;
  bool threw = false;
  try {
    result = Pdf_FileOpen(source, handle, options, &state);
  } catch (...) {
    threw = true;
  }
  if (passwordState != nullptr) *passwordState = state;
  if (!threw && result >= PDF_RESTRICTED && result <= PDF_RESTRICTED_LAST) {
    if (restriction != nullptr) *restriction = result;
    return 0;
  }
  if (!threw && result == PDF_OK) return 0;
  // The library leaves a handle even when the open fails; only a close may
  // take it.
  if (handle != nullptr && *handle != nullptr) {
    try {
      Pdf_FileClose(*handle);
    } catch (...) {
    }
    *handle = nullptr;
  }
  if (threw) LibraryFailed();
  LibraryFailedWith(result);
}

int CallPdfSetSourcePassword(DocContextTD* handle, const char* password) {
  return Pdf_SetSourcePassword(handle, password);
}

int CallPdfFileBegin(DocContextTD* handle, const char* password) {
  int result = 0;
  try {
    result = Pdf_FileBegin(handle, password);
  } catch (...) {
    LibraryFailed();
  }
  if (result != PDF_OK) LibraryFailedWith(result);
  return 0;
}

int CallPdfGetInfoDic(DocContextTD* handle, InfoDicTD* info) {
  return Checked([&] { return Pdf_GetInfoDic(handle, info); });
}

int CallPdfGetPageCount(DocContextTD* handle, int* count) {
  return Checked([&] { return Pdf_GetPageCount(handle, count); });
}

int CallPdfPageBegin(DocContextTD* handle, int page, int flags) {
  int result = 0;
  try {
    // The library takes the page number by address: it gets our own copy.
    result = Pdf_PageBegin(handle, &page, flags);
  } catch (...) {
    LibraryFailed();
  }
  if (result == PDF_OK) return 0;
  if (result == PDF_ERR_NOMEMORY) return PAGE_CUT_MEMORY;
  // A refused handle is this converter's fault; any other answer concerns
  // the page alone, and the other pages are still read.
  if (result == PDF_ERR_HANDLE) LibraryFailed();
  return kPageCutRefused;
}

int CallPdfGetContent(DocContextTD* handle, ContentItemTD* item, int* cursor) {
  return Checked([&] { return Pdf_GetContent(handle, item, cursor); });
}

int CallPdfGetPageCut(DocContextTD* handle) {
  int cause = PAGE_CUT_NONE;
  Checked([&] { return Pdf_GetPageCut(handle, &cause); });
  return cause;
}

int CallPdfPageEnd(DocContextTD* handle) {
  return Checked([&] { return Pdf_PageEnd(handle); });
}

int CallPdfMakeFontTblData(DocContextTD* handle, FontTblTD* table) {
  return Checked([&] { return Pdf_MakeFontTblData(handle, table); });
}

int CallPdfFileEnd(DocContextTD* handle) {
  return Checked([&] { return Pdf_FileEnd(handle); });
}

int CallPdfFileClose(DocContextTD* handle) {
  return Checked([&] { return Pdf_FileClose(handle); });
}
