#include "decode/cipher_rc4.h"

#include <cstring>
#include <utility>

CRc4::CRc4() { std::memset(state_, 0, sizeof state_); }

CRc4::~CRc4() = default;

void CRc4::KeySchedule(const uint8_t* key, int32_t keyLength, uint8_t state[kRc4StateSize]) {
  for (int i = 0; i < 256; ++i) state[i] = static_cast<uint8_t>(i);
  state[256] = 0;
  state[257] = 0;
  if (key == nullptr || keyLength <= 0) return;
  uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = static_cast<uint8_t>(j + state[i] + key[i % keyLength]);
    std::swap(state[i], state[j]);
  }
}

void CRc4::Crypt(uint8_t* buffer, int32_t length, uint8_t state[kRc4StateSize]) {
  if (buffer == nullptr) return;
  uint8_t i = state[256];
  uint8_t j = state[257];
  for (int32_t n = 0; n < length; ++n) {
    i = static_cast<uint8_t>(i + 1);
    j = static_cast<uint8_t>(j + state[i]);
    std::swap(state[i], state[j]);
    buffer[n] ^= state[static_cast<uint8_t>(state[i] + state[j])];
  }
  state[256] = i;
  state[257] = j;
}

void CRc4::CryptWithKey(uint8_t* buffer, int32_t length, const uint8_t* key, int32_t keyLength) {
  uint8_t state[kRc4StateSize];
  KeySchedule(key, keyLength, state);
  Crypt(buffer, length, state);
  std::memset(state, 0, sizeof state);
}

void CRc4::CryptString(std::string& s, int32_t n, const std::string& key) {
  if (n <= 0) {
    s.clear();
    return;
  }
  s.resize(static_cast<size_t>(n), '\0');
  CryptWithKey(reinterpret_cast<uint8_t*>(s.data()), n,
               reinterpret_cast<const uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
}
