/*
 * Appends little-endian values to one growing byte buffer and frames them as EMF records. Begin
 * notes where the record starts and leaves a zero size; End pads the record and writes the true
 * size there. Only one record can be open at a time, since a second Begin moves start_.
 */
#include "metaquill/emf_records.h"

#include <cstring>

namespace metaquill {

void EmfRecordList::Begin(uint32_t type) {
  start_ = bytes_.size();
  recordUnheld_ = 0;
  U32(type);
  U32(0);  // size, filled by End
}

void EmfRecordList::U16(uint16_t v) {
  bytes_.push_back(uint8_t(v));
  bytes_.push_back(uint8_t(v >> 8));
}

void EmfRecordList::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
}

void EmfRecordList::F32(float v) {
  uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  U32(bits);
}

void EmfRecordList::Rect(const RectL& r) {
  I32(r.left);
  I32(r.top);
  I32(r.right);
  I32(r.bottom);
}

void EmfRecordList::Raw(const uint8_t* data, size_t size) {
  if (size > 0) bytes_.insert(bytes_.end(), data, data + size);
}

bool EmfRecordList::End() {
  while (RecordOffset() % 4 != 0) bytes_.push_back(0);
  const uint64_t size = RecordOffset();
  // A record that is too large keeps its zero size and is not counted. failed_ then stays set
  // until Clear, so a caller may ignore this result and ask Failed later.
  if (size > kMaxEmfBytes) {
    failed_ = true;
    return false;
  }
  for (int i = 0; i < 4; ++i) bytes_[start_ + 4 + i] = uint8_t(size >> (8 * i));
  ++count_;
  return true;
}

void EmfRecordList::Simple(uint32_t type) {
  Begin(type);
  (void)End();
}

void EmfRecordList::OneWord(uint32_t type, uint32_t value) {
  Begin(type);
  U32(value);
  (void)End();
}

void EmfRecordList::PointRecord(uint32_t type, PointL p) {
  Begin(type);
  Point(p);
  (void)End();
}

void EmfRecordList::Clear() {
  bytes_.clear();
  start_ = 0;
  unheld_ = 0;
  recordUnheld_ = 0;
  count_ = 0;
  failed_ = false;
}

}  // namespace metaquill
