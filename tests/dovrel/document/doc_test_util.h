#pragma once
// A document opened through the exported life cycle over bytes in memory,
// ended and closed when it goes out of scope.

#include <cstring>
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

class OpenedDoc {
 public:
  explicit OpenedDoc(std::string bytes, uint32_t optionBits = 0)
      : stream_(std::make_unique<std::istringstream>(std::move(bytes))) {
    const FileOpenOptionTD options = Options(optionBits);
    openResult = Pdf_FileOpen(stream_.get(), &handle, &options, &encryptState);
  }
  OpenedDoc(const OpenedDoc&) = delete;
  OpenedDoc& operator=(const OpenedDoc&) = delete;
  ~OpenedDoc() {
    if (handle != nullptr) {
      Pdf_FileEnd(handle);
      Pdf_FileClose(handle);
    }
  }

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
  std::unique_ptr<std::istringstream> stream_;
};

}  // namespace doctest
