#include "dynload/library_on_demand.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(LibraryOnDemand, FindsALibrarysEntriesAndSaysWhatIsMissing) {
  void* zlib = dynload::OpenLibrary("libz.so.1");
  ASSERT_NE(zlib, nullptr);
  decltype(&::zlibVersion) version = nullptr;
  ASSERT_TRUE(dynload::FindEntry(zlib, "zlibVersion", version));
  EXPECT_STREQ(version(), ::zlibVersion());

  decltype(&::zlibVersion) missing = version;
  EXPECT_FALSE(dynload::FindEntry(zlib, "noSuchEntryInZlib", missing));
  EXPECT_EQ(missing, nullptr);
  EXPECT_FALSE(dynload::FindEntry(nullptr, "zlibVersion", missing));

  EXPECT_EQ(dynload::OpenLibrary("libno-such-library.so.9"), nullptr);
  EXPECT_EQ(dynload::OpenLibrary(nullptr), nullptr);
}

std::atomic<int> g_runs{0};

TEST(LibraryOnDemand, RunsATaskInTheBackgroundAndWaitsForItBeforeItEnds) {
  {
    dynload::BackgroundTask task([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      g_runs.fetch_add(1);
    });
    dynload::BackgroundTask none(nullptr);
    none.Wait();
    task.Wait();
    EXPECT_EQ(g_runs.load(), 1);
    task.Wait();  // a second wait returns at once
  }
  {
    dynload::BackgroundTask task([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      g_runs.fetch_add(1);
    });
    dynload::BackgroundTask moved = std::move(task);
  }  // the destructor waited: the task has run, no thread is left behind
  EXPECT_EQ(g_runs.load(), 2);
}

}  // namespace
