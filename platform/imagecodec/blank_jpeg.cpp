#include "imagecodec/blank_jpeg.h"

#include <cstddef>
#include <initializer_list>
#include <new>

namespace imagecodec {

namespace {

// Appends bytes one by one (an initializer-list insert trips GCC 12's
// overflow warning at -O2).
void Put(std::vector<uint8_t>* out, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) out->push_back(b);
}

// libjpeg's largest side.
constexpr uint32_t kMaxSide = 65500;

void Put16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v >> 8));
  out->push_back(static_cast<uint8_t>(v));
}

void Marker(std::vector<uint8_t>* out, uint8_t code, uint32_t length) {
  Put(out, {0xFF, code});
  Put16(out, length);
}

}  // namespace

bool WriteBlankJpeg(uint32_t width, uint32_t height, int32_t components, std::vector<uint8_t>* out) {
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;
  if (components != 1 && components != 3 && components != 4) return false;
  const uint32_t n = static_cast<uint32_t>(components);
  try {
    out->clear();
    Put(out, {0xFF, 0xD8});
    if (components == 4) {
      // Adobe's marker, as libjpeg writes for CMYK: no colour transform.
      Marker(out, 0xEE, 14);
      Put(out, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 0});
    } else {
      Marker(out, 0xE0, 16);
      Put(out, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    }
    Marker(out, 0xDB, 67);  // one quantisation table of ones
    out->push_back(0);
    out->insert(out->end(), 64, 1);
    Marker(out, 0xC0, 8 + 3 * n);  // baseline frame, every component 1 x 1 on table 0
    out->push_back(8);
    Put16(out, height);
    Put16(out, width);
    out->push_back(static_cast<uint8_t>(n));
    for (uint32_t c = 1; c <= n; ++c) Put(out, {static_cast<uint8_t>(c), 0x11, 0});
    // Huffman tables of one one-bit code each: a DC difference of 0, and the
    // end of block. A block is then the bits "00".
    Marker(out, 0xC4, 2 + 2 * 18);
    for (uint8_t tableClass : {0x00, 0x10}) {
      out->push_back(tableClass);
      out->push_back(1);
      out->insert(out->end(), 15, 0);
      out->push_back(0);
    }
    Marker(out, 0xDA, 6 + 2 * n);
    out->push_back(static_cast<uint8_t>(n));
    for (uint32_t c = 1; c <= n; ++c) Put(out, {static_cast<uint8_t>(c), 0x00});
    Put(out, {0, 63, 0});
    const uint64_t blocks = static_cast<uint64_t>((width + 7) / 8) * ((height + 7) / 8) * n;
    const uint64_t bits = blocks * 2;
    out->insert(out->end(), static_cast<size_t>(bits / 8), 0);
    // The last byte's unused bits are ones, as the coding asks.
    if (bits % 8 != 0) out->push_back(static_cast<uint8_t>(0xFF >> (bits % 8)));
    Put(out, {0xFF, 0xD9});
  } catch (const std::bad_alloc&) {
    out->clear();
    return false;
  }
  return true;
}

}  // namespace imagecodec
