// Replays every input the converter's fuzz harnesses (the settings file, a
// whole conversion) ever found a fault with, through the per-input functions
// the harnesses call (fuzz/targets/). A saved input must run clean: no
// crash, no leak, no sanitizer report, no file left, and answer 0.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include "../../../fuzz/targets/convert_target.cpp"
#include "../../../fuzz/targets/settings_target.cpp"
#include "support/fuzz_replay.h"

namespace {

using testkit::ReplayFuzzInputs;

TEST(FuzzRegressionReplay, Settings) { ReplayFuzzInputs("settings", FuzzSettingsOne); }

TEST(FuzzRegressionReplay, Convert) {
  ReplayFuzzInputs("convert", FuzzConvertOne);
  // The conversions wrote only into their own folder and left it empty.
  std::error_code ec;
  EXPECT_TRUE(std::filesystem::is_empty(fuzz_convert::Folder(), ec)) << fuzz_convert::Folder();
}

// A harness process leaves nothing behind in $TMPDIR, its own folder
// included. The conversion runs in a process of its own (re-executed, so
// that the folder is made afresh there) which exits as the fuzzer does.
// The re-executed test runs this body again: it finds the parent's folder
// through the environment.
TEST(FuzzRegressionReplay, ConvertProcessRemovesItsFolderAtExit) {
  constexpr const char* kBaseVariable = "TABULON_FUZZ_EXIT_FOLDER";
  std::string base;
  if (const char* inherited = std::getenv(kBaseVariable)) {
    base = inherited;
  } else {
    char pattern[] = "/tmp/fuzz-exit-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base = pattern;
    setenv(kBaseVariable, base.c_str(), 1);
  }
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old != nullptr ? old : "";
  setenv("TMPDIR", base.c_str(), 1);
  const std::vector<std::filesystem::path> inputs = testkit::SavedFuzzInputs("convert");
  ASSERT_FALSE(inputs.empty());
  const std::string bytes = testkit::ReadFileBytes(inputs.front().string());
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        FuzzConvertOne(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  std::error_code ec;
  EXPECT_TRUE(std::filesystem::is_empty(base, ec)) << base;
  std::filesystem::remove_all(base, ec);
  unsetenv(kBaseVariable);
  if (old != nullptr) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
}

}  // namespace
