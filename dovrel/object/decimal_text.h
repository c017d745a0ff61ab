#pragma once
// The quick, exact reading of short decimal numbers. Plain decimal text
// (digits and at most one point, no exponent) whose digits make an integer
// up to 2^53 with at most 22 of them after the point is that integer, exact
// as a double, over an exact power of ten: the one IEEE division rounds
// correctly, as a full conversion does. Numbers in content streams are
// nearly all of this form.

#include <cstdint>

namespace decimal_text {

inline constexpr double kPowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr int64_t kMostDigits = 19;  // beyond this the integer could overflow

// Runs the digits from p on into *digits and answers where they stop: at
// end when kBounded, else at the first other byte (the NUL that ends the
// text at the latest). A run too long to use wraps; the caller rejects it by
// its count.
template <bool kBounded>
inline const char* TakeDigits(const char* p, const char* end, uint64_t* digits) {
  uint64_t value = *digits;
  for (; !kBounded || p < end; ++p) {
    const unsigned d = static_cast<unsigned>(static_cast<unsigned char>(*p)) - unsigned{'0'};
    if (d > 9) break;
    value = value * 10 + d;
  }
  *digits = value;
  return p;
}

// Digits with at most one point from begin; *stop is where they end. True,
// with *value, when they are of the quick form.
template <bool kBounded>
inline bool ReadDigits(const char* begin, const char* end, const char** stop, double* value) {
  uint64_t digits = 0;
  const char* q = TakeDigits<kBounded>(begin, end, &digits);
  int64_t count = q - begin;
  int64_t fraction = 0;
  if ((!kBounded || q < end) && *q == '.') {
    const char* f = q + 1;
    q = TakeDigits<kBounded>(f, end, &digits);
    fraction = q - f;
    count += fraction;
  }
  *stop = q;
  if (count == 0 || count > kMostDigits) return false;
  if (digits > (uint64_t{1} << 53) || fraction > 22) return false;
  *value = static_cast<double>(digits) / kPowersOfTen[fraction];
  return true;
}

}  // namespace decimal_text

// Text that is exactly [begin, end), no sign: true, with *value what
// ConvertTextToDouble reads from it, when it is of the quick form; false for
// any other text.
[[nodiscard]] inline bool ReadShortDecimal(const char* begin, const char* end, double* value) {
  const char* stop = nullptr;
  double read = 0.0;
  if (!decimal_text::ReadDigits<true>(begin, end, &stop, &read) || stop != end) return false;
  *value = read;
  return true;
}
