#include "6_driver/CGRDXConverterImp.h"

#include <atomic>
#include <unistd.h>

#include <cstring>
#include <type_traits>

#include <dovrel/pdf_document.h>

#include "5_compose/CGRDXGridComposer.h"
#include "2_gate/CUtility.h"

using namespace TABULON_NAMESPACE;

namespace {

constexpr const char* kUnit = "CGRDXConverterImp";

// One callback serves every converter object of the process; converters on
// other threads set and read it at any time.
std::atomic<GRDXCALLBACK> g_callback{nullptr};

// Copies a name into a fixed field, leaving the bytes after its NUL as the
// field held them.
template <size_t N>
void PutName(char (&field)[N], const char* name) {
  const size_t n = std::min(std::strlen(name), N - 1);
  std::memcpy(field, name, n);
  field[n] = '\0';
}

}  // namespace

CGRDXConverterImp::CGRDXConverterImp() {
  static_assert(std::is_trivially_copyable_v<ContentItemTD>, "the item buffer starts as zero bytes");
  std::memset(static_cast<void*>(&item_), 0, sizeof(item_));
}

CGRDXConverterImp::~CGRDXConverterImp() {
  try {
    CloseDocument();
  } catch (...) {
    // The handle is gone either way; nothing to report from a destructor.
  }
  for (const auto& entry : imageFileMap_) unlink(entry.second.c_str());
  for (const std::string& path : sheetPictures_) unlink(path.c_str());
  for (const std::string& path : imageFileList_) unlink(path.c_str());
}

void CGRDXConverterImp::SetCallBack(long* p) {
  g_callback.store(p != nullptr ? reinterpret_cast<GRDXCALLBACK>(*p) : nullptr, std::memory_order_release);
}

void CGRDXConverterImp::ReportProgress(int done, int selected) {
  if (const GRDXCALLBACK callback = g_callback.load(std::memory_order_acquire)) callback(done, selected);
}

void CGRDXConverterImp::FillOpenOptions(FileOpenOptionTD& options) {
  // The font records are read for names and flags only, never their programs.
  options.optionBits = OPENOPT_OCR | OPENOPT_NO_FONT_PROGRAMS;
  PutName(options.encodingName, "UTF-16");
  PutName(options.languageName, "Japanese");
  options.converterWord1 = 0;
  options.converterWord2 = 0x40000001;
  options.converterWord3 = 1;
  options.converterWord4 = 0;
  options.converterShort = 44;
}

void CGRDXConverterImp::OpenPDFFile(std::istream& stream, PWDTYPE& pwd, int count, const LOGFONT_EX* fonts) {
  // A document still open is ended and closed first; its failure to close
  // does not keep the new one from opening.
  try {
    CloseDocument();
  } catch (const CErrException&) {
  }
  // A new document starts the font mapper afresh.
  fonts_.Reset();
  copyRestricted_ = 0;

  FileOpenOptionTD options;
  FillOpenOptions(options);
  int restriction = 0;
  int passwordState = 0;
  CallPdfFileOpen(&handle_, &stream, &options, &restriction, &passwordState);
  state_ = DocState::kOpened;
  passwordState_ = static_cast<PWDTYPE>(passwordState);
  pwd = passwordState_;
  if (restriction >= PDF_RESTRICTED && restriction <= PDF_RESTRICTED_LAST) {
    copyRestricted_ = ((restriction - PDF_RESTRICTED) & RESTRICT_COPY) != 0 ? 1 : 0;
  }
  fonts_.LoadUserFonts(count, fonts);
  if (passwordState_ == PWD_REQUIRED) return;
  CallPdfFileBegin(handle_, "");
  FinishBegin();
}

void CGRDXConverterImp::OpenPDFFile(const char* path, PWDTYPE& pwd, int count, const LOGFONT_EX* fonts) {
  // The document still open may read from the own file: close it first.
  try {
    CloseDocument();
  } catch (const CErrException&) {
  }
  if (ownFile_.is_open()) ownFile_.close();
  ownFile_.clear();
  // A path that cannot be opened leaves the stream failed; the library
  // then refuses the open.
  if (path != nullptr) ownFile_.open(path, std::ios::in | std::ios::binary);
  else ownFile_.setstate(std::ios::failbit);
  inputStream_ = std::make_unique<std::istream>(ownFile_.rdbuf());
  if (!ownFile_.is_open()) inputStream_->setstate(std::ios::failbit);
  OpenPDFFile(*inputStream_, pwd, count, fonts);
}

bool CGRDXConverterImp::IsOwnerPassword(const char* password) {
  if (handle_ == nullptr) return false;
  const int answer = CallPdfSetSourcePassword(handle_, password);
  return answer == PWCLASS_OWNER_EMPTY_USER || answer == PWCLASS_OWNER;
}

void CGRDXConverterImp::SetPDFPassword(PWDTYPE /*pwd*/, const char* password) {
  if (state_ == DocState::kBegun) return;
  if (state_ != DocState::kOpened) GRDX_THROW_IN(GRDX_ERR_INTERNAL, kUnit);
  CallPdfFileBegin(handle_, password != nullptr ? password : "");
  FinishBegin();
}

void CGRDXConverterImp::LoadNewFonts() {
  // The count of fonts known asks only for those read since: every
  // description is copied once, where a zero count copies the whole table.
  FontTblTD table{fonts_.FontCount(), 0, nullptr};
  CallPdfMakeFontTblData(handle_, &table);
  fonts_.LoadDocumentFonts(table);
}

void CGRDXConverterImp::FinishBegin() {
  LoadNewFonts();
  CreateComposer(0);
  state_ = DocState::kBegun;
}

void CGRDXConverterImp::SetConvertPage(const std::vector<int>& pages, OPTMODE mode) {
  if (mode == OPT_ALL_PAGES) return;
  pages_.assign(pages.begin(), pages.end());
  pageMode_ = mode;
}

void CGRDXConverterImp::RequireBegun() const {
  if (state_ != DocState::kBegun) GRDX_THROW_IN(GRDX_ERR_INTERNAL, kUnit);
}

void CGRDXConverterImp::GetPDFPageCount(int& count) {
  RequireBegun();
  int pages = 0;
  CallPdfGetPageCount(handle_, &pages);
  pageCount_ = pages;
  count = pages;
}

void CGRDXConverterImp::ClosePDFFile() {
  CloseDocument();
  if (ownFile_.is_open()) ownFile_.close();
}

void CGRDXConverterImp::CloseDocument() {
  if (handle_ == nullptr) {
    state_ = DocState::kNone;
    return;
  }
  DocContextTD* handle = handle_;
  handle_ = nullptr;
  state_ = DocState::kNone;
  composer_.reset();
  bool endFailed = false;
  try {
    CallPdfFileEnd(handle);
  } catch (const CErrException&) {
    endFailed = true;
  }
  CallPdfFileClose(handle);
  if (endFailed) GRDX_THROW_IN(GRDX_ERR_LIBRARY, "CUtility");
}

void CGRDXConverterImp::CreateComposer(int mode) {
  if (mode != 0) GRDX_THROW_IN(GRDX_ERR_INTERNAL, kUnit);
  composer_ = std::make_unique<CGRDXGridComposer>();
}
