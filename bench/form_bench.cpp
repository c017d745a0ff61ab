// An interactive form of 5,000 and 10,000 text fields, each one widget with
// an appearance stream, spread over 50 pages: read by Pdf_FileBegin with the
// navigation option, then every page begun with the widget flag. Doubling
// the fields should about double the time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>

#include <dovrel/pdf_api.h>

#include "bench_pdf.h"

namespace {

constexpr int kPages = 50;
constexpr int kFont = 3;
constexpr int kAcroForm = 4;
constexpr int kFirstPage = 10;
constexpr int kFirstField = 1000;

// Field i is object kFirstField + 2i (field and widget in one), its
// appearance the object after it; it lies on page i % kPages.
std::string FormPdf(int fields) {
  benchpdf::SmallPdf b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>");
  std::string kids;
  for (int p = 0; p < kPages; ++p) kids += std::to_string(kFirstPage + p) + " 0 R ";
  b.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
  b.Object(kFont, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");

  std::string all;
  std::string annots[kPages];
  for (int i = 0; i < fields; ++i) {
    const int field = kFirstField + 2 * i;
    const int appearance = field + 1;
    const int page = i % kPages;
    const int row = i / kPages;
    const float x = 40.0f + static_cast<float>(row % 3) * 180.0f;
    const float y = 760.0f - static_cast<float>((row / 3) % 70) * 11.0f;
    char rect[96];
    std::snprintf(rect, sizeof rect, "%.1f %.1f %.1f %.1f", x, y, x + 170.0f, y + 10.0f);
    const std::string ref = std::to_string(field) + " 0 R ";
    all += ref;
    annots[page] += ref;
    const std::string value = "Value " + std::to_string(i);
    b.Object(field, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (field" + std::to_string(i) + ") /V (" + value +
                        ") /DA (/Helv 9 Tf 0 g) /Rect [" + rect + "] /P " + std::to_string(kFirstPage + page) +
                        " 0 R /F 4 /MK << /BC [0 0 1] >> /AP << /N " + std::to_string(appearance) + " 0 R >> >>");
    b.Stream(appearance, "/Type /XObject /Subtype /Form /BBox [0 0 170 10] /Resources << /Font << /Helv 3 0 R >> >>",
             "/Tx BMC q BT /Helv 9 Tf 0 g 2 2 Td (" + value + ") Tj ET Q EMC");
  }
  b.Object(kAcroForm, "<< /Fields [" + all + "] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 3 0 R >> >> >>");
  for (int p = 0; p < kPages; ++p) {
    b.Object(kFirstPage + p, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots[p] + "] >>");
  }
  return b.Build();
}

void BM_FormFields(benchmark::State& state) {
  const int fields = static_cast<int>(state.range(0));
  const std::string pdf = FormPdf(fields);
  const FileOpenOptionTD options = benchpdf::Options(OPENOPT_NAVIGATION);
  bool counted = false;
  for (auto _ : state) {
    std::istringstream source(pdf);
    DocContextTD* doc = nullptr;
    int encryptState = 0;
    if (Pdf_FileOpen(&source, &doc, &options, &encryptState) != PDF_OK || Pdf_FileBegin(doc, "") != PDF_OK) {
      state.SkipWithError("document not opened");
      break;
    }
    int widgets = 0;
    for (int p = 1; p <= kPages; ++p) {
      int page = p;
      if (Pdf_PageBegin(doc, &page, PAGEOPT_WIDGETS) != PDF_OK) state.SkipWithError("page not begun");
      if (!counted) {
        // What the pages deliver, counted outside the timing.
        state.PauseTiming();
        widgets += benchpdf::CountItems(doc, CONTENT_WIDGET);
        state.ResumeTiming();
      }
      Pdf_PageEnd(doc);
    }
    if (!counted) state.counters["widgets"] = widgets;
    counted = true;
    Pdf_FileEnd(doc);
    Pdf_FileClose(doc);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * fields);
}
BENCHMARK(BM_FormFields)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
