#include "interactive/interactive_types.h"

#include <cstdlib>
#include <new>

namespace {

// By recursion: only when there is no room for the work list.
void FreeActionTree(ActionTD* a) {
  FreeByteBuffer(&a->text);
  FreeByteBuffer(&a->script);
  for (ActionTD& next : a->next) FreeActionTree(&next);
}

}  // namespace

void FreeActionChain(ActionTD* action) {
  if (action == nullptr) return;
  // A work list rather than recursion: chains come from the file. Releases
  // run while a failed allocation unwinds, so this one never throws.
  std::vector<ActionTD*> pending;
  try {
    pending.push_back(action);
    while (!pending.empty()) {
      ActionTD* a = pending.back();
      pending.pop_back();
      FreeByteBuffer(&a->text);
      FreeByteBuffer(&a->script);
      for (ActionTD& next : a->next) pending.push_back(&next);
    }
  } catch (const std::bad_alloc&) {
    FreeActionTree(action);  // a buffer freed already is empty: freeing it again does nothing
  }
}

namespace {

// Appearance items own their buffers apart from the records.
void ReleaseAppearances(WidgetTD* widget) {
  for (std::vector<APInfoTD>* list : {&widget->normal, &widget->rollover, &widget->down}) {
    for (APInfoTD& ap : *list) FreeAppearanceItems(ap.items);
  }
}

template <typename Field>
void ReleaseAppearances(std::deque<Field>* records) {
  for (Field& field : *records) {
    ReleaseAppearances(&field.defaults);
    for (auto& w : field.widgets) ReleaseAppearances(&w.widget);
  }
}

void ReleaseAppearances(std::deque<SignatureFieldTD>* records) {
  for (SignatureFieldTD& field : *records) ReleaseAppearances(&field.widget);
}

}  // namespace

void AcroFormTD::Clear() {
  drFontsCut = false;
  fields.clear();
  convertedFields.clear();
  std::apply(
      [](auto&... kinds) {
        (ReleaseAppearances(&kinds), ...);
        (kinds.clear(), ...);
      },
      records_);
  bytes.Clear();
}

void AcroFormTD::Keep(std::initializer_list<ByteBufferTD*> buffers) {
  for (auto it = buffers.begin(); it != buffers.end(); ++it) {
    try {
      bytes.Adopt(*it);
    } catch (const std::bad_alloc&) {
      // The store took no more: the rest go now rather than without an owner.
      for (auto rest = it + 1; rest != buffers.end(); ++rest) FreeByteBuffer(*rest);
      throw;
    }
  }
}

void FreeFormFields(AcroFormTD* form) {
  if (form != nullptr) form->Clear();
}
