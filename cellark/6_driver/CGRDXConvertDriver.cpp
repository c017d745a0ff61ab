// The conversion: options, settings, properties, the page loop and the
// sheets it writes.

#include <cstring>
#include <string>

#include <dovrel/pdf_info.h>

#include "5_compose/CGRDXGridComposer.h"
#include "6_driver/CGRDXConverterImp.h"
#include "2_gate/CUtility.h"

using namespace TABULON_NAMESPACE;

namespace {

constexpr const char* kUnit = "CGRDXConverterImp";

// The array's size bounds the scan, so a field filled to its last char without a terminator is
// still read within its bounds.
template <size_t N>
std::string Narrow(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

template <size_t N>
std::u16string Wide(const char16_t (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return std::u16string(field, n);
}

// Ends a page on every way out: the reader's page first, then the composer.
struct PageScope {
  CGRDXReader& reader;
  CGRDXCompose& composer;
  ~PageScope() { Release(); }
  // Lets the page's runs, lines and blocks go once its sheet is built, so
  // they are not held beside the writer's rows while the sheet is written.
  void Release() {
    reader.ClearPage();
    composer.Clear();
  }
};

}  // namespace

// Runs in a fixed order: state of an earlier run is reset, options and settings are applied, the
// workbook is created, and then the pages are converted. Settings are cleared before the settings
// file is read, so a null or empty path leaves none from an earlier run.
int CGRDXConverterImp::ConvertToExcel(int options, const char* outputPath, const char* settingsPath) {
  RequireBegun();
  // Every conversion starts afresh: no settings, names or pending sheet of
  // an earlier one carry over.
  reader_.ClearSettings();
  export_.Reset();
  export_.StreamRows(&fonts_);
  pendingSheetName_.clear();
  sheetCounter_ = 1;
  headerMatch_ = CGRDXHeaderMatcher{};
  pagesWithoutText_.clear();
  scannedPages_.clear();
  blankPages_.clear();
  cutPages_.clear();
  // Keeps converting_ set for this call and drops it on every return or exception; ReadAndCompose
  // takes page notes only while it is set.
  struct ConvertingScope {
    bool& flag;
    explicit ConvertingScope(bool& f) : flag(f) { flag = true; }
    ConvertingScope(const ConvertingScope&) = delete;
    ConvertingScope& operator=(const ConvertingScope&) = delete;
    ~ConvertingScope() { flag = false; }
  } convertingScope(converting_);

  options_ = options;
  pageBreakFlag_ = (options & GRDX_OPT_PAGE_BREAKS) != 0 ? 1 : 0;
  export_.pageBreakOption = pageBreakFlag_;
  export_.continueOption = (options & GRDX_OPT_CONTINUE_TABLES) != 0 ? 1 : 0;
  reader_.SetSkipFilter((options & GRDX_OPT_ALL_PATHS) != 0);
  composer_->noPictures = 1;
  // No image reaches a sheet: its picture file would be made for nothing.
  reader_.SetPictureFilesNeeded(composer_->noPictures == 0);
  composer_->textBoxes = (options & GRDX_OPT_TEXT_BOXES) != 0 ? 1 : 0;
  if (auto* grid = dynamic_cast<CGRDXGridComposer*>(composer_.get()))
    grid->cellLayout = (options & GRDX_OPT_CELL_LAYOUT) != 0 ? 1 : 0;

  if (settingsPath != nullptr && settingsPath[0] != '\0') reader_.ReadSettingFile(settingsPath);
  GetPDFPageCount(conversionPageCount_);
  if (outputPath == nullptr) return GRDX_ERR_INPUT;
  export_.CreateWorkbook(outputPath);

  InfoDicTD info;
  // Zeroed first because the call's result is not looked at: a text field it leaves unfilled then
  // reads as an empty string.
  std::memset(static_cast<void*>(&info), 0, sizeof(info));
  CallPdfGetInfoDic(handle_, &info);
  docProperties_ = CGRDXDocProperties{};
  docProperties_.version = Narrow(info.version);
  docProperties_.author = Wide(info.Author);
  docProperties_.creationDate = Narrow(info.CreationDate);
  docProperties_.modDate = Narrow(info.ModDate);
  docProperties_.creator = Wide(info.Creator);
  docProperties_.producer = Wide(info.Producer);
  docProperties_.title = Wide(info.Title);
  docProperties_.subject = Wide(info.Subject);
  docProperties_.keywords = Wide(info.Keywords);
  docProperties_.pageSize = Narrow(info.pageSize);
  export_.SetProperties(docProperties_);
  export_.continueOption = (options & GRDX_OPT_CONTINUE_TABLES) != 0 ? 1 : 0;

  // A page that stops the loop leaves the workbook unsaved: that is a
  // failure, not a success.
  if (!ConvertSelectedPages()) return GRDX_ERR_INTERNAL;
  return GRDX_OK;
}

// Header mode overrules the page selection: it runs from page 1 to the document's page count,
// whatever pageMode_ and pages_ say.
bool CGRDXConverterImp::ConvertSelectedPages() {
  if (reader_.HeaderMode()) {
    export_.headerMode = 1;
    int count = 0;
    GetPDFPageCount(count);
    int first = 1;
    return ConvertPageRange(first, count);
  }
  export_.headerMode = 0;
  switch (pageMode_) {
    case OPT_ALL_PAGES: {
      int first = 1;
      int last = pageCount_;
      return ConvertPageRange(first, last);
    }
    case OPT_PAGE_RANGE: {
      // Both ends are read: a shorter list is no range.
      if (pages_.size() < 2) GRDX_THROW_IN(GRDX_ERR_INTERNAL, kUnit);
      // The limits are written back into pages_. In a document of 10 pages, 0 to 15 becomes 1 to
      // 10, while 12 to 20 becomes 12 to 10 and the page loop runs zero times.
      if (pages_[0] < 1) pages_[0] = 1;
      if (pages_[1] > pageCount_) pages_[1] = pageCount_;
      int first = pages_[0];
      int last = pages_[1];
      return ConvertPageRange(first, last);
    }
    case OPT_PAGE_LIST: {
      const std::vector<int> list = pages_;
      for (size_t i = 0; i < list.size(); ++i) {
        int first = list[i];
        int last = list[i];
        // Every page saves the workbook so far; only the last save is final.
        if (!ConvertPageRange(first, last, i + 1 == list.size())) return false;
      }
      return true;
    }
    default:
      GRDX_THROW_IN(GRDX_ERR_INTERNAL, kUnit);
  }
}

// Converts the pages first to last, then writes the sheet still held back and saves. A page that
// fails returns before the save.
bool CGRDXConverterImp::ConvertPageRange(int& first, int& last, bool finalSave) {
  std::u16string name;
  (void)headerMatch_.PrepareHeaderSpecs(reader_.GetHeaderDefs());
  // A copy: the specs of this loop, whatever a page changes.
  const std::vector<CGRDXHeaderSpec> specs = headerMatch_.Specs();
  const int n = static_cast<int>(specs.size());
  int cursor = 0;
  bool previousMatched = false;
  for (int p = first; p <= last; ++p) {
    if (n > 0 && cursor < n) {
      // Tries the header specs from cursor on until one matches or the page goes out as a plain
      // sheet. Each try reads and composes the page again, so one page may pass through the reader
      // several times.
      for (int k = cursor; k < n; ++k) {
        bool matched = false;
        bool emitted = false;
        if (!ConvertPage(p, name, last, specs[static_cast<size_t>(k)], matched, k < n - 1, cursor, emitted))
          return false;
        // A miss right after a match means that the table of the current spec has ended, so later
        // pages start at the next one. With two specs, page 1 matching spec 0 and page 2 missing
        // it moves cursor to 1, and page 2 is then tried against spec 1.
        if (previousMatched && !matched) ++cursor;
        previousMatched = matched;
        if (matched || emitted) break;
      }
    } else {
      bool matched = false;
      bool emitted = false;
      if (!ConvertPage(p, name, last, CGRDXHeaderSpec{}, matched, false, cursor, emitted)) return false;
    }
    // Counted within the range, not the document: page 6 of the range 5 to 8 reports 2 of 4.
    ReportProgress(p - first + 1, last - first + 1);
    if (documentEnded_) break;  // a /Count beyond the page tree
  }
  if (sheetCounter_ >= 1 && name.empty()) name = NextSheetName();
  // EmitSheet writes a sheet only when the next one begins, so the last sheet is still waiting
  // here.
  export_.WriteSheet(fonts_, name);
  export_.SaveWorkbook(finalSave);
  return true;
}

namespace {

// Pages are read in ascending order; one read twice (matched against
// several header definitions) counts once.
bool IsNewLast(const std::vector<int>& pages, int page) { return pages.empty() || pages.back() < page; }

}  // namespace

// Sorts a page just read into the report lists. A page without text goes into pagesWithoutText_
// and, unless it was cut, also into scannedPages_ if an image was drawn or blankPages_ if not.
void CGRDXConverterImp::NotePageRead(int page) {
  if (pageRead_.cut != 0 && (cutPages_.empty() || cutPages_.back().page < page))
    cutPages_.push_back(GRDXPageCut{page, static_cast<GRDXCUT>(pageRead_.cut)});
  // Runs not yet grouped count as text too.
  const bool hasText = !reader_.TextCollector().Groups().empty() || !reader_.TextCollector().PendingRuns().empty();
  if (hasText) return;
  if (IsNewLast(pagesWithoutText_, page)) pagesWithoutText_.push_back(page);
  // A cut page is named as cut: what it would have shown is not known.
  if (pageRead_.cut != 0) return;
  std::vector<int>& kind = pageRead_.drewImage ? scannedPages_ : blankPages_;
  if (IsNewLast(kind, page)) kind.push_back(page);
}

std::u16string CGRDXConverterImp::NextSheetName() {
  const std::string text = "sheet" + std::to_string(sheetCounter_++);
  return std::u16string(text.begin(), text.end());
}

// Reads one page and builds its sheet; the result may be null, and both callers stop on that. The
// image map and list are handed to the reader before the page and fetched back after it, so they
// carry over to the next page.
CGRDXSheetPtr CGRDXConverterImp::ReadAndCompose(int page) {
  reader_.SetImageFileMap(imageFileMap_);
  reader_.SetImageFileList(imageFileList_);
  reader_.PreparePage(page);
  ReadPageContent(page);
  if (converting_) NotePageRead(page);
  reader_.GetImageFileMap(imageFileMap_);
  reader_.GetImageFileList(imageFileList_);
  // The composer gets the page size before ComposePage runs.
  composer_->pageWidth = CFuzzyFloat(static_cast<float>(reader_.PageWidth()));
  composer_->pageHeight = CFuzzyFloat(static_cast<float>(reader_.PageHeight()));
  composer_->ComposePage(reader_.LineStore(), reader_.Images(), reader_.TextCollector(), reader_.PageRegions());
  return composer_->BuildSheet();
}

// Takes the size from the reader's current page, so it has to run before PageScope releases that
// page.
void CGRDXConverterImp::FitSheetToPage(CGRDXSheet& sheet) {
  sheet.CollectPictures(sheetPictures_);
  PageSize size;
  size.width = reader_.PageWidth();
  size.height = reader_.PageHeight();
  size.landscape = reader_.Landscape();
  sheet.ChoosePaperSize(size);
}

// False stops the conversion. True leaves one of three results: matched, the page was written as a
// header table; emitted, it went out as a plain sheet; neither, the caller should try the next
// spec.
bool CGRDXConverterImp::ConvertPage(int& page, std::u16string& name, int& last, const CGRDXHeaderSpec& spec,
                                    bool& matched, bool notLastSpec, int& cursor, bool& emitted) {
  // Declared outside the block because they outlive the first reading: the block ends that page
  // before ConvertHeaderTable reads it again with the definition.
  std::shared_ptr<CGRDXHeaderDef> pointer;
  CGRDXHeaderDef definition;
  {
    PageScope scope{reader_, *composer_};
    pageHeaderStrings_.clear();
    CGRDXSheetPtr sheet = ReadAndCompose(page);
    if (!sheet) return false;
    sheet->writerLayout = pageBreakFlag_;
    if (spec.areaFlag != 0) {
      std::vector<std::u16string> texts;
      sheet->CollectRowTexts(spec.first, spec.second, texts);
      for (const std::u16string& text : texts) {
        std::u16string kept = PageHeaderString(text);
        if (!kept.empty()) pageHeaderStrings_.push_back(std::move(kept));
      }
    }
    bool found = false;
    // A small table skips the matching altogether and goes out as a plain sheet, even when more
    // specs remain to be tried.
    if (!IsSmallTable(*sheet)) {
      const std::vector<std::u16string>& strings = pageHeaderStrings_;
      if (!strings.empty() && !spec.headerStrings.empty()) {
        // The shorter list goes first, and the page's list does when both are equally long.
        const bool pageShorter = strings.size() <= spec.headerStrings.size();
        found = pageShorter ? MatchHeaderLists(strings, spec.headerStrings)
                            : MatchHeaderLists(spec.headerStrings, strings);
        if (found) {
          const std::vector<std::shared_ptr<CGRDXHeaderDef>>& defs = headerMatch_.Definitions();
          // A negative index becomes a huge size_t and fails the bound check just like one past
          // the end.
          const size_t index = static_cast<size_t>(spec.definitionIndex);
          if (index < defs.size() && defs[index]) {
            pointer = defs[index];
            definition = *pointer;
          }
          cursor = spec.definitionIndex;
        }
      }
      if (!found) found = headerMatch_.FindHeaderDef(page, conversionPageCount_, strings, pointer, definition, cursor);
      // Another spec may still match this page.
      if (!found && notLastSpec) return true;
    }
    if (found) {
      // A matched table without columns cannot take the definition's.
      if (!CGRDXHeaderMatcher::AlignDefColumns(sheet.get(), definition.columns)) return false;
    } else {
      name.clear();
      FitSheetToPage(*sheet);
      // An earlier header table may have put its own setting here, so the caller's option is
      // restored.
      export_.continueOption = (options_ & GRDX_OPT_CONTINUE_TABLES) != 0 ? 1 : 0;
      // EmitSheet below still reads headerSpans and headerLines from the composer, so it relies on
      // Clear leaving them in place.
      scope.Release();
      EmitSheet(sheet, page, name);
      emitted = true;
      return true;
    }
  }
  matched = ConvertHeaderTable(page, definition, name, last, pointer);
  return matched;
}

// Second reading of a matched page, now composed under its definition. The definition, header mode
// and page number must be in the composer before ReadAndCompose.
bool CGRDXConverterImp::ConvertHeaderTable(int& page, const CGRDXHeaderDef& definition, std::u16string& name,
                                           int& /*last*/, const std::shared_ptr<CGRDXHeaderDef>& pointer) {
  PageScope scope{reader_, *composer_};
  composer_->definition = definition;
  composer_->headerMode = 1;
  if (auto* grid = dynamic_cast<CGRDXGridComposer*>(composer_.get())) grid->pageNumber = page;
  if (definition.code > 0 && !definition.name.empty()) name = definition.name;
  else name.clear();
  // Read by the sheet building only, so it may be set before composing.
  const bool same = headerMatch_.lastDefinition && headerMatch_.lastDefinition.get() == pointer.get();
  composer_->sameDefinition = same ? 1 : 0;
  CGRDXSheetPtr sheet = ReadAndCompose(page);
  if (!sheet) return false;
  sheet->writerLayout = pageBreakFlag_;
  // Updated only after the comparison above, which needs the definition of the earlier table; a
  // null pointer keeps the old one.
  if (pointer) headerMatch_.lastDefinition = pointer;
  sheet->headerDefinition = pointer;
  FitSheetToPage(*sheet);
  sheet->headerDefinitionFlag = 1;
  export_.continueOption = definition.continueTables ? 1 : 0;
  // Has to come before EmitSheet, which stores the name for the sheet. A continuing table keeps
  // its name unchanged.
  if (!definition.continueTables) headerMatch_.AppendNameCounter(name, same);
  scope.Release();
  EmitSheet(sheet, page, name);
  return true;
}

// Both limits are inclusive and both must hold: 3 by 3 is small, 4 rows of one column are not.
bool CGRDXConverterImp::IsSmallTable(const CGRDXSheet& sheet) {
  return sheet.rows.size() <= 3 && sheet.columns.size() <= 3;
}

// Works one sheet behind: a page either joins the sheet being held or causes that sheet to be
// written and starts the next. Answers true when it started one.
bool CGRDXConverterImp::EmitSheet(const CGRDXSheetPtr& sheet, int page, const std::u16string& name) {
  if (export_.CanContinueSheet(*sheet)) {
    sheet->headerSpans = composer_->headerSpans;
    // An empty list from the composer does not replace the lines that the sheet already has.
    if (!composer_->headerLines.empty()) sheet->headerLines = composer_->headerLines;
    export_.SetCurrentPage(page);
    export_.AppendPage(sheet);
    pendingSheetName_ = name;
    return false;
  }
  // The sheet written here belongs to earlier pages, so it takes the name kept from them, not the
  // name passed in. If page 1 is "A" and page 2 starts "B", page 2 writes "A" and keeps "B" for
  // later.
  std::u16string written = pendingSheetName_;
  if (written.empty() && sheetCounter_ >= 1) written = NextSheetName();
  export_.WriteSheet(fonts_, written);
  export_.SetCurrentPage(page);
  export_.AppendPage(sheet);
  pendingSheetName_ = name;
  return true;
}
