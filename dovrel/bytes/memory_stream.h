#pragma once
// Growable in-memory stream stored in fixed-size blocks. It is a standard
// iostream (readers treat it like the file) and also offers a small
// fread/fwrite-like function interface for the decoders.
//
// Writes always append at the end of the data; positioning moves the read
// side only. Blocks are never moved or copied once written.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <istream>
#include <ostream>
#include <streambuf>

class CMemoryStreamBuf : public std::streambuf {
 public:
  explicit CMemoryStreamBuf(int32_t blockSize);
  ~CMemoryStreamBuf() override;
  CMemoryStreamBuf(const CMemoryStreamBuf&) = delete;
  CMemoryStreamBuf& operator=(const CMemoryStreamBuf&) = delete;

  int32_t BlockSize() const { return blockSize_; }
  // Set when a block could not be allocated.
  bool AllocationFailed() const { return allocFailed_; }

 protected:
  int_type overflow(int_type c) override;
  int_type pbackfail(int_type c) override;
  int_type underflow() override;
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

 private:
  std::deque<char*> blocks_;
  size_t currentBlock_ = 0;  // block that holds the get area
  int32_t fill_ = 0;         // bytes written into the last block
  int32_t blockSize_;
  bool allocFailed_ = false;

  bool AppendBlock();
  void UpdateFill();
  int64_t DataSize() const;
  int32_t ContentSize(size_t index) const;
  void SetGetArea(size_t index, int32_t offset);

  friend struct MemoryStreamBufAccess;
};

class CMemoryStream : public std::iostream {
 public:
  explicit CMemoryStream(int32_t blockSize);
  ~CMemoryStream() override;
  CMemoryStreamBuf* Buf() { return &buf_; }

 private:
  CMemoryStreamBuf buf_;
};

// Block size that MemStreamOpen chooses for a size hint.
int32_t MemStreamBlockSize(uint32_t sizeHint);

CMemoryStream* MemStreamOpen(uint32_t sizeHint);
int32_t MemStreamClose(CMemoryStream* stream);
// Answers the number of BYTES read, not of elements.
int32_t MemStreamRead(void* destination, int32_t elementSize, int32_t count, CMemoryStream* stream);
// Appends at the end of the data; answers the number of bytes written (0 while
// the stream is failed, short when a block cannot be allocated).
int32_t MemStreamWrite(const void* source, int32_t elementSize, int32_t count, CMemoryStream* stream);
// origin 0 start, 1 read position, 2 end; moves the read position only.
// 0 (also when the position is refused), 1 for another origin.
int32_t MemStreamSeek(CMemoryStream* stream, int32_t offset, int32_t origin);
int32_t MemStreamTell(CMemoryStream* stream);
int32_t MemStreamSize(CMemoryStream* stream);
int32_t MemStreamFlush(CMemoryStream* stream);
// 1 when the stream is bad (a block allocation failure makes it bad).
int32_t MemStreamError(CMemoryStream* stream);

// The same operations on an untyped handle, as the decoder code holds streams.
void* MemFileOpen();
int32_t MemFileClose(void* stream);
int32_t MemFileRead(void* destination, int32_t elementSize, int32_t count, void* stream);
int32_t MemFileWrite(const void* source, int32_t elementSize, int32_t count, void* stream);
int32_t MemFileSeek(void* stream, int32_t offset, int32_t origin);
int32_t MemFileTell(void* stream);
int32_t MemFileFlush(void* stream);
int32_t MemFileError(void* stream);

// Allocator for stream blocks (malloc by default; blocks are released with
// free). Lets tests simulate exhaustion. Answers the previous allocator; null
// restores malloc.
using MemStreamBlockAllocator = void* (*)(size_t size);
MemStreamBlockAllocator SetMemStreamBlockAllocator(MemStreamBlockAllocator allocator);
