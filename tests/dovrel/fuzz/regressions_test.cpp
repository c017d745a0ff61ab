// Replays every input the document library's fuzz harnesses ever found a
// fault with, through the same per-input functions the harnesses call
// (fuzz/targets/). A saved input must run clean: no crash, no sanitizer
// report, and answer 0.

#include <gtest/gtest.h>

#include "../../../fuzz/targets/calculator_target.cpp"
#include "../../../fuzz/targets/cmap_target.cpp"
#include "../../../fuzz/targets/codec_target.cpp"
#include "../../../fuzz/targets/document_target.cpp"
#include "../../../fuzz/targets/font_target.cpp"
#include "../../../fuzz/targets/icc_target.cpp"
#include "../../../fuzz/targets/objects_target.cpp"
#include "../../../fuzz/targets/tokenizer_target.cpp"
#include "support/fuzz_replay.h"

namespace {

using testkit::ReplayFuzzInputs;

TEST(FuzzRegressionReplay, Tokenizer) { ReplayFuzzInputs("tokenizer", FuzzTokenizerOne); }
TEST(FuzzRegressionReplay, Codec) { ReplayFuzzInputs("codec", FuzzCodecOne); }
TEST(FuzzRegressionReplay, Document) { ReplayFuzzInputs("document", FuzzDocumentOne); }
TEST(FuzzRegressionReplay, CMap) { ReplayFuzzInputs("cmap", FuzzCMapOne); }
TEST(FuzzRegressionReplay, Font) { ReplayFuzzInputs("font", FuzzFontOne); }
TEST(FuzzRegressionReplay, Icc) { ReplayFuzzInputs("icc", FuzzIccOne); }
TEST(FuzzRegressionReplay, Objects) { ReplayFuzzInputs("objects", FuzzObjectsOne); }
TEST(FuzzRegressionReplay, Calculator) { ReplayFuzzInputs("calculator", FuzzCalculatorOne); }

}  // namespace
