#pragma once
// The converter's public face: one class that opens a PDF document, takes its
// password and page selection, and converts its tables into an Excel
// workbook. Every method that answers a GRDXErr catches what goes wrong
// inside; only the two page queries let a CErrException reach the caller.
// A host includes this header and links libcellark.so: Tabulon::cellark of
// find_package(Tabulon), or `pkg-config --cflags --libs cellark`.
//
// Order of use: construct; GRDX_SetCallBack; GRDX_OpenPDFFile; when it
// answers PWD_REQUIRED, GRDX_SetPDFPassword; GRDX_SetConvertPage;
// GRDX_GetPDFPageCount / GRDX_ConvertToExcel / the page queries;
// GRDX_ClosePDFFile. A second open closes the document still open, and so
// does the destructor.
//
// Threads: converter objects are independent. Two converters, each with its
// own document (its own stream or path, output and settings files), may be
// used on two threads at once, every call included. One converter is used
// by one thread at a time: its calls may move between threads but must not
// overlap, and a stream given to GRDX_OpenPDFFile serves one converter only.
// GRDX_SetCallBack may be called on any thread at any time; the callback is
// process-wide and is called on the thread of whichever conversion reports,
// so it may run on two threads at once. The converter starts no thread of
// its own: the workbook writer's libraries are opened on the thread that
// writes the first workbook.

#include <istream>
#include <vector>

#include <cellark/CErrException.h>
#include <cellark/GRDXTypes.h>
#include <cellark/export.h>

class CGRDXConverterImp;

namespace TABULON_NAMESPACE {

class CELLARK_API CGRDXConverter {
 public:
  CGRDXConverter();
  ~CGRDXConverter();
  // One converter owns one implementation; copies would share it.
  CGRDXConverter(const CGRDXConverter&) = delete;
  CGRDXConverter& operator=(const CGRDXConverter&) = delete;

  // *p holds the address of a GRDXCALLBACK (0 switches reports off). The
  // callback is process-wide: every converter object reports to the one set
  // last.
  void GRDX_SetCallBack(long* p);

  // Opens from the caller's stream (which must outlive the document) or from
  // a path. fonts: count font substitution entries, read during the call
  // only. pwd receives what the document needs.
  GRDXErr GRDX_OpenPDFFile(std::istream& stream, PWDTYPE& pwd, int count, const LOGFONT_EX* fonts);
  GRDXErr GRDX_OpenPDFFile(const char* path, PWDTYPE& pwd, int count, const LOGFONT_EX* fonts);

  // Whether the document forbids copying its content.
  GRDXBOOLTYPE GRDX_IsCopyProtected();
  // Whether password is the owner's (false for a password that is both
  // the owner's and the user's).
  GRDXBOOLTYPE GRDX_IsOwnerPassword(const char* password);
  // Begins a document that answered PWD_REQUIRED; pwd is not used.
  GRDXErr GRDX_SetPDFPassword(PWDTYPE pwd, const char* password);

  // Mode OPT_ALL_PAGES changes nothing; the other modes store pages.
  GRDXErr GRDX_SetConvertPage(std::vector<int>& pages, OPTMODE mode);
  GRDXErr GRDX_GetPDFPageCount(int& count);

  // Answering GRDX_ERR_OUTPUT or GRDX_ERR_SCRATCH, it leaves in errno the
  // reason the system gave for the failed write (EFBIG past a file size
  // limit, ENOSPC on a full disk, EACCES).
  GRDXErr GRDX_ConvertToExcel(int options, const char* outputPath, const char* settingsPath);
  // The pages the last GRDX_ConvertToExcel read that gave no text at all
  // (a scanned page without a text layer, a blank page, a page cut before
  // its text), ascending.
  GRDXErr GRDX_GetPagesWithoutText(std::vector<int>& pages);
  // Of those, the pages read in full: scanned, which drew an image (its
  // text, if any, is in the image, which is not read), and blank, which
  // drew none. Ascending.
  GRDXErr GRDX_GetScannedPages(std::vector<int>& pages);
  GRDXErr GRDX_GetBlankPages(std::vector<int>& pages);
  // The pages the last GRDX_ConvertToExcel could not read in full, and why,
  // ascending; the conversion still answers GRDX_OK when it wrote them.
  GRDXErr GRDX_GetCutPages(std::vector<GRDXPageCut>& pages);

  // Page queries: they throw CErrException on failure. Both answers stay
  // valid until their release (a release with nothing kept does nothing).
  // *out of GRDX_GetTableHeaderString receives the address of an array of
  // addresses of NUL-terminated UTF-16 strings (cast it to
  // const char16_t* const*); the answer is their number.
  // *out of CGDXGetCellxs receives the address of an array of 32-bit floats,
  // the column boundaries in twips (cast it to const float*); the answer is
  // their number. The rotation must be a multiple of 90 (else code 9).
  int GRDX_GetTableHeaderString(int page, QORPDF_RANGE range, unsigned short** out);
  void GRDX_ReleaseTableHeaderString();
  int CGDXGetCellxs(int page, long** out, int rotation);
  void CGDXReleaseCellxs();

  GRDXErr GRDX_ClosePDFFile();

 private:
  CGRDXConverterImp* imp_;
};

}  // namespace TABULON_NAMESPACE
