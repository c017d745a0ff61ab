// The interactive form of a document with many text fields, each with its
// appearance stream, spread over 50 pages: read at file begin with the
// navigation option, then every page begun with its form fields. Doubling
// the fields should roughly double the time.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include <dovrel/pdf_api.h>

#include "dovrel/document/doc_test_util.h"

namespace {

// Measures opening a generated form document and beginning and ending its 50 pages with their
// widgets. FormDocument collects the object bodies in a vector indexed by object number, then
// writes them out in order with a cross-reference table and trailer. BM_FormFieldsPerPage builds
// that text once before its loop, so the timed part is the library's work from open to close, plus
// the copy of the bytes into a stream.
constexpr int kPages = 50;

// Objects: 1 catalog, 2 page tree, 3.. pages, then the form, its font, and
// per field its dictionary and appearance stream.
std::string FormDocument(int fields) {
  const int firstPage = 3;
  const int form = firstPage + kPages;
  const int font = form + 1;
  const int firstField = font + 1;
  // Slot 0 stays empty, as object 0 is the head of the free list. The first field is object 55, so
  // field 3 has its dictionary at 61 and its appearance at 62.
  std::vector<std::string> bodies(static_cast<size_t>(firstField + 2 * fields));
  bodies[1] = "<< /Type /Catalog /Pages 2 0 R /AcroForm " + std::to_string(form) + " 0 R >>";
  std::string kids, fieldRefs;
  std::vector<std::string> annots(kPages);
  for (int p = 0; p < kPages; ++p) kids += std::to_string(firstPage + p) + " 0 R ";
  bodies[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
  for (int i = 0; i < fields; ++i) {
    const int obj = firstField + 2 * i;
    const int page = i % kPages;
    const std::string ref = std::to_string(obj) + " 0 R ";
    // Field and widget are one object, which is why the same reference goes into the form's Fields
    // and the page's Annots.
    fieldRefs += ref;
    annots[static_cast<size_t>(page)] += ref;
    // A page column holds 70 rows, 11 apart. Over 50 pages that is 3,500 fields, after which x
    // moves right by 120: field 3,500 is back on page object 3 at y 780, with x from 140 to 250.
    const float y = 780.0f - static_cast<float>((i / kPages) % 70) * 11.0f;
    bodies[static_cast<size_t>(obj)] =
        "<< /FT /Tx /Subtype /Widget /T (field " + std::to_string(i) + ") /V (value " + std::to_string(i) +
        ") /DA (/Helv 9 Tf 0 g) /P " + std::to_string(firstPage + page) + " 0 R /Rect [" +
        std::to_string(20 + (i / (kPages * 70)) * 120) + " " + std::to_string(y) + " " +
        std::to_string(130 + (i / (kPages * 70)) * 120) + " " + std::to_string(y + 10) + "] /AP << /N " +
        std::to_string(obj + 1) + " 0 R >> >>";
    // Built before its dictionary, which needs the byte count for Length.
    const std::string content = "/Tx BMC BT /Helv 9 Tf 2 2 Td (value " + std::to_string(i) + ") Tj ET EMC";
    bodies[static_cast<size_t>(obj + 1)] = "<< /Type /XObject /Subtype /Form /BBox [0 0 110 10] /Resources << /Font << /Helv " +
                                           std::to_string(font) + " 0 R >> >> /Length " +
                                           std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
  }
  for (int p = 0; p < kPages; ++p)
    bodies[static_cast<size_t>(firstPage + p)] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" +
                                                 annots[static_cast<size_t>(p)] + "] >>";
  bodies[static_cast<size_t>(form)] = "<< /Fields [" + fieldRefs + "] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv " +
                                      std::to_string(font) + " 0 R >> >> >>";
  bodies[static_cast<size_t>(font)] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

  std::string pdf = "%PDF-1.7\n";
  std::vector<size_t> offsets(bodies.size(), 0);
  for (size_t n = 1; n < bodies.size(); ++n) {
    // Must be taken before the object is appended, since the table points at the start of its
    // number. Object 1 starts at 9, right after the header line.
    offsets[n] = pdf.size();
    pdf += std::to_string(n) + " 0 obj\n" + bodies[n] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(bodies.size()) + "\n0000000000 65535 f \n";
  for (size_t n = 1; n < bodies.size(); ++n) {
    const std::string offset = std::to_string(offsets[n]);
    // Table rows have a fixed length of 20 bytes, so the offset is padded to ten digits (9 becomes
    // 0000000009) and the space before the line break has to stay.
    pdf += std::string(10 - offset.size(), '0') + offset + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size " + std::to_string(bodies.size()) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
         "\n%%EOF\n";
  return pdf;
}

void BM_FormFieldsPerPage(benchmark::State& state) {
  const std::string pdf = FormDocument(static_cast<int>(state.range(0)));
  const FileOpenOptionTD options = doctest::Options(OPENOPT_NAVIGATION);
  for (auto _ : state) {
    std::istringstream source(pdf);
    DocContextTD* doc = nullptr;
    int encryptState = 0;
    // Pdf_FileBegin runs only if the open succeeded.
    if (Pdf_FileOpen(&source, &doc, &options, &encryptState) != 0 || Pdf_FileBegin(doc, "") != 0) {
      state.SkipWithError("the form document did not open");
      break;
    }
    for (int page = 1; page <= kPages; ++page) {
      // Pdf_PageBegin takes a pointer to the number, so it gets a copy and the loop counter stays
      // out of its reach.
      int number = page;
      Pdf_PageBegin(doc, &number, PAGEOPT_WIDGETS);
      Pdf_PageEnd(doc);
    }
    Pdf_FileEnd(doc);
    Pdf_FileClose(doc);
  }
  // The number of fields asked for, not a count read back from the pages.
  state.counters["fields"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_FormFieldsPerPage)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
