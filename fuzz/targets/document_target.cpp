// A whole document from memory through the exported interface, in the order
// a caller uses it: open, begin (the empty password first, then a few common
// ones when the document asks for one), page queries, end, close.

#include <dovrel/pdf_api.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "decode/codec_buffer.h"
#include "fuzz_targets.h"

namespace fuzz_document {

// Pages visited per document: the first ones, the last one and a few numbers
// outside the document; a hostile /Count must not make one input slow.
constexpr int kMaxPagesVisited = 64;

enum DocumentFault : int {
  kFaultNoHandle = 1,  // open answered without a handle to close
};

const char* const kPasswords[] = {"user", "owner", "test", "asdfzxcv", "view", "master", "userpass"};

struct OutputLimit {
  int32_t saved;
  OutputLimit() : saved(SetCodecOutputLimit(kFuzzCodecOutputLimit)) {}
  ~OutputLimit() { SetCodecOutputLimit(saved); }
};

int Begin(DocContextTD* doc) {
  int result = Pdf_FileBegin(doc, "");
  for (const char* password : kPasswords) {
    if (result != PDF_ERR_PASSWORD) break;
    result = Pdf_FileBegin(doc, password);
  }
  return result;
}

void VisitPage(DocContextTD* doc, int page) {
  PaperInfoTD paper;
  Pdf_GetPaperInfo(doc, page, &paper);
}

void WalkPages(DocContextTD* doc) {
  int count = 0;
  Pdf_GetPageCount(doc, &count);
  int pages = 0;
  Pdf_GetPagesNumber(doc, &pages);
  const int walked = count < kMaxPagesVisited ? count : kMaxPagesVisited;
  for (int page = 1; page <= walked; ++page) VisitPage(doc, page);
  const int beyond = count < INT32_MAX ? count + 1 : INT32_MIN;
  for (int page : {count, beyond, 0, -1, INT32_MAX}) VisitPage(doc, page);
}

}  // namespace fuzz_document

int FuzzDocumentOne(const uint8_t* data, size_t size) {
  using namespace fuzz_document;
  if (size > kFuzzMaxInputSize) return 0;
  OutputLimit limit;
  std::istringstream source(std::string(reinterpret_cast<const char*>(data), size));
  FileOpenOptionTD options;
  // The last byte's low bit turns on the walk of the navigation structures.
  if (size > 0 && (data[size - 1] & 1)) options.optionBits |= OPENOPT_NAVIGATION;

  DocContextTD* doc = nullptr;
  int encryptState = 0;
  const int opened = Pdf_FileOpen(&source, &doc, &options, &encryptState);
  if (doc == nullptr) return opened == PDF_OK ? kFaultNoHandle : 0;
  const bool usable = opened == PDF_OK || (opened >= PDF_RESTRICTED && opened <= PDF_RESTRICTED_LAST);
  if (usable) {
    int headerLength = 0;
    Pdf_CheckHeaderComment(doc, &headerLength);
    if (Begin(doc) == PDF_OK) WalkPages(doc);
    Pdf_FileEnd(doc);
  }
  Pdf_FileClose(doc);
  return 0;
}
