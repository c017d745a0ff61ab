#pragma once
// The implementation behind the exported converter class: owns the document
// handle, the input streams, the one content-item buffer, the font mapper,
// the composer and the temporary files of one converter object.
//
// Document states: none (constructed or closed), opened (the document waits
// for a password, or its begin failed), begun. Operations that need a begun
// document raise CErrException 5 in the other states.

#include <cstdint>
#include <fstream>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include <cellark/GRDXTypes.h>
#include <dovrel/pdf_api.h>

#include "5_compose/CGRDXCompose.h"
#include "6_driver/CGRDXHeaderMatcher.h"
#include "5_compose/CGRDXExport.h"
#include "2_gate/CGRDXFont.h"
#include "1_model/CGRDXMeta.h"
#include "4_reader/CGRDXReader.h"
#include "2_gate/CTempFileLog.h"

class CGRDXConverterImp {
 public:
  enum class DocState { kNone, kOpened, kBegun };

  CGRDXConverterImp();
  // Ends and closes a document still open and removes the temporary files
  // made for this object.
  ~CGRDXConverterImp();
  CGRDXConverterImp(const CGRDXConverterImp&) = delete;
  CGRDXConverterImp& operator=(const CGRDXConverterImp&) = delete;

  // *p: the callback's address (0 switches reports off); process-wide.
  static void SetCallBack(long* p);
  // Reports progress to the callback set last, when there is one.
  static void ReportProgress(int done, int selected);

  // Both raise CErrException (2 when the library fails); pwd is written.
  void OpenPDFFile(std::istream& stream, TABULON_NAMESPACE::PWDTYPE& pwd, int count, const LOGFONT_EX* fonts);
  void OpenPDFFile(const char* path, TABULON_NAMESPACE::PWDTYPE& pwd, int count, const LOGFONT_EX* fonts);
  bool IsCopyProtected() const { return copyRestricted_ != 0; }
  bool IsOwnerPassword(const char* password);
  void SetPDFPassword(TABULON_NAMESPACE::PWDTYPE pwd, const char* password);
  void SetConvertPage(const std::vector<int>& pages, TABULON_NAMESPACE::OPTMODE mode);
  void GetPDFPageCount(int& count);
  int ConvertToExcel(int options, const char* outputPath, const char* settingsPath);
  // The pages of the last conversion that gave no text, ascending.
  const std::vector<int>& PagesWithoutText() const { return pagesWithoutText_; }
  // Of those, the pages read in full that drew an image, and those that
  // drew none.
  const std::vector<int>& ScannedPages() const { return scannedPages_; }
  const std::vector<int>& BlankPages() const { return blankPages_; }
  // The pages of the last conversion cut short by a bound or by memory.
  const std::vector<TABULON_NAMESPACE::GRDXPageCut>& CutPages() const { return cutPages_; }
  int GetTableHeaderString(int page, QORPDF_RANGE range, unsigned short** out);
  void ReleaseTableHeaderString();
  int GetCellxs(int page, long** out, int rotation);
  void ReleaseCellxs();
  // Nothing open: nothing done.
  void ClosePDFFile();

  // Mode 0 makes the grid composer; any other raises CErrException 5.
  void CreateComposer(int mode);
  static void FillOpenOptions(FileOpenOptionTD& options);

  // ---- for the conversion and the page reader ----
  DocState State() const { return state_; }
  DocContextTD* Handle() const { return handle_; }
  ContentItemTD& ContentItem() { return item_; }
  CGRDXFont& FontMapper() { return fonts_; }
  CGRDXCompose* Composer() const { return composer_.get(); }
  TABULON_NAMESPACE::OPTMODE PageMode() const { return pageMode_; }
  const std::vector<int>& Pages() const { return pages_; }
  int PageCount() const { return pageCount_; }
  CTempFileLog& TempFiles() { return tempFiles_; }
  std::map<int, std::string>& ImageFileMap() { return imageFileMap_; }
  std::vector<std::string>& ImageFileList() { return imageFileList_; }
  CGRDXReader& Reader() { return reader_; }
  // Reads one page into the reader: begins it, hands every item to the
  // reader (after the font work) and ends it on every way out. Raises
  // CErrException. What the page was is left in pageRead_.
  void ReadPageContent(int page);

  // ---- the conversion (CGRDXConvertDriver.cpp) ----
  // Files the page ReadPageContent read last among the conversion's lists.
  void NotePageRead(int page);
  // Answers false when a page stopped the loop (nothing further written).
  [[nodiscard]] bool ConvertSelectedPages();
  // finalSave: no page is converted into this workbook afterwards.
  [[nodiscard]] bool ConvertPageRange(int& first, int& last, bool finalSave = true);
  // matched: the page was converted against a definition; emitted: it was
  // emitted plainly. Either way no further spec is tried for it.
  [[nodiscard]] bool ConvertPage(int& page, std::u16string& name, int& last, const CGRDXHeaderSpec& spec,
                                 bool& matched, bool notLastSpec, int& cursor, bool& emitted);
  // Reads the page again against its definition and emits it; false when
  // no model is built.
  [[nodiscard]] bool ConvertHeaderTable(int& page, const CGRDXHeaderDef& definition, std::u16string& name,
                                        int& last, const std::shared_ptr<CGRDXHeaderDef>& pointer);
  [[nodiscard]] static bool IsSmallTable(const CGRDXSheet& sheet);
  // True when the pending sheet was written first.
  bool EmitSheet(const CGRDXSheetPtr& sheet, int page, const std::u16string& name);

 private:
  // Raises CErrException 5 unless a document is begun.
  void RequireBegun() const;
  // Reads the font table and makes the composer: the document is begun.
  void FinishBegin();
  // Adds the records of the document's fonts read since the last call.
  void LoadNewFonts();
  // Ends and closes the document when one is open; the handle is gone
  // afterwards even when the library fails (the failure is raised).
  void CloseDocument();

  // Reads and composes one page into its worksheet model.
  [[nodiscard]] CGRDXSheetPtr ReadAndCompose(int page);
  // Takes the picture files of a sheet just composed (removed with the
  // converter) and chooses its paper for the page read.
  void FitSheetToPage(CGRDXSheet& sheet);
  // The next unnamed sheet's name: sheet1, sheet2, ...
  std::u16string NextSheetName();

  // Declared first: removed last, after every member that may name its files.
  CTempFileLog tempFiles_;
  CGRDXReader reader_;
  DocState state_ = DocState::kNone;
  DocContextTD* handle_ = nullptr;
  std::ifstream ownFile_;
  std::unique_ptr<std::istream> inputStream_;
  ContentItemTD item_;
  TABULON_NAMESPACE::OPTMODE pageMode_ = TABULON_NAMESPACE::OPT_ALL_PAGES;
  std::vector<int> pages_;
  int pageCount_ = 0;
  // The last page read ended the document (its end item was the last
  // page's): a page loop past it would read pages the document lacks.
  bool documentEnded_ = false;
  CGRDXFont fonts_;
  std::map<int, std::string> imageFileMap_;
  std::vector<std::string> imageFileList_;
  std::vector<std::string> sheetPictures_;
  std::unique_ptr<CGRDXCompose> composer_;
  // Answers of the page queries, valid until their release.
  std::vector<std::u16string> headerStrings_;
  std::vector<const char16_t*> headerStringArray_;
  std::vector<float> columnBoundaries_;
  // Table-header matching of the conversion.
  CGRDXHeaderMatcher headerMatch_;
  std::vector<std::u16string> pageHeaderStrings_;
  uint8_t copyRestricted_ = 0;
  TABULON_NAMESPACE::PWDTYPE passwordState_ = TABULON_NAMESPACE::PWD_NONE;
  int options_ = 0;
  uint8_t pageBreakFlag_ = 0;
  int conversionPageCount_ = 0;
  // Pages read by the conversion running now that gave no text (a scanned
  // page); the page queries read pages outside it and add none.
  std::vector<int> pagesWithoutText_;
  std::vector<int> scannedPages_;
  std::vector<int> blankPages_;
  std::vector<TABULON_NAMESPACE::GRDXPageCut> cutPages_;
  // The page ReadPageContent read last: whether the library cut it (a
  // GRDXCUT, 0 when read in full) and whether it drew an image.
  struct PageReadTD {
    int cut = 0;
    bool drewImage = false;
  } pageRead_;
  bool converting_ = false;
  CGRDXDocProperties docProperties_;
  std::u16string pendingSheetName_;
  int sheetCounter_ = 1;
  CGRDXExport export_;
};
