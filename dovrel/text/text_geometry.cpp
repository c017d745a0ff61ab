#include "text/text_geometry.h"

#include <cmath>
#include <cstdint>

float ApproxHypot(float x, float y) {
  const float ax = std::fabs(x);
  const float ay = std::fabs(y);
  if (ay < 0.01f) return ax;
  if (ax < 0.01f) return ay;
  // Integer parts beyond 31 bits saturate and NaN counts as 0: lengths like
  // that mean nothing here, and the conversion must stay defined.
  const float smaller = ax < ay ? ax : ay;
  int64_t m = 0;
  if (smaller < 2147483647.0f) m = static_cast<int64_t>(smaller);
  else if (smaller >= 2147483647.0f) m = 2147483647;
  return ax + ay - static_cast<float>(m >> 1) - static_cast<float>(m >> 2) + static_cast<float>(m >> 4);
}

float MaxFloat(float a, float b) { return a > b ? a : b; }

void TranslateMatrix(MatrixTD* m, float tx, float ty) {
  m->e += tx * m->a + ty * m->c;
  m->f += tx * m->b + ty * m->d;
}
