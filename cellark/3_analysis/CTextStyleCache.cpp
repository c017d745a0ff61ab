/*
 * Finds an item's style among the stored ones, or loads it over the oldest.
 */
#include "3_analysis/CTextStyleCache.h"


// A later miss may overwrite the entry this reference points into.
const std::shared_ptr<CGRDXTextStyle>& CTextStyleCache::StyleFor(const TextItemTD& item) {
  const Entry& recent = entries_[last_];
  if (recent.style.get() != nullptr && CGRDXTextStyle::LoadsAlike(item, recent.source)) return recent.style;
  for (size_t i = 0; i < kEntries; ++i) {
    const Entry& e = entries_[i];
    if (i != last_ && e.style.get() != nullptr && CGRDXTextStyle::LoadsAlike(item, e.source)) {
      last_ = i;
      return e.style;
    }
  }
  Entry& slot = entries_[next_];
  // Runs may still share the replaced style, so a new object is loaded.
  std::shared_ptr<CGRDXTextStyle> fresh = std::make_shared<CGRDXTextStyle>();
  fresh->LoadFromTextItem(item);
  slot.style = fresh;
  slot.source = item;
  last_ = next_;
  next_ = (next_ + 1) % kEntries;
  return slot.style;
}

void CTextStyleCache::Clear() {
  // A null style keeps the entry's leftover source from being compared.
  for (Entry& e : entries_) e.style.reset();
  last_ = 0;
  next_ = 0;
}
