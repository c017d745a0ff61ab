#pragma once
// Small helpers of the harnesses that wrap fuzzed bytes into a well-formed
// PDF (objects, a correct cross-reference table), so that the bytes reach
// one reader through the document's ordinary path instead of its repairs,
// and that run one document through open, begin and its pages.

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_content.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fuzz_pdf {

// The input cut at every separator, at most `most` parts (the last keeps
// the rest); missing parts are empty.
inline std::vector<std::string> SplitParts(const uint8_t* data, size_t size, const std::string& separator,
                                           size_t most) {
  std::vector<std::string> parts;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (parts.size() + 1 < most) {
    const size_t at = bytes.find(separator, start);
    if (at == std::string::npos) break;
    parts.push_back(bytes.substr(start, at - start));
    start = at + separator.size();
  }
  parts.push_back(bytes.substr(start));
  parts.resize(most);
  return parts;
}

// A PDF of the given object bodies, object n + 1 being bodies[n]; object 1
// must be the catalog.
inline std::string MakePdf(const std::vector<std::string>& bodies) {
  std::string out = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    const std::string number = std::to_string(offset);
    out += std::string(10 - number.size(), '0') + number + " 00000 n \n";
  }
  out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// A stream object's body.
inline std::string StreamBody(const std::string& dictionaryEntries, const std::string& bytes) {
  return "<< " + dictionaryEntries + " /Length " + std::to_string(bytes.size()) + " >>\nstream\n" + bytes +
         "\nendstream";
}

// Items taken from one page at most: a page's walk ends long before.
constexpr int kMaxItems = 1 << 13;

// Begins the page with the flags, takes its items up to the end marker (at
// most kMaxItems), ends it. The item is passed back as it came: the bytes
// of an image it holds are the library's to free on the next call.
inline void DeliverPage(DocContextTD* doc, int page, int flags) {
  int number = page;
  if (Pdf_PageBegin(doc, &number, flags) == PDF_OK) {
    auto item = std::make_unique<ContentItemTD>();
    int cursor = 0;
    for (int i = 0; i < kMaxItems; ++i) {
      if (Pdf_GetContent(doc, item.get(), &cursor) != PDF_OK) break;
      if (item->kind == CONTENT_PAGE_END || item->kind == CONTENT_LAST_PAGE_END) break;
    }
  }
  Pdf_PageEnd(doc);
}

// Opens the bytes as a document, lets `during` work on the begun document,
// then ends and closes it.
template <typename During>
void WithDocument(const std::string& pdf, During during) {
  std::istringstream source(pdf);
  FileOpenOptionTD options;
  DocContextTD* doc = nullptr;
  int encryptState = 0;
  const int opened = Pdf_FileOpen(&source, &doc, &options, &encryptState);
  if (doc == nullptr) return;
  if (opened == PDF_OK && Pdf_FileBegin(doc, "") == PDF_OK) during(doc);
  Pdf_FileEnd(doc);
  Pdf_FileClose(doc);
}

}  // namespace fuzz_pdf
