// Runs with the tool's C allocation functions (and its operator new and
// delete) linked in: every allocation of this process, the C library's own
// and the test framework's included, goes through them. Built without
// sanitizers, whose allocator must own malloc.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "allocation/ProcessPool.h"

extern "C" void* __libc_malloc(std::size_t size) noexcept;

namespace {

using tabulon_tool::ProcessPool;

struct Live {
  unsigned char* block;
  std::size_t size;
  unsigned char tag;
};

// Every live block, by address, so that a block handed out over another
// one is seen at once.
class LiveBlocks {
 public:
  void Add(const Live& live) {
    const auto address = reinterpret_cast<std::uintptr_t>(live.block);
    const std::size_t extent = live.size == 0 ? 1 : live.size;
    auto next = byAddress_.lower_bound(address);
    if (next != byAddress_.end()) {
      ASSERT_GE(next->first, address + extent) << "block overlaps the next one";
    }
    if (next != byAddress_.begin()) {
      const auto previous = std::prev(next);
      ASSERT_LE(previous->first + previous->second, address) << "block overlaps the one before";
    }
    byAddress_[address] = extent;
    blocks_.push_back(live);
  }
  Live Take(std::size_t index) {
    Live live = blocks_[index];
    blocks_[index] = blocks_.back();
    blocks_.pop_back();
    byAddress_.erase(reinterpret_cast<std::uintptr_t>(live.block));
    return live;
  }
  [[nodiscard]] std::size_t Count() const { return blocks_.size(); }
  [[nodiscard]] const std::vector<Live>& All() const { return blocks_; }

 private:
  std::vector<Live> blocks_;
  std::map<std::uintptr_t, std::size_t> byAddress_;
};

// Every byte is tag: the first one is, and each equals the one after it.
bool AllBytesAre(const unsigned char* block, std::size_t size, unsigned char tag) {
  return size == 0 || (block[0] == tag && std::memcmp(block, block + 1, size - 1) == 0);
}

void ExpectFilled(const unsigned char* block, std::size_t size, unsigned char tag) {
  EXPECT_TRUE(AllBytesAre(block, size, tag)) << "a block of " << size << " bytes changed";
}

// Sizes on both sides of the pool's limits: most small, some up to the
// largest class, a few for the C library (up to its mapped blocks).
std::size_t PickSize(std::mt19937& random) {
  const unsigned kind = random() % 20;
  if (kind < 11) return random() % 513;
  if (kind < 17) return 513 + random() % 7680;
  if (kind < 19) return 8193 + random() % 60000;
  return 100000 + random() % 300000;
}

TEST(CAllocationFunctions, SeededSequenceKeepsEveryPromise) {
  std::mt19937 random(20261215);
  LiveBlocks live;
  unsigned char nextTag = 1;
  for (int step = 0; step < 40000; ++step) {
    const unsigned operation = random() % 100;
    if (live.Count() > 0 && (operation < 30 || live.Count() > 1500)) {
      const Live gone = live.Take(random() % live.Count());
      ExpectFilled(gone.block, gone.size, gone.tag);
      std::free(gone.block);
      continue;
    }
    if (live.Count() > 0 && operation < 50) {
      Live moved = live.Take(random() % live.Count());
      const std::size_t size = PickSize(random);
      auto* block = static_cast<unsigned char*>(std::realloc(moved.block, size == 0 ? 1 : size));
      ASSERT_NE(block, nullptr);
      ExpectFilled(block, std::min(moved.size, size), moved.tag);
      moved = Live{block, size, nextTag++};
      std::memset(block, moved.tag, size);
      live.Add(moved);
      if (HasFatalFailure()) return;
      continue;
    }
    Live made{nullptr, PickSize(random), 0};
    std::size_t alignment = 16;
    if (operation >= 50 && operation < 65) {
      const std::size_t count = 1 + random() % 4;
      made.size = made.size / count * count;
      made.block = static_cast<unsigned char*>(std::calloc(count, made.size / count));
      ASSERT_NE(made.block, nullptr);
      ASSERT_TRUE(AllBytesAre(made.block, made.size, 0)) << "calloc left bytes of " << made.size;
    } else if (operation >= 65 && operation < 75) {
      alignment = std::size_t{8} << (random() % 10);  // 8 .. 4096
      void* block = nullptr;
      switch (random() % 3) {
        case 0:
          block = std::aligned_alloc(alignment, (made.size + alignment - 1) / alignment * alignment);
          break;
        case 1:
          ASSERT_EQ(posix_memalign(&block, alignment, made.size), 0);
          break;
        default:
          block = memalign(alignment, made.size);
          break;
      }
      made.block = static_cast<unsigned char*>(block);
    } else {
      made.block = static_cast<unsigned char*>(std::malloc(made.size));
    }
    ASSERT_NE(made.block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(made.block) % std::max<std::size_t>(alignment, 16), 0u);
    EXPECT_GE(malloc_usable_size(made.block), made.size);
    made.tag = nextTag++;
    std::memset(made.block, made.tag, made.size);
    live.Add(made);
    if (HasFatalFailure()) return;
  }
  for (const Live& block : live.All()) {
    ExpectFilled(block.block, block.size, block.tag);
    std::free(block.block);
  }
}

TEST(CAllocationFunctions, ReallocKeepsContentsAcrossEveryClass) {
  // Grown a byte at a time from nothing to past the pool's largest class,
  // then shrunk: every move keeps what was written.
  auto* text = static_cast<unsigned char*>(std::malloc(0));
  ASSERT_NE(text, nullptr);
  for (std::size_t size = 1; size <= 9000; ++size) {
    text = static_cast<unsigned char*>(std::realloc(text, size));
    ASSERT_NE(text, nullptr);
    text[size - 1] = static_cast<unsigned char>(size * 7);
  }
  for (std::size_t size = 9000; size > 97; size -= 97) {
    text = static_cast<unsigned char*>(std::realloc(text, size));
    ASSERT_NE(text, nullptr);
    for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(text[i], static_cast<unsigned char>((i + 1) * 7)) << i;
  }
  std::free(text);
}

TEST(CAllocationFunctions, CallocClearsReusedBlocks) {
  for (std::size_t size : {1u, 24u, 500u, 700u, 4168u, 8192u}) {
    std::vector<void*> dirty;
    for (int i = 0; i < 8; ++i) {
      dirty.push_back(std::malloc(size));
      std::memset(dirty.back(), 0xA5, size);
    }
    for (void* block : dirty) std::free(block);
    for (int i = 0; i < 8; ++i) {
      auto* block = static_cast<unsigned char*>(std::calloc(size, 1));
      ASSERT_NE(block, nullptr);
      ASSERT_TRUE(AllBytesAre(block, size, 0)) << size;
      dirty[i] = block;
    }
    for (void* block : dirty) std::free(block);
  }
}

TEST(CAllocationFunctions, BlocksFromTheCLibraryAreHandedBack) {
  // Made by the C library's allocator directly: free, realloc and
  // malloc_usable_size must give them back to it.
  auto* block = static_cast<unsigned char*>(__libc_malloc(100));
  ASSERT_NE(block, nullptr);
  EXPECT_FALSE(ProcessPool().Owns(block));
  EXPECT_GE(malloc_usable_size(block), 100u);
  std::memset(block, 0x3C, 100);
  block = static_cast<unsigned char*>(std::realloc(block, 300));
  ASSERT_NE(block, nullptr);
  ExpectFilled(block, 100, 0x3C);
  std::free(block);
  std::free(__libc_malloc(20000));

  // The C library's own functions allocate through the replacement.
  char* copy = strdup("a copy");
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(ProcessPool().Owns(copy));
  std::free(copy);
}

TEST(CAllocationFunctions, EdgeCasesAnswerAsTheCLibraryDoes) {
  std::free(nullptr);
  EXPECT_EQ(malloc_usable_size(nullptr), 0u);
  // Kept from the compiler, which would warn of the sizes it can see.
  volatile std::size_t huge = std::numeric_limits<std::size_t>::max() / 2;
  errno = 0;
  EXPECT_EQ(std::calloc(huge, 4), nullptr);  // count * size overflows
  EXPECT_EQ(errno, ENOMEM);
  errno = 0;
  EXPECT_EQ(std::malloc(huge), nullptr);
  EXPECT_EQ(errno, ENOMEM);
  void* block = nullptr;
  EXPECT_EQ(posix_memalign(&block, 24, 10), EINVAL);
  EXPECT_EQ(posix_memalign(&block, 4, 10), EINVAL);
  EXPECT_EQ(block, nullptr);
  void* small = std::malloc(40);
  EXPECT_EQ(std::realloc(small, 0), nullptr);  // frees it
  void* paged = valloc(100);
  ASSERT_NE(paged, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(paged) % static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)), 0u);
  std::free(paged);
}

TEST(CAllocationFunctions, BlocksMayBeFreedOnAnotherThreadAndAfterFork) {
  std::vector<unsigned char*> made;
  std::thread maker([&made] {
    for (std::size_t i = 0; i < 3000; ++i) {
      const std::size_t size = 1 + i % 6000;
      made.push_back(static_cast<unsigned char*>(std::malloc(size)));
      std::memset(made.back(), static_cast<int>(i & 0xff), size);
    }
  });
  maker.join();
  std::thread freer([&made] {
    for (std::size_t i = 0; i < made.size(); ++i) {
      ExpectFilled(made[i], 1 + i % 6000, static_cast<unsigned char>(i & 0xff));
      std::free(made[i]);
    }
  });
  freer.join();

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool whole = true;
    for (std::size_t i = 0; i < 2000 && whole; ++i) {
      auto* block = static_cast<unsigned char*>(std::calloc(1, 1 + i * 5));
      whole = block != nullptr && block[i * 5] == 0;
      std::free(block);
    }
    _exit(whole ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
