// Replays every input the converter's fuzz harnesses (the settings file, a
// whole conversion) ever found a fault with, through the per-input functions
// the harnesses call (fuzz/targets/). A saved input must run clean: no
// crash, no leak, no sanitizer report, no file left, and answer 0.

#include <gtest/gtest.h>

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

}  // namespace
