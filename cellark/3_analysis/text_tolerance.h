#pragma once
// Tolerant comparisons of the text analysis, written once over CFuzzyFloat so
// every rule of the form "a - b < -0.01" reads the same everywhere.

#include <cmath>
#include <functional>

#include "3_analysis/RulingTolerance.h"
#include "1_model/CGRDXMeta.h"


// a < b, a > b, a == b within the tolerance (a comparison with NaN is false).
inline bool FLt(float a, float b) { return CFuzzyFloat(a) < CFuzzyFloat(b); }
inline bool FGt(float a, float b) { return CFuzzyFloat(a) > CFuzzyFloat(b); }
inline bool FEq(float a, float b) { return CFuzzyFloat(a) == CFuzzyFloat(b); }
// a <= b and a >= b: below or equal within the tolerance, above or equal.
// "d < -tol or |d| <= tol" is "d <= tol" (and false for NaN, as both parts
// are), tested once on the difference: the run maps call these many times.
inline bool FLe(float a, float b) { return FuzzyDifference(a, b) <= static_cast<double>(CFuzzyFloat::kTolerance); }
inline bool FGe(float a, float b) { return FuzzyDifference(a, b) >= -static_cast<double>(CFuzzyFloat::kTolerance); }
inline float FMin(float a, float b) { return Val(FuzzyMin(CFuzzyFloat(a), CFuzzyFloat(b))); }
inline float FMax(float a, float b) { return Val(FuzzyMax(CFuzzyFloat(a), CFuzzyFloat(b))); }

// A gap between two texts wider than this, in sizes of the font, beyond the
// spacing of the letters beside it, is a word gap. Measured over the
// corpus's table PDFs against pdftotext's words: every pair of runs up to
// 0.1 sizes apart it reads as one word, from 0.125 on as two (about 500
// pairs between 0.125 and 0.2, the font's own space, were glued). Kerning
// stays below it; letter-spaced capitals ("M A R", 0.17 sizes, with 0.09
// between the others) are judged after their spacing is taken off.
constexpr float kWordGapSizes = 0.12f;

// Magnitudes below 0.01 are taken as 0.
inline float Snap(float v) { return std::fabs(v) < 0.01f ? 0.0f : v; }

// Order of the start maps: keys within 0.01 of each other are one key.
struct FuzzyKeyLess {
  bool operator()(float a, float b) const { return FLt(a, b); }
};

// Raises the internal error of the text analysis.
[[noreturn]] inline void ThrowTextError(int line) { ThrowErr(5, "CGRDXText", line); }

