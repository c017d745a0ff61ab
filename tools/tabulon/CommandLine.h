#pragma once
// What the user asked for on the command line.

#include <string>
#include <vector>

#include <cellark/GRDXTypes.h>

struct CommandLine {
  std::string input;
  std::string output;  // empty: the input with the extension .xlsx
  std::string settings;
  bool pageRange = false;  // pages holds first and last
  bool pageList = false;   // pages holds the listed pages in order
  std::vector<int> pages;
  int options = tabulon::GRDX_OPT_CONTINUE_TABLES;
  bool passwordStdin = false;
  bool quiet = false;
  bool help = false;
  bool version = false;
};

// Parses argv; on failure answers false with a one-line reason in error.
[[nodiscard]] bool ParseCommandLine(int argc, char** argv, CommandLine& line, std::string& error);

// The default output: the input's extension replaced by .xlsx (added when
// the name has none).
std::string DefaultOutputPath(const std::string& input);

extern const char* const kUsage;
