/*
 * Serves reads and seeks from a map of fixed-size blocks loaded from the source on first touch.
 * The read position is either attached, with the get area lying over a held block, or detached,
 * with only detachedPos_ to tell it; Position covers both. MoveTo, underflow and pbackfail get
 * their block from FindOrLoad and then set the get area and currentIndex_ together. Those two must
 * stay in step, because currentIndex_ also keeps the block in use from being dropped.
 */
#include "object/source_buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr std::ios_base::openmode kIn = std::ios_base::in;
// The get area is stepped with int counts.
constexpr size_t kMaxBlockSize = size_t{1} << 30;

}  // namespace

CSourceBuffer::CSourceBuffer(std::streambuf* source, size_t blockSize, size_t maxBlocks)
    : source_(source),
      blockSize_(std::clamp<size_t>(blockSize, 1, kMaxBlockSize)),
      maxBlocks_(std::max<size_t>(maxBlocks, 1)) {
  // The source is only asked for its position here; no block is loaded until the first read or
  // seek. A null source, or one that cannot tell its position, leaves the buffer detached at -1,
  // where reads give the end.
  int64_t start = -1;
  if (source_ != nullptr) start = static_cast<std::streamoff>(source_->pubseekoff(0, std::ios_base::cur, kIn));
  Detach(start < 0 ? -1 : start);
}

int64_t CSourceBuffer::Position() const {
  if (currentIndex_ < 0) return detachedPos_;
  // In block 2 of 65,536-byte blocks with 100 bytes consumed, this gives 131,072 + 100 = 131,172.
  return currentIndex_ * static_cast<int64_t>(blockSize_) + (gptr() - eback());
}

void CSourceBuffer::Detach(int64_t pos) {
  currentIndex_ = -1;
  detachedPos_ = pos;
  // With an empty get area the next read has to go through underflow, which tries the position
  // again.
  setg(nullptr, nullptr, nullptr);
}

CSourceBuffer::Block* CSourceBuffer::FindOrLoad(int64_t index) {
  const auto found = blocks_.find(index);
  if (found != blocks_.end()) {
    found->second.lastUse = ++useClock_;
    return &found->second;
  }
  if (source_ == nullptr) return nullptr;
  const int64_t start = index * static_cast<int64_t>(blockSize_);
  if (source_->pubseekpos(static_cast<std::streamoff>(start), kIn) == pos_type(off_type(-1))) return nullptr;
  std::unique_ptr<char[]> bytes(new (std::nothrow) char[blockSize_]);
  if (!bytes) return nullptr;
  const std::streamsize got = source_->sgetn(bytes.get(), static_cast<std::streamsize>(blockSize_));
  if (got <= 0) return nullptr;  // nothing there: asked again next time, as a file buffer would
  // Room is made only after the source has delivered, so a failed load costs no held block.
  if (blocks_.size() >= maxBlocks_) DropOldestBlock();
  try {
    Block& block = blocks_[index];
    block.bytes = std::move(bytes);
    block.size = static_cast<size_t>(got);
    block.lastUse = ++useClock_;
    // A source that ends exactly on a block boundary has no short block, so endIndex_ stays -1 and
    // a seek from the end asks the source.
    if (block.size < blockSize_) {
      endIndex_ = index;
    } else if (endIndex_ >= 0 && index > endIndex_) {
      endIndex_ = -1;  // the source has gone on past the end it had
    }
    return &block;
  } catch (const std::bad_alloc&) {
    return nullptr;  // reads as the end of the source, never as an exception
  }
}

void CSourceBuffer::DropOldestBlock() {
  auto oldest = blocks_.end();
  for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
    if (it->first == currentIndex_) continue;  // the get area points into it
    if (oldest == blocks_.end() || it->second.lastUse < oldest->second.lastUse) oldest = it;
  }
  if (oldest == blocks_.end()) return;
  // endIndex_ may only name a held block, so it goes when that block goes.
  if (oldest->first == endIndex_) endIndex_ = -1;
  blocks_.erase(oldest);
}

bool CSourceBuffer::MoveTo(int64_t pos) {
  if (pos < 0) return false;
  const int64_t index = pos / static_cast<int64_t>(blockSize_);
  const size_t offset = static_cast<size_t>(pos % static_cast<int64_t>(blockSize_));
  Block* block = FindOrLoad(index);
  // An offset equal to the size is accepted: in a source of 100 bytes, position 100 is the end,
  // attached with nothing left to read. Position 101 is put to the source below.
  if (block != nullptr && offset <= block->size) {
    char* base = block->bytes.get();
    setg(base, base + offset, base + block->size);
    currentIndex_ = index;
    return true;
  }
  // Past the bytes the source gave: whether such a position exists is the
  // source's to say (a file allows it, a string does not).
  if (source_ == nullptr || source_->pubseekpos(static_cast<std::streamoff>(pos), kIn) == pos_type(off_type(-1)))
    return false;
  Detach(pos);
  return true;
}

CSourceBuffer::int_type CSourceBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  const int64_t pos = Position();
  if (pos < 0) return traits_type::eof();
  if (currentIndex_ >= 0) {
    // At the end of a full block Position is already the first byte of the next one, so the code
    // below loads that. After a short block the end is reported without asking the source.
    const auto current = blocks_.find(currentIndex_);
    // A block shorter than the others is where the source ended.
    if (current != blocks_.end() && current->second.size < blockSize_) return traits_type::eof();
  }
  const int64_t index = pos / static_cast<int64_t>(blockSize_);
  const size_t offset = static_cast<size_t>(pos % static_cast<int64_t>(blockSize_));
  Block* block = FindOrLoad(index);
  if (block == nullptr || offset >= block->size) {
    // Detaching keeps pos, so a later read tries the same place again and finds bytes the source
    // may have gained.
    Detach(pos);
    return traits_type::eof();
  }
  char* base = block->bytes.get();
  setg(base, base + offset, base + block->size);
  currentIndex_ = index;
  return traits_type::to_int_type(*gptr());
}

CSourceBuffer::int_type CSourceBuffer::pbackfail(int_type c) {
  // Read-only: a different byte cannot be put back.
  if (gptr() > eback()) return traits_type::eof();
  const int64_t pos = Position();
  if (pos <= 0) return traits_type::eof();
  const int64_t previous = pos - 1;
  const int64_t index = previous / static_cast<int64_t>(blockSize_);
  const size_t offset = static_cast<size_t>(previous % static_cast<int64_t>(blockSize_));
  Block* block = FindOrLoad(index);
  if (block == nullptr || offset >= block->size) return traits_type::eof();
  char* base = block->bytes.get();
  const int_type byte = traits_type::to_int_type(base[offset]);
  if (!traits_type::eq_int_type(c, traits_type::eof()) && !traits_type::eq_int_type(c, byte))
    return traits_type::eof();
  setg(base, base + offset, base + block->size);
  currentIndex_ = index;
  return byte;
}

std::streamsize CSourceBuffer::xsgetn(char* s, std::streamsize n) {
  std::streamsize done = 0;
  while (done < n) {
    const std::streamsize available = egptr() - gptr();
    if (available == 0) {
      // underflow refills the get area without consuming a byte, so the loop goes round again and
      // copies from the new block.
      if (traits_type::eq_int_type(underflow(), traits_type::eof())) break;
      continue;
    }
    const std::streamsize take = std::min(available, n - done);
    std::memcpy(s + done, gptr(), static_cast<size_t>(take));
    gbump(static_cast<int>(take));  // at most one block
    done += take;
  }
  return done;
}

CSourceBuffer::pos_type CSourceBuffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                               std::ios_base::openmode which) {
  const pos_type refused = pos_type(off_type(-1));
  if ((which & kIn) == 0) return refused;
  int64_t base = 0;
  if (dir == std::ios_base::cur) {
    base = Position();
    if (base < 0) return refused;
    // A plain query for the position is answered here, without loading a block or moving the
    // source.
    if (off == 0) return pos_type(off_type(base));
  } else if (dir == std::ios_base::end) {
    if (source_ == nullptr) return refused;
    // The readers ask for the end several times a page: a held end block
    // answers as the source did when it was read, like its bytes.
    const auto held = endIndex_ >= 0 ? blocks_.find(endIndex_) : blocks_.end();
    if (held != blocks_.end()) {
      // With block 2 held as the end at 1,000 bytes and blocks of 65,536, the end is 131,072 +
      // 1,000 = 132,072.
      base = endIndex_ * static_cast<int64_t>(blockSize_) + static_cast<int64_t>(held->second.size);
    } else {
      base = static_cast<std::streamoff>(source_->pubseekoff(0, std::ios_base::end, kIn));
      if (base < 0) return refused;
    }
  } else if (dir != std::ios_base::beg) {
    return refused;
  }
  const int64_t step = static_cast<int64_t>(off);
  // base is not negative here, so only a positive step could overflow; it is tested by subtraction
  // before the sum is formed.
  if ((step > 0 && base > std::numeric_limits<int64_t>::max() - step) || (step < 0 && base + step < 0))
    return refused;
  const int64_t target = base + step;
  if (!MoveTo(target)) return refused;
  return pos_type(off_type(target));
}

CSourceBuffer::pos_type CSourceBuffer::seekpos(pos_type pos, std::ios_base::openmode which) {
  return seekoff(off_type(pos), std::ios_base::beg, which);
}

// The base class is built before buffer_, so it starts with no buffer and gets it in the body.
// clear comes last because rdbuf resets the stream state, which would lose the state taken from
// source.
CSourceStream::CSourceStream(std::istream& source) : std::istream(nullptr), buffer_(source.rdbuf()) {
  rdbuf(&buffer_);
  flags(source.flags());
  clear(source.rdstate());
}
