#include "commlet/commlet.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

static_assert(std::endian::native == std::endian::little, "UTF-16LE is the host's char16_t order");

namespace commlet {
namespace {

// Converts all of src from the named character set into at most capacity
// units of out; false when the bytes are invalid, truncated or do not fit.
bool ConvertWith(const char* charset, const char* src, size_t length, char16_t* out, size_t capacity,
                 size_t* written) {
  iconv_t cd = iconv_open("UTF-16LE", charset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char* in = const_cast<char*>(src);
  size_t inLeft = length;
  char* outPtr = reinterpret_cast<char*>(out);
  size_t outLeft = capacity * sizeof(char16_t);
  const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  bool ok = result != static_cast<size_t>(-1) && inLeft == 0;
  if (ok) {
    // Flush any shift state; stateless charsets write nothing here.
    ok = iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1);
  }
  iconv_close(cd);
  if (!ok) return false;
  *written = capacity - outLeft / sizeof(char16_t);
  return true;
}

// Decodes all of src as well-formed UTF-8 into at most capacity units of
// out, as the C library's converter reads it (no overlong forms, no
// surrogates, nothing past U+10FFFF, no sequence cut short); false when it
// is not. Done here because opening that converter loads a module of its
// own, which cost each process more than its whole use.
bool DecodeUtf8(const char* src, size_t length, char16_t* out, size_t capacity, size_t* written) {
  const auto* in = reinterpret_cast<const unsigned char*>(src);
  size_t units = 0;
  for (size_t i = 0; i < length;) {
    const unsigned char lead = in[i];
    char32_t code = 0;
    size_t count = 0;
    char32_t least = 0;  // below it the form is overlong
    if (lead < 0x80) {
      code = lead;
      count = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      code = lead & 0x1F;
      count = 2;
      least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      code = lead & 0x0F;
      count = 3;
      least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      code = lead & 0x07;
      count = 4;
      least = 0x10000;
    } else {
      return false;
    }
    if (count > length - i) return false;
    for (size_t k = 1; k < count; ++k) {
      const unsigned char next = in[i + k];
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    const size_t need = code >= 0x10000 ? 2 : 1;
    if (need > capacity - units) return false;
    if (need == 2) {
      out[units++] = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      out[units++] = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      out[units++] = static_cast<char16_t>(code);
    }
    i += count;
  }
  *written = units;
  return true;
}

}  // namespace

void convert(char16_t* dst, const char* src) {
  if (dst == nullptr || src == nullptr) return;
  const size_t length = std::strlen(src);
  // Converted into scratch first, so a conversion that fails half-way leaves
  // nothing behind in dst.
  std::vector<char16_t> scratch(length + 1, 0);
  size_t units = 0;
  if (!DecodeUtf8(src, length, scratch.data(), length, &units) &&
      !ConvertWith("CP932", src, length, scratch.data(), length, &units)) {
    for (size_t i = 0; i < length; ++i) scratch[i] = static_cast<unsigned char>(src[i]);
    units = length;
  }
  std::memcpy(dst, scratch.data(), units * sizeof(char16_t));
  dst[units] = 0;
}

}  // namespace commlet
