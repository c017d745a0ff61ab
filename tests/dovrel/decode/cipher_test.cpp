/*
 * Checks the MD5, RC4, AES and SHA-256 code against published vectors and against itself. Inputs
 * and results pass through two small hex helpers, so that a mismatch prints as readable text.
 * Beyond the vectors, the tests pin down the calling rules: which state carries over between
 * calls, which calls start afresh, how output is cut to a requested size, and which code each bad
 * argument or wrong order of calls returns.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "decode/cipher_aes.h"
#include "decode/cipher_md5.h"
#include "decode/cipher_rc4.h"
#include "decode/cipher_sha256.h"

namespace {

// Reads two digits at a time, so "0a1" gives one byte and the odd last digit is dropped. std::stoi
// throws if a pair does not start with a hex digit.
std::vector<uint8_t> Hex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Writes the high half of each byte first and in lower case, the form the expected strings use:
// 0xAB becomes "ab".
std::string ToHex(const uint8_t* p, size_t n) {
  static const char* kDigits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  return s;
}

// Goes by size() and not by a terminator, because a raw digest or cipher text may contain zero
// bytes.
std::string ToHex(const std::string& s) {
  return ToHex(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

}  // namespace

TEST(CipherMd5, Rfc1321Vectors) {
  struct Case {
    const char* input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "0",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // One object serves all the cases, so a digest must not depend on what was hashed before it.
  CMd5 md5;
  for (const auto& c : cases) {
    std::string out;
    md5.DigestToString(c.input, out, 16);
    EXPECT_EQ(ToHex(out), c.digest) << c.input;
    uint8_t buf[16] = {};
    // The length parameter is narrowed to 16 bits here; the longest input has 80 characters, so
    // nothing is lost.
    md5.DigestToBuffer(reinterpret_cast<const uint8_t*>(c.input),
                       static_cast<uint16_t>(std::strlen(c.input)), buf, 16);
    EXPECT_EQ(ToHex(buf, 16), c.digest) << c.input;
  }
}

TEST(CipherMd5, TruncatedDigestsAndPiecewiseUpdate) {
  CMd5 md5;
  std::string out;
  md5.DigestToString("abc", out, 5);
  EXPECT_EQ(ToHex(out), "900150983c");
  // Asking for more than MD5 produces gives the full 16 bytes, without filler up to 20.
  md5.DigestToString("abc", out, 20);
  EXPECT_EQ(out.size(), 16u);
  // The 0xee filler shows where writing stops: 5 digest bytes, then three bytes that must still be
  // ee.
  uint8_t buf[8] = {0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee};
  md5.DigestToBuffer(reinterpret_cast<const uint8_t*>("abc"), 3, buf, 5);
  EXPECT_EQ(ToHex(buf, 8), "900150983ceeeeee");

  // Feeding a message in uneven slices across block borders gives the same digest.
  std::string msg(200, 'x');
  // The cast wraps the values, so the message contains zero bytes and bytes above 127 as well.
  for (size_t i = 0; i < msg.size(); ++i) msg[i] = static_cast<char>(i * 7);
  std::string whole;
  md5.DigestToString(msg, whole, 16);
  Md5ContextTD ctx;
  CMd5::Init(&ctx);
  const auto* p = reinterpret_cast<const uint8_t*>(msg.data());
  // The slices end at 1, 64, 134 and 200. The second fills the first 64-byte block exactly, the
  // third completes another block and leaves 6 bytes over, and the last starts from that partly
  // filled block.
  CMd5::Update(&ctx, p, 1);
  CMd5::Update(&ctx, p + 1, 63);
  CMd5::Update(&ctx, p + 64, 70);
  CMd5::Update(&ctx, p + 134, 66);
  uint8_t digest[16];
  CMd5::Final(&ctx, digest);
  EXPECT_EQ(ToHex(digest, 16), ToHex(whole));
}

TEST(CipherRc4, KnownStreamsAndRoundTrip) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"Key", "Plaintext", "bbf316e8d940af0ad3"},
      {"Wiki", "pedia", "1021bf0420"},
      {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
  };
  for (const auto& c : cases) {
    std::string s = c.plain;
    CRc4::CryptString(s, static_cast<int32_t>(s.size()), c.key);
    EXPECT_EQ(ToHex(s), c.cipher);
    // RC4 XORs the data with a key stream, so the same operation with the same key decrypts. This
    // call builds its own key schedule, so it starts at the beginning of the stream and restores
    // the plain text.
    CRc4::CryptWithKey(reinterpret_cast<uint8_t*>(s.data()), static_cast<int32_t>(s.size()),
                       reinterpret_cast<const uint8_t*>(c.key),
                       static_cast<int32_t>(std::strlen(c.key)));
    EXPECT_EQ(s, c.plain);
  }
  // Two calls on halves continue one key stream.
  std::vector<uint8_t> data(100);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> whole = data;
  const uint8_t key[] = {1, 2, 3, 4, 5};
  CRc4::CryptWithKey(whole.data(), 100, key, 5);
  uint8_t state[kRc4StateSize];
  // The state is set up once and then passed to both Crypt calls. Scheduling the key again between
  // them would restart the stream at byte 37, and the second part would no longer match the single
  // call over 100 bytes.
  CRc4::KeySchedule(key, 5, state);
  CRc4::Crypt(data.data(), 37, state);
  CRc4::Crypt(data.data() + 37, 63, state);
  EXPECT_EQ(data, whole);
  // CryptString cuts or extends to n.
  std::string s = "abcdef";
  // Here n is smaller than the string, so the result shrinks from 6 characters to 3.
  CRc4::CryptString(s, 3, "Key");
  EXPECT_EQ(s.size(), 3u);
}

TEST(CipherAes, Fips197Vectors) {
  struct Case {
    int32_t code;
    const char* key;
    const char* cipher;
  } cases[] = {
      {AES_KEY_128, "009e604a6e419cd6a010ed980eea3d8a", "691f40f880bf48bf793a4bd923d220f5"},
      {AES_KEY_192, "00409c63d0243109bd5b24f2db8e7218a2f4230f377e400e",
       "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {AES_KEY_256, "000819304d06603ce44daf5fc05ed62e689b1ee62bc7f7831c7e8cec6557a7c0",
       "8ea2b7ca516745bfeafc49904b496089"},
  };
  const auto plain = Hex("00112233445566778899aabbccddeeff");
  for (const auto& c : cases) {
    const auto key = Hex(c.key);
    CAes enc;
    ASSERT_EQ(enc.Init(AES_MODE_ECB, AES_DIR_ENCRYPT, key.data(), c.code, nullptr), 0);
    uint8_t out[16];
    // BlockEncrypt and BlockDecrypt take and return lengths in bits, so one 16-byte block is 128.
    // The padding calls further down count bytes.
    EXPECT_EQ(enc.BlockEncrypt(plain.data(), 128, out), 128);
    EXPECT_EQ(ToHex(out, 16), c.cipher);
    CAes dec;
    ASSERT_EQ(dec.Init(AES_MODE_ECB, AES_DIR_DECRYPT, key.data(), c.code, nullptr), 0);
    uint8_t back[16];
    EXPECT_EQ(dec.BlockDecrypt(out, 128, back), 128);
    EXPECT_EQ(ToHex(back, 16), "00112233445566778899aabbccddeeff");
  }
}

TEST(CipherAes, CbcAndCfb1Vectors) {
  // SP 800-38A F.2.1 (CBC-AES128), F.2.5 (CBC-AES256) and F.3.1 (CFB1-AES128).
  const auto iv = Hex("009e604a6e419cd6a010ed980eea3d8a");
  // Two blocks of plain text; cases with 16 bytes use only the first.
  const auto plain = Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
  struct Case {
    int32_t mode;
    int32_t code;
    const char* key;
    const char* cipher;
    // Length in bytes, multiplied by 8 for the block calls. With 32 bytes the second CBC block
    // also depends on the first cipher block, so chaining is covered.
    int32_t bytes;
  } cases[] = {
      {AES_MODE_CBC, AES_KEY_128, "2b3f4c92420bce57e3989dce43c2c7c5",
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2", 32},
      {AES_MODE_CBC, AES_KEY_256,
       "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
       "f58c4c04d6e5f1ba779eabfb5f7bfbd6", 16},
      {AES_MODE_CFB1, AES_KEY_128, "2b3f4c92420bce57e3989dce43c2c7c5",
       "68b3a264f838f5f8c3101070d1ab4c2e", 16},
  };
  for (const auto& c : cases) {
    const auto key = Hex(c.key);
    std::vector<uint8_t> out(c.bytes), back(c.bytes);
    CAes enc, dec;
    ASSERT_EQ(enc.Init(c.mode, AES_DIR_ENCRYPT, key.data(), c.code, iv.data()), 0);
    // CFB1 decryption gets AES_DIR_DECRYPT like the other modes, although CFB runs the block
    // cipher forwards both ways.
    ASSERT_EQ(dec.Init(c.mode, AES_DIR_DECRYPT, key.data(), c.code, iv.data()), 0);
    EXPECT_EQ(enc.BlockEncrypt(plain.data(), 8 * c.bytes, out.data()), 8 * c.bytes);
    EXPECT_EQ(ToHex(out.data(), out.size()), c.cipher);
    EXPECT_EQ(dec.BlockDecrypt(out.data(), 8 * c.bytes, back.data()), 8 * c.bytes);
    EXPECT_EQ(back, std::vector<uint8_t>(plain.begin(), plain.begin() + c.bytes));
    // The vector is not advanced: a second call starts the chain again.
    EXPECT_EQ(dec.BlockDecrypt(out.data(), 8 * c.bytes, back.data()), 8 * c.bytes);
    EXPECT_EQ(back, std::vector<uint8_t>(plain.begin(), plain.begin() + c.bytes));
  }
}

TEST(CipherAes, PadDecryptCases) {
  const auto key = Hex("2b3f4c92420bce57e3989dce43c2c7c5");
  const auto iv = Hex("009e604a6e419cd6a010ed980eea3d8a");
  CAes enc;
  ASSERT_EQ(enc.Init(AES_MODE_CBC, AES_DIR_ENCRYPT, key.data(), AES_KEY_128, iv.data()), 0);
  // Encrypts raw plaintext blocks (no padding added) for the cases below.
  auto encryptRaw = [&](std::vector<uint8_t> plain) {
    std::vector<uint8_t> out(plain.size());
    // The same object can encrypt every case because each call starts again from the initial
    // vector. The plain text must be whole blocks; 32 bytes are passed as 256 bits.
    enc.BlockEncrypt(plain.data(), static_cast<int32_t>(8 * plain.size()), out.data());
    return out;
  };
  CAes dec;
  ASSERT_EQ(dec.Init(AES_MODE_CBC, AES_DIR_DECRYPT, key.data(), AES_KEY_128, iv.data()), 0);
  std::vector<uint8_t> out(48);

  // A last block of sixteen 16s: 16 bytes remain.
  std::vector<uint8_t> plain(32, 16);
  // Only the first block is overwritten, with 'A' to 'P'. The second keeps its sixteen 16s and is
  // therefore a complete block of padding.
  for (int i = 0; i < 16; ++i) plain[i] = static_cast<uint8_t>('A' + i);
  auto c = encryptRaw(plain);
  EXPECT_EQ(dec.PadDecrypt(c.data(), 32, out.data()), 16);
  EXPECT_EQ(std::memcmp(out.data(), plain.data(), 16), 0);

  // Last byte 0 or 17, or an inconsistent pad run: bad data.
  for (uint8_t last : {uint8_t{0}, uint8_t{17}}) {
    // The other fifteen bytes of the block stay 16, so only the count byte is out of the range 1
    // to 16.
    plain[31] = last;
    c = encryptRaw(plain);
    EXPECT_EQ(dec.PadDecrypt(c.data(), 32, out.data()), AES_BAD_DATA);
  }
  plain.assign(32, 3);
  // The last byte 3 claims three padding bytes, at 29, 30 and 31. Byte 29 is 4, so checking the
  // last byte alone would not be enough to reject this.
  plain[29] = 4;
  c = encryptRaw(plain);
  EXPECT_EQ(dec.PadDecrypt(c.data(), 32, out.data()), AES_BAD_DATA);
  // 40 is not a multiple of the 16-byte block, so the length alone makes this bad data.
  std::vector<uint8_t> forty(40, 0);
  EXPECT_EQ(dec.PadDecrypt(forty.data(), 40, out.data()), AES_BAD_DATA);
  // A null input or a zero length counts as nothing to do and returns 0, not an error code.
  EXPECT_EQ(dec.PadDecrypt(nullptr, 32, out.data()), 0);
  EXPECT_EQ(dec.PadDecrypt(forty.data(), 0, out.data()), 0);

  // PadEncrypt / PadDecrypt round trip, including a whole block of padding.
  for (int n : {1, 15, 16, 33}) {
    std::vector<uint8_t> msg(n);
    for (int i = 0; i < n; ++i) msg[i] = static_cast<uint8_t>(i * 13);
    // Padding adds at least one byte, so a full last block gains another: 1 and 15 give 16, 16
    // gives 32, and 33 gives 48.
    std::vector<uint8_t> padded((n / 16 + 1) * 16);
    ASSERT_EQ(enc.PadEncrypt(msg.data(), n, padded.data()), static_cast<int>(padded.size()));
    std::vector<uint8_t> back(padded.size());
    ASSERT_EQ(dec.PadDecrypt(padded.data(), static_cast<int32_t>(padded.size()), back.data()), n);
    // The buffer was sized for the padded length, so the tail is cut off before comparing with the
    // message.
    back.resize(n);
    EXPECT_EQ(back, msg);
  }

  // Mode and direction checks.
  EXPECT_EQ(enc.PadDecrypt(c.data(), 32, out.data()), AES_WRONG_DIRECTION);
  EXPECT_EQ(enc.BlockDecrypt(c.data(), 256, out.data()), AES_WRONG_DIRECTION);
  CAes cfb;
  ASSERT_EQ(cfb.Init(AES_MODE_CFB1, AES_DIR_DECRYPT, key.data(), AES_KEY_128, iv.data()), 0);
  // The direction is right here, so the mode is what gets refused: PadDecrypt does not accept
  // CFB1.
  EXPECT_EQ(cfb.PadDecrypt(c.data(), 32, out.data()), AES_BAD_MODE);
}

TEST(CipherAes, InitFailuresLeaveObjectNotReady) {
  const auto key = Hex("009e604a6e419cd6a010ed980eea3d8a");
  uint8_t in[32] = {}, out[32];
  CAes aes;
  // No Init has run yet, so the object must refuse to work.
  EXPECT_EQ(aes.PadDecrypt(in, 32, out), AES_NOT_READY);
  // Each failing Init has one bad argument, which ties the returned code to that argument. The
  // null vector is not one of them, as the successful CBC call below shows.
  EXPECT_EQ(aes.Init(3, AES_DIR_DECRYPT, key.data(), AES_KEY_128, nullptr), AES_BAD_MODE);
  EXPECT_EQ(aes.Init(AES_MODE_CBC, 2, key.data(), AES_KEY_128, nullptr), AES_BAD_DIRECTION);
  EXPECT_EQ(aes.Init(AES_MODE_CBC, AES_DIR_DECRYPT, nullptr, AES_KEY_128, nullptr), AES_NO_KEY);
  ASSERT_EQ(aes.Init(AES_MODE_CBC, AES_DIR_DECRYPT, key.data(), AES_KEY_128, nullptr), 0);
  // This failure comes after a successful Init. The two calls below must then find the object not
  // ready, and must not go on with the earlier key.
  EXPECT_EQ(aes.Init(AES_MODE_CBC, AES_DIR_DECRYPT, key.data(), 3, nullptr), AES_BAD_KEY_CODE);
  EXPECT_EQ(aes.PadDecrypt(in, 32, out), AES_NOT_READY);
  EXPECT_EQ(aes.BlockDecrypt(in, 256, out), AES_NOT_READY);
}

TEST(CipherSha256, Fips180Vectors) {
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
  };
  for (const auto& c : cases) {
    Sha256ContextTD ctx;
    ASSERT_EQ(Sha256Init(&ctx), 0);
    ASSERT_EQ(Sha256Update(&ctx, reinterpret_cast<const uint8_t*>(c.input.data()),
                           c.input.size()),
              0);
    // The digest is read straight after Update, as there is no separate final call. The message
    // prints the size because one input is a million characters long.
    EXPECT_EQ(ToHex(ctx.digest, 32), c.digest) << c.input.size();
  }
}

TEST(CipherSha256, UpdatesAccumulate) {
  // Every split of the two-block FIPS message gives the same digest after
  // the last update; the digest after the first part is that part's own.
  const std::string msg = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  // The message has 56 bytes, so cuts at 0 and 56 make one of the two updates empty. 55 bytes are
  // the most that fit in one 64-byte block with the padding byte and the 8-byte length (55 + 1 +
  // 8); 56 need a second block.
  for (size_t cut : {size_t{0}, size_t{3}, size_t{55}, size_t{56}}) {
    Sha256ContextTD ctx;
    Sha256Init(&ctx);
    Sha256Update(&ctx, reinterpret_cast<const uint8_t*>(msg.data()), cut);
    // The first three characters are "abc", so the digest at this point must be the one from the
    // vector test.
    if (cut == 3) {
      EXPECT_EQ(ToHex(ctx.digest, 32),
                "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    }
    Sha256Update(&ctx, reinterpret_cast<const uint8_t*>(msg.data() + cut), msg.size() - cut);
    EXPECT_EQ(ToHex(ctx.digest, 32),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  }
  Sha256ContextTD ctx;
  Sha256Init(&ctx);
  // The value is the high 32-bit word of the byte count: 0x20000000 is 2^29, times 2^32 gives
  // 2^61. In bits that is 2^64, one more than SHA-256's 64-bit length field can hold, so the next
  // Update must return 1.
  ctx.lengthBytes[1] = 0x20000000;  // 2^61 bytes already hashed
  const uint8_t one = 'a';
  EXPECT_EQ(Sha256Update(&ctx, &one, 1), 1);
}
