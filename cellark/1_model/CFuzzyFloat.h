#pragma once
// The tolerant float that holds every coordinate, size and distance of the
// converter. Values within 0.01 of each other compare equal; the difference
// is formed in double precision so that it is not rounded before the test.

#include <cmath>

class CFuzzyFloat {
 public:
  // The single-precision float nearest to 0.01 (bits 3C23D70A).
  static constexpr float kTolerance = 0.01f;

  constexpr CFuzzyFloat() = default;
  constexpr CFuzzyFloat(float value) : value_(value) {}  // NOLINT: a plain float is a fuzzy float

  constexpr float Value() const { return value_; }

  CFuzzyFloat& operator+=(CFuzzyFloat other) {
    value_ += other.value_;
    return *this;
  }
  CFuzzyFloat& operator-=(CFuzzyFloat other) {
    value_ -= other.value_;
    return *this;
  }

 private:
  float value_ = 0.0f;
};
static_assert(sizeof(CFuzzyFloat) == 4, "one float, nothing else");

// a - b in at least double precision.
inline double FuzzyDifference(CFuzzyFloat a, CFuzzyFloat b) {
  return static_cast<double>(a.Value()) - static_cast<double>(b.Value());
}

// Comparisons (false when either side is NaN).
inline bool operator==(CFuzzyFloat a, CFuzzyFloat b) {
  return std::fabs(FuzzyDifference(a, b)) <= static_cast<double>(CFuzzyFloat::kTolerance);
}
inline bool operator<(CFuzzyFloat a, CFuzzyFloat b) {
  return FuzzyDifference(a, b) < -static_cast<double>(CFuzzyFloat::kTolerance);
}
inline bool operator>(CFuzzyFloat a, CFuzzyFloat b) {
  return FuzzyDifference(a, b) > static_cast<double>(CFuzzyFloat::kTolerance);
}

// Arithmetic in single precision; an int operand is converted to float.
inline CFuzzyFloat operator+(CFuzzyFloat a, CFuzzyFloat b) { return a.Value() + b.Value(); }
inline CFuzzyFloat operator-(CFuzzyFloat a, CFuzzyFloat b) { return a.Value() - b.Value(); }
inline CFuzzyFloat operator*(CFuzzyFloat a, CFuzzyFloat b) { return a.Value() * b.Value(); }
inline CFuzzyFloat operator/(CFuzzyFloat a, float b) { return a.Value() / b; }
inline CFuzzyFloat operator/(CFuzzyFloat a, int b) { return a.Value() / static_cast<float>(b); }
inline CFuzzyFloat operator/(CFuzzyFloat a, double b) { return a.Value() / static_cast<float>(b); }
inline CFuzzyFloat operator-(CFuzzyFloat a) { return -a.Value(); }

inline CFuzzyFloat FuzzyAbs(CFuzzyFloat a) { return std::fabs(a.Value()); }

// 0 when the value is within the tolerance of 0.
inline CFuzzyFloat FuzzySnapZero(CFuzzyFloat a) {
  return std::fabs(static_cast<double>(a.Value())) < static_cast<double>(CFuzzyFloat::kTolerance) ? 0.0f
                                                                                                   : a.Value();
}

// For two values within the tolerance the minimum answers its first operand
// and the maximum its second.
inline CFuzzyFloat FuzzyMin(CFuzzyFloat a, CFuzzyFloat b) { return a > b ? b : a; }
inline CFuzzyFloat FuzzyMax(CFuzzyFloat a, CFuzzyFloat b) { return a > b ? a : b; }
