// Runs with the tool's operator new and delete linked in: everything this
// executable allocates, the test framework included, goes through them.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

struct alignas(64) Wide {
  char bytes[64];
};

TEST(GlobalNewDelete, ContainersOfEverySizeWork) {
  std::map<int, std::string> texts;
  for (int i = 0; i < 20000; ++i) texts[i] = std::string(static_cast<std::size_t>(i % 700), 'a' + i % 26);
  for (int i = 0; i < 20000; i += 2) texts.erase(i);
  for (int i = 1; i < 20000; i += 2) {
    ASSERT_EQ(texts[i].size(), static_cast<std::size_t>(i % 700));
    ASSERT_TRUE(texts[i].empty() || texts[i][0] == 'a' + i % 26);
  }
  std::vector<std::unique_ptr<Wide>> wide;
  for (int i = 0; i < 100; ++i) {
    wide.push_back(std::make_unique<Wide>());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide.back().get()) % 64, 0u);
  }
}

TEST(GlobalNewDelete, FailureIsReportedAsTheStandardAsks) {
  const std::size_t huge = std::numeric_limits<std::size_t>::max() / 2;
  EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
  EXPECT_THROW((void)::operator new(huge), std::bad_alloc);
  delete static_cast<int*>(nullptr);
}

TEST(GlobalNewDelete, BlocksMayBeFreedOnAnotherThread) {
  std::vector<std::string*> made;
  std::thread maker([&made] {
    for (int i = 0; i < 5000; ++i) made.push_back(new std::string(static_cast<std::size_t>(i % 100), 'x'));
  });
  maker.join();
  std::thread freer([&made] {
    for (std::string* text : made) delete text;
  });
  freer.join();
  std::vector<std::string> again(5000, std::string(50, 'y'));
  EXPECT_EQ(again[4999], std::string(50, 'y'));
}

}  // namespace
