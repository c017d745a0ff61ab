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

}  // namespace

void convert(char16_t* dst, const char* src) {
  if (dst == nullptr || src == nullptr) return;
  const size_t length = std::strlen(src);
  // Converted into scratch first, so a conversion that fails half-way leaves
  // nothing behind in dst.
  std::vector<char16_t> scratch(length + 1, 0);
  size_t units = 0;
  if (!ConvertWith("UTF-8", src, length, scratch.data(), length, &units) &&
      !ConvertWith("CP932", src, length, scratch.data(), length, &units)) {
    for (size_t i = 0; i < length; ++i) scratch[i] = static_cast<unsigned char>(src[i]);
    units = length;
  }
  std::memcpy(dst, scratch.data(), units * sizeof(char16_t));
  dst[units] = 0;
}

}  // namespace commlet
