#pragma once
// The values of one dictionary key in file order, a repeated key's every
// value: for readers where each value writes over what the ones before it
// wrote only as far as it reaches (the last value alone would lose the
// rest).

#include <string_view>

#include "object/pdf_value.h"

template <typename Read>
void ForEachValueOf(const PdfValue& dict, std::string_view key, Read read) {
  for (const auto& entry : dict.Entries()) {
    if (entry.key == key) read(entry.value);
  }
}
