#pragma once
// AES (Rijndael with 128-bit blocks), table-driven, with ECB, CBC and
// CFB1 modes.

#include <cstdint>

enum AES_MODE : int32_t { AES_MODE_ECB = 0, AES_MODE_CBC = 1, AES_MODE_CFB1 = 2 };
enum AES_DIRECTION : int32_t { AES_DIR_ENCRYPT = 0, AES_DIR_DECRYPT = 1 };
enum AES_KEY_CODE : int32_t { AES_KEY_128 = 0, AES_KEY_192 = 1, AES_KEY_256 = 2 };

// Results of CAes operations (besides counts of bits or bytes).
enum AES_RESULT : int32_t {
  AES_BAD_MODE = -1,       // Init: mode; PadDecrypt/PadEncrypt: CFB1
  AES_BAD_DIRECTION = -2,
  AES_BAD_KEY_CODE = -3,
  AES_NO_KEY = -4,
  AES_NOT_READY = -5,
  AES_WRONG_DIRECTION = -6,
  AES_BAD_DATA = -7,       // length not a multiple of 16, or bad padding
};

class CAes {
 public:
  CAes() = default;
  ~CAes();

  // 0 or a negative AES_RESULT. A null iv means 16 zero bytes.
  int Init(int32_t mode, int32_t direction, const uint8_t* key, int32_t keyCode,
           const uint8_t* iv);
  // Whole 16-byte blocks of `bits` / 128; answer the bits processed. The
  // CBC chain always starts from the vector given to Init.
  int BlockEncrypt(const uint8_t* input, int32_t bits, uint8_t* output);
  int BlockDecrypt(const uint8_t* input, int32_t bits, uint8_t* output);
  // Adds 1..16 bytes of value p (ECB and CBC); output must hold
  // (bytes / 16 + 1) * 16 bytes. Answers that count.
  int PadEncrypt(const uint8_t* input, int32_t bytes, uint8_t* output);
  // Decrypts and strips the padding; answers the length without it. Output
  // must hold `bytes` bytes.
  int PadDecrypt(const uint8_t* input, int32_t bytes, uint8_t* output);

 private:
  void EncryptBlock(const uint8_t in[16], uint8_t out[16]) const;
  void DecryptBlock(const uint8_t in[16], uint8_t out[16]) const;
  // One ECB or CBC block; chain holds the previous cipher block (the IV at
  // first) and moves on. in and out may be the same.
  void EncryptChained(const uint8_t in[16], uint8_t chain[16], uint8_t out[16]) const;
  void DecryptChained(const uint8_t in[16], uint8_t chain[16], uint8_t out[16]) const;
  // One CFB1 pass over whole blocks; decrypt shifts the input bits in.
  void Cfb1(const uint8_t* input, int32_t blocks, uint8_t* output, bool decrypt) const;

  int32_t state_ = 1;  // 0 ready
  int32_t mode_ = 0;
  int32_t direction_ = 0;
  uint8_t iv_[16] = {};
  uint8_t ivCopy_[16] = {};
  int32_t rounds_ = 0;
  uint32_t roundKeys_[4 * 15] = {};
};
