/*
 * Owns the document's fonts in list order and finds them by object number or by name. The object
 * index is kept in step with each change to the list, whereas the name index is filled on demand
 * by FontsNamed and dropped or patched when fonts leave or are renamed. Both map a key to list
 * positions in ascending order, so removing a font from the middle means renumbering. Code that
 * changes a font's object number or names has to go through SetLastObject or call Renamed, or the
 * indexes go stale.
 */
#include "text/font_list.h"

#include <algorithm>

#include "text/font_types.h"

// These are defaulted here because destroying the owned fonts needs the complete FontTD type.
FontListTD::FontListTD() = default;
FontListTD::~FontListTD() = default;
FontListTD::FontListTD(FontListTD&&) noexcept = default;
FontListTD& FontListTD::operator=(FontListTD&&) noexcept = default;

namespace {

// Object number in the upper 32 bits, generation in the lower: object 12, generation 0 gives
// 0x0000000C00000000. The casts through uint32_t stop a negative generation from spreading its
// sign bits over the object number.
uint64_t ObjectKey(int32_t objectNumber, int32_t generation) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(objectNumber)) << 32) | static_cast<uint32_t>(generation);
}

}  // namespace

// Room in the index is made before the font is listed, so that a failure
// leaves both as they were.
void FontListTD::push_back(std::unique_ptr<FontTD>&& font) {
  std::vector<int32_t>* slot = nullptr;
  if (font != nullptr && font->objectNumber > 0) {
    slot = &byObject_[ObjectKey(font->objectNumber, font->generation)];
    slot->reserve(slot->size() + 1);
  }
  fonts_.push_back(std::move(font));
  // The new position is the highest in the list, so appending keeps the slot ascending, and the
  // room reserved above means this cannot throw.
  if (slot != nullptr) slot->push_back(static_cast<int32_t>(fonts_.size() - 1));
}

// The list must not be empty. Both indexes are cleaned while the font still exists, since its
// object number is read from it.
void FontListTD::pop_back() {
  UnindexFont(fonts_.size() - 1);
  // Equal sizes mean the last font has been name-indexed; otherwise there is nothing to undo.
  if (indexedNames_.size() == fonts_.size()) {
    UnindexNames(fonts_.size() - 1);
    indexedNames_.pop_back();
  }
  fonts_.pop_back();
}

void FontListTD::clear() {
  fonts_.clear();
  byObject_.clear();
  byName_.clear();
  indexedNames_.clear();
}

void FontListTD::IndexNames(size_t index) const {
  const FontTD* font = fonts_[index].get();
  std::pair<std::string, std::string> names;
  if (font != nullptr) {
    // The match name is listed even when empty, so such fonts are found under the empty name.
    names.first = font->matchName;
    // An empty resource name names nothing; one equal to the match name is listed once.
    if (!font->resourceName.empty() && font->resourceName != font->matchName) names.second = font->resourceName;
  }
  // Noted first: a failure part way is undone through them.
  indexedNames_[index] = names;
  const auto add = [this, index](const std::string& name) {
    std::vector<int32_t>& slot = byName_[name];
    slot.insert(std::lower_bound(slot.begin(), slot.end(), static_cast<int32_t>(index)), static_cast<int32_t>(index));
  };
  if (font != nullptr) {
    add(names.first);
    if (!names.second.empty()) add(names.second);
  }
}

// Uses the names noted at indexing time, because the font's own may have changed since. Names or
// positions that never got in are passed over, which lets this undo a half-finished IndexNames.
void FontListTD::UnindexNames(size_t index) const {
  const FontTD* font = fonts_[index].get();
  if (font == nullptr) return;
  const std::pair<std::string, std::string>& names = indexedNames_[index];
  const auto drop = [this, index](const std::string& name) {
    const auto found = byName_.find(name);
    if (found == byName_.end()) return;
    std::vector<int32_t>& slot = found->second;
    const auto at = std::lower_bound(slot.begin(), slot.end(), static_cast<int32_t>(index));
    if (at != slot.end() && *at == static_cast<int32_t>(index)) slot.erase(at);
    if (slot.empty()) byName_.erase(found);
  };
  drop(names.first);
  if (!names.second.empty()) drop(names.second);
}

// Gives the positions of fonts with this match or resource name, lowest first. Though const, it
// updates the index, and the reference it returns points into that index, so use it before the
// list or a font's names change.
const std::vector<int32_t>& FontListTD::FontsNamed(const std::string& name) const {
  static const std::vector<int32_t> kNone;
  if (indexedNames_.size() > fonts_.size()) {  // a font was taken out: start again
    byName_.clear();
    indexedNames_.clear();
  }
  // Only fonts added since the last look are indexed: with 5 fonts and 3 indexed, positions 3 and
  // 4 are done now.
  while (indexedNames_.size() < fonts_.size()) {
    const size_t index = indexedNames_.size();
    // IndexNames writes into this entry, so it must exist first; on failure it is removed again to
    // keep the count equal to the fonts fully indexed.
    indexedNames_.emplace_back();
    try {
      IndexNames(index);
    } catch (...) {
      UnindexNames(index);
      indexedNames_.pop_back();
      throw;
    }
  }
  const auto found = byName_.find(name);
  return found == byName_.end() ? kNone : found->second;
}

// To be called after a font's names have changed; the old ones are still in indexedNames_.
void FontListTD::Renamed(const FontTD* font) {
  // The font being read lies near the end of the list.
  for (size_t i = fonts_.size(); i > 0; --i) {
    if (fonts_[i - 1].get() != font) continue;
    if (i > indexedNames_.size()) return;  // not indexed yet
    UnindexNames(i - 1);
    try {
      IndexNames(i - 1);
    } catch (...) {
      // Without room the names are indexed again from the start on the next look.
      byName_.clear();
      indexedNames_.clear();
    }
    return;
  }
}

void FontListTD::IndexFont(size_t index) {
  const FontTD* font = fonts_[index].get();
  if (font == nullptr || font->objectNumber <= 0) return;
  std::vector<int32_t>& slot = byObject_[ObjectKey(font->objectNumber, font->generation)];
  const auto at = std::lower_bound(slot.begin(), slot.end(), static_cast<int32_t>(index));
  slot.insert(at, static_cast<int32_t>(index));
}

// Must run before the font's object number changes or the font is moved out, as the key is
// computed from the font itself.
void FontListTD::UnindexFont(size_t index) {
  const FontTD* font = fonts_[index].get();
  if (font == nullptr || font->objectNumber <= 0) return;
  const auto found = byObject_.find(ObjectKey(font->objectNumber, font->generation));
  if (found == byObject_.end()) return;
  std::vector<int32_t>& slot = found->second;
  const auto at = std::lower_bound(slot.begin(), slot.end(), static_cast<int32_t>(index));
  if (at != slot.end() && *at == static_cast<int32_t>(index)) slot.erase(at);
  if (slot.empty()) byObject_.erase(found);
}

void FontListTD::SetLastObject(int32_t objectNumber, int32_t generation) {
  if (fonts_.empty() || fonts_.back() == nullptr) return;
  FontTD* font = fonts_.back().get();
  if (font->objectNumber == objectNumber && font->generation == generation) return;
  if (objectNumber > 0) {
    // The last index sorts last: room first, as in push_back.
    std::vector<int32_t>& slot = byObject_[ObjectKey(objectNumber, generation)];
    slot.reserve(slot.size() + 1);
  }
  // The old key is removed before the fields change, and the new one added after. IndexFont then
  // finds its slot with room already made, so nothing fails half way.
  UnindexFont(fonts_.size() - 1);
  font->objectNumber = objectNumber;
  font->generation = generation;
  IndexFont(fonts_.size() - 1);
}

int32_t FontListTD::FindByObject(int32_t objectNumber, int32_t generation) const {
  // Numbers of 0 or less are not in the index, so these fonts are found by walking the list.
  if (objectNumber <= 0) {
    for (size_t i = 0; i < fonts_.size(); ++i) {
      const FontTD* font = fonts_[i].get();
      if (font != nullptr && font->objectNumber == objectNumber && font->generation == generation) {
        return static_cast<int32_t>(i);
      }
    }
    return 0;
  }
  const auto found = byObject_.find(ObjectKey(objectNumber, generation));
  // The front is the earliest font read from that object. A slot may be empty after a failed
  // push_back. No match also gives 0, the same answer as a match at the first position.
  return found == byObject_.end() || found->second.empty() ? 0 : found->second.front();
}

std::unique_ptr<FontTD> FontListTD::Take(const FontTD* font) {
  const auto at = std::find_if(fonts_.begin(), fonts_.end(),
                               [font](const std::unique_ptr<FontTD>& held) { return held.get() == font; });
  if (at == fonts_.end()) return nullptr;
  const auto index = static_cast<int32_t>(at - fonts_.begin());
  // Has to come before the move below, which leaves a null pointer in the list.
  UnindexFont(static_cast<size_t>(index));
  std::unique_ptr<FontTD> taken = std::move(*at);
  fonts_.erase(at);
  // The followers moved up one (no allocation: this runs on clean-up paths).
  for (auto& entry : byObject_) {
    for (int32_t& i : entry.second) {
      // Taking position 4 turns a slot of 1, 6 into 1, 5; the order within each slot is unchanged.
      if (i > index) --i;
    }
  }
  // The names are indexed again on the next look.
  byName_.clear();
  indexedNames_.clear();
  return taken;
}
