/*
 * Moves the byte buffers of annotation records into one shared store and frees the parts that
 * store does not take. KeepBytes sends each new record to the KeepRecordBytes overload for its
 * kind, which passes the common part on and then adds its own buffers. ReleaseRecordParts runs as
 * a record ends, for appearance items and a screen's icons.
 */
#include "interactive/page_annotations.h"

#include "graphics/image_types.h"
#include "interactive/action_reader.h"

// With five records, the first three kept, the walk takes the fifth, then the fourth, and stops at
// the third.
void PageAnnotationsTD::KeepBytes() {
  // Only the newest records can be unkept: every read ends with this call.
  for (auto it = records_.rbegin(); it != records_.rend() && !(*it)->kept; ++it) {
    (*it)->kept = true;  // first: a store that cannot grow must not be handed a buffer twice
    (*it)->KeepBytes(&bytes_);
  }
}

void PageAnnotationsTD::clear() {
  // Entries go first, since they can point at the records freed next.
  list.clear();
  records_.clear();
  bytes_.Clear();
}

namespace annotation_parts {

// Overload choice prefers this plain function to the template, which would look for a further
// common member inside the common part.
void KeepRecordBytes(AnnotCommonTD* common, ByteStore* store) {
  for (ByteBufferTD* buffer : {&common->modified, &common->title, &common->appearanceState, &common->contents,
                               &common->subject, &common->richContents, &common->defaultStyle, &common->created}) {
    store->Adopt(buffer);
  }
  KeepActionChainBytes(&common->action, store);
}

void KeepRecordBytes(SoundAnnotTD* record, ByteStore* store) {
  KeepRecordBytes(&record->common, store);
  store->Adopt(&record->sound);
}

void KeepRecordBytes(FileAttachmentAnnotTD* record, ByteStore* store) {
  KeepRecordBytes(&record->common, store);
  store->Adopt(&record->fileName);
  store->Adopt(&record->fileData);
}

void KeepRecordBytes(MovieAnnotTD* record, ByteStore* store) {
  KeepRecordBytes(&record->common, store);
  store->Adopt(&record->movie.data);
}

void KeepRecordBytes(ThreeDAnnotTD* record, ByteStore* store) {
  KeepRecordBytes(&record->common, store);
  store->Adopt(&record->view.data);
}

void KeepRecordBytes(ScreenAnnotTD* record, ByteStore* store) {
  KeepRecordBytes(&record->common, store);
  AppearanceCharTD& mk = record->appearance;
  for (ByteBufferTD* buffer : {&mk.caption, &mk.rolloverCaption, &mk.downCaption, &record->data}) store->Adopt(buffer);
  for (ActionDescriptionTD& action : record->actions) store->Adopt(&action.text);
}

void ReleaseRecordParts(AnnotCommonTD* common) {
  // The items' buffers are the appearance's own; the APInfoTD ends with the record.
  for (std::vector<APInfoTD>* list : {&common->normal, &common->rollover, &common->down}) {
    for (APInfoTD& appearance : *list) FreeAppearanceItems(appearance.items);
  }
}

void ReleaseRecordParts(ScreenAnnotTD* record) {
  ReleaseRecordParts(&record->common);
  AppearanceCharTD& mk = record->appearance;
  // The store is never given the icons, so their image data must end with the record.
  for (ImgTD* icon : {&mk.normalIcon, &mk.rolloverIcon, &mk.downIcon}) FreeImageData(icon);
}

}  // namespace annotation_parts
