#pragma once
// Tests look at a parsed dictionary as the parser left it: the first or the
// last value written under a key (readers use the resolving lookups).

#include <string_view>

#include "object/pdf_value.h"

namespace testkit {

inline const PdfValue* FirstEntry(const PdfValue& dict, std::string_view key) {
  for (const auto& entry : dict.Entries()) {
    if (entry.key == key) return &entry.value;
  }
  return nullptr;
}

inline const PdfValue* LastEntry(const PdfValue& dict, std::string_view key) {
  const PdfValue* last = nullptr;
  for (const auto& entry : dict.Entries()) {
    if (entry.key == key) last = &entry.value;
  }
  return last;
}

}  // namespace testkit
