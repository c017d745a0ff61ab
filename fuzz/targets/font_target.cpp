// The font readers on their own: the input gives the parts of one font, which
// are placed in a well-formed one-page document whose text shows in that
// font, so that every byte reaches a font reader rather than the repairs of
// the file structure. Parts, separated by kFontPartSeparator:
//   0 entries of the font dictionary (/Subtype, /BaseFont, /FirstChar, ...)
//   1 entries of the font descriptor (/Flags, /FontBBox, /MissingWidth, ...)
//   2 the body of the /Widths array
//   3 the body of the /Differences array of the /Encoding dictionary
//   4 the bytes of the embedded font program
//   5 entries of the descendant CIDFont (/Subtype, /W, /DW, /CIDToGIDMap, ...)
// The font dictionary refers to all of them; which FontFile key names the
// program follows the program's length.

#include <string>
#include <vector>

#include "fuzz_pdf.h"
#include "fuzz_targets.h"

namespace fuzz_font {

const char* const kProgramKeys[] = {"/FontFile", "/FontFile2", "/FontFile3"};

std::string FontDocument(const std::vector<std::string>& parts) {
  const std::string& program = parts[4];
  const std::string programKey = kProgramKeys[program.size() % 3];
  // Codes of one and two bytes, shown alone and with adjustments.
  const std::string content =
      "BT /F1 12 Tf 10 100 Td (Hello, 1.5) Tj <00410042ff20> Tj [(AB) -120 <0003> 50 (C)] TJ "
      "0 -14 Td 2 Tz 1 Tc (x y) ' ET";
  return fuzz_pdf::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 5 0 R >> >> "
      "/Contents 4 0 R >>",
      fuzz_pdf::StreamBody("", content),
      "<< /Type /Font " + parts[0] +
          " /FontDescriptor 6 0 R /Widths 7 0 R /Encoding 8 0 R /DescendantFonts [10 0 R] >>",
      "<< /Type /FontDescriptor " + parts[1] + " " + programKey + " 9 0 R >>",
      "[ " + parts[2] + " ]",
      "<< /Type /Encoding /Differences [ " + parts[3] + " ] >>",
      fuzz_pdf::StreamBody("/Length1 " + std::to_string(program.size()), program),
      "<< /Type /Font " + parts[5] + " /FontDescriptor 6 0 R >>",
  });
}

}  // namespace fuzz_font

int FuzzFontOne(const uint8_t* data, size_t size) {
  using namespace fuzz_font;
  if (size > kFuzzMaxInputSize) return 0;
  FuzzOutputLimit limit;
  const std::string pdf = FontDocument(fuzz_pdf::SplitParts(data, size, kFontPartSeparator, 6));
  fuzz_pdf::WithDocument(pdf, [](DocContextTD* doc) {
    // Fonts are read when the page begins; its runs are measured and decoded.
    fuzz_pdf::DeliverPage(doc, 1, 0x2);
    FontTblTD table;
    Pdf_MakeFontTblData(doc, &table);
  });
  return 0;
}
