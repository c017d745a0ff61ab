// A host that sees only the converter's exported headers: it opens the PDF
// named on the command line and prints its page count. Exits 0 when the
// converter answered as expected.

#include <cstdio>
#include <vector>

#include <cellark/CGRDXConverter.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  tabulon::CGRDXConverter converter;
  tabulon::PWDTYPE pwd = tabulon::PWD_NONE;
  LOGFONT_EX fonts[1] = {};
  if (converter.GRDX_OpenPDFFile(argv[1], pwd, 1, fonts) != tabulon::GRDX_OK) return 1;
  int count = 0;
  if (converter.GRDX_GetPDFPageCount(count) != tabulon::GRDX_OK) return 1;
  std::vector<int> range = {1, count};
  if (converter.GRDX_SetConvertPage(range, tabulon::OPT_PAGE_RANGE) != tabulon::GRDX_OK) return 1;
  // The page queries throw the exported exception across the library.
  try {
    long* cells = nullptr;
    converter.CGDXGetCellxs(1, &cells, 45);
  } catch (const tabulon::CErrException& e) {
    std::printf("query: %d\n", e.Code());
  }
  std::printf("pages: %d\n", count);
  return converter.GRDX_ClosePDFFile() == tabulon::GRDX_OK ? 0 : 1;
}
