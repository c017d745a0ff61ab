#include "object/object_stream_cache.h"

#include <algorithm>
#include <string>

#include "object/tokenizer.h"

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
  const int64_t span = static_cast<int64_t>(bytes_->length) - first_;
  const int64_t start = offsets_[index];
  int64_t end = span;  // the last object runs to the end of the data
  if (index + 1 < offsets_.size()) {
    end = offsets_[index + 1];
  } else if (tableCut_) {
    return Status::kSyntax;  // its end was to come from a pair that is not there
  }
  if (start < 0 || start > end || end > span) return Status::kSyntax;
  *body = bytes_->data + first_ + start;
  *size = static_cast<int32_t>(end - start);
  return Status::kOk;
}

size_t CDecodedObjectStream::HeldBytes() const {
  return static_cast<size_t>(std::max(bytes_->capacity, bytes_->length)) + numbers_.capacity() * sizeof(int32_t) +
         offsets_.capacity() * sizeof(int64_t) + byNumber_.capacity() * sizeof(byNumber_[0]) + sizeof(*this);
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
