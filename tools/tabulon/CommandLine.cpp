/*
 * Turns argv into a CommandLine and derives the workbook name for when none is given.
 * ParseCommandLine walks the words once, left to right, writing into the caller's struct as it
 * goes, so a failure leaves it partly filled with the reason in error. A page selection passes
 * through ParsePages, which has every number checked by ParsePageNumber. Syntax is all that is
 * judged here: no file is opened and no page number is compared with a document.
 */
#include "CommandLine.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

const char* const kUsage =
    "usage: tabulon [options] INPUT.pdf [-o OUTPUT.xlsx]\n"
    "  -o, --output FILE   the workbook to write (default: INPUT with .xlsx)\n"
    "  --pages A-B         convert pages A to B (clamped to the document)\n"
    "  --pages 3,1,7       convert the listed pages, each on its own sheet\n"
    "  --settings FILE     a settings file of table regions and header definitions\n"
    "  --no-continue       do not continue tables over pages\n"
    "  --page-breaks       a page break where each page of a table ends\n"
    "  --cell-layout       lay text out by cells\n"
    "  --text-boxes        write text outside tables as text boxes\n"
    "  --all-paths         keep thin rectangles and painted areas as rulings\n"
    "  --password-stdin    read the password from the first line of standard input\n"
    "  --quiet             print nothing on success\n"
    "  --help, --version\n"
    "  --                  ends the options (an input named -x.pdf follows it)\n"
    "Options with a value take it as the next word or after '=' (--pages=1-3).\n";

namespace {

// A page number: digits only, 1 to INT_MAX.
bool ParsePageNumber(const std::string& text, int& page) {
  // INT_MAX, 2147483647, has ten digits, so longer text is turned away, leading zeros included;
  // what remains fits a long long and strtoll cannot overflow.
  if (text.empty() || text.size() > 10) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value < 1 || value > INT_MAX) return false;
  page = static_cast<int>(value);
  return true;
}

bool ParsePages(const std::string& text, CommandLine& line) {
  // Clearing first lets a later --pages replace an earlier one; both flags are written below for
  // the same reason.
  line.pages.clear();
  const size_t dash = text.find('-');
  // A dash anywhere means a range: 2-5 stores just the ends {2, 5}, while 1-3,5 fails because 3,5
  // is not a number.
  if (dash != std::string::npos) {
    int first = 0, last = 0;
    if (!ParsePageNumber(text.substr(0, dash), first) || !ParsePageNumber(text.substr(dash + 1), last)) return false;
    if (first > last) return false;
    line.pages = {first, last};
    line.pageRange = true;
    line.pageList = false;
    return true;
  }
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    int page = 0;
    // An empty item fails here, so 3,,7 is refused, as is a trailing comma. Order and repeats are
    // kept: 3,1,3 gives {3, 1, 3}.
    if (!ParsePageNumber(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), page))
      return false;
    line.pages.push_back(page);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  line.pageList = true;
  line.pageRange = false;
  return true;
}

}  // namespace

bool ParseCommandLine(int argc, char** argv, CommandLine& line, std::string& error) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone - is taken as an input name, not as an option.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      if (!line.input.empty()) {
        error = "more than one input file";
        return false;
      }
      line.input = arg;
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // --name=value is the same as --name value.
    std::string inlineValue;
    bool hasInlineValue = false;
    if (const size_t equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != std::string::npos) {
      // The name --password is 10 characters long, so this catches --password=x but lets
      // --password-stdin=x go on to the takes-no-value error below.
      if (arg.rfind("--password", 0) == 0 && equals == 10) {
        error = "there is no password argument (it would show in process listings); use --password-stdin";
        return false;
      }
      inlineValue = arg.substr(equals + 1);
      // Kept apart from the text so that --pages= is reported as lacking a value instead of
      // swallowing the next word.
      hasInlineValue = true;
      arg.resize(equals);
    }
    // An empty value (-o "$UNSET") is no value: taken as given it would
    // stand for the default output or for no settings file at all.
    auto value = [&](std::string& out) {
      // Advancing i consumes the next word whatever it looks like: -o --quiet names a file
      // --quiet.
      if (hasInlineValue) out = inlineValue;
      else if (i + 1 < argc) out = argv[++i];
      else out.clear();
      if (out.empty()) {
        error = arg + " needs a value";
        return false;
      }
      return true;
    };
    const bool takesValue = arg == "-o" || arg == "--output" || arg == "--pages" || arg == "--settings";
    if (hasInlineValue && !takesValue) {
      error = "option " + arg + " takes no value";
      return false;
    }
    if (arg == "-o" || arg == "--output") {
      if (!value(line.output)) return false;
    } else if (arg == "--pages") {
      std::string pages;
      if (!value(pages)) return false;
      if (!ParsePages(pages, line)) {
        error = "--pages: expected A-B or a list like 3,1,7 of page numbers from 1";
        return false;
      }
    } else if (arg == "--settings") {
      if (!value(line.settings)) return false;
    } else if (arg == "--no-continue") {
      // This bit is set by default in CommandLine, so the option clears it where its neighbours
      // set theirs.
      line.options &= ~tabulon::GRDX_OPT_CONTINUE_TABLES;
    } else if (arg == "--page-breaks") {
      line.options |= tabulon::GRDX_OPT_PAGE_BREAKS;
    } else if (arg == "--cell-layout") {
      line.options |= tabulon::GRDX_OPT_CELL_LAYOUT;
    } else if (arg == "--text-boxes") {
      line.options |= tabulon::GRDX_OPT_TEXT_BOXES;
    } else if (arg == "--all-paths") {
      line.options |= tabulon::GRDX_OPT_ALL_PATHS;
    } else if (arg == "--password-stdin") {
      line.passwordStdin = true;
    } else if (arg == "--quiet" || arg == "-q") {
      line.quiet = true;
    } else if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (arg == "--password") {
      error = "there is no password argument (it would show in process listings); use --password-stdin";
      return false;
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  // Help and version need no input, but a bad option beside them has already failed in the loop.
  if (!line.help && !line.version && line.input.empty()) {
    error = "no input file";
    return false;
  }
  return true;
}

std::string DefaultOutputPath(const std::string& input) {
  const size_t slash = input.rfind('/');
  const size_t dot = input.rfind('.');
  // After a slash, the dot must lie beyond the name's first character: a.b/report becomes
  // a.b/report.xlsx and dir/.pdf becomes dir/.pdf.xlsx, while dir/x.pdf gives dir/x.xlsx.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) return input.substr(0, dot) + ".xlsx";
  return input + ".xlsx";
}
