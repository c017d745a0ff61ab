// Replays every input the fuzz harnesses ever found a fault with, through the
// same per-input functions the harnesses call (fuzz/targets/). A saved input
// must run clean: no crash, no sanitizer report, and answer 0.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../../../fuzz/targets/cmap_target.cpp"
#include "../../../fuzz/targets/codec_target.cpp"
#include "../../../fuzz/targets/document_target.cpp"
#include "../../../fuzz/targets/objects_target.cpp"
#include "../../../fuzz/targets/tokenizer_target.cpp"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;

using FuzzEntry = int (*)(const uint8_t*, size_t);

// The saved inputs of one harness, in name order. A missing folder is an
// error, not an empty list: the replay must never pass on nothing.
std::vector<fs::path> SavedInputs(const std::string& harness) {
  const fs::path dir = fs::path(TABULON_SOURCE_DIR) / "tests" / "fuzz-regressions" / harness;
  std::vector<fs::path> files;
  std::error_code ec;
  EXPECT_TRUE(fs::is_directory(dir, ec)) << dir;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

void Replay(const std::string& harness, FuzzEntry entry) {
  const std::vector<fs::path> inputs = SavedInputs(harness);
  // Each harness keeps at least one input (a seed that exercised a bound
  // counts), so a lost folder or a wrong path shows as a failure.
  ASSERT_FALSE(inputs.empty()) << "no saved inputs for " << harness;
  for (const fs::path& file : inputs) {
    SCOPED_TRACE(file.string());
    const std::string bytes = testkit::ReadFileBytes(file.string());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(0, entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }
}

TEST(FuzzRegressionReplay, Tokenizer) { Replay("tokenizer", FuzzTokenizerOne); }
TEST(FuzzRegressionReplay, Codec) { Replay("codec", FuzzCodecOne); }
TEST(FuzzRegressionReplay, Document) { Replay("document", FuzzDocumentOne); }
TEST(FuzzRegressionReplay, CMap) { Replay("cmap", FuzzCMapOne); }
TEST(FuzzRegressionReplay, Objects) { Replay("objects", FuzzObjectsOne); }

}  // namespace
