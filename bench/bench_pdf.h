#pragma once
// A PDF of numbered objects with a classic cross-reference table, built in
// memory for the benches, and the open options they read it with.

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include <dovrel/pdf_api.h>

namespace benchpdf {

class SmallPdf {
 public:
  void Object(int num, const std::string& body) { objects_[num] = body; }
  void Stream(int num, const std::string& dict, const std::string& data) {
    objects_[num] = "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  }
  std::string Build() const {
    std::string pdf = "%PDF-1.7\n";
    std::map<int, size_t> offsets;
    for (const auto& [num, body] : objects_) {
      offsets[num] = pdf.size();
      pdf += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
    }
    const int size = objects_.empty() ? 1 : objects_.rbegin()->first + 1;
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(size) + "\n";
    char row[32];
    for (int num = 0; num < size; ++num) {
      const auto it = offsets.find(num);
      if (it == offsets.end()) std::snprintf(row, sizeof row, "0000000000 65535 f \n");
      else std::snprintf(row, sizeof row, "%010zu 00000 n \n", it->second);
      pdf += row;
    }
    pdf += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
           "\n%%EOF\n";
    return pdf;
  }

 private:
  std::map<int, std::string> objects_;
};

inline FileOpenOptionTD Options(uint32_t bits) {
  FileOpenOptionTD options;
  options.optionBits = bits;
  std::strcpy(options.encodingName, "UTF-16");
  return options;
}

// Items of one kind that the begun page hands out (its end marker ends the
// count; image bytes are freed by the next call and after the last).
inline int CountItems(DocContextTD* doc, int32_t kind) {
  ContentItemTD item{};
  int cursor = 0;
  int count = 0;
  for (int calls = 0; calls < 10000000; ++calls) {
    if (Pdf_GetContent(doc, &item, &cursor) != PDF_OK) break;
    if (item.kind == kind) ++count;
    if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
  }
  if (item.kind == CONTENT_IMAGE) FreeByteBuffer(&item.image.data);
  return count;
}

}  // namespace benchpdf
