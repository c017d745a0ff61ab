// Pages begun with the annotation flag: 5,000 and 10,000 Link annotations,
// and 20,000 and 40,000 text runs under 2,000 and 4,000 Underline
// annotations with appearance streams. Doubling the counts should roughly
// double the time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include <dovrel/pdf_api.h>

namespace {

// Numbered objects written with a classic cross-reference table.
class AnnotPdf {
 public:
  void Object(int num, const std::string& body) { objects_[num] = body; }
  void Stream(int num, const std::string& data) {
    objects_[num] = "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  }
  std::string Build() const {
    std::string pdf = "%PDF-1.7\n";
    std::map<int, size_t> offsets;
    for (const auto& [num, body] : objects_) {
      offsets[num] = pdf.size();
      pdf += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
    }
    const int size = objects_.rbegin()->first + 1;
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

// Annotation objects from 10; runs in rows of ten per line, one Underline
// annotation per `runs / annots` runs.
std::string AnnotationPage(int annots, int runs, bool underlines) {
  AnnotPdf b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  std::string list = "[";
  for (int i = 0; i < annots; ++i) list += " " + std::to_string(10 + i) + " 0 R";
  b.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 "
              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> /Annots " + list + " ] >>");
  std::string content;
  for (int i = 0; i < runs; ++i) {
    content += "BT /F1 10 Tf " + std::to_string(10 + (i % 10) * 55) + " " + std::to_string(780 - (i / 10) % 700) +
               " Td (w" + std::to_string(i % 100) + ") Tj ET\n";
  }
  b.Stream(4, content);
  b.Stream(5, "0 0 1 RG 0 1 m 50 1 l S");
  for (int i = 0; i < annots; ++i) {
    const std::string rect = "[" + std::to_string(10 + (i % 10) * 55) + " " + std::to_string(700 - i % 600) + " " +
                             std::to_string(60 + (i % 10) * 55) + " " + std::to_string(712 - i % 600) + "]";
    if (underlines) {
      b.Object(10 + i, "<< /Type /Annot /Subtype /Underline /Rect " + rect + " /Contents (w" + std::to_string(i % 100) +
                           ") /C [0 0 1] /QuadPoints [0 12 50 12 0 0 50 0] /AP << /N 5 0 R >> >>");
    } else {
      b.Object(10 + i, "<< /Type /Annot /Subtype /Link /Rect " + rect + " /Border [0 0 0] /A << /S /URI /URI (http://x" +
                           std::to_string(i) + ".invalid/) >> >>");
    }
  }
  return b.Build();
}

void RunPage(benchmark::State& state, const std::string& pdf, int annots) {
  FileOpenOptionTD options;
  std::strcpy(options.encodingName, "UTF-16");
  std::istringstream source(pdf);
  DocContextTD* doc = nullptr;
  int encryptState = 0;
  Pdf_FileOpen(&source, &doc, &options, &encryptState);
  Pdf_FileBegin(doc, "");
  for (auto _ : state) {
    int page = 1;
    Pdf_PageBegin(doc, &page, PAGEOPT_ANNOTATIONS);
    Pdf_PageEnd(doc);
  }
  Pdf_FileEnd(doc);
  Pdf_FileClose(doc);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * annots);
}

void BM_LinkAnnotations(benchmark::State& state) {
  const int annots = static_cast<int>(state.range(0));
  RunPage(state, AnnotationPage(annots, 1, false), annots);
}
BENCHMARK(BM_LinkAnnotations)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_UnderlinedRuns(benchmark::State& state) {
  const int annots = static_cast<int>(state.range(0));
  RunPage(state, AnnotationPage(annots, annots * 10, true), annots);
}
BENCHMARK(BM_UnderlinedRuns)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
