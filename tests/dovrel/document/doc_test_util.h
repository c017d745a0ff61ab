#pragma once
// A document opened through the exported life cycle, ended and closed when
// it goes out of scope.

#include <cstring>
#include <istream>
#include <memory>
#include <sstream>
#include <string>

#include <dovrel/pdf_api.h>

#include "document/doc_context.h"

namespace doctest {

inline FileOpenOptionTD Options(uint32_t bits = 0) {
  FileOpenOptionTD options;
  options.optionBits = bits;
  std::strcpy(options.encodingName, "UTF-16");
  std::strcpy(options.languageName, "Japanese");
  options.converterWord2 = 0x40000001;
  options.converterWord3 = 1;
  options.converterShort = 44;
  return options;
}

// Opened from a stream kept alive here (bytes in memory, or a file), ended
// and closed at the end of the scope.
class OpenedDoc {
 public:
  OpenedDoc(std::unique_ptr<std::istream> source, uint32_t optionBits) : source_(std::move(source)) {
    const FileOpenOptionTD options = Options(optionBits);
    openResult = Pdf_FileOpen(source_.get(), &handle, &options, &encryptState);
  }
  explicit OpenedDoc(std::string bytes, uint32_t optionBits = 0)
      : OpenedDoc(std::make_unique<std::istringstream>(std::move(bytes)), optionBits) {}
  OpenedDoc(const OpenedDoc&) = delete;
  OpenedDoc& operator=(const OpenedDoc&) = delete;
  ~OpenedDoc() {
    if (handle != nullptr) {
      Pdf_FileEnd(handle);
      Pdf_FileClose(handle);
    }
  }

  // The open succeeded (restricted permissions included).
  bool Opened() const { return openResult == PDF_OK || (openResult >= 3100 && openResult <= 3199); }
  int Begin(const char* password = "") { return Pdf_FileBegin(handle, password); }
  int PageCount() {
    int count = -1;
    Pdf_GetPageCount(handle, &count);
    return count;
  }

  DocContextTD* handle = nullptr;
  int openResult = -1;
  int encryptState = -7;  // written only for encrypted documents

 private:
  std::unique_ptr<std::istream> source_;
};

}  // namespace doctest
