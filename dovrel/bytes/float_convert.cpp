/*
 * Sorts out NaN and values beyond the float range first, so the final cast only meets doubles
 * within it.
 */
#include "bytes/float_convert.h"

#include <cmath>
#include <limits>

float ConvertDoubleToFloat(double value) {
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}
