#include "bytes/memory_stream.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

constexpr int32_t kDefaultBlockSize = 8192;

// A test seam, set while streams on other threads may grow.
std::atomic<MemStreamBlockAllocator> g_blockAllocator{nullptr};

void* AllocateBlock(size_t size) {
  const MemStreamBlockAllocator allocator = g_blockAllocator.load(std::memory_order_acquire);
  return allocator != nullptr ? allocator(size) : malloc(size);
}

using Traits = std::char_traits<char>;

}  // namespace

MemStreamBlockAllocator SetMemStreamBlockAllocator(MemStreamBlockAllocator allocator) {
  return g_blockAllocator.exchange(allocator, std::memory_order_acq_rel);
}

// ---- CMemoryStreamBuf ----
//
// Every block but the last is full. The put area is always the first
// (block size - 1) bytes of the last block; the block's last byte is stored by
// overflow, which then starts the next block, so a stream of k full blocks has
// k + 1 blocks, the last one empty. The get area always lies in one block,
// from the block start (so stepping back inside a block needs no call) to the
// content that block had when the area was set up.

CMemoryStreamBuf::CMemoryStreamBuf(int32_t blockSize)
    : blockSize_(blockSize > 0 ? blockSize : kDefaultBlockSize) {}

CMemoryStreamBuf::~CMemoryStreamBuf() {
  for (char* block : blocks_) free(block);
}

bool CMemoryStreamBuf::AppendBlock() {
  // Positions and sizes are 32-bit at the function interface: keep every
  // byte of the stream addressable by one.
  if (static_cast<int64_t>(blocks_.size() + 1) * blockSize_ > INT32_MAX) {
    allocFailed_ = true;
    return false;
  }
  char* block = static_cast<char*>(AllocateBlock(static_cast<size_t>(blockSize_)));
  if (block == nullptr) {
    allocFailed_ = true;
    return false;
  }
  try {
    blocks_.push_back(block);
  } catch (const std::bad_alloc&) {
    free(block);
    allocFailed_ = true;
    return false;
  }
  fill_ = 0;
  return true;
}

void CMemoryStreamBuf::UpdateFill() {
  if (pptr() == nullptr || blocks_.empty()) return;
  const char* last = blocks_.back();
  if (pptr() < last || pptr() > last + blockSize_) return;
  int32_t written = static_cast<int32_t>(pptr() - last);
  if (written > fill_) fill_ = written;
}

int64_t CMemoryStreamBuf::DataSize() const {
  if (blocks_.empty()) return 0;
  return static_cast<int64_t>(blocks_.size() - 1) * blockSize_ + fill_;
}

int32_t CMemoryStreamBuf::ContentSize(size_t index) const {
  return index + 1 == blocks_.size() ? fill_ : blockSize_;
}

void CMemoryStreamBuf::SetGetArea(size_t index, int32_t offset) {
  char* block = blocks_[index];
  int32_t content = ContentSize(index);
  if (offset > content) offset = content;
  setg(block, block + offset, block + content);
  currentBlock_ = index;
}

CMemoryStreamBuf::int_type CMemoryStreamBuf::overflow(int_type c) {
  if (pptr() == nullptr) {
    // First write: start at the end of the data (a read or a seek may have
    // made the first, empty block already).
    if (blocks_.empty() && !AppendBlock()) return Traits::eof();
    char* last = blocks_.back();
    setp(last, last + blockSize_ - 1);
    pbump(fill_);
  }
  if (Traits::eq_int_type(c, Traits::eof())) return Traits::not_eof(c);
  if (pptr() < epptr()) {
    *pptr() = Traits::to_char_type(c);
    pbump(1);
    return c;
  }
  // The put area is full: c takes the block's last place and the next block
  // becomes the put area. The new block comes first so that a failure
  // leaves the data as it was.
  char* full = blocks_.back();
  if (!AppendBlock()) return Traits::eof();
  full[blockSize_ - 1] = Traits::to_char_type(c);
  char* next = blocks_.back();
  setp(next, next + blockSize_ - 1);
  return c;
}

CMemoryStreamBuf::int_type CMemoryStreamBuf::underflow() {
  UpdateFill();
  if (eback() == nullptr) {
    if (blocks_.empty()) {
      if (!AppendBlock()) return Traits::eof();
    }
    SetGetArea(0, 0);
  }
  if (gptr() < egptr()) return Traits::to_int_type(*gptr());

  size_t index = currentBlock_;
  int32_t offset = static_cast<int32_t>(gptr() - blocks_[index]);
  // Data written since the area was set up becomes readable here.
  if (offset >= ContentSize(index)) {
    ++index;
    offset = 0;
  }
  if (index < blocks_.size()) SetGetArea(index, offset);
  if (gptr() < egptr()) return Traits::to_int_type(*gptr());
  return Traits::eof();
}

CMemoryStreamBuf::int_type CMemoryStreamBuf::pbackfail(int_type c) {
  if (eback() == nullptr) return Traits::eof();
  // The stream only steps back over the byte already there; nothing is
  // written into the data.
  if (gptr() == eback()) {
    if (currentBlock_ == 0) return Traits::eof();
    char* previous = blocks_[currentBlock_ - 1];  // full
    setg(previous, previous + blockSize_ - 1, previous + blockSize_);
    --currentBlock_;
  } else {
    gbump(-1);  // a putback of a different character inside a block
  }
  return Traits::eq_int_type(c, Traits::eof()) ? Traits::to_int_type(*gptr()) : c;
}

CMemoryStreamBuf::pos_type CMemoryStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                     std::ios_base::openmode which) {
  UpdateFill();
  int64_t base = 0;
  if (dir == std::ios_base::beg) {
    base = 0;
  } else if (dir == std::ios_base::cur) {
    if (which & std::ios_base::in) {
      if (eback() != nullptr)
        base = static_cast<int64_t>(currentBlock_) * blockSize_ + (gptr() - blocks_[currentBlock_]);
    } else if (pptr() != nullptr) {
      base = static_cast<int64_t>(blocks_.size() - 1) * blockSize_ + (pptr() - blocks_.back());
    }
  } else if (dir == std::ios_base::end) {
    base = DataSize();
  } else {
    return pos_type(off_type(-1));
  }
  int64_t target = 0;
  if (__builtin_add_overflow(base, static_cast<int64_t>(off), &target)) return pos_type(off_type(-1));
  return seekpos(pos_type(off_type(target)), which);
}

CMemoryStreamBuf::pos_type CMemoryStreamBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
  if (blocks_.empty() && !AppendBlock()) return pos_type(off_type(-1));
  UpdateFill();
  int64_t size = DataSize();
  int64_t target = static_cast<off_type>(pos);
  if (target < 0 || target > size) return pos_type(off_type(-1));
  if (which & std::ios_base::in) {
    size_t index = static_cast<size_t>(target / blockSize_);
    int32_t offset = static_cast<int32_t>(target % blockSize_);
    if (index >= blocks_.size()) {
      index = blocks_.size() - 1;
      offset = fill_;
    }
    SetGetArea(index, offset);
  } else if (which & std::ios_base::out) {
    // Writes always append: the output side stays at the end of the data.
    if (target != size) return pos_type(off_type(-1));
  }
  return pos_type(off_type(target));
}

// ---- CMemoryStream ----

CMemoryStream::CMemoryStream(int32_t blockSize) : std::iostream(nullptr), buf_(blockSize) {
  rdbuf(&buf_);
}

CMemoryStream::~CMemoryStream() = default;

// ---- Function interface ----

namespace {

bool Failed(const CMemoryStream* stream) {
  return (stream->rdstate() & (std::ios_base::failbit | std::ios_base::badbit)) != 0;
}

// A block that could not be allocated makes the stream bad.
void NoteAllocationFailure(CMemoryStream* stream) {
  if (stream->Buf()->AllocationFailed()) stream->setstate(std::ios_base::badbit);
}

// elementSize x count as a byte count; -1 when it is negative or beyond 32 bits.
int64_t ByteCount(int32_t elementSize, int32_t count) {
  int64_t bytes = static_cast<int64_t>(elementSize) * count;
  if (elementSize < 0 || count < 0 || bytes > INT32_MAX) return -1;
  return bytes;
}

}  // namespace

int32_t MemStreamBlockSize(uint32_t sizeHint) {
  if (sizeHint == 0) return kDefaultBlockSize;
  uint64_t hint = sizeHint;
  uint64_t size = (hint / 32 + 1) * 32;
  if (size <= static_cast<uint64_t>(kDefaultBlockSize)) return static_cast<int32_t>(size);
  // Spread the hint evenly over the blocks it needs anyway.
  uint64_t blocks = (hint + kDefaultBlockSize - 1) / kDefaultBlockSize;
  uint64_t share = (hint + blocks - 1) / blocks;
  return static_cast<int32_t>((share / 32 + 1) * 32);
}

CMemoryStream* MemStreamOpen(uint32_t sizeHint) {
  try {
    return new CMemoryStream(MemStreamBlockSize(sizeHint));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int32_t MemStreamClose(CMemoryStream* stream) {
  delete stream;
  return 0;
}

int32_t MemStreamRead(void* destination, int32_t elementSize, int32_t count, CMemoryStream* stream) {
  if (stream == nullptr || stream->eof()) return 0;
  int64_t bytes = ByteCount(elementSize, count);
  if (bytes <= 0) return 0;
  stream->read(static_cast<char*>(destination), bytes);
  NoteAllocationFailure(stream);
  return static_cast<int32_t>(stream->gcount());
}

int32_t MemStreamWrite(const void* source, int32_t elementSize, int32_t count, CMemoryStream* stream) {
  if (stream == nullptr) return 0;
  int64_t bytes = ByteCount(elementSize, count);
  if (bytes <= 0) return 0;
  // Like the standard write: nothing is written while any state bit is set.
  if (!stream->good()) return 0;
  std::streamsize written = stream->rdbuf()->sputn(static_cast<const char*>(source), bytes);
  if (written != bytes) stream->setstate(std::ios_base::badbit);
  return static_cast<int32_t>(written);
}

int32_t MemStreamSeek(CMemoryStream* stream, int32_t offset, int32_t origin) {
  std::ios_base::seekdir dir;
  switch (origin) {
    case 0: dir = std::ios_base::beg; break;
    case 1: dir = std::ios_base::cur; break;
    case 2: dir = std::ios_base::end; break;
    default: return 1;
  }
  if (stream == nullptr || Failed(stream)) return 0;
  stream->seekg(offset, dir);
  NoteAllocationFailure(stream);
  return 0;
}

int32_t MemStreamTell(CMemoryStream* stream) {
  if (stream == nullptr || Failed(stream)) return -1;
  std::streamoff position = stream->tellg();
  NoteAllocationFailure(stream);
  return static_cast<int32_t>(position);
}

int32_t MemStreamSize(CMemoryStream* stream) {
  if (stream == nullptr || Failed(stream)) return -1;
  std::streampos held = stream->tellg();
  stream->seekg(0, std::ios_base::end);
  std::streamoff size = stream->tellg();
  stream->seekg(held);
  NoteAllocationFailure(stream);
  return static_cast<int32_t>(size);
}

int32_t MemStreamFlush(CMemoryStream* stream) {
  if (stream == nullptr || Failed(stream)) return 0;
  if (stream->rdbuf()->pubsync() == -1) stream->setstate(std::ios_base::badbit);
  return 0;
}

int32_t MemStreamError(CMemoryStream* stream) {
  if (stream == nullptr) return 1;
  NoteAllocationFailure(stream);
  return stream->bad() ? 1 : 0;
}

void* MemFileOpen() { return MemStreamOpen(0); }

int32_t MemFileClose(void* stream) { return MemStreamClose(static_cast<CMemoryStream*>(stream)); }

int32_t MemFileRead(void* destination, int32_t elementSize, int32_t count, void* stream) {
  return MemStreamRead(destination, elementSize, count, static_cast<CMemoryStream*>(stream));
}

int32_t MemFileWrite(const void* source, int32_t elementSize, int32_t count, void* stream) {
  return MemStreamWrite(source, elementSize, count, static_cast<CMemoryStream*>(stream));
}

int32_t MemFileSeek(void* stream, int32_t offset, int32_t origin) {
  return MemStreamSeek(static_cast<CMemoryStream*>(stream), offset, origin);
}

int32_t MemFileTell(void* stream) { return MemStreamTell(static_cast<CMemoryStream*>(stream)); }

int32_t MemFileFlush(void* stream) { return MemStreamFlush(static_cast<CMemoryStream*>(stream)); }

int32_t MemFileError(void* stream) { return MemStreamError(static_cast<CMemoryStream*>(stream)); }
