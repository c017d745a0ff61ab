#include "object/source_buffer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// Passes everything to a string buffer, counting what reaches it.
class CountingBuf : public std::stringbuf {
 public:
  explicit CountingBuf(const std::string& text) : std::stringbuf(text, std::ios::in) {}
  int seeks = 0;
  int reads = 0;

 protected:
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
    ++seeks;
    return std::stringbuf::seekoff(off, dir, which);
  }
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    ++seeks;
    return std::stringbuf::seekpos(pos, which);
  }
  std::streamsize xsgetn(char* s, std::streamsize n) override {
    ++reads;
    return std::stringbuf::xsgetn(s, n);
  }
};

// A file in the temporary directory, removed at the end of the test.
class TempFile {
 public:
  explicit TempFile(const std::string& bytes) {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/source_buffer_XXXXXX";
    const int fd = mkstemp(path_.data());
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
  }
  ~TempFile() { unlink(path_.c_str()); }
  const std::string& Path() const { return path_; }
  void Truncate(off_t size) { EXPECT_EQ(truncate(path_.c_str(), size), 0); }

 private:
  std::string path_;
};

// One step applied to two streams; what each answered, as text.
std::string Apply(std::istream& in, int op, int64_t arg) {
  std::ostringstream seen;
  switch (op) {
    case 0:
      in.clear();
      in.seekg(arg, std::ios::beg);
      break;
    case 1:
      in.clear();
      in.seekg(arg, std::ios::cur);
      break;
    case 2:
      in.clear();
      in.seekg(-arg, std::ios::end);
      break;
    case 3: {
      std::string bytes(static_cast<size_t>(arg), '\0');
      in.read(bytes.data(), arg);
      seen << "read " << in.gcount() << ' ' << bytes.substr(0, static_cast<size_t>(in.gcount()));
      break;
    }
    case 4: {
      char c = 0;
      in.get(c);
      seen << "get " << static_cast<int>(c);
      break;
    }
    case 5:
      in.unget();
      break;
    default:
      seen << "peek " << in.peek();
      break;
  }
  seen << " state " << in.rdstate() << " tell " << static_cast<int64_t>(in.tellg());
  return seen.str();
}

// Random reads and seeks give what the source read directly gives, whatever
// the block size and however few blocks are kept.
TEST(SourceBuffer, AnswersAsTheSourceDoes) {
  const std::string bytes = Pattern(1000);
  struct Setup {
    size_t blockSize;
    size_t maxBlocks;
  };
  for (const Setup setup : {Setup{64, 512}, Setup{64, 2}, Setup{1, 3}, Setup{1000, 1}, Setup{4096, 4}}) {
    SCOPED_TRACE(setup.blockSize);
    std::istringstream direct(bytes);
    std::istringstream source(bytes);
    CSourceBuffer buffer(source.rdbuf(), setup.blockSize, setup.maxBlocks);
    std::istream wrapped(&buffer);
    std::mt19937 random(42);
    for (int step = 0; step < 4000; ++step) {
      const int op = static_cast<int>(random() % 7);
      const int64_t arg = static_cast<int64_t>(random() % 1100) - (op == 1 ? 550 : 0);
      const int64_t size = op == 3 ? arg % 200 : arg;
      ASSERT_EQ(Apply(wrapped, op, size), Apply(direct, op, size)) << "step " << step << " op " << op;
    }
  }
}

// A file buffer allows positions past the end; reads there fail.
TEST(SourceBuffer, FilePositionsPastTheEnd) {
  const std::string bytes = Pattern(300);
  TempFile file(bytes);
  std::ifstream direct(file.Path(), std::ios::binary);
  std::ifstream source(file.Path(), std::ios::binary);
  CSourceBuffer buffer(source.rdbuf(), 64, 8);
  std::istream wrapped(&buffer);
  const std::vector<std::pair<int, int64_t>> steps = {
      {0, 290}, {3, 20}, {0, 500}, {4, 0}, {0, 320}, {5, 0}, {0, 64}, {5, 0}, {4, 0},
      {2, 0},   {4, 0},  {2, 10},  {3, 30}, {0, 0},  {5, 0}, {1, 299}, {3, 5}, {0, 128}, {3, 172}};
  for (const auto& [op, arg] : steps) ASSERT_EQ(Apply(wrapped, op, arg), Apply(direct, op, arg)) << op << ' ' << arg;
}

// Once a block is read, seeks and reads inside it never go to the source.
TEST(SourceBuffer, KeepsReadBlocksAcrossSeeks) {
  CountingBuf source(Pattern(200));
  CSourceBuffer buffer(&source, 64, 8);
  std::istream in(&buffer);
  std::string all(200, '\0');
  ASSERT_TRUE(in.read(all.data(), 200));
  EXPECT_EQ(all, Pattern(200));
  const int seeks = source.seeks;
  const int reads = source.reads;
  for (const int64_t pos : {150, 3, 64, 63, 128, 199, 0}) {
    in.clear();
    in.seekg(pos);
    char c = 0;
    ASSERT_TRUE(in.get(c));
    EXPECT_EQ(c, all[static_cast<size_t>(pos)]);
    EXPECT_EQ(in.tellg(), pos + 1);
  }
  // Back over a block edge one byte at a time.
  in.seekg(65);
  ASSERT_TRUE(in.unget());
  ASSERT_TRUE(in.unget());
  EXPECT_EQ(in.tellg(), 63);
  EXPECT_EQ(source.seeks, seeks);
  EXPECT_EQ(source.reads, reads);
}

// The buffer starts where the source stands; the stream takes its state.
TEST(SourceBuffer, StartsFromTheCallersStream) {
  std::istringstream source(Pattern(100));
  source.seekg(10);
  CSourceStream in(source);
  EXPECT_EQ(in.tellg(), 10);
  char c = 0;
  ASSERT_TRUE(in.get(c));
  EXPECT_EQ(c, Pattern(100)[10]);

  std::ifstream missing("/nonexistent/source_buffer.pdf", std::ios::binary);
  CSourceStream failed(missing);
  EXPECT_TRUE(failed.fail());
  failed.clear();
  EXPECT_EQ(static_cast<int64_t>(failed.tellg()), -1);  // the source has no position
  EXPECT_FALSE(failed.get(c));
}

// A file cut short after open: bytes already read stay, the rest of it is
// gone, and reads past the new end fail like on the file itself.
TEST(SourceBuffer, FileShorterThanClaimed) {
  const std::string bytes = Pattern(300);
  TempFile file(bytes);
  std::ifstream source(file.Path(), std::ios::binary);
  CSourceStream in(source);
  // (a small file fits one default block: cut it before anything is read)
  file.Truncate(100);
  in.seekg(0, std::ios::end);
  EXPECT_EQ(in.tellg(), 100);
  std::string part(80, '\0');
  in.seekg(50);
  in.read(part.data(), 80);
  EXPECT_EQ(in.gcount(), 50);
  EXPECT_TRUE(in.eof());
  EXPECT_EQ(part.substr(0, 50), bytes.substr(50, 50));
  in.clear();
  in.seekg(200);
  char c = 0;
  EXPECT_FALSE(in.get(c));
  in.clear();
  in.seekg(99);
  ASSERT_TRUE(in.get(c));
  EXPECT_EQ(c, bytes[99]);
}

TEST(SourceBuffer, FileCutWhileRead) {
  const std::string bytes = Pattern(300);
  TempFile file(bytes);
  std::ifstream source(file.Path(), std::ios::binary);
  CSourceBuffer buffer(source.rdbuf(), 64, 8);
  std::istream in(&buffer);
  std::string head(64, '\0');
  ASSERT_TRUE(in.read(head.data(), 64));
  file.Truncate(100);
  std::string rest(200, '\0');
  in.read(rest.data(), 200);
  EXPECT_EQ(in.gcount(), 36);  // the block read before stays; the file ends at 100
  EXPECT_EQ(rest.substr(0, 36), bytes.substr(64, 36));
  in.clear();
  in.seekg(10);
  char c = 0;
  ASSERT_TRUE(in.get(c));
  EXPECT_EQ(c, bytes[10]);
  in.seekg(0, std::ios::end);
  EXPECT_EQ(in.tellg(), 100);
}

// A seek from the end is answered by the held block where the source ended,
// as the source answered when that block was read; without it the source
// is asked.
TEST(SourceBuffer, SeeksFromTheEndByTheHeldEndBlock) {
  const std::string bytes = Pattern(100);
  CountingBuf source(bytes);
  CSourceBuffer buffer(&source, 32, 1);  // the end block holds bytes 96 to 99
  std::istream in(&buffer);
  in.seekg(-2, std::ios::end);
  char c = 0;
  ASSERT_TRUE(in.get(c));
  EXPECT_EQ(c, bytes[98]);
  const int seeks = source.seeks;
  in.seekg(-3, std::ios::end);
  EXPECT_EQ(in.tellg(), 97);
  in.seekg(0, std::ios::end);
  EXPECT_EQ(in.tellg(), 100);
  EXPECT_FALSE(in.get(c));
  EXPECT_EQ(source.seeks, seeks);
  // Two other blocks read: the end block is let go.
  for (const int at : {10, 40}) {
    in.clear();
    in.seekg(at);
    ASSERT_TRUE(in.get(c));
    EXPECT_EQ(c, bytes[static_cast<size_t>(at)]);
  }
  const int before = source.seeks;
  in.seekg(-1, std::ios::end);
  EXPECT_EQ(in.tellg(), 99);
  EXPECT_GT(source.seeks, before);
}

TEST(SourceBuffer, FileGrownAfterItsEndWasRead) {
  const std::string bytes = Pattern(100);
  TempFile file(bytes);
  std::ifstream source(file.Path(), std::ios::binary);
  CSourceBuffer buffer(source.rdbuf(), 64, 8);
  std::istream in(&buffer);
  in.seekg(80);
  char c = 0;
  ASSERT_TRUE(in.get(c));
  {
    std::ofstream more(file.Path(), std::ios::binary | std::ios::app);
    more << std::string(50, 'x');
  }
  // The end stays where the held bytes end, as reads find it.
  in.seekg(0, std::ios::end);
  EXPECT_EQ(in.tellg(), 100);
  in.seekg(99);
  ASSERT_TRUE(in.get(c));
  EXPECT_FALSE(in.get(c));
}

}  // namespace
