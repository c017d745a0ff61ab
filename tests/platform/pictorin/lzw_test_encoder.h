#pragma once
// A small LZW encoder for tests: produces data in the PDF form (most
// significant bit first, 256 clear, 257 end) or the GIF form (least
// significant bit first, clear = 1 << minCodeSize), with the same code-length
// timing that the decoder expects.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace lzwtest {

struct Form {
  bool msbFirst = true;
  int minCodeSize = 8;
  int earlyChange = 1;
  bool endCode = true;  // write the end-of-data code
};

inline std::vector<uint8_t> Encode(const std::vector<uint8_t>& in, const Form& form) {
  std::vector<uint8_t> out;
  uint32_t acc = 0;
  int accBits = 0;
  auto emit = [&](int code, int len) {
    if (form.msbFirst) {
      acc = (acc << len) | static_cast<uint32_t>(code);
      accBits += len;
      while (accBits >= 8) {
        out.push_back(static_cast<uint8_t>(acc >> (accBits - 8)));
        accBits -= 8;
      }
      acc &= (1u << accBits) - 1u;
    } else {
      acc |= static_cast<uint32_t>(code) << accBits;
      accBits += len;
      while (accBits >= 8) {
        out.push_back(static_cast<uint8_t>(acc & 0xFF));
        acc >>= 8;
        accBits -= 8;
      }
    }
  };
  const int clear = 1 << form.minCodeSize;
  const int minLen = form.minCodeSize + 1;
  int len = minLen;
  int next = clear + 2;
  std::map<std::pair<int, int>, int> dict;
  emit(clear, len);
  int w = -1;
  for (uint8_t c : in) {
    if (w < 0) {
      w = c;
      continue;
    }
    auto it = dict.find({w, c});
    if (it != dict.end()) {
      w = it->second;
      continue;
    }
    emit(w, len);
    dict[{w, c}] = next++;
    // The decoder learns this entry one code later.
    if (next - 1 + form.earlyChange >= (1 << len) && len < 12) ++len;
    if (next >= 4094) {
      emit(clear, len);
      dict.clear();
      next = clear + 2;
      len = minLen;
    }
    w = c;
  }
  if (w >= 0) {
    emit(w, len);
    // The decoder adds the entry for this last code before it reads the end
    // code (unless it is the first code after a clear, where next is small).
    if (next + form.earlyChange >= (1 << len) && len < 12) ++len;
  }
  if (form.endCode) emit(clear + 1, len);
  if (form.msbFirst && accBits > 0) out.push_back(static_cast<uint8_t>(acc << (8 - accBits)));
  if (!form.msbFirst && accBits > 0) out.push_back(static_cast<uint8_t>(acc));
  return out;
}

}  // namespace lzwtest
