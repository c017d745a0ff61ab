#include "decode/jbig2/bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using jbig2::CJbig2Bitmap;

CJbig2Bitmap Noise(int w, int h, uint32_t seed) {
  CJbig2Bitmap b(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      b.SetPixel(x, y, static_cast<int>((seed >> 16) & 1));
    }
  return b;
}

int Combine(int s, int d, jbig2::COMBINATION_OPERATOR op) {
  switch (op) {
    case jbig2::COMBOP_OR: return s | d;
    case jbig2::COMBOP_AND: return s & d;
    case jbig2::COMBOP_XOR: return s ^ d;
    case jbig2::COMBOP_XNOR: return (s ^ d) ^ 1;
    case jbig2::COMBOP_REPLACE: return s;
  }
  return d;
}

// The composition works a byte at a time; every pixel must still come out as
// combining pixel by pixel gives, at every bit offset, every clipped edge and
// with the pixels outside the placed rectangle left alone.
TEST(Jbig2BitmapTest, ComposeMatchesPixelByPixelAtEveryOffsetAndClip) {
  const CJbig2Bitmap source = Noise(13, 5, 7);
  const jbig2::COMBINATION_OPERATOR ops[] = {jbig2::COMBOP_OR, jbig2::COMBOP_AND, jbig2::COMBOP_XOR,
                                             jbig2::COMBOP_XNOR, jbig2::COMBOP_REPLACE};
  for (jbig2::COMBINATION_OPERATOR op : ops) {
    for (int x = -15; x <= 22; ++x) {
      for (int y : {-6, -2, 0, 3, 8}) {
        CJbig2Bitmap page = Noise(21, 9, 99);
        const CJbig2Bitmap before = page;
        page.Compose(x, y, source, op);
        for (int py = 0; py < 9; ++py)
          for (int px = 0; px < 21; ++px) {
            const bool inside = px >= x && px < x + 13 && py >= y && py < y + 5;
            const int d = before.GetPixel(px, py);
            const int want = inside ? Combine(source.GetPixel(px - x, py - y), d, op) : d;
            ASSERT_EQ(page.GetPixel(px, py), want) << "op " << op << " at " << x << "," << y << " pixel " << px << ","
                                                   << py;
          }
      }
    }
  }
}

}  // namespace
