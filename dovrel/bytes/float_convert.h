#pragma once
// Narrowing a double to a float without undefined behaviour, for every
// layer that keeps numbers as floats.

// Out of range gives +-infinity, NaN stays NaN.
float ConvertDoubleToFloat(double value);
