#pragma once
// Every limit of the graphics layer in one place: what each bounds and why.
// A colour space, function or shading past one of them is refused or read in
// part as its comment says; the page goes on.

#include <cstddef>
#include <cstdint>

// Arrays and dictionaries nested in one colour-space value; a parsed value
// is bounded already, this bounds the walk's recursion on its own.
constexpr int32_t kMaxSpaceNesting = 64;

// Spaces read while reading a space (Separation alternates, Pattern bases),
// one inside the other: a file can chain any number of distinct objects so,
// and each costs a level of the stack.
constexpr int32_t kMaxNestedSpaces = 32;

// Separation alternates and Pattern underlying spaces lead to other spaces;
// a chain that leads back to itself ends here.
constexpr int32_t kMaxConversionDepth = 8;

// PDF allows at most this many colorants in one DeviceN space.
constexpr int32_t kMaxDeviceNColorants = 32;

// Distinct pixel values kept for reuse; pixels past that are still
// converted, one call each, so the cache cannot grow with a hostile image.
constexpr size_t kMaxCachedTintKeys = 65536;

// Bounds of what a function may declare; larger functions are not evaluated.
constexpr int32_t kMaxFunctionInputs = 16;
constexpr int32_t kMaxFunctionOutputs = 32;
// Stitching functions nest at most this deep (reading and evaluating).
constexpr int32_t kMaxFunctionDepth = 8;

// Arrays of a function dictionary hold at most this many numbers; more would
// be no function we can evaluate.
constexpr size_t kMaxArrayValues = 4096;
// Sub-functions of one stitching function.
constexpr size_t kMaxSubFunctions = 256;

// Functions of one shading (one per colour component at most).
constexpr size_t kMaxShadingFunctions = 32;

// PostScript calculator procedures nest at most this deep; a deeper program is refused.
constexpr int32_t kMaxCalculatorNesting = 100;

// The calculator's operand stack holds at most this many values; a run that would push
// beyond it fails.
constexpr int32_t kMaxCalculatorStack = 1000;

// A calculator program of more steps than this is refused (real programs are short).
constexpr int32_t kMaxCalculatorSteps = 1 << 18;
