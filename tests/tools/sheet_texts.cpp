// The texts of each page's sheet as a conversion composes it, before the
// sheet is written: the conservation test tells by them whether a lost text
// was lost before the sheet was made or on its way into the workbook.
//
// Usage: sheet_texts [--no-continue] [--settings FILE] [--password-stdin] PDF OUT
// Converts PDF to OUT as tabulon would, then composes each page again with
// the conversion's settings and prints "page N" and a line "text HEX" (the
// UTF-16LE units in hex) for every text of a cell of the page's sheet; the
// converter hands out at most 32 units of a text. Exit 0, or 1 with a line
// on standard error.

#include <cellark/CGRDXConverter.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

int Fail(const std::string& what) {
  std::cerr << "sheet_texts: " << what << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int options = tabulon::GRDX_OPT_CONTINUE_TABLES;
  std::string settings;
  bool passwordStdin = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--no-continue") {
      options &= ~tabulon::GRDX_OPT_CONTINUE_TABLES;
    } else if (arg == "--settings" && i + 1 < argc) {
      settings = argv[++i];
    } else if (arg == "--password-stdin") {
      passwordStdin = true;
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) return Fail("usage: sheet_texts [--no-continue] [--settings FILE] [--password-stdin] PDF OUT");

  tabulon::CGRDXConverter converter;
  tabulon::PWDTYPE pwd = tabulon::PWD_NONE;
  LOGFONT_EX fonts[1] = {};
  if (converter.GRDX_OpenPDFFile(files[0].c_str(), pwd, 0, fonts) != tabulon::GRDX_OK) return Fail("cannot open");
  if (pwd == tabulon::PWD_REQUIRED) {
    std::string password;
    if (!passwordStdin || !std::getline(std::cin, password)) return Fail("needs a password");
    if (converter.GRDX_SetPDFPassword(pwd, password.c_str()) != tabulon::GRDX_OK) return Fail("wrong password");
  }
  int count = 0;
  if (converter.GRDX_GetPDFPageCount(count) != tabulon::GRDX_OK) return Fail("cannot count the pages");
  // The conversion leaves its settings and options with the converter, so
  // the pages composed after it are composed as it composed them.
  if (converter.GRDX_ConvertToExcel(options, files[1].c_str(), settings.c_str()) != tabulon::GRDX_OK) {
    return Fail("the conversion failed");
  }
  const QORPDF_RANGE wholePage{1, 0, 20 * 1000000, 0, 0};
  for (int page = 1; page <= count; ++page) {
    std::printf("page %d\n", page);
    unsigned short* out = nullptr;
    int n = 0;
    try {
      n = converter.GRDX_GetTableHeaderString(page, wholePage, &out);
    } catch (const tabulon::CErrException&) {
      return Fail("page " + std::to_string(page) + " could not be composed");
    }
    const auto* const* texts = reinterpret_cast<const char16_t* const*>(out);
    for (int i = 0; i < n; ++i) {
      std::printf("text ");
      for (const char16_t* c = texts[i]; *c != 0; ++c) {
        std::printf("%02x%02x", static_cast<unsigned>(*c & 0xFF), static_cast<unsigned>(*c >> 8));
      }
      std::printf("\n");
    }
    converter.GRDX_ReleaseTableHeaderString();
  }
  converter.GRDX_ClosePDFFile();
  return 0;
}
