#pragma once
// What a test needs from outside itself: Debian's python3 with openpyxl, a
// corpus file or folder. Under CI (the environment variable CI set and not
// empty) a missing one fails the test, naming it, so that a run on an
// incomplete machine cannot pass on nothing; elsewhere the test is skipped.

#include <string>

#include <gtest/gtest.h>

namespace testkit {

struct Prerequisite {
  bool present = false;
  std::string what;  // named in the failure or the skip
};

bool UnderCi();
// /usr/bin/python3 able to import openpyxl (asked once per process).
Prerequisite Openpyxl();
// /usr/bin/python3 itself.
Prerequisite Python();
// A file or folder, corpus files among them.
Prerequisite ExistingPath(const std::string& path);

// For code that cannot end the test (a loop over cases, a shared helper):
// answers whether p is present; missing under CI, adds a failure naming it.
bool Check(const Prerequisite& p);

std::string MissingMessage(const Prerequisite& p);

}  // namespace testkit

// Ends the test when p is missing: a failure under CI, a skip elsewhere.
#define TESTKIT_REQUIRE(p)                                                         \
  if (const ::testkit::Prerequisite testkit_p_ = (p); testkit_p_.present) {       \
  } else if (::testkit::UnderCi())                                                 \
    GTEST_FAIL() << ::testkit::MissingMessage(testkit_p_);                         \
  else                                                                             \
    GTEST_SKIP() << ::testkit::MissingMessage(testkit_p_)
