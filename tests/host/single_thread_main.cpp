// A host that converts the PDF named on the command line into a workbook
// in a folder of its own and tells whether the process stayed on one
// thread: a second thread, even one long joined, leaves the C library's
// allocator locking for the rest of the process.

#include <sys/single_threaded.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <cellark/CGRDXConverter.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/tabulon-threads-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) return 2;
  const std::string output = folder + "/out.xlsx";
  bool converted = false;
  {
    tabulon::CGRDXConverter converter;
    tabulon::PWDTYPE pwd = tabulon::PWD_NONE;
    LOGFONT_EX fonts[1] = {};
    if (converter.GRDX_OpenPDFFile(argv[1], pwd, 0, fonts) == tabulon::GRDX_OK) {
      converted = converter.GRDX_ConvertToExcel(tabulon::GRDX_OPT_CONTINUE_TABLES, output.c_str(), "") ==
                  tabulon::GRDX_OK;
      converter.GRDX_ClosePDFFile();
    }
  }
  const bool written = access(output.c_str(), F_OK) == 0;
  unlink(output.c_str());
  rmdir(folder.c_str());
  if (!converted || !written) return 1;
  std::printf("threads: %s\n", __libc_single_threaded ? "one" : "more");
  return 0;
}
