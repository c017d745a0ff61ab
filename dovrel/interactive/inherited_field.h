#pragma once
// What the fields above a field (and, for some keys, the form) hand down
// to it: entries a field without its own takes from the nearest node above
// that has them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "object/object_resolver.h"

// The inheritable entries besides FT and Ff. DA and Q come last from the
// AcroForm dictionary itself.
enum class InheritedKey : uint8_t { kV, kDV, kMaxLen, kDA, kQ };
constexpr std::array<std::string_view, 5> kInheritedKeys = {"V", "DV", "MaxLen", "DA", "Q"};

struct InheritedFieldTD {
  std::string type;     // FT, without its slash; empty for none
  bool hasFlags = false;
  int32_t flags = 0;    // Ff
  // By InheritedKey: the nearest dictionary above that holds the entry
  // (held, so it stays valid); null for none.
  std::array<ResolvedValue, kInheritedKeys.size()> holders;

  const ResolvedValue& HolderOf(InheritedKey key) const { return holders[static_cast<size_t>(key)]; }
};
