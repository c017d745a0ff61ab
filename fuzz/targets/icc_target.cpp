// ICC profiles through the colour layer: the input is a profile. It becomes
// the stream of an ICCBased colour space of a well-formed one-page document
// (paths filled and stroked in it, an image of its samples, the space asked
// for through Pdf_GetColorSpace) and the caller's input and output profiles
// of that document. The first byte picks the component count /N (1, 3, 4
// or a wrong one) and which caller profiles are set; the profile is the rest.

#include <sstream>
#include <string>

#include <dovrel/pdf_colour.h>

#include "fuzz_pdf.h"
#include "fuzz_targets.h"

namespace fuzz_icc {

const int kComponents[] = {1, 3, 4, 2};

std::string IccDocument(const std::string& profile, int n) {
  std::string operands;
  for (int i = 0; i < n; ++i) operands += i == 0 ? "0.25 " : "0.75 ";
  const std::string content = "q /CS0 cs /CS0 CS " + operands + "sc " + operands +
                              "SC 10 10 50 50 re B 0 g 0.5 0.2 0.1 rg 0.1 0.2 0.3 0.4 k 60 60 20 20 re f "
                              "q 40 0 0 40 100 100 cm /Im1 Do Q Q";
  // A 2 x 2 image of 8-bit samples in the space.
  std::string samples;
  for (int i = 0; i < 4 * n; ++i) samples.push_back(static_cast<char>(i * 53));
  return fuzz_pdf::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /ColorSpace << /CS0 [/ICCBased 5 0 R] >> "
      "/XObject << /Im1 6 0 R >> >> /Contents 4 0 R >>",
      fuzz_pdf::StreamBody("", content),
      fuzz_pdf::StreamBody("/N " + std::to_string(n), profile),
      fuzz_pdf::StreamBody("/Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 "
                           "/ColorSpace [/ICCBased 5 0 R]",
                           samples),
  });
}

}  // namespace fuzz_icc

int FuzzIccOne(const uint8_t* data, size_t size) {
  using namespace fuzz_icc;
  if (size > kFuzzMaxInputSize || size < 1) return 0;
  FuzzOutputLimit limit;
  const uint8_t choice = data[0];
  const std::string profile(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string pdf = IccDocument(profile, kComponents[choice & 3]);
  fuzz_pdf::WithDocument(pdf, [&](DocContextTD* doc) {
    // The caller's profiles: an input slot picked by bits 2-3, and the
    // output profile with bit 4.
    std::istringstream input(profile);
    switch ((choice >> 2) & 3) {
      case 1: Pdf_SetUserInputColorSpaceRGB(doc, &input); break;
      case 2: Pdf_SetUserInputColorSpaceGray(doc, &input); break;
      case 3: Pdf_SetUserInputColorSpaceCMYK(doc, &input); break;
      default: break;
    }
    if ((choice & 0x10) != 0) {
      std::istringstream output(profile);
      Pdf_SetUserOutputColorSpaceRGB(doc, &output);
    }
    fuzz_pdf::DeliverPage(doc, 1, 0);
    int family = 0;
    auto info = std::make_unique<ColorSpaceInfoTD>();
    for (int id = 0; id < 4; ++id) Pdf_GetColorSpace(doc, id, &family, info.get());
  });
  return 0;
}
