#include "object/object_stream_cache.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "bytes/char_class.h"
#include "object/tokenizer.h"
#include "object/value_extent.h"

namespace {

// Longest table element read: a number longer than this is no offset or
// object number, and a giant token is never copied out of the data.
constexpr int32_t kMaxTableToken = 32;

// The next element of the table, or false when it is no number.
bool ReadTableNumber(const ByteBufferTD& data, int32_t* position, std::string& token, int64_t* value) {
  while (*position < data.length) {
    const uint8_t c = data.data[*position];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
    ++*position;
  }
  const int32_t end = static_cast<int32_t>(std::min<int64_t>(data.length, int64_t{*position} + kMaxTableToken));
  ReadBufferTokenEscaped(data.data, position, end, token);
  if (static_cast<int32_t>(token.size()) >= kMaxTableToken || !IsNumberToken(token)) return false;
  *value = ConvertTextToInt(token.c_str());
  return true;
}

}  // namespace

CDecodedObjectStream::CDecodedObjectStream(OwnedByteBuffer bytes, int32_t first, int32_t count)
    : bytes_(std::move(bytes)), first_(first) {
  const ByteBufferTD& data = *bytes_.get();
  tableUsable_ = count > 0 && first >= 0 && first <= data.length && data.data != nullptr;
  if (!tableUsable_) return;
  span_ = static_cast<int64_t>(data.length) - first;
  const int32_t wanted = std::min(count, kMaxObjectStreamMembers);
  tableCut_ = count > wanted;
  std::string token;
  int32_t position = 0;
  for (int32_t i = 0; i < wanted; ++i) {
    int64_t number = 0;
    int64_t offset = 0;
    if (!ReadTableNumber(data, &position, token, &number) || !ReadTableNumber(data, &position, token, &offset)) {
      tableCut_ = true;
      break;
    }
    numbers_.push_back(static_cast<int32_t>(number));
    offsets_.push_back(offset);
  }
  byNumber_.reserve(numbers_.size());
  for (size_t i = 0; i < numbers_.size(); ++i) byNumber_.emplace_back(numbers_[i], static_cast<int32_t>(i));
  std::sort(byNumber_.begin(), byNumber_.end());
  FindValueEnds();
  DropUnserved();
}

bool CDecodedObjectStream::PrefixHoldsMembers(const ByteBufferTD& prefix, int32_t first, int32_t count) {
  if (prefix.data == nullptr || count <= 0 || first < 0 || first >= prefix.length) return false;
  const int32_t wanted = std::min(count, kMaxObjectStreamMembers);
  std::string token;
  int32_t position = 0;
  int64_t last = 0;  // the member that starts last
  for (int32_t i = 0; i < wanted; ++i) {
    int64_t number = 0;
    int64_t offset = 0;
    if (!ReadTableNumber(prefix, &position, token, &number) || !ReadTableNumber(prefix, &position, token, &offset)) {
      // A table that ends inside the prefix ends there in the whole stream too.
      if (position >= prefix.length) return false;
      break;
    }
    last = std::max(last, offset);
  }
  const int64_t start = int64_t{first} + last;
  if (start >= prefix.length) return false;
  return ValueEndInBytes(prefix.data + start, prefix.length - start) >= 0;
}

int64_t CDecodedObjectStream::TableEnd(size_t index) const {
  if (index + 1 < offsets_.size()) return offsets_[index + 1];
  if (tableCut_) return -1;  // its end was to come from a pair that is not there
  return span_;  // the last object runs to the end of the data
}

// Every object read would otherwise walk the white space up to its end (a
// stream padded with hundreds of megabytes of it after its last object, or
// between objects). Ends are taken from the highest down, so that each run
// of white space is walked once, however many entries end inside it.
void CDecodedObjectStream::FindValueEnds() {
  valueEnds_.assign(offsets_.size(), -1);
  const int64_t span = span_;
  std::vector<std::pair<int64_t, size_t>> byEnd;  // (end, table index)
  byEnd.reserve(offsets_.size());
  for (size_t i = 0; i < offsets_.size(); ++i) {
    const int64_t end = TableEnd(i);
    if (end >= 0 && end <= span) byEnd.emplace_back(end, i);
  }
  std::sort(byEnd.begin(), byEnd.end(), std::greater<>());
  const uint8_t* data = bytes_->data + first_;
  // The tokenizer's white space, looked up in place: a run may be hundreds
  // of megabytes long.
  const uint8_t* classes = char_class::kTable.data();
  int64_t runFrom = 0;  // [runFrom, runTo) is white, and so no longer than that
  int64_t runTo = -1;
  for (const auto& [end, index] : byEnd) {
    if (end > runTo || end <= runFrom) {
      runTo = end;
      runFrom = end;
      while (runFrom > 0 && (classes[data[runFrom - 1]] & char_class::kWhite) != 0) --runFrom;
    }
    valueEnds_[index] = std::max(offsets_[index], runFrom);
  }
}

// No object is served from the bytes past the last value's end: a stream
// padded after its objects need not keep the padding while it is kept.
void CDecodedObjectStream::DropUnserved() {
  constexpr int64_t kWorthDropping = 64 * 1024;
  int64_t served = 0;
  for (const int64_t end : valueEnds_) served = std::max(served, end);
  const int64_t keep = std::max<int64_t>(int64_t{first_} + served, 1);
  if (bytes_->length - keep < kWorthDropping) return;
  // A failed shrink keeps the larger block, which is still sound.
  auto* block = static_cast<uint8_t*>(std::realloc(bytes_->data, static_cast<size_t>(keep)));
  if (block == nullptr) return;
  bytes_->data = block;
  bytes_->capacity = bytes_->length = static_cast<int32_t>(keep);
  bytes_->position = std::min(bytes_->position, bytes_->length);
}

bool CDecodedObjectStream::Lists(int32_t number) const {
  const auto it = std::lower_bound(byNumber_.begin(), byNumber_.end(), std::make_pair(number, INT32_MIN));
  return it != byNumber_.end() && it->first == number;
}

Status CDecodedObjectStream::Locate(int32_t number, const uint8_t** body, int32_t* size) const {
  if (!tableUsable_) return Status::kSyntax;
  const auto it = std::lower_bound(byNumber_.begin(), byNumber_.end(), std::make_pair(number, INT32_MIN));
  if (it == byNumber_.end() || it->first != number) return tableCut_ ? Status::kSyntax : Status::kRead;
  const size_t index = static_cast<size_t>(it->second);
  const int64_t start = offsets_[index];
  const int64_t end = TableEnd(index);
  if (start < 0 || end < 0 || start > end || end > span_) return Status::kSyntax;
  *body = bytes_->data + first_ + start;
  *size = static_cast<int32_t>(valueEnds_[index] - start);
  return Status::kOk;
}

size_t CDecodedObjectStream::HeldBytes() const {
  return static_cast<size_t>(std::max(bytes_->capacity, bytes_->length)) + numbers_.capacity() * sizeof(int32_t) +
         (offsets_.capacity() + valueEnds_.capacity()) * sizeof(int64_t) + byNumber_.capacity() * sizeof(byNumber_[0]) +
         sizeof(*this);
}

CObjectStreamCache::CObjectStreamCache(size_t maxBytes, size_t maxEntries)
    : maxBytes_(maxBytes), maxEntries_(std::max<size_t>(maxEntries, 1)) {}

std::shared_ptr<const CDecodedObjectStream> CObjectStreamCache::Find(int32_t number, int64_t offset) {
  for (auto it = order_.begin(); it != order_.end(); ++it) {
    if (it->number != number || it->offset != offset) continue;
    order_.splice(order_.begin(), order_, it);
    return order_.front().stream;
  }
  return nullptr;
}

void CObjectStreamCache::EvictTo(size_t bytes, size_t entries) {
  while (!order_.empty() && (heldBytes_ > bytes || order_.size() > entries)) {
    heldBytes_ -= order_.back().bytes;
    order_.pop_back();
  }
}

void CObjectStreamCache::Store(int32_t number, int64_t offset, std::shared_ptr<const CDecodedObjectStream> stream) {
  if (stream == nullptr) return;
  for (auto it = order_.begin(); it != order_.end(); ++it) {
    if (it->number == number && it->offset == offset) {
      heldBytes_ -= it->bytes;
      order_.erase(it);
      break;
    }
  }
  const size_t bytes = stream->HeldBytes();
  if (bytes > maxBytes_) return;
  EvictTo(maxBytes_ - bytes, maxEntries_ - 1);
  order_.push_front(Entry{number, offset, std::move(stream), bytes});
  heldBytes_ += bytes;
}

void CObjectStreamCache::MakeRoomForDecoding() { EvictTo(maxBytes_ / 2, maxEntries_); }

void CObjectStreamCache::Validate(uint64_t stamp) {
  if (stamp == stamp_) return;
  Clear();
  stamp_ = stamp;
}

void CObjectStreamCache::Clear() {
  order_.clear();
  heldBytes_ = 0;
}
