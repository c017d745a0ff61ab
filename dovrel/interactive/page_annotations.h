#pragma once
// The page's annotations: the entries handed out (AnnotEntryTD, whose
// layout the API fixes) and everything their kind records hold. The holder
// owns the records, their texts and data, their appearances' items and the
// icons; clearing it, or its end, frees them all at once.

#include <cstddef>
#include <memory>
#include <vector>

#include <dovrel/pdf_annotation.h>

#include "bytes/byte_store.h"

class PageAnnotationsTD {
 public:
  PageAnnotationsTD() = default;
  PageAnnotationsTD(const PageAnnotationsTD&) = delete;
  PageAnnotationsTD& operator=(const PageAnnotationsTD&) = delete;
  PageAnnotationsTD(PageAnnotationsTD&&) noexcept = default;
  PageAnnotationsTD& operator=(PageAnnotationsTD&&) noexcept = default;
  ~PageAnnotationsTD() = default;

  // The entries, in reading order until the page sorts them. Entries put in
  // from elsewhere keep records their maker owns.
  std::vector<AnnotEntryTD> list;

  // A value-initialised record (its defaults apply) set into *slot and owned
  // here. Throws std::bad_alloc, with *slot untouched.
  template <typename Record>
  Record* MakeRecord(Record** slot);

  // The records made since the last call are read: their byte buffers go to
  // the store, so they must not grow or be freed after.
  void KeepBytes();

  // Frees every record and what it holds, and empties the list: entries and
  // views handed out end here.
  void clear();

  size_t size() const { return list.size(); }
  bool empty() const { return list.empty(); }
  AnnotEntryTD& operator[](size_t i) { return list[i]; }
  const AnnotEntryTD& operator[](size_t i) const { return list[i]; }
  AnnotEntryTD& front() { return list.front(); }
  const AnnotEntryTD& front() const { return list.front(); }
  std::vector<AnnotEntryTD>::iterator begin() { return list.begin(); }
  std::vector<AnnotEntryTD>::iterator end() { return list.end(); }
  std::vector<AnnotEntryTD>::const_iterator begin() const { return list.begin(); }
  std::vector<AnnotEntryTD>::const_iterator end() const { return list.end(); }
  void push_back(const AnnotEntryTD& entry) { list.push_back(entry); }

 private:
  // One owned record of any kind: its end releases what the store does not
  // hold (appearance items, icons).
  class HeldRecord {
   public:
    virtual ~HeldRecord() = default;
    virtual void KeepBytes(ByteStore* store) = 0;
    bool kept = false;
  };
  template <typename Record>
  class Held;

  std::vector<std::unique_ptr<HeldRecord>> records_;
  ByteStore bytes_;
};

// ---- implementation of the template ----

namespace annotation_parts {

// Hands the record's byte buffers to the store, and releases its appearance
// items (and a Screen's icons) at its end; one overload per record kind
// whose parts differ.
void KeepRecordBytes(AnnotCommonTD* common, ByteStore* store);
void KeepRecordBytes(SoundAnnotTD* record, ByteStore* store);
void KeepRecordBytes(FileAttachmentAnnotTD* record, ByteStore* store);
void KeepRecordBytes(MovieAnnotTD* record, ByteStore* store);
void KeepRecordBytes(ThreeDAnnotTD* record, ByteStore* store);
void KeepRecordBytes(ScreenAnnotTD* record, ByteStore* store);
template <typename Record>
void KeepRecordBytes(Record* record, ByteStore* store) {
  KeepRecordBytes(&record->common, store);
}
void ReleaseRecordParts(AnnotCommonTD* common);
void ReleaseRecordParts(ScreenAnnotTD* record);
template <typename Record>
void ReleaseRecordParts(Record* record) {
  ReleaseRecordParts(&record->common);
}

}  // namespace annotation_parts

template <typename Record>
class PageAnnotationsTD::Held final : public HeldRecord {
 public:
  ~Held() override { annotation_parts::ReleaseRecordParts(&record); }
  void KeepBytes(ByteStore* store) override { annotation_parts::KeepRecordBytes(&record, store); }
  Record record{};
};

template <typename Record>
Record* PageAnnotationsTD::MakeRecord(Record** slot) {
  auto held = std::make_unique<Held<Record>>();
  Record* record = &held->record;
  records_.push_back(std::move(held));
  *slot = record;
  return record;
}
