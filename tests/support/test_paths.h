#pragma once
#include <string>

namespace testkit {
// Folder of the shared real-world PDFs (environment TABULON_CORPUS_DIR wins).
std::string CorpusDir();
// Path of a corpus file given relative to the corpus folder.
std::string CorpusFile(const std::string& relative);
// Whole contents of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
}  // namespace testkit
