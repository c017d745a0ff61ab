#pragma once
// A read-only stream buffer over the document's source that keeps what it
// has read. The readers seek back and forth all the time (an object, then
// its stream, then the object a /Length points to); a file buffer drops its
// buffer on every seek and reads it again, which makes the kernel a large
// part of a conversion. This one holds the source in fixed blocks, read
// once when first touched, and seeks inside them without asking the source.
//
// Positions are the source's own. A position outside the blocks read so
// far is checked with the source as before, so a short or damaged file
// fails the same reads. Once read, a block is kept; bytes a source gains or
// loses afterwards are not seen for it. At most a bounded number of blocks
// is held; the least recently used one goes first. While the block where
// the source ended (one shorter than the others) is held, that is the end
// a seek from the end counts from; the source is asked only without it.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <streambuf>

class CSourceBuffer : public std::streambuf {
 public:
  static constexpr size_t kDefaultBlockSize = 64 * 1024;
  // 4 MB held at most: the readers come back mostly to blocks near the
  // ones they read last, and a longer memory only grows with the file.
  static constexpr size_t kDefaultMaxBlocks = 64;

  // source is not owned and must outlive the buffer. Starts at the source's
  // current position.
  explicit CSourceBuffer(std::streambuf* source, size_t blockSize = kDefaultBlockSize,
                         size_t maxBlocks = kDefaultMaxBlocks);
  CSourceBuffer(const CSourceBuffer&) = delete;
  CSourceBuffer& operator=(const CSourceBuffer&) = delete;

 protected:
  int_type underflow() override;
  int_type pbackfail(int_type c) override;
  std::streamsize xsgetn(char* s, std::streamsize n) override;
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

 private:
  struct Block {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;       // bytes the source gave; fewer than the block size at its end
    uint64_t lastUse = 0;
  };

  [[nodiscard]] int64_t Position() const;
  // Makes pos the read position; false (nothing changed) when the source
  // refuses it.
  [[nodiscard]] bool MoveTo(int64_t pos);
  // The block with this index, read from the source when not held; null
  // when the source gives nothing there.
  Block* FindOrLoad(int64_t index);
  void DropOldestBlock();
  void Detach(int64_t pos);

  std::streambuf* source_;
  size_t blockSize_;
  size_t maxBlocks_;
  std::map<int64_t, Block> blocks_;  // by block index (position / block size)
  int64_t endIndex_ = -1;            // held block where the source ended when read; -1 none
  int64_t currentIndex_ = -1;        // block of the get area; -1 when detached
  int64_t detachedPos_ = -1;         // read position while detached; -1 when the source gave none
  uint64_t useClock_ = 0;
};

// An input stream that reads the caller's stream through a CSourceBuffer.
// It starts with the caller's state and format flags.
class CSourceStream : public std::istream {
 public:
  explicit CSourceStream(std::istream& source);

 private:
  CSourceBuffer buffer_;
};
