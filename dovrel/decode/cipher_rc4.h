#pragma once
// RC4 stream cipher. Encryption and decryption are the same operation.

#include <cstdint>
#include <string>

constexpr int kRc4StateSize = 258;  // 256-byte permutation, then the indices i and j

class CRc4 {
 public:
  CRc4();
  virtual ~CRc4();

  // One-shot: key schedule into a local state, buffer XORed in place.
  static void CryptWithKey(uint8_t* buffer, int32_t length, const uint8_t* key, int32_t keyLength);
  // s becomes n bytes: its first n bytes XORed with the key stream of `key`
  // (a shorter s is zero-extended first; n <= 0 empties it).
  static void CryptString(std::string& s, int32_t n, const std::string& key);
  // Identity permutation, then the 256 swap steps; i = j = 0. A key length
  // of 0 or less leaves the identity.
  static void KeySchedule(const uint8_t* key, int32_t keyLength, uint8_t state[kRc4StateSize]);
  // Generator; i and j live in the state, so calls continue one stream.
  static void Crypt(uint8_t* buffer, int32_t length, uint8_t state[kRc4StateSize]);

 private:
  uint8_t keyed_ = 0;
  uint8_t state_[kRc4StateSize];
};
