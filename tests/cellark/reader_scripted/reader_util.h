#pragma once
// Helpers of the page reader tests on scripted documents: a converter with
// a scripted document open, a private temporary folder, and hex text of
// picture bytes for image items.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "6_driver/CGRDXConverterImp.h"
#include "pdf_standin/pdf_standin.h"

namespace reader {

namespace fs = std::filesystem;

// Sets TMPDIR to a fresh folder for the test and restores it after.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = getenv("TMPDIR");
    hadTmp_ = old != nullptr;
    if (hadTmp_) oldTmp_ = old;
    char pattern[] = "/tmp/readerXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("TMPDIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (hadTmp_) setenv("TMPDIR", oldTmp_.c_str(), 1);
    else unsetenv("TMPDIR");
    fs::remove_all(dir_);
  }
  // Names of the files in the folder with the extension (all when empty).
  std::vector<std::string> FilesIn(const std::string& extension = "") const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (extension.empty() || entry.path().extension() == extension) out.push_back(entry.path().string());
    }
    return out;
  }

  std::string dir_;

 private:
  bool hadTmp_ = false;
  std::string oldTmp_;
};

// Opens a script in the converter; fails the test when it does not open.
inline void Open(CGRDXConverterImp& imp, const std::string& script) {
  std::istringstream in(script);
  TABULON_NAMESPACE::PWDTYPE pwd = TABULON_NAMESPACE::PWD_NONE;
  imp.OpenPDFFile(in, pwd, 0, nullptr);
}

inline std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

// The code of the CErrException that f raises, or 0.
template <typename F>
int CodeOf(F f) {
  try {
    f();
  } catch (const CErrException& e) {
    return e.Code();
  }
  return 0;
}

}  // namespace reader
