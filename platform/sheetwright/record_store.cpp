/*
 * Hands out memory for records, pointer arrays and strings by moving a pointer through 64 KiB
 * blocks, with a separate block for each large request. Array and text calls get their memory from
 * Place and then point the field at it. Blocks form a list that Release walks, passing standard
 * blocks to the optional reserve and freeing the rest. Until then nothing moves, which is what
 * lets several fields point at one shared text.
 */
#include "sheetwright/record_store.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "sheetwright/writer_records.h"

namespace IXWCpp {
namespace {

// A page's rows take a few blocks; a block stays below the size at which
// the allocator maps memory of its own for it.
constexpr std::size_t kBlockBytes = std::size_t{64} << 10;
// Bigger requests get a block to themselves.
constexpr std::size_t kOwnBlockBytes = kBlockBytes / 4;

}  // namespace

struct CXWRecordStore::Block {
  Block* previous;
  bool own;  // sized for one request, not kBlockBytes
};

namespace {

// Rounding the header up to the strictest fundamental alignment keeps the data behind it aligned
// for such types, so a fresh block needs no padding.
constexpr std::size_t kHeaderBytes = alignof(std::max_align_t) > sizeof(void*) ? alignof(std::max_align_t)
                                                                                : sizeof(void*);

unsigned char* DataOf(void* block) { return static_cast<unsigned char*>(block) + kHeaderBytes; }

}  // namespace

CXWBlockReserve::~CXWBlockReserve() {
  for (std::size_t i = 0; i < count_; ++i) ::operator delete(blocks_[i]);
}

void* CXWBlockReserve::Take() { return count_ == 0 ? nullptr : blocks_[--count_]; }

bool CXWBlockReserve::Keep(void* block) {
  if (count_ == kMaxBlocks) return false;
  blocks_[count_++] = block;
  return true;
}

void* CXWRecordStore::Place(std::size_t bytes, std::size_t alignment) {
  static_assert(sizeof(Block) <= kHeaderBytes);
  if (next_ != nullptr) {
    const auto at = reinterpret_cast<std::uintptr_t>(next_);
    // Rounds up to the next multiple of alignment, which must be a power of two: 0x1006 with
    // alignment 8 becomes 0x1008.
    const std::uintptr_t aligned = (at + (alignment - 1)) & ~static_cast<std::uintptr_t>(alignment - 1);
    const auto free = reinterpret_cast<std::uintptr_t>(limit_);
    // The first test keeps the unsigned subtraction from wrapping; comparing with the remaining
    // space avoids overflow in aligned + bytes.
    if (aligned <= free && bytes <= free - aligned) {
      next_ = reinterpret_cast<unsigned char*>(aligned + bytes);
      return reinterpret_cast<void*>(aligned);
    }
  }
  if (bytes > std::numeric_limits<std::size_t>::max() - kHeaderBytes) return nullptr;
  const bool own = bytes > kOwnBlockBytes;
  // The reserve holds standard blocks only, so a request with its own block never draws on it.
  void* memory = own || reserve_ == nullptr ? nullptr : reserve_->Take();
  if (memory == nullptr) memory = ::operator new(kHeaderBytes + (own ? bytes : kBlockBytes), std::nothrow);
  if (memory == nullptr) return nullptr;
  auto* block = static_cast<Block*>(memory);
  block->own = own;
  if (own && blocks_ != nullptr) {
    // Behind the newest block, whose free part stays in use.
    block->previous = blocks_->previous;
    blocks_->previous = block;
    return DataOf(block);
  }
  block->previous = blocks_;
  blocks_ = block;
  if (own) return DataOf(block);
  // A request that gets here is at most 16 KiB, so it fits any standard block, new or reused. The
  // tail of the previous block is given up.
  next_ = DataOf(block) + bytes;
  limit_ = DataOf(block) + kBlockBytes;
  return DataOf(block);
}

void* CXWRecordStore::PlaceSlots(CXWField& field, std::size_t count) {
  if (count > std::numeric_limits<std::size_t>::max() / sizeof(void*)) return nullptr;
  const std::size_t bytes = count * sizeof(void*);
  // An empty array still gets an address, as a field's own block does.
  auto* slots = static_cast<unsigned char*>(Place(bytes == 0 ? sizeof(void*) : bytes, alignof(void*)));
  if (slots == nullptr) return nullptr;
  std::memset(slots, 0, bytes);
  field.pool.begin = slots;
  field.pool.end = field.pool.limit = slots + bytes;
  field.value = slots;
  return slots;
}

bool CXWRecordStore::SetText(CXWField& field, const char16_t* text, std::size_t length) {
  // Leaves room for the terminator, so neither length + 1 nor the byte count can overflow.
  if (length >= std::numeric_limits<std::size_t>::max() / sizeof(char16_t)) return false;
  const std::size_t bytes = (length + 1) * sizeof(char16_t);
  auto* units = static_cast<char16_t*>(Place(bytes, alignof(char16_t)));
  if (units == nullptr) return false;
  if (length > 0) std::memcpy(units, text, length * sizeof(char16_t));
  units[length] = u'\0';
  field.pool.begin = reinterpret_cast<unsigned char*>(units);
  field.pool.end = field.pool.limit = field.pool.begin + bytes;
  field.value = units;
  return true;
}

bool CXWRecordStore::SetSharedText(CXWField& field, const char16_t* text, std::size_t length) {
  for (const Shared& known : shared_) {
    // A null text marks an unused entry; length cannot, since an empty text is a valid entry.
    if (known.text == nullptr || known.length != length) continue;
    if (length > 0 && std::memcmp(known.text, text, length * sizeof(char16_t)) != 0) continue;
    field.pool.begin = reinterpret_cast<unsigned char*>(const_cast<char16_t*>(known.text));
    field.pool.end = field.pool.limit = field.pool.begin + (length + 1) * sizeof(char16_t);
    field.value = field.pool.begin;
    return true;
  }
  if (!SetText(field, text, length)) return false;
  // Entries are replaced in turn, so a ninth distinct text overwrites the first entry. Fields
  // pointing at the replaced text stay valid, as its block remains.
  shared_[sharedNext_] = Shared{field.Text(), length};
  sharedNext_ = (sharedNext_ + 1) % kSharedTexts;
  return true;
}

void CXWRecordStore::Release() {
  while (blocks_ != nullptr) {
    // Read first, because the block may be freed below.
    Block* previous = blocks_->previous;
    if (blocks_->own || reserve_ == nullptr || !reserve_->Keep(blocks_)) ::operator delete(blocks_);
    blocks_ = previous;
  }
  next_ = limit_ = nullptr;
  // These entries point into the blocks just given up and must not match later texts.
  for (Shared& known : shared_) known = Shared{};
  sharedNext_ = 0;
}

}  // namespace IXWCpp
