// Pages begun with the annotation flag: one page of 5,000 and 10,000 Link
// annotations, and one page of 20,000 and 40,000 text runs under 2,000 and
// 4,000 Underline annotations whose appearances draw a line under one run
// each. Doubling the counts should about double the time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>

#include <dovrel/pdf_api.h>

#include "bench_pdf.h"

namespace {

// Times how long the library takes to open a PDF held in memory, begin its one page with
// annotations and close it again. LinksPdf and UnderlinesPdf write the test documents as objects
// of a SmallPdf, and AddPage puts the catalog, page tree, font, page and contents around them.
// Both benchmarks hand the finished bytes to BeginAnnotatedPage, which runs the timed loop. On its
// first pass it stops the clock and lets CountPage walk the page, so the counters show what was
// delivered.
constexpr int kFont = 3;
// The strings below spell these numbers out as well, such as 4 0 R in Kids and in the links' Dest,
// so a change here must be made there too.
constexpr int kPage = 4;
constexpr int kContents = 5;
// Must stay above kContents: SmallPdf keeps one body per number, so a shared number would
// overwrite a page object.
constexpr int kFirstAnnot = 10;

void AddPage(benchpdf::SmallPdf* b, const std::string& annots, const std::string& content) {
  // The catalog has to be object 1, because SmallPdf writes /Root 1 0 R in the trailer.
  b->Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b->Object(2, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
  b->Object(kFont, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
  b->Object(kPage, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >>"
                   " /Contents 5 0 R /Annots [" + annots + "] >>");
  b->Stream(kContents, "", content);
}

std::string Num(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

std::string LinksPdf(int links) {
  benchpdf::SmallPdf b;
  std::string annots;
  for (int i = 0; i < links; ++i) {
    const int num = kFirstAnnot + i;
    // A grid of 50 columns and 70 rows, which starts again after 3,500 links. Link 51 is in column
    // 1, row 1, at x 31 and y 30; link 3,500 lies on top of link 0.
    const float x = 20.0f + static_cast<float>(i % 50) * 11.0f;
    const float y = 20.0f + static_cast<float>((i / 50) % 70) * 10.0f;
    annots += std::to_string(num) + " 0 R ";
    // Even links open a URI and odd ones jump to the page itself, so both ways of giving a target
    // are measured.
    const std::string target = i % 2 == 0 ? "/A << /S /URI /URI (https://example.com/" + std::to_string(i) + ") >>"
                                          : "/Dest [4 0 R /XYZ 0 792 0]";
    b.Object(num, "<< /Type /Annot /Subtype /Link /Rect [" + Num(x) + " " + Num(y) + " " + Num(x + 10.0f) + " " +
                      Num(y + 8.0f) + "] /Border [0 0 1] " + target + " >>");
  }
  AddPage(&b, annots, "BT /F1 10 Tf 20 780 Td (Links) Tj ET");
  return b.Build();
}

// Runs "r00000".. of six Courier characters at size 8 (28.8 wide); every
// tenth run has an Underline annotation with its text as Contents, its
// Rect around the run and an appearance that draws the line.
std::string UnderlinesPdf(int runs) {
  benchpdf::SmallPdf b;
  std::string content;
  std::string annots;
  const int underlines = runs / 10;
  for (int i = 0; i < runs; ++i) {
    // 18 columns and 77 rows keep the runs inside the page; run 1,386 falls on the place of run 0
    // again.
    const float x = 10.0f + static_cast<float>(i % 18) * 33.0f;
    const float y = 10.0f + static_cast<float>((i / 18) % 77) * 10.0f;
    char text[16];
    std::snprintf(text, sizeof text, "r%05d", i % 100000);
    content += "BT /F1 8 Tf 1 0 0 1 " + Num(x) + " " + Num(y) + " Tm (" + text + ") Tj ET\n";
    // The second test matters when runs is no multiple of 10: with 25 runs underlines is 2, so run
    // 20 gets no annotation.
    if (i % 10 != 0 || i / 10 >= underlines) continue;
    // Annotation and appearance take two numbers in turn: run 30 gives objects 16 and 17.
    const int annot = kFirstAnnot + 2 * (i / 10);
    const int appearance = annot + 1;
    annots += std::to_string(annot) + " 0 R ";
    const std::string rect = Num(x) + " " + Num(y - 2.0f) + " " + Num(x + 28.8f) + " " + Num(y + 8.0f);
    // The QuadPoints go top left, top right, bottom left, bottom right, not around the box.
    b.Object(annot, "<< /Type /Annot /Subtype /Underline /Rect [" + rect + "] /Contents (" + text +
                        ") /C [1 0 0] /QuadPoints [" + Num(x) + " " + Num(y + 8.0f) + " " + Num(x + 28.8f) + " " +
                        Num(y + 8.0f) + " " + Num(x) + " " + Num(y - 2.0f) + " " + Num(x + 28.8f) + " " +
                        Num(y - 2.0f) + "] /AP << /N " + std::to_string(appearance) + " 0 R >> >>");
    // The BBox equals the annotation's Rect, so the form is neither moved nor scaled and its line
    // can be drawn in page coordinates.
    b.Stream(appearance, "/Type /XObject /Subtype /Form /BBox [" + rect + "]",
             "1 0 0 RG 0.5 w " + Num(x) + " " + Num(y - 1.0f) + " m " + Num(x + 28.8f) + " " + Num(y - 1.0f) +
                 " l S");
  }
  AddPage(&b, annots, content);
  return b.Build();
}

struct PageCountsTD {
  int annotations = 0;
  int runs = 0;
  // A subset of runs: a decorated run is counted in both fields.
  int decoratedRuns = 0;
};

// What the begun page hands out.
PageCountsTD CountPage(DocContextTD* doc) {
  PageCountsTD counts;
  ContentItemTD item{};
  int cursor = 0;
  // The bound ends the walk even if no end marker arrives.
  for (int calls = 0; calls < 10000000; ++calls) {
    if (Pdf_GetContent(doc, &item, &cursor) != PDF_OK) break;
    if (item.kind == CONTENT_ANNOTATION) ++counts.annotations;
    if (item.kind == CONTENT_TEXT) ++counts.runs;
    if (item.kind == CONTENT_TEXT && item.text.item.decoration != 0) ++counts.decoratedRuns;
    if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
  }
  return counts;
}

// Opens the document, begins its page with the annotation flag and ends
// it; the counters tell what the page held (counted outside the timing).
void BeginAnnotatedPage(benchmark::State& state, const std::string& pdf) {
  const FileOpenOptionTD options = benchpdf::Options(0);
  bool counted = false;
  for (auto _ : state) {
    // Declared outside the document's open and close calls, so the stream is alive until
    // Pdf_FileClose has returned. Building it is part of the measured time.
    std::istringstream source(pdf);
    DocContextTD* doc = nullptr;
    int encryptState = 0;
    if (Pdf_FileOpen(&source, &doc, &options, &encryptState) != PDF_OK || Pdf_FileBegin(doc, "") != PDF_OK) {
      state.SkipWithError("document not opened");
      break;
    }
    int page = 1;
    if (Pdf_PageBegin(doc, &page, PAGEOPT_ANNOTATIONS) != PDF_OK) state.SkipWithError("page not begun");
    if (!counted) {
      state.PauseTiming();
      const PageCountsTD counts = CountPage(doc);
      state.counters["annotations"] = counts.annotations;
      state.counters["runs"] = counts.runs;
      state.counters["decorated"] = counts.decoratedRuns;
      state.ResumeTiming();
      counted = true;
    }
    Pdf_PageEnd(doc);
    Pdf_FileEnd(doc);
    Pdf_FileClose(doc);
  }
}

void BM_LinkAnnotations(benchmark::State& state) {
  const int links = static_cast<int>(state.range(0));
  BeginAnnotatedPage(state, LinksPdf(links));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * links);
}
BENCHMARK(BM_LinkAnnotations)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_UnderlinedRuns(benchmark::State& state) {
  const int runs = static_cast<int>(state.range(0));
  BeginAnnotatedPage(state, UnderlinesPdf(runs));
  // The rate is per text run, not per underline, so an equal rate at both sizes means the time
  // grows in line with the page.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * runs);
}
BENCHMARK(BM_UnderlinedRuns)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
