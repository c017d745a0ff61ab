// libxlsxwriter, linked into this executable with the tool's lxw_tmpfile,
// must build a workbook without making a single file in its scratch folder.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

#include <xlsxwriter.h>
extern "C" {
#include <xlsxwriter/third_party/tmpfileplus.h>
}

namespace {

// mkdtemp writes the final name over the X's in place, so pattern is the folder's path on success.
// An empty string means failure.
std::string NewFolder(const char* stem) {
  std::string pattern = ::testing::TempDir() + stem + "XXXXXX";
  return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

// Counts the files created in a folder from now on.
class CreationWatch {
 public:
  // Without IN_NONBLOCK the read in Created would wait for an event once the queue is empty.
  explicit CreationWatch(const std::string& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0 && ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE) < 0) {
      ::close(fd_);
      // Makes Ready report the failure and keeps the destructor from closing the descriptor a
      // second time.
      fd_ = -1;
    }
  }
  ~CreationWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Ready() const { return fd_ >= 0; }
  // Reading takes events off the queue, so each call counts only what was created since the call
  // before.
  int Created() {
    int count = 0;
    alignas(inotify_event) char events[8192];
    for (;;) {
      const ssize_t got = ::read(fd_, events, sizeof events);
      if (got <= 0) return count;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if ((event->mask & IN_CREATE) != 0) ++count;
        // Events vary in length: len bytes of name follow the fixed part, and the next event
        // starts after them.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_;
};

TEST(WorkbookScratchFiles, AWorkbookIsBuiltWithoutFilesInItsScratchFolder) {
  const std::string scratch = NewFolder("scratch");
  const std::string output = NewFolder("book");
  ASSERT_FALSE(scratch.empty() || output.empty());
  // The watch must stand before the workbook is opened, or early files would go uncounted. The
  // finished book goes to a different folder, so it does not count.
  CreationWatch watch(scratch);
  ASSERT_TRUE(watch.Ready());

  lxw_workbook_options options{};
  options.tmpdir = const_cast<char*>(scratch.c_str());
  const std::string path = output + "/book.xlsx";
  lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
  ASSERT_NE(workbook, nullptr);
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Table");
  lxw_format* bold = workbook_add_format(workbook);
  format_set_bold(bold);
  for (lxw_row_t row = 0; row < 2000; ++row) {
    worksheet_write_string(sheet, row, 0, ("row " + std::to_string(row)).c_str(), nullptr);
    worksheet_write_number(sheet, row, 1, row * 1.5, nullptr);
  }
  // Rich text goes through a scratch file of its own.
  lxw_rich_string_tuple first{bold, const_cast<char*>("Total ")};
  lxw_rich_string_tuple second{nullptr, const_cast<char*>("(all rows)")};
  // The null pointer ends the list of pieces.
  lxw_rich_string_tuple* pieces[] = {&first, &second, nullptr};
  ASSERT_EQ(worksheet_write_rich_string(sheet, 2000, 0, pieces, nullptr), LXW_NO_ERROR);
  ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);

  EXPECT_EQ(watch.Created(), 0);
  std::ifstream book(path, std::ios::binary);
  char magic[2] = {};
  book.read(magic, 2);
  // A zip archive, which an xlsx file is, starts with these two letters.
  EXPECT_EQ(std::string(magic, 2), "PK");
  // The watch does see the library's own way of making scratch files.
  std::FILE* real = tmpfileplus(scratch.c_str(), nullptr, nullptr, 0);
  ASSERT_NE(real, nullptr);
  std::fclose(real);
  // Shows that the 0 above came from a working watch and not from one that reports nothing.
  EXPECT_EQ(watch.Created(), 1);

  ::unlink(path.c_str());
  ::rmdir(output.c_str());
  ::rmdir(scratch.c_str());
}

}  // namespace
