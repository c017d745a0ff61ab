/*
 * Opens zlib by its soname at run time, calls an entry found by name, then checks that failed
 * opens and lookups report it.
 */
#include "dynload/library_on_demand.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

TEST(LibraryOnDemand, FindsALibrarysEntriesAndSaysWhatIsMissing) {
  void* zlib = dynload::OpenLibrary("libz.so.1");
  ASSERT_NE(zlib, nullptr);
  decltype(&::zlibVersion) version = nullptr;
  ASSERT_TRUE(dynload::FindEntry(zlib, "zlibVersion", version));
  EXPECT_STREQ(version(), ::zlibVersion());

  // Starts with the found address, so the null below proves a failed lookup clears it.
  decltype(&::zlibVersion) missing = version;
  EXPECT_FALSE(dynload::FindEntry(zlib, "noSuchEntryInZlib", missing));
  EXPECT_EQ(missing, nullptr);
  EXPECT_FALSE(dynload::FindEntry(nullptr, "zlibVersion", missing));

  EXPECT_EQ(dynload::OpenLibrary("libno-such-library.so.9"), nullptr);
  EXPECT_EQ(dynload::OpenLibrary(nullptr), nullptr);
}

}  // namespace
