/*
 * Releases the records that the entries of an annotation list point to. FreeAnnotations goes
 * through each entry in two steps: first the buffers and images that only certain subtypes have,
 * then the records, each with its common part by way of FreeRecord. That order matters, because a
 * record is deleted and its pointer cleared in the second step.
 */
#include "interactive/annotation_records.h"

#include "graphics/image_types.h"
#include "interactive/interactive_types.h"

namespace {

void FreeAppearances(std::vector<APInfoTD>* list) {
  // The items are released while the list still holds them; clear() then drops the entries.
  for (APInfoTD& appearance : *list) FreeAppearanceItems(appearance.items);
  list->clear();
}

// Releases what the record owns besides its members, then the record.
template <typename Record>
void FreeRecord(Record** record) {
  // An entry's pointers for other subtypes may be null, so FreeAnnotations can try every one.
  if (*record == nullptr) return;
  // The common part lives inside the record and has to be released before the delete.
  FreeAnnotCommon(&(*record)->common);
  delete *record;
  *record = nullptr;
}

void FreeScreenParts(ScreenAnnotTD* screen) {
  if (screen == nullptr) return;
  AppearanceCharTD& mk = screen->appearance;
  FreeImageData(&mk.normalIcon);
  FreeImageData(&mk.rolloverIcon);
  FreeImageData(&mk.downIcon);
  FreeByteBuffer(&mk.caption);
  FreeByteBuffer(&mk.rolloverCaption);
  FreeByteBuffer(&mk.downCaption);
  FreeByteBuffer(&screen->data);
  for (ActionDescriptionTD& action : screen->actions) FreeByteBuffer(&action.text);
}

}  // namespace

void FreeAnnotCommon(AnnotCommonTD* common) {
  if (common == nullptr) return;
  for (ByteBufferTD* buffer : {&common->modified, &common->title, &common->appearanceState, &common->contents,
                               &common->subject, &common->richContents, &common->defaultStyle, &common->created}) {
    FreeByteBuffer(buffer);
  }
  FreeActionChain(&common->action);
  FreeAppearances(&common->normal);
  FreeAppearances(&common->rollover);
  FreeAppearances(&common->down);
}

void FreeAnnotations(std::vector<AnnotEntryTD>* annotations) {
  if (annotations == nullptr) return;
  for (AnnotEntryTD& annot : *annotations) {
    if (annot.sound != nullptr) FreeByteBuffer(&annot.sound->sound);
    if (annot.fileAttachment != nullptr) {
      FreeByteBuffer(&annot.fileAttachment->fileData);
      FreeByteBuffer(&annot.fileAttachment->fileName);
    }
    if (annot.movie != nullptr) FreeByteBuffer(&annot.movie->movie.data);
    if (annot.threeD != nullptr) FreeByteBuffer(&annot.threeD->view.data);
    // Takes a null screen itself, so no check is needed here as above.
    FreeScreenParts(annot.screen);
    FreeRecord(&annot.text);
    FreeRecord(&annot.sound);
    FreeRecord(&annot.freeText);
    FreeRecord(&annot.stamp);
    FreeRecord(&annot.fileAttachment);
    FreeRecord(&annot.line);
    FreeRecord(&annot.squareCircle);
    FreeRecord(&annot.markup);
    FreeRecord(&annot.movie);
    FreeRecord(&annot.link);
    FreeRecord(&annot.ink);
    FreeRecord(&annot.trapping);
    FreeRecord(&annot.watermark);
    FreeRecord(&annot.threeD);
    FreeRecord(&annot.printerMark);
    FreeRecord(&annot.screen);
    FreeRecord(&annot.caret);
    FreeRecord(&annot.polygon);
  }
  // The records are gone by now, so the entries hold only null record pointers.
  annotations->clear();
}
