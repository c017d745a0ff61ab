// A whole document from memory through the exported interface, in the order
// a caller uses it: open, begin (the empty password first, then a few common
// ones when the document asks for one), the document queries, every page
// from begin through its items to its end marker, end, close. Embedded files are extracted to a stream only: the harness writes no
// files.

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_content.h>
#include <dovrel/pdf_form.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "document/doc_context.h"
#include "fuzz_pdf.h"
#include "fuzz_targets.h"

namespace fuzz_document {

// Work per input is bounded so that the harness runs at a hundred inputs a
// second and more: the first pages only (and the last one and a few numbers
// outside the document), a bounded number of items per page, and a lower
// output limit of the codecs than the other harnesses'.
constexpr int kMaxPagesVisited = 2;
constexpr int32_t kDocumentOutputLimit = 2 * 1024 * 1024;
// Page flags, picked by the input's size (a mutation that changes the size
// tries another set): text sorted or merged, annotations, form widgets,
// links only, images without their pixels, paths left out.
constexpr int kPageFlagSets[] = {0,
                                 PAGEOPT_SORT_TEXT,
                                 PAGEOPT_ANNOTATIONS,
                                 PAGEOPT_WIDGETS,
                                 PAGEOPT_ANNOTATIONS | PAGEOPT_WIDGETS | PAGEOPT_MERGE_TEXT,
                                 PAGEOPT_LINKS_ONLY | PAGEOPT_NO_IMAGE_PIXELS,
                                 PAGEOPT_SORT_TEXT | PAGEOPT_NO_PATHS | PAGEOPT_WIDGETS,
                                 PAGEOPT_NO_COLORSPACES | PAGEOPT_MERGE_TEXT};
// Embedded files extracted per document.
constexpr int32_t kMaxEmbeddedFiles = 8;
// Outline items copied out per document.
constexpr int kMaxOutlineItems = 256;

enum DocumentFault : int {
  kFaultNoHandle = 1,  // open answered without a handle to close
};

const char* const kPasswords[] = {"user", "owner", "test", "asdfzxcv", "view", "master", "userpass"};

int Begin(DocContextTD* doc) {
  int result = Pdf_FileBegin(doc, "");
  for (const char* password : kPasswords) {
    if (result != PDF_ERR_PASSWORD) break;
    result = Pdf_FileBegin(doc, password);
  }
  return result;
}

// An output stream that only counts what it is given, so extracted bytes
// cost no memory.
class CountingBuf : public std::streambuf {
 public:
  int64_t count = 0;

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) ++count;
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    count += n;
    return n;
  }
};

// The comment lines between the header and the first object.
void ReadHeaderComment(DocContextTD* doc) {
  int length = 0;
  if (Pdf_CheckHeaderComment(doc, &length) != PDF_OK) return;
  if (length > 0 && length <= 64 * 1024) {
    std::vector<uint8_t> buffer(static_cast<size_t>(length));
    Pdf_GetHeaderComment(doc, buffer.data(), length);
  }
  CountingBuf sink;
  std::ostream out(&sink);
  Pdf_GetHeaderCommentStream(doc, &out);
}

// Document-level queries after a successful begin.
void ReadDocumentData(DocContextTD* doc) {
  auto info = std::make_unique<InfoDicTD>();
  Pdf_GetInfoDic(doc, info.get());
  int uriLength = 0;
  Pdf_GetBaseURI(doc, &uriLength);

  EmbeddedFileListTD files;
  if (Pdf_GetEmbedFilesList(doc, &files) == PDF_OK && files.keys != nullptr) {
    const int32_t extracted = files.count < kMaxEmbeddedFiles ? files.count : kMaxEmbeddedFiles;
    for (int32_t i = 0; i < extracted; ++i) {
      CountingBuf sink;
      std::ostream out(&sink);
      Pdf_GetEmbedFileStream(doc, &files.keys[i], out);
    }
  }
}

// Every byte of a buffer an export handed out, so a wrong length shows.
uint32_t Touch(const uint8_t* data, int32_t length) {
  uint32_t sum = 0;
  for (int32_t i = 0; data != nullptr && i < length; ++i) sum += data[i];
  return sum;
}

// An action and its whole Next tree (a work list: the tree may be deep).
uint32_t TouchAction(const ActionTD& action) {
  uint32_t sum = 0;
  std::vector<const ActionTD*> pending{&action};
  while (!pending.empty()) {
    const ActionTD* a = pending.back();
    pending.pop_back();
    sum += Touch(a->text.data, a->text.length) + Touch(a->script.data, a->script.length);
    sum += static_cast<uint32_t>(a->operation.size() + a->launch.fileName.size() + a->destination.page);
    for (const ActionTD& next : a->next) pending.push_back(&next);
  }
  return sum;
}

// Outlines and document and page actions (navigation option only).
void ReadNavigation(DocContextTD* doc) {
  volatile uint32_t sink = 0;
  int count = 0;
  Pdf_GetOutlineCount(doc, &count);
  Pdf_GetOutlineCount(doc, &count);
  OutlineItemTD item;
  const int items = count < kMaxOutlineItems ? count : kMaxOutlineItems;
  for (int i = -1; i <= items; ++i) {
    if (Pdf_GetOutline(doc, &item, i) != PDF_OK) continue;
    sink = sink + Touch(item.title, item.titleLength) + TouchAction(item.action);
    if (item.children != nullptr)
      for (int32_t kid : *item.children) sink = sink + static_cast<uint32_t>(kid);
    Pdf_GetOutlineContent(doc, &item, item.parent);
  }
  Pdf_GetOutlines(doc, &item);
  std::free(item.title);
  delete item.children;
  if (const std::vector<PageActionTD>* actions = Pdf_GetPDFFileOpenAction(doc))
    for (const PageActionTD& entry : *actions) sink = sink + TouchAction(entry.action);
  for (int page : {1, 2, 1, 0}) {
    if (const std::vector<PageActionTD>* actions = Pdf_GetSpecifyPageActions(doc, page))
      for (const PageActionTD& entry : *actions) sink = sink + TouchAction(entry.action);
  }
}

uint32_t TouchBuffer(const ByteBufferTD& b) { return Touch(b.data, b.length); }

// The items an appearance stream drew: their text, image and path bytes.
uint32_t TouchAppearances(const std::vector<APInfoTD>& list) {
  uint32_t sum = 0;
  for (const APInfoTD& ap : list) {
    sum += static_cast<uint32_t>(ap.offState);
    if (ap.items == nullptr) continue;
    for (const ContentItemTD& item : *ap.items) {
      if (item.kind == CONTENT_TEXT) sum += TouchBuffer(item.text.text);
      if (item.kind == CONTENT_IMAGE) sum += TouchBuffer(item.image.data);
      if ((item.kind == CONTENT_PATH || item.kind == CONTENT_CLIP) && item.path.segmentCount > 0)
        sum += Touch(reinterpret_cast<const uint8_t*>(item.path.segments),
                     item.path.segmentCount * static_cast<int32_t>(sizeof(PathSegmentTD)));
    }
  }
  return sum;
}

uint32_t TouchWidget(const WidgetTD& w) {
  uint32_t sum = TouchBuffer(w.name) + TouchBuffer(w.alternateName) + static_cast<uint32_t>(w.uniqueName.size());
  sum += TouchAppearances(w.normal) + TouchAppearances(w.rollover) + TouchAppearances(w.down);
  for (const ActionDescriptionTD& a : w.actions) sum += TouchBuffer(a.text);
  return sum;
}

uint32_t TouchFormat(const FormatScriptTD& f) { return TouchBuffer(f.dateFormat) + TouchBuffer(f.otherScript); }

// Every record of a form field a widget item hands out.
uint32_t TouchField(const FormFieldTD& f) {
  uint32_t sum = static_cast<uint32_t>(f.type);
  if (const PushButtonFieldTD* r = f.pushButton) {
    sum += TouchWidget(r->defaults);
    for (const PushButtonWidgetTD& w : r->widgets)
      sum += TouchWidget(w.widget) + TouchBuffer(w.caption) + TouchBuffer(w.downCaption) + TouchBuffer(w.rolloverCaption);
  }
  for (const auto* widgets : {f.checkBox != nullptr ? &f.checkBox->widgets : nullptr,
                              f.radio != nullptr ? &f.radio->widgets : nullptr}) {
    if (widgets == nullptr) continue;
    for (const ToggleWidgetTD& w : *widgets) sum += TouchWidget(w.widget) + TouchBuffer(w.stateNames);
  }
  if (const CheckBoxFieldTD* r = f.checkBox) sum += TouchWidget(r->defaults) + TouchBuffer(r->value);
  if (const RadioFieldTD* r = f.radio) sum += TouchWidget(r->defaults) + static_cast<uint32_t>(r->value.size());
  if (const ChoiceFieldTD* r = f.choice) {
    sum += TouchWidget(r->defaults) + TouchBuffer(r->value) + TouchBuffer(r->defaultValue) + TouchFormat(r->format);
    for (const ChoiceOptionTD& o : r->options) sum += TouchBuffer(o.exportValue) + TouchBuffer(o.displayText);
    for (const ChoiceWidgetTD& w : r->widgets) sum += TouchWidget(w.widget);
  }
  if (const TextFieldTD* r = f.text) {
    sum += TouchWidget(r->defaults) + TouchBuffer(r->value) + TouchBuffer(r->defaultValue) + TouchFormat(r->format);
    for (const TextWidgetTD& w : r->widgets) sum += TouchWidget(w.widget);
  }
  if (const SignatureFieldTD* r = f.signature) {
    sum += TouchWidget(r->widget) + TouchBuffer(r->contents) + TouchBuffer(r->reason) + TouchBuffer(r->name);
    sum += TouchBuffer(r->location) + TouchBuffer(r->contactInfo) + static_cast<uint32_t>(r->byteRange.size());
  }
  return sum;
}

// As fuzz_pdf::DeliverPage, walking the records of each widget item too.
void VisitPage(DocContextTD* doc, int page, int flags) {
  PaperInfoTD paper;
  Pdf_GetPaperInfo(doc, page, &paper);
  volatile uint32_t sink = 0;
  int number = page;
  if (Pdf_PageBegin(doc, &number, flags) == PDF_OK) {
    auto item = std::make_unique<ContentItemTD>();
    int cursor = 0;
    for (int i = 0; i < fuzz_pdf::kMaxItems; ++i) {
      if (Pdf_GetContent(doc, item.get(), &cursor) != PDF_OK) break;
      if (item->kind == CONTENT_PAGE_END || item->kind == CONTENT_LAST_PAGE_END) break;
      if (item->kind == CONTENT_WIDGET && item->widget != nullptr) sink = sink + TouchField(*item->widget);
    }
  }
  Pdf_PageEnd(doc);
}

void WalkPages(DocContextTD* doc, int flags) {
  int count = 0;
  Pdf_GetPageCount(doc, &count);
  int pages = 0;
  Pdf_GetPagesNumber(doc, &pages);
  const int walked = count < kMaxPagesVisited ? count : kMaxPagesVisited;
  for (int page = 1; page <= walked; ++page) VisitPage(doc, page, flags);
  // The last page once, unless it was just walked: a page with paths costs
  // a large path list under the sanitizers.
  if (count > walked) VisitPage(doc, count, flags);
  const int beyond = count < INT32_MAX ? count + 1 : INT32_MIN;
  for (int page : {beyond, 0, -1, INT32_MAX}) VisitPage(doc, page, flags);
}

}  // namespace fuzz_document

int FuzzDocumentOne(const uint8_t* data, size_t size) {
  using namespace fuzz_document;
  if (size > kFuzzMaxInputSize) return 0;
  FuzzOutputLimit limit;
  const int32_t saved = SetCodecOutputLimit(kDocumentOutputLimit);
  struct Restore {
    int32_t saved;
    ~Restore() { SetCodecOutputLimit(saved); }
  } restore{saved};
  std::istringstream source(std::string(reinterpret_cast<const char*>(data), size));
  // The last byte picks the open options (it is a line end in most files):
  // bit 0 the walk of the navigation structures, bit 7 the recording walk.
  const uint8_t last = size > 0 ? data[size - 1] : 0;
  FileOpenOptionTD options;
  if (last & 0x01) options.optionBits |= OPENOPT_NAVIGATION;
  if (last & 0x80) options.optionBits |= OPENOPT_RECORDING & 0x10000000u;
  const int pageFlags = kPageFlagSets[size % 8];

  DocContextTD* doc = nullptr;
  int encryptState = 0;
  const int opened = Pdf_FileOpen(&source, &doc, &options, &encryptState);
  if (doc == nullptr) return opened == PDF_OK ? kFaultNoHandle : 0;
  const bool usable = opened == PDF_OK || (opened >= PDF_RESTRICTED && opened <= PDF_RESTRICTED_LAST);
  if (usable) {
    // A tenth of the page work bounds: a page that spends them still ends
    // the same way, and an input that nests forms stays fast enough to
    // leave time for the others.
    SetContentBudgetBounds(doc, {.operators = kPageOperatorBudget / 10,
                                 .forms = kPageFormBudget / 10,
                                 .contentBytes = kPageContentByteBudget / 10,
                                 .items = kPageItemBudget / 10});
    ReadHeaderComment(doc);
    if (Begin(doc) == PDF_OK) {
      ReadDocumentData(doc);
      if (options.optionBits & OPENOPT_NAVIGATION) ReadNavigation(doc);
      WalkPages(doc, pageFlags);
    }
    Pdf_FileEnd(doc);
  }
  Pdf_FileClose(doc);
  return 0;
}
