// An outside host of libcellark.so: converts the tables of the PDF named
// first into the workbook named second, reporting progress.
#include <cstdio>
#include <vector>

#include <cellark/CGRDXConverter.h>

namespace {
void Progress(int done, int selected) { std::printf("page %d of %d\n", done, selected); }
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  tabulon::CGRDXConverter converter;
  tabulon::GRDXCALLBACK callback = Progress;
  converter.GRDX_SetCallBack(reinterpret_cast<long*>(&callback));
  tabulon::PWDTYPE pwd = tabulon::PWD_NONE;
  LOGFONT_EX fonts[1] = {};
  tabulon::GRDXErr code = converter.GRDX_OpenPDFFile(argv[1], pwd, 0, fonts);
  if (code == tabulon::GRDX_OK && pwd == tabulon::PWD_REQUIRED) code = converter.GRDX_SetPDFPassword(pwd, "");
  std::vector<int> all;
  if (code == tabulon::GRDX_OK) code = converter.GRDX_SetConvertPage(all, tabulon::OPT_ALL_PAGES);
  if (code == tabulon::GRDX_OK)
    code = converter.GRDX_ConvertToExcel(tabulon::GRDX_OPT_CONTINUE_TABLES, argv[2], "");
  converter.GRDX_ClosePDFFile();
  std::printf("converted: code %d\n", code);
  return code == tabulon::GRDX_OK ? 0 : 1;
}
