// Reading one page through the document library into the page reader.
#include <cstring>
#include <string_view>

#include "6_driver/CGRDXConverterImp.h"
#include "2_gate/CUtility.h"

namespace {

constexpr const char* kUnit = "CGRDXConverterImp";

// FontDescriptor Flags that change a text item.
constexpr int kItalic = 0x40;
constexpr int kAllCap = 0x10000;
constexpr int kSmallCap = 0x20000;
constexpr int kForceBold = 0x40000;
constexpr uint8_t kStyleBold = 0x1;
constexpr uint8_t kStyleItalic = 0x2;

// The converter names a cut by the library's cause.
static_assert(int{PAGE_CUT_DOCUMENT_WORK} == int{TABULON_NAMESPACE::GRDX_CUT_DOCUMENT_WORK} &&
                  int{PAGE_CUT_PAGE_WORK} == int{TABULON_NAMESPACE::GRDX_CUT_PAGE_WORK} &&
                  int{PAGE_CUT_TEXT_RUNS} == int{TABULON_NAMESPACE::GRDX_CUT_TEXT_RUNS} &&
                  int{PAGE_CUT_MEMORY} == int{TABULON_NAMESPACE::GRDX_CUT_MEMORY} &&
                  kPageCutRefused == int{TABULON_NAMESPACE::GRDX_CUT_REFUSED} && kPageCutRefused > PAGE_CUT_MEMORY,
              "page cut causes");

// Ends the begun page on every way out of the page's reading.
class PageEndGuard {
 public:
  explicit PageEndGuard(DocContextTD* handle) : handle_(handle) {}
  PageEndGuard(const PageEndGuard&) = delete;
  PageEndGuard& operator=(const PageEndGuard&) = delete;
  // Runs only when the reading failed: that failure is the one to report.
  ~PageEndGuard() {
    if (handle_ == nullptr) return;
    try {
      CallPdfPageEnd(handle_);
    } catch (...) {
    }
  }
  // Ends the page now, reporting its failure.
  void End() {
    DocContextTD* handle = handle_;
    handle_ = nullptr;
    CallPdfPageEnd(handle);
  }

 private:
  DocContextTD* handle_;
};

// The next item; a delivery whose cursor stops advancing would never end.
void NextItem(DocContextTD* handle, ContentItemTD& item, int& cursor) {
  const int before = cursor;
  CallPdfGetContent(handle, &item, &cursor);
  const bool ended = item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END;
  if (!ended && cursor <= before) GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_LIBRARY, kUnit);
  CGRDXReader::SanitizeItem(item);
}

void UpperCaseAscii(TxtTD& text) {
  auto* bytes = text.text.data;
  for (int32_t i = 0; i + 1 < text.text.length; i += 2) {
    const unsigned unit = static_cast<unsigned>(bytes[i]) | (static_cast<unsigned>(bytes[i + 1]) << 8);
    if (unit >= 0x61 && unit <= 0x7A) bytes[i] = static_cast<uint8_t>(unit - 0x20);
  }
}

}  // namespace

void CGRDXConverterImp::ReadPageContent(int page) {
  RequireBegun();
  CTempFileLog::Scope logScope(tempFiles_);
  // A page whose begin failed still holds what was read until its end.
  PageEndGuard pageEnd(handle_);
  // Without picture files an image's pixels are never looked at: its
  // placement and whether it can be read decide everything.
  const int begun = CallPdfPageBegin(handle_, page, reader_.PictureFilesNeeded() ? 0 : PAGEOPT_NO_IMAGE_PIXELS);
  pageRead_ = PageReadTD{};
  ContentItemTD& item = item_;
  int cursor = 0;
  NextItem(handle_, item, cursor);
  reader_.SetPageBox(item.page);

  bool afterNonPath = true;
  while (item.kind != CONTENT_PAGE_END && item.kind != CONTENT_LAST_PAGE_END &&
         begun != PAGE_CUT_MEMORY) {
    if (item.kind == CONTENT_CLIP) {
      reader_.AddClipPath(item.clip, item.path.clipCount);
    } else if (item.kind == CONTENT_TEXT && item.text.item.fontIndex >= 0) {
      TextItemTD& text = item.text.item;
      const int index = text.fontIndex;
      if (index >= fonts_.FontCount()) LoadNewFonts();
      // A lone unit 2 or 3 is a marker, not text.
      ByteBufferTD& bytes = item.text.text;
      if (bytes.length == 2 && bytes.data != nullptr && bytes.data[1] == 0 && (bytes.data[0] == 2 || bytes.data[0] == 3)) {
        bytes.length = 0;
      }
      if (index < fonts_.FontCount()) {
        const CGRDXFontRecord& font = fonts_.FontRecord(index);
        if (font.flags > 0) {
          if ((font.flags & kItalic) != 0) text.style |= kStyleItalic;
          if ((font.flags & (kAllCap | kSmallCap)) != 0 && font.subtype != "Type0") UpperCaseAscii(item.text);
          if ((font.flags & kForceBold) != 0) text.style |= kStyleBold;
        }
      }
      int mapped = fonts_.KnownFontIndex(index);
      if (mapped < 0) {
        // The language counts only for a font's first item.
        const std::string_view language(text.languageName, strnlen(text.languageName, sizeof(text.languageName)));
        mapped = fonts_.GetFontIndex(index, language);
      }
      text.fontIndex = mapped;
    }
    if (item.kind == CONTENT_PATH) afterNonPath = false;
    if (item.kind == CONTENT_IMAGE) pageRead_.drewImage = true;
    if (item.kind != CONTENT_CLIP) reader_.DispatchContent(item);

    NextItem(handle_, item, cursor);
    if (!afterNonPath && item.kind != CONTENT_PATH && item.kind != CONTENT_CLIP) {
      if (item.page.rotation >= CGRDXReader::kMarkedWord) item.page.rotation -= CGRDXReader::kGroupMark;
      afterNonPath = true;
    }
  }
  documentEnded_ = item.kind == CONTENT_LAST_PAGE_END;
  // A page cut at its begin (out of memory: its items are not taken;
  // refused: those read before are) says so itself.
  const int cut = begun != 0 ? begun : CallPdfGetPageCut(handle_);
  // A cause this converter does not know is still a cut.
  pageRead_.cut = cut >= PAGE_CUT_DOCUMENT_WORK && cut <= kPageCutRefused ? cut
                  : cut != PAGE_CUT_NONE                                  ? PAGE_CUT_PAGE_WORK
                                                                          : PAGE_CUT_NONE;
  pageEnd.End();
  reader_.FinishPage();
}
