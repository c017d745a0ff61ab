#pragma once
// Replays the inputs a fuzz harness ever found a fault with (saved under
// tests/fuzz-regressions/<harness>/) through the harness's per-input
// function: each must run clean, without a sanitizer report, and answer 0.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_paths.h"

namespace testkit {

using FuzzEntry = int (*)(const uint8_t*, size_t);

// The saved inputs of one harness, in name order. A missing folder is an
// error, not an empty list: the replay must never pass on nothing.
inline std::vector<std::filesystem::path> SavedFuzzInputs(const std::string& harness) {
  namespace fs = std::filesystem;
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

inline void ReplayFuzzInputs(const std::string& harness, FuzzEntry entry) {
  const std::vector<std::filesystem::path> inputs = SavedFuzzInputs(harness);
  // Each harness keeps at least one input (a seed that exercised a bound
  // counts), so a lost folder or a wrong path shows as a failure.
  ASSERT_FALSE(inputs.empty()) << "no saved inputs for " << harness;
  for (const std::filesystem::path& file : inputs) {
    SCOPED_TRACE(file.string());
    const std::string bytes = ReadFileBytes(file.string());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(0, entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }
}

}  // namespace testkit
