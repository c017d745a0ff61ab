#pragma once
// Bounded copies into the fixed-size text fields of the font records.

#include <cstddef>
#include <cstring>
#include <string_view>

// Copies at most N - 1 bytes of text (up to its first NUL), zero-fills the
// rest: the field always ends with a NUL.
template <size_t N>
void CopyFixedField(char (&field)[N], std::string_view text) {
  static_assert(N > 0);
  size_t n = text.size() < N - 1 ? text.size() : N - 1;
  const void* nul = n > 0 ? std::memchr(text.data(), '\0', n) : nullptr;
  if (nul != nullptr) n = static_cast<size_t>(static_cast<const char*>(nul) - text.data());
  if (n > 0) std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, N - n);
}

// The text of a fixed field, up to its NUL or its end.
template <size_t N>
std::string_view FixedFieldText(const char (&field)[N]) {
  const void* nul = std::memchr(field, '\0', N);
  return std::string_view(field, nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - field) : N);
}
