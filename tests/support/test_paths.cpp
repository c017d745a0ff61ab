#include "support/test_paths.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testkit {

std::string CorpusDir() {
  if (const char* env = std::getenv("TABULON_CORPUS_DIR"); env && *env) return env;
  return TABULON_CORPUS_DIR;
}

std::string CorpusFile(const std::string& relative) { return CorpusDir() + "/" + relative; }

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace testkit
