// tabulon: converts the tables of a PDF into an .xlsx workbook.
//
// Exit codes: 0 written; 1 usage; 2 input missing or unreadable; 3 wrong or
// missing password; 4 not readable as a PDF; 5 a listed page outside the
// document; 6 the output cannot be written; 7 the conversion failed; 8 the
// settings file cannot be read; 9 an encryption this reader does not know.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <cellark/CGRDXConverter.h>

#include "CommandLine.h"
#include "PasswordInput.h"
#include "ProgressBar.h"
#include "TempOutput.h"

namespace {

enum Exit : int {
  kOk = 0,
  kUsageError = 1,
  kInput = 2,
  kPassword = 3,
  kNotPdf = 4,
  kPage = 5,
  kOutput = 6,
  kConversion = 7,
  kSettings = 8,
  kEncryption = 9,
};

int Fail(const std::string& file, const std::string& reason, int code) {
  std::fprintf(stderr, "tabulon: %s: %s\n", file.c_str(), reason.c_str());
  return code;
}

int UsageError(const std::string& reason) {
  std::fprintf(stderr, "tabulon: %s (try --help)\n", reason.c_str());
  return kUsageError;
}

// Whether the output path names the input file itself (through any link):
// writing there would replace the PDF being read.
bool OutputIsInput(const std::string& input, const std::string& output) {
  struct stat in {}, out {};
  if (stat(input.c_str(), &in) != 0 || stat(output.c_str(), &out) != 0) return false;
  return in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

// A settings file must be a regular file that can be opened; a folder or a
// device would otherwise read as no settings at all.
bool CheckSettingsFile(const std::string& path, std::string& reason) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    reason = "not a regular file";
    return false;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  close(fd);
  return true;
}

constexpr const char* kEncryptionReason = "encryption revision 6 is not supported";

// Opens the document and gives it its password when it needs one.
int OpenDocument(tabulon::CGRDXConverter& converter, const CommandLine& line) {
  tabulon::PWDTYPE pwd = tabulon::PWD_NONE;
  LOGFONT_EX fonts[1] = {};
  const tabulon::GRDXErr opened = converter.GRDX_OpenPDFFile(line.input.c_str(), pwd, 0, fonts);
  if (opened == tabulon::GRDX_ERR_ENCRYPTION) return Fail(line.input, kEncryptionReason, kEncryption);
  if (opened != tabulon::GRDX_OK) return Fail(line.input, "not a readable PDF file", kNotPdf);
  if (pwd != tabulon::PWD_REQUIRED) return kOk;
  std::string password;
  bool have = false;
  if (line.passwordStdin) have = ReadPasswordLine(password);
  else if (isatty(STDIN_FILENO)) have = PromptPassword(line.input, password);
  if (!have) return Fail(line.input, "the document needs a password (give it with --password-stdin)", kPassword);
  const tabulon::GRDXErr answer = converter.GRDX_SetPDFPassword(pwd, password.c_str());
  WipePassword(password);
  if (answer == tabulon::GRDX_ERR_ENCRYPTION) return Fail(line.input, kEncryptionReason, kEncryption);
  if (answer != tabulon::GRDX_OK) return Fail(line.input, "wrong password", kPassword);
  return kOk;
}

// Checks the page selection against the document and hands it over.
int SelectPages(tabulon::CGRDXConverter& converter, const CommandLine& line, int count) {
  std::vector<int> pages = line.pages;
  if (line.pageList) {
    for (int page : pages)
      if (page > count)
        return Fail(line.input, "page " + std::to_string(page) + " is beyond the document's " + std::to_string(count) +
                                    " page(s)", kPage);
    if (converter.GRDX_SetConvertPage(pages, tabulon::OPT_PAGE_LIST) != tabulon::GRDX_OK)
      return Fail(line.input, "cannot select the pages", kConversion);
  } else if (line.pageRange) {
    if (pages[0] > count)
      return Fail(line.input, "page " + std::to_string(pages[0]) + " is beyond the document's " + std::to_string(count) +
                                  " page(s)", kPage);
    if (converter.GRDX_SetConvertPage(pages, tabulon::OPT_PAGE_RANGE) != tabulon::GRDX_OK)
      return Fail(line.input, "cannot select the pages", kConversion);
  }
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine line;
  std::string error;
  if (!ParseCommandLine(argc, argv, line, error)) return UsageError(error);
  if (line.help) {
    std::fputs(kUsage, stdout);
    return kOk;
  }
  if (line.version) {
    std::puts("tabulon 0.1");
    return kOk;
  }
  // The input is checked here, so that a missing file is not reported as
  // a damaged one.
  const int probe = open(line.input.c_str(), O_RDONLY | O_CLOEXEC);
  if (probe < 0) return Fail(line.input, std::strerror(errno), kInput);
  close(probe);
  if (line.output.empty()) line.output = DefaultOutputPath(line.input);
  if (OutputIsInput(line.input, line.output)) return UsageError("the output " + line.output + " is the input file");
  if (!line.settings.empty() && !CheckSettingsFile(line.settings, error))
    return Fail(line.settings, "cannot read the settings file: " + error, kSettings);
  // Past a file size limit a write fails (EFBIG) and the save answers it,
  // instead of the signal ending the process with its files half made.
  signal(SIGXFSZ, SIG_IGN);

  tabulon::CGRDXConverter converter;
  if (int code = OpenDocument(converter, line); code != kOk) return code;
  int count = 0;
  if (converter.GRDX_GetPDFPageCount(count) != tabulon::GRDX_OK) return Fail(line.input, "cannot count its pages", kNotPdf);
  if (int code = SelectPages(converter, line, count); code != kOk) return code;

  TempOutput temp;
  if (!temp.Create(line.output, error)) return Fail(line.output, "cannot write here: " + error, kOutput);

  ProgressBar progress(converter, !line.quiet && isatty(STDERR_FILENO));
  const tabulon::GRDXErr answer =
      converter.GRDX_ConvertToExcel(line.options, temp.Path().c_str(), line.settings.c_str());
  progress.Finish();
  converter.GRDX_ClosePDFFile();
  if (answer == tabulon::GRDX_ERR_INPUT)
    return Fail(line.settings, "cannot read the settings file (code " + std::to_string(static_cast<int>(answer)) + ")",
                kSettings);
  if (answer != tabulon::GRDX_OK) {
    const char* reason = "the conversion failed";
    switch (answer) {
      case tabulon::GRDX_ERR_LIBRARY: reason = "the PDF cannot be read"; break;
      case tabulon::GRDX_ERR_UNEXPECTED: reason = "an unexpected failure"; break;
      case tabulon::GRDX_ERR_WRITER: reason = "the workbook could not be written"; break;
      case tabulon::GRDX_ERR_IMAGE: reason = "an image could not be converted"; break;
      default: break;
    }
    return Fail(line.input, std::string(reason) + " (code " + std::to_string(static_cast<int>(answer)) + ")", kConversion);
  }
  if (!temp.Commit(error)) return Fail(line.output, "cannot write here: " + error, kOutput);
  if (!line.quiet) std::printf("wrote %s\n", line.output.c_str());
  return kOk;
}
