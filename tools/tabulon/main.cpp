// tabulon: converts the tables of a PDF into an .xlsx workbook.
//
// Exit codes: 0 written; 1 usage; 2 input missing, unreadable, a folder or
// not a regular file; 3 wrong or missing password; 4 not readable as a PDF;
// 5 a listed page outside the document; 6 the output or the scratch folder
// ($TMPDIR) cannot be written; 7 the conversion failed; 8 the settings file
// cannot be read or is refused; 9 an encryption this reader does not know;
// 10 written, but some pages were not read in full (each named, with why).

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <cellark/CGRDXConverter.h>

#include "CommandLine.h"
#include "PasswordInput.h"
#include "PageList.h"
#include "ProgressBar.h"
#include "Messages.h"
#include "OutputTarget.h"
#include "SettingsCheck.h"
#include "SignalCleanup.h"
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
  kCut = 10,
};

int Fail(const std::string& file, const std::string& reason, int code) {
  std::fprintf(HostErrors(), "tabulon: %s: %s\n", file.c_str(), reason.c_str());
  return code;
}

int UsageError(const std::string& reason) {
  std::fprintf(HostErrors(), "tabulon: %s (try --help)\n", reason.c_str());
  return kUsageError;
}

// Whether the output path names the input file itself (through any link):
// writing there would replace the PDF being read.
bool OutputIsInput(const std::string& input, const std::string& output) {
  struct stat in {}, out {};
  if (stat(input.c_str(), &in) != 0 || stat(output.c_str(), &out) != 0) return false;
  return in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

// The folder where the converter keeps its scratch files: $TMPDIR when
// set, else /tmp.
std::string ScratchFolder() {
  const char* value = std::getenv("TMPDIR");
  return value != nullptr && value[0] != '\0' ? std::string(value) : std::string("/tmp");
}

// Whether a file can be made in folder: its failure would otherwise show
// only at the end of the conversion, as a failure of the workbook.
bool CanWriteIn(const std::string& folder, std::string& reason) {
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    reason = std::strerror(S_ISDIR(info.st_mode) || info.st_mode == 0 ? errno : ENOTDIR);
    return false;
  }
  int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // No nameless files here: a named one, gone at once.
    std::string pattern = folder + "/.tabulon-probe-XXXXXX";
    TerminatingSignalsBlocked blocked;
    fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) unlink(pattern.c_str());
  }
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  close(fd);
  return true;
}

// What made a write fail, from the system's reason; empty when none came.
std::string WriteFailure(int cause) {
  switch (cause) {
    case 0: return std::string();
    case EFBIG: return ": the file size limit was reached";
    case ENOSPC: return ": the disk is full";
    case EDQUOT: return ": the disk quota is used up";
    default: return std::string(": ") + std::strerror(cause);
  }
}

constexpr const char* kEncryptionReason = "encryption revision 6 is not supported";

// Why a page was not read in full, as the user is told.
const char* CutReason(tabulon::GRDXCUT cause) {
  switch (cause) {
    case tabulon::GRDX_CUT_DOCUMENT_WORK: return "the file asks for more work than its size allows";
    case tabulon::GRDX_CUT_PAGE_WORK: return "a page asks for more work than one page may take";
    case tabulon::GRDX_CUT_TEXT_RUNS: return "a page shows more pieces of text than one page may hold";
    case tabulon::GRDX_CUT_MEMORY: return "memory ran out";
    case tabulon::GRDX_CUT_REFUSED: return "the page is damaged or holds a value larger than one value may be";
  }
  return "a page asks for more work than one page may take";
}

// What the conversion could not read, and why: one line per cause, in the
// order the causes first came. The workbook holds what was read.
void ReportCutPages(const std::string& file, const std::vector<tabulon::GRDXPageCut>& cut) {
  std::vector<tabulon::GRDXCUT> causes;
  for (const tabulon::GRDXPageCut& page : cut)
    if (std::find(causes.begin(), causes.end(), page.cause) == causes.end()) causes.push_back(page.cause);
  for (tabulon::GRDXCUT cause : causes) {
    std::vector<int> pages;
    for (const tabulon::GRDXPageCut& page : cut)
      if (page.cause == cause) pages.push_back(page.page);
    std::fprintf(HostErrors(), "tabulon: %s: %s %s not read in full: %s\n", file.c_str(), PageList(pages).c_str(),
                 pages.size() == 1 ? "was" : "were", CutReason(cause));
  }
}

// Pages read in full that gave no text: a scanned page holds its text in
// an image, which is not read; a blank one holds neither. Either sheet is
// empty, and the user would not know why.
void ReportPagesWithoutText(const std::string& file, const std::vector<int>& scanned, const std::vector<int>& blank) {
  if (!scanned.empty())
    std::fprintf(HostErrors(), "tabulon: %s: no text on %s: %s scanned (the text is an image, which is not read)\n",
                 file.c_str(), PageList(scanned).c_str(), scanned.size() == 1 ? "it is" : "they are");
  if (!blank.empty())
    std::fprintf(HostErrors(), "tabulon: %s: no text on %s: %s blank (no text and no image)\n", file.c_str(),
                 PageList(blank).c_str(), blank.size() == 1 ? "it is" : "they are");
}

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

// Where the converter writes and how its work reaches the output.
struct Destination {
  OutputTarget target;
  TempOutput temp;
  int stream = -1;  // the character device or FIFO written into
  ~Destination() {
    if (stream >= 0) close(stream);
  }
};

// Settles where the workbook goes before any work is done: a name that
// cannot be written, a folder or a socket fails here, not after the
// conversion.
int PrepareOutput(const CommandLine& line, const std::string& scratch, Destination& out) {
  std::string error;
  if (!ResolveOutput(line.output, out.target, error)) return Fail(line.output, "cannot write here: " + error, kOutput);
  if (out.target.kind != OutputKind::kStream) {
    if (!out.temp.Create(TempPatternBeside(out.target.path), error))
      return Fail(line.output, "cannot write here: " + error, kOutput);
    return kOk;
  }
  // A device or FIFO is written into, not replaced: the workbook is made
  // among the scratch files and copied into it at the end. A FIFO's open
  // waits here for its reader.
  out.stream = open(out.target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (out.stream < 0) return Fail(line.output, "cannot write here: " + std::string(std::strerror(errno)), kOutput);
  if (!out.temp.Create(scratch + "/tabulon-XXXXXX", error))
    return Fail(scratch, "cannot write temporary files here: " + error, kOutput);
  return kOk;
}

// Puts the finished workbook where it belongs.
int Deliver(const CommandLine& line, Destination& out) {
  std::string error;
  if (out.target.kind == OutputKind::kStream) {
    if (!out.temp.CopyTo(out.stream, error)) return Fail(line.output, "cannot write here: " + error, kOutput);
    out.temp.Remove();
    return kOk;
  }
  const mode_t* keep = out.target.kind == OutputKind::kReplaceFile ? &out.target.mode : nullptr;
  if (!out.temp.Commit(out.target.path, keep, error)) return Fail(line.output, "cannot write here: " + error, kOutput);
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
    std::puts("tabulon " TABULON_VERSION);
    return kOk;
  }
  InstallCleanupHandlers();
  SilenceLibraryMessages();
  // Past a file size limit a write fails (EFBIG) and the save answers it,
  // instead of the signal ending the process with its files half made.
  signal(SIGXFSZ, SIG_IGN);
  // The input is checked here, so that a missing file or a folder is not
  // reported as a damaged PDF. A PDF is read by seeking about in it: a pipe
  // or FIFO would fail as "not a PDF" once a writer came, or wait for ever
  // for one.
  const int probe = open(line.input.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (probe < 0) return Fail(line.input, std::strerror(errno), kInput);
  struct stat inputInfo {};
  const int probed = fstat(probe, &inputInfo) == 0 ? 0 : errno;
  close(probe);
  if (probed != 0) return Fail(line.input, std::strerror(probed), kInput);
  if (S_ISDIR(inputInfo.st_mode)) return Fail(line.input, std::strerror(EISDIR), kInput);
  if (!S_ISREG(inputInfo.st_mode)) return Fail(line.input, "not a regular file", kInput);
  if (line.output.empty()) line.output = DefaultOutputPath(line.input);
  if (OutputIsInput(line.input, line.output)) return UsageError("the output " + line.output + " is the input file");
  if (!line.settings.empty() && !CheckSettingsFile(line.settings, error))
    return Fail(line.settings, "cannot read the settings file: " + error, kSettings);
  const std::string scratch = ScratchFolder();
  if (!CanWriteIn(scratch, error)) return Fail(scratch, "cannot write temporary files here: " + error, kOutput);
  Destination out;
  if (int code = PrepareOutput(line, scratch, out); code != kOk) return code;

  tabulon::CGRDXConverter converter;
  if (int code = OpenDocument(converter, line); code != kOk) return code;
  int count = 0;
  if (converter.GRDX_GetPDFPageCount(count) != tabulon::GRDX_OK) return Fail(line.input, "cannot count its pages", kNotPdf);
  if (int code = SelectPages(converter, line, count); code != kOk) return code;

  ProgressBar progress(converter, !line.quiet && isatty(STDERR_FILENO));
  errno = 0;
  const tabulon::GRDXErr answer =
      converter.GRDX_ConvertToExcel(line.options, out.temp.Path().c_str(), line.settings.c_str());
  const int cause = errno;
  progress.Finish();
  std::vector<int> scanned;
  std::vector<int> blank;
  std::vector<tabulon::GRDXPageCut> cut;
  if (answer == tabulon::GRDX_OK &&
      (converter.GRDX_GetScannedPages(scanned) != tabulon::GRDX_OK ||
       converter.GRDX_GetBlankPages(blank) != tabulon::GRDX_OK || converter.GRDX_GetCutPages(cut) != tabulon::GRDX_OK))
    return Fail(line.input, "the conversion failed (out of memory)", kConversion);
  converter.GRDX_ClosePDFFile();
  if (answer == tabulon::GRDX_ERR_INPUT)
    return Fail(line.settings, "cannot read the settings file (code " + std::to_string(static_cast<int>(answer)) + ")",
                kSettings);
  if (answer == tabulon::GRDX_ERR_OUTPUT)
    return Fail(line.output, "the workbook could not be written here" + WriteFailure(cause), kOutput);
  if (answer == tabulon::GRDX_ERR_SCRATCH)
    return Fail(scratch, "cannot write temporary files here" + WriteFailure(cause), kOutput);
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
  if (int code = Deliver(line, out); code != kOk) return code;
  if (!line.quiet) ReportPagesWithoutText(line.input, scanned, blank);
  // A cut is never silent, --quiet or not: it has its own exit code.
  ReportCutPages(line.input, cut);
  if (!line.quiet) std::printf("wrote %s\n", line.output.c_str());
  return cut.empty() ? kOk : kCut;
}
