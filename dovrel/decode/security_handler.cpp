/*
 * Turns the text fields of an encryption record into a file key and uses that key to decrypt
 * strings and streams in place. AuthenticateBlock and ApplySourcePasswordToBlock decode the record
 * into SecurityParamsTD, let CStandardSecurityHandler try the password, and copy the key into the
 * block once a check succeeds. DecryptStreamBytes and DecryptStringBytes later rebuild smaller
 * parameters from that block, so authentication has to come first. Within the handler,
 * params.fileKey is shared working state: several checks overwrite it, and the order of calls
 * decides which key is left there. Revisions 2 to 4 rest on MD5 and RC4, revision 5 on SHA-256 and
 * AES.
 */
#include "decode/security_handler.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "bytes/byte_buffer.h"
#include "bytes/char_class.h"
#include "decode/cipher_aes.h"
#include "decode/cipher_md5.h"
#include "decode/cipher_rc4.h"
#include "decode/cipher_sha256.h"

// Serves twice: it fills passwords up to 32 bytes, and for revisions 2 to 4 it is the known text
// against which U is checked. Changing a byte would break both.
const uint8_t kPasswordPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41,
                                      0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
                                      0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80,
                                      0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

namespace {

// Any fixed value will do: the first 16 data bytes act as the real vector.
const uint8_t kDummyIv[16] = {0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a,
                              0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a};

// Bounds KeyBytes and StoreFileKey alike: 256 bits give 32 bytes, and a larger or negative length
// is clamped instead of running past the key field.
constexpr int32_t kMaxKeyBytes = 32;

// Key length in bytes, kept within what the key field can hold.
int32_t KeyBytes(int32_t lengthBits) { return std::clamp(lengthBits / 8, 0, kMaxKeyBytes); }

std::string Md5(const std::string& input, int k) {
  CMd5 md5;
  std::string out;
  md5.DigestToString(input, out, k);
  return out;
}

std::string Sha256(const std::string& input) {
  Sha256ContextTD ctx;
  Sha256Init(&ctx);
  Sha256Update(&ctx, reinterpret_cast<const uint8_t*>(input.data()), input.size());
  std::string out(reinterpret_cast<const char*>(ctx.digest), 32);
  std::memset(&ctx, 0, sizeof ctx);
  return out;
}

// Round 0 returns the key unchanged, so a loop from 19 down to 0 does the same work as one from 19
// to 1 followed by a pass with the plain key. Both forms are used below.
std::string XorKey(const std::string& key, int i) {
  std::string k = key;
  for (char& c : k) c = static_cast<char>(static_cast<uint8_t>(c) ^ i);
  return k;
}

// Works in place. RC4 XORs a key stream onto the data, so the same call both encrypts and
// decrypts.
void Rc4(std::string& s, const std::string& key) {
  CRc4::CryptString(s, static_cast<int32_t>(s.size()), key);
}

const std::string& PaddingString() {
  static const std::string kPad(reinterpret_cast<const char*>(kPasswordPadding), 32);
  return kPad;
}

// Revisions 2-4 work on padded passwords; revision 5 on the bytes as given.
std::string PreparePassword(const SecurityParamsTD& params, const std::string& password) {
  return params.R == 5 ? password : PadPassword(password);
}

// The writes go through a volatile pointer because the compiler could otherwise drop stores to
// memory that is about to be released. The string is empty afterwards, so take what is needed from
// it first.
void Wipe(std::string& s) {
  volatile char* p = s.data();
  for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

void WipeBytes(void* p, size_t n) {
  volatile uint8_t* b = static_cast<volatile uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) b[i] = 0;
}

bool IsIdentity(const char* name) {
  return std::strncmp(name, "Identity", kCryptFilterNameSize) == 0;
}

// Copies the key into the block's field: n bytes, zero-filled behind.
void StoreFileKey(EncryptInfoTD& block, const std::string& key, int32_t n) {
  // The whole field is cleared first, so a 5-byte key stored over a 16-byte one leaves none of the
  // older bytes behind.
  std::memset(block.fileKey, 0, sizeof block.fileKey);
  size_t count = std::min<size_t>(key.size(), static_cast<size_t>(std::clamp(n, 0, kMaxKeyBytes)));
  std::memcpy(block.fileKey, key.data(), count);
}

// Decoded byte count with trailing zero bytes dropped.
int32_t TrimmedCount(const uint8_t* p, int32_t n) {
  while (n > 0 && p[n - 1] == 0) --n;
  // A result of 0 means the bytes were all zero or there were none; DecodeEncryptStrings accepts
  // such an O or U in revision 5.
  return n;
}

bool IsHexDigit(uint8_t c, int* value) {
  *value = HexDigitValue(c);
  return *value >= 0;
}

}  // namespace

// ---- Support ----

void AppendPasswordPadding(std::string& s, size_t n) {
  // n is the number of bytes already present: with n = 5 the first 27 padding bytes are added. The
  // test also keeps the unsigned 32 - n from wrapping.
  if (n < 32) s.append(reinterpret_cast<const char*>(kPasswordPadding), 32 - n);
}

// Lowest byte first, at most four bytes: the value -4 with n = 4 becomes FC FF FF FF, and 10 with
// n = 3 becomes 0A 00 00.
void AppendIntLE(std::string& s, uint32_t value, int n) {
  for (int i = 0; i < n && i < 4; ++i) s.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The result is exactly 32 bytes, and a 32-byte input comes back unchanged. Callers may therefore
// pass an already padded password to a method that pads again.
std::string PadPassword(const std::string& password) {
  std::string padded = password.substr(0, 32);
  AppendPasswordPadding(padded, padded.size());
  return padded;
}

// ---- CStandardSecurityHandler ----

void CStandardSecurityHandler::ComputeFileKey(SecurityParamsTD& params, std::string& password,
                                              bool outputToPassword, bool owner) {
  // The password argument is input and, with outputToPassword, also output: it is then overwritten
  // with the key and params.fileKey stays untouched. Otherwise the key goes to params.fileKey.
  // Only revision 5 with a 256-bit length takes the SHA-256 route.
  if (params.R == 5 && params.keyLength == 256) {
    ComputeFileKeyR5(params, password, outputToPassword, owner);
    return;
  }
  const int32_t n = KeyBytes(params.keyLength);
  std::string input;
  // The owner branch hashes the password as it stands, so the caller must pad it first. Its result
  // is the RC4 key that opens O, not the file key.
  if (owner) {
    input = password;
  } else {
    // The digest depends on this exact order: padded password, O, P as four bytes, file
    // identifier, and four FF bytes when metadata is left unencrypted. A stray zero byte in O or
    // the identifier would give another key.
    input = PadPassword(password);
    input += params.O;
    AppendIntLE(input, static_cast<uint32_t>(params.P), 4);
    input += params.firstFileId;
    if (!params.EncryptMetadata) input.append(4, '\xff');
  }
  std::string key = Md5(input, n);
  if (params.R >= 3) {
    // From revision 3 on, the digest is hashed 50 more times, each time over its first n bytes
    // only; a 40-bit key rehashes 5 bytes per round.
    for (int i = 0; i < 50; ++i) key = Md5(key.substr(0, static_cast<size_t>(n)), n);
  }
  Wipe(input);
  if (outputToPassword) {
    password = key;
  } else {
    params.fileKey = key;
  }
}

void CStandardSecurityHandler::ComputeFileKeyR5(SecurityParamsTD& params, std::string& password,
                                                bool outputToPassword, bool owner) {
  std::string key;
  const std::string& sealed = owner ? params.OE : params.UE;
  // When a field is too short, key stays empty and is still handed out below. CheckUserPassword
  // treats an empty file key as failure.
  const bool sizesOk = params.U.size() >= 48 && sealed.size() >= 32 &&
                       (!owner || params.O.size() >= 48);
  if (sizesOk) {
    // O and U each hold a 32-byte hash, an 8-byte salt for checking at offset 32 and an 8-byte
    // salt for the key at offset 40. The owner hash also covers the 48 bytes of U, so a changed U
    // invalidates the owner entry too.
    std::string input = password;
    if (owner) {
      input.append(params.O, 40, 8);
      input.append(params.U, 0, 48);
    } else {
      input.append(params.U, 40, 8);
    }
    std::string hash = Sha256(input);
    Wipe(input);
    // A zero vector ahead of the sealed key: CBC over the 48 bytes and the
    // first output block dropped.
    uint8_t buffer[48] = {};
    // In CBC each plain block is XORed with the cipher block before it. The zero block in front
    // thus acts as the vector for the sealed key, and whatever vector Init uses affects only the
    // first output block.
    std::memcpy(buffer + 16, sealed.data(), 32);
    uint8_t out[48];
    CAes aes;
    // BlockDecrypt counts in bits, here 48 * 8 = 384. Any other result leaves the key empty.
    if (aes.Init(AES_MODE_CBC, AES_DIR_DECRYPT, reinterpret_cast<const uint8_t*>(hash.data()),
                 AES_KEY_256, nullptr) == 0 &&
        aes.BlockDecrypt(buffer, 48 * 8, out) == 48 * 8) {
      key.assign(reinterpret_cast<const char*>(out + 16), 32);
    }
    WipeBytes(out, sizeof out);
    Wipe(hash);
  }
  if (outputToPassword) {
    password = key;
  } else {
    params.fileKey = key;
  }
}

bool CStandardSecurityHandler::CheckUserPasswordR5(SecurityParamsTD& params,
                                                   const std::string& password) {
  // Hashes the password with the checking salt at offset 32 and compares the result with the first
  // 32 bytes of U. It leaves params.fileKey alone, so it can be asked at any time.
  if (params.U.size() < 48) return false;
  std::string input = password;
  input.append(params.U, 32, 8);
  std::string hash = Sha256(input);
  Wipe(input);
  return params.U.compare(0, 32, hash) == 0;
}

bool CStandardSecurityHandler::CheckOwnerPasswordR5(SecurityParamsTD& params,
                                                    const std::string& password) {
  if (params.O.size() < 48 || params.U.size() < 48) return false;
  std::string input = password;
  input.append(params.O, 32, 8);
  input.append(params.U, 0, 48);
  std::string hash = Sha256(input);
  Wipe(input);
  if (params.O.compare(0, 32, hash) != 0) return false;
  // The key is derived only after the hash has matched, so a wrong owner password leaves
  // params.fileKey as it was. ComputeFileKey takes a non-const reference, hence the copy.
  std::string pw = password;
  ComputeFileKey(params, pw, false, true);
  Wipe(pw);
  return true;
}

bool CStandardSecurityHandler::CheckUserPassword(SecurityParamsTD& params,
                                                 const std::string& password) {
  // The derived key is written to params.fileKey before it is verified. After a false result that
  // field may hold a wrong key, so callers must go by the return value.
  std::string pw = password;
  ComputeFileKey(params, pw, false, false);
  Wipe(pw);
  if (params.fileKey.empty() || params.keyLength <= 0) return false;
  if (params.R == 5) return CheckUserPasswordR5(params, password);
  if (params.U.size() < 32) return false;
  if (params.R == 2) {
    std::string u = params.U.substr(0, 32);
    // In revision 2, U is the padding string encrypted with the file key, so decrypting it with
    // the right key gives the padding back.
    Rc4(u, params.fileKey);
    return u == PaddingString();
  }
  if (params.R == 3 || params.R == 4) {
    // Compare as many bytes as the key has (at most 16, the digest size).
    const size_t m = params.fileKey.size();
    // A 40-bit key has m = 5, so only five bytes of U are compared; a 128-bit key compares 16. The
    // nineteen passes with altered keys and the one with the plain key undo the twenty passes that
    // made U.
    std::string u = params.U.substr(0, m);
    for (int i = 19; i >= 1; --i) Rc4(u, XorKey(params.fileKey, i));
    Rc4(u, params.fileKey);
    return u == Md5(PaddingString() + params.firstFileId, static_cast<int>(m));
  }
  return false;
}

bool CStandardSecurityHandler::VerifyUserKeyR34(SecurityParamsTD& params,
                                                const std::string& password, bool compute) {
  // Builds the expected U forwards from the padding and the file identifier instead of decrypting
  // the stored one. With compute set, CheckUserPassword is called just to fill params.fileKey, and
  // its answer is ignored; without it the password is not read and the key already in params is
  // tested.
  if (compute) CheckUserPassword(params, password);
  if (params.fileKey.empty()) return false;
  const size_t m = params.fileKey.size();
  std::string x = Md5(PaddingString() + params.firstFileId, static_cast<int>(m));
  Rc4(x, params.fileKey);
  for (int i = 1; i <= 19; ++i) Rc4(x, XorKey(params.fileKey, i));
  return params.U.size() >= x.size() && params.U.compare(0, x.size(), x) == 0;
}

bool CStandardSecurityHandler::VerifyUserPassword(SecurityParamsTD& params,
                                                  const std::string& password) {
  // Revisions 2 and 5 leave params.fileKey untouched here, while revisions 3 and 4 overwrite it
  // through VerifyUserKeyR34.
  if (params.R == 5) return CheckUserPasswordR5(params, password);
  if (params.R == 3 || params.R == 4) return VerifyUserKeyR34(params, PadPassword(password), true);
  if (params.R == 2) {
    std::string key = PadPassword(password);
    ComputeFileKey(params, key, true, false);
    std::string u = params.U;
    Rc4(u, key);
    Wipe(key);
    return u.size() >= 32 && u.compare(0, 32, PaddingString()) == 0;
  }
  return false;
}

bool CStandardSecurityHandler::CheckOwnerPassword(SecurityParamsTD& params,
                                                  const std::string& password) {
  if (params.R == 5) return CheckOwnerPasswordR5(params, password);
  if (params.O.size() < 32) return false;
  std::string k = PadPassword(password);
  // k goes in as the padded password and comes out as the key for O.
  ComputeFileKey(params, k, true, true);
  const int32_t n = KeyBytes(params.keyLength);
  if (params.R == 2) {
    std::string u = params.O.substr(0, 32);
    Rc4(u, k);
    Wipe(k);
    // 0x28 is the first padding byte, so the text before it is taken as the user password: "abc"
    // followed by padding gives "abc". If it is absent, find returns npos and substr keeps the 32
    // bytes.
    const size_t end = u.find('\x28');
    std::string user = u.substr(0, end);
    bool ok = VerifyUserPassword(params, user);
    Wipe(u);
    Wipe(user);
    return ok;
  }
  if (params.R == 3 || params.R == 4) {
    // VerifyUserKeyR34 overwrites params.fileKey, so a key found earlier is put back afterwards.
    // An empty one is not: the key reached through the owner password then stays in params, which
    // ClassifyPassword relies on.
    const std::string saved = params.fileKey;
    std::string key = k.substr(0, static_cast<size_t>(n));
    Wipe(k);
    std::string u = params.O.substr(0, 32);
    for (int i = 19; i >= 0; --i) Rc4(u, XorKey(key, i));
    Wipe(key);
    bool ok = VerifyUserKeyR34(params, u, true);
    Wipe(u);
    if (!saved.empty()) params.fileKey = saved;
    return ok;
  }
  Wipe(k);
  return false;
}

bool CStandardSecurityHandler::Authenticate(SecurityParamsTD& params,
                                            const std::string& password) {
  // The empty user password is tried first, so a document that opens without a password is
  // accepted whatever password was given. On success params.fileKey holds the matching key.
  if (CheckUserPassword(params, PreparePassword(params, std::string()))) return true;
  if (CheckUserPassword(params, PreparePassword(params, password)) && !password.empty()) {
    return true;
  }
  if (params.R == 5) return CheckOwnerPasswordR5(params, password);
  if (params.R < 2 || params.R > 4 || params.O.size() < 32) return false;
  // The owner password unlocks the user password sealed in O.
  const int32_t n = KeyBytes(params.keyLength);
  std::string k = Md5(PadPassword(password), n);
  // Decrypting O yields the user password already padded to 32 bytes, which CheckUserPassword can
  // take as it is. Revision 2 needs one RC4 pass; revisions 3 and 4 need the 50 extra hashes and
  // twenty passes.
  std::string user = params.O.substr(0, 32);
  if (params.R == 2) {
    Rc4(user, k);
  } else {
    for (int i = 0; i < 50; ++i) k = Md5(k.substr(0, static_cast<size_t>(n)), n);
    for (int i = 19; i >= 0; --i) Rc4(user, XorKey(k, i));
  }
  Wipe(k);
  bool ok = CheckUserPassword(params, user);
  Wipe(user);
  return ok;
}

int CStandardSecurityHandler::ClassifyPassword(SecurityParamsTD& params,
                                               const std::string& password) {
  // If the empty user password opens the document, the only question left is whether the given one
  // is the owner's.
  if (CheckUserPassword(params, PreparePassword(params, std::string()))) {
    return CheckOwnerPassword(params, password) ? PWCLASS_OWNER_EMPTY_USER
                                                : PWCLASS_NOT_OWNER_EMPTY_USER;
  }
  bool ok = CheckUserPassword(params, PreparePassword(params, password));
  if (!ok || password.empty()) {
    if (params.R == 5) {
      ok = CheckOwnerPassword(params, password);
    } else if (params.O.size() >= 32) {
      std::string user = params.O.substr(0, 32);
      std::string k = Md5(PadPassword(password), KeyBytes(params.keyLength));
      Rc4(user, k);
      Wipe(k);
      ok = CheckUserPassword(params, user);
      Wipe(user);
    } else {
      ok = false;
    }
    // Clearing the rejected key matters for the steps below: VerifyUserKeyR34 returns false on an
    // empty key, and CheckOwnerPassword finds no old key to put back over its own.
    if (!ok) Wipe(params.fileKey);
  }
  bool user = false;
  if (params.R == 5) {
    user = CheckUserPasswordR5(params, password);
  } else if (params.R == 3 || params.R == 4) {
    // Passing an empty password is harmless because compute is false; the key left in params by
    // the steps above is what gets tested.
    user = VerifyUserKeyR34(params, std::string(), false);
  } else if (params.R == 2) {
    user = VerifyUserPassword(params, password);
  }
  const bool owner = CheckOwnerPassword(params, password);
  if (user && owner) return PWCLASS_BOTH;
  if (user) return PWCLASS_USER;
  if (owner) return PWCLASS_OWNER;
  return PWCLASS_NEITHER;
}

std::string CStandardSecurityHandler::ComputeObjectKey(int32_t objectNumber, int32_t generation,
                                                       const SecurityParamsTD& params) {
  // AES-256 uses the file key directly for each object; the other kinds mix in the object and
  // generation numbers.
  if (params.cryptKind == CRYPT_AESV3) return params.fileKey;
  std::string input = params.fileKey;
  AppendIntLE(input, static_cast<uint32_t>(objectNumber), 3);
  AppendIntLE(input, static_cast<uint32_t>(generation), 2);
  if (params.cryptKind == CRYPT_AESV2) input += "sAlT";
  // The key is five bytes longer than the file key, up to 16: a 40-bit file key gives 5 + 3 + 2 =
  // 10 bytes with RC4, while a 128-bit one gives 21 and is cut to 16.
  std::string key = Md5(input, static_cast<int>(std::min<size_t>(input.size(), 16)));
  Wipe(input);
  return key;
}

void CStandardSecurityHandler::DecryptData(const SecurityParamsTD& params, int32_t objectNumber,
                                           int32_t generation, uint8_t* data, int32_t* count) {
  // Decrypts in place and updates *count. RC4 keeps the length; AES shortens it by the vector
  // block and the padding. Failure is not reported: the data and count simply stay unchanged.
  if (data == nullptr || count == nullptr || *count <= 0) return;
  std::string key = ComputeObjectKey(objectNumber, generation, params);
  if (params.cryptKind != CRYPT_AESV2 && params.cryptKind != CRYPT_AESV3) {
    CRc4::CryptWithKey(data, *count, reinterpret_cast<const uint8_t*>(key.data()),
                       static_cast<int32_t>(key.size()));
    Wipe(key);
    return;
  }
  const bool aes256 = params.cryptKind == CRYPT_AESV3;
  // A 40-bit file key with AESV2 gives an object key of only 5 + 3 + 2 + 4 = 14 bytes, so such
  // data is left as it is.
  const size_t keySize = aes256 ? 32 : 16;
  // The vector block and at least one data block are needed; anything else
  // (or a key too short for the cipher) stays as it is.
  if (key.size() < keySize || *count < 32 || *count % 16 != 0) {
    Wipe(key);
    return;
  }
  CAes aes;
  int r = aes.Init(AES_MODE_CBC, AES_DIR_DECRYPT, reinterpret_cast<const uint8_t*>(key.data()),
                   aes256 ? AES_KEY_256 : AES_KEY_128, kDummyIv);
  Wipe(key);
  if (r != 0) return;
  std::vector<uint8_t> out;
  try {
    out.resize(static_cast<size_t>(*count));
  } catch (const std::bad_alloc&) {
    return;
  }
  r = aes.PadDecrypt(data, *count, out.data());
  // The first 16 bytes of output are the decrypted vector block and are dropped. If PadDecrypt
  // returns 43 for 48 input bytes, 27 bytes are copied back. Errors and results with no room for
  // that block leave the data alone.
  if (r < 16) return;
  std::memcpy(data, out.data() + 16, static_cast<size_t>(r - 16));
  *count = r - 16;
}

// ---- Bridge ----

void ResetEncryptBlock(EncryptInfoTD& block) {
  WipeEncryptSecrets(block);
  block = EncryptInfoTD{};
}


// Clears just the password and the file key. The other fields of the record stay, so the block can
// be authenticated again once a password is set.
void WipeEncryptSecrets(EncryptInfoTD& block) {
  WipeBytes(block.password, sizeof block.password);
  WipeBytes(block.fileKey, sizeof block.fileKey);
}

void SetEncryptPassword(EncryptInfoTD& block, const char* password) {
  // Null keeps the password already stored. Longer text is cut so that a terminating zero remains,
  // and the argument must not point into block.password, which is cleared before the copy.
  if (password == nullptr) return;
  const size_t n = strnlen(password, kEncryptTextSize - 1);
  WipeBytes(block.password, sizeof block.password);
  std::memcpy(block.password, password, n);
}

// Decodes the first literal or hexadecimal string found in the text and returns its byte count.
// Bytes beyond capacity are dropped, and no terminator is written, so the count is the only sign
// of where the data ends.
int32_t DecodeSecurityString(const char* text, int32_t limit, uint8_t* out, int32_t capacity) {
  if (text == nullptr || out == nullptr || limit <= 0 || capacity <= 0) return 0;
  const auto* t = reinterpret_cast<const uint8_t*>(text);
  int32_t start = 0;
  while (start < limit && t[start] != '(' && t[start] != '<') ++start;
  if (start >= limit) return 0;
  int32_t count = 0;
  auto put = [&](int v) {
    if (count < capacity) out[count++] = static_cast<uint8_t>(v);
  };
  if (t[start] == '<') {
    // -1 means that no first digit is waiting. Other characters are skipped without resetting it,
    // so "<4 8>" still gives the single byte 48 hex.
    int high = -1;
    for (int32_t i = start + 1; i < limit && t[i] != '>'; ++i) {
      int v;
      if (!IsHexDigit(t[i], &v)) continue;
      if (high < 0) {
        high = v;
      } else {
        put(high * 16 + v);
        high = -1;
      }
    }
    return count;
  }
  // Literal: the body runs to the last ')' in the text, so a nested or
  // escaped parenthesis stays data.
  int32_t end = limit;
  // Without a closing parenthesis, end stays at limit and the body runs to the end of the examined
  // text.
  for (int32_t i = limit - 1; i > start; --i) {
    if (t[i] == ')') {
      end = i;
      break;
    }
  }
  for (int32_t i = start + 1; i < end; ++i) {
    uint8_t c = t[i];
    if (c != '\\') {
      put(c);
      continue;
    }
    if (++i >= end) break;
    c = t[i];
    switch (c) {
      case 'n': put('\n'); break;
      case 'r': put('\r'); break;
      case 't': put('\t'); break;
      case 'b': put('\b'); break;
      case 'f': put('\f'); break;
      case '\r':
      case '\n': {
        const uint8_t other = c == '\r' ? '\n' : '\r';
        // A backslash before a line end joins the lines and produces no byte. CR LF and LF CR
        // count as one line end, so the second character is swallowed too.
        if (i + 1 < end && t[i + 1] == other) ++i;
        break;
      }
      default:
        if (c >= '0' && c <= '7') {
          // Takes up to three octal digits: \101 gives 1 * 64 + 0 * 8 + 1 = 65, and \777 gives
          // 511, of which the low byte 255 is kept.
          int v = c - '0';
          for (int k = 0; k < 2 && i + 1 < end && t[i + 1] >= '0' && t[i + 1] <= '7'; ++k) {
            v = v * 8 + (t[++i] - '0');
          }
          put(v & 0xff);
        } else {
          put(c);  // \( \) \\ and any other character stand for themselves
        }
        break;
    }
  }
  return count;
}

Status DecodeEncryptStrings(DecodedEncryptTD& scratch, EncryptInfoTD& block) {
  // scratch.R must be set beforehand, since the length rules depend on it. The identifier's
  // decoded length is also written back to the block.
  const int32_t idCount = DecodeSecurityString(block.firstFileId, kEncryptTextSize - 1,
                                               scratch.firstFileId, kEncryptTextSize);
  if (idCount < 0 || idCount > 255) return Status::kSyntax;
  scratch.idLength = idCount;
  block.idLength = idCount;

  const int32_t r = scratch.R;
  // O and U: 32 bytes up to revision 4. Revision 5 needs at least 48 bytes
  // (writers may append zero bytes, or end the salt with one); revision 6
  // and above are not checked here.
  auto checkOU = [r](const uint8_t* bytes, int32_t count) {
    // A count of 0 passes as an absent value; MakeSecurityParams then supplies zero bytes in its
    // place.
    if (r <= 4) return count == 32 || count == 0;
    if (r >= 6) return true;
    return count >= 48 || TrimmedCount(bytes, count) == 0;
  };
  // Revisions 3 and 4 compare only the first 16 bytes of U (at most): a U
  // cut to those 16 bytes, as some writers store it, is still unambiguous.
  auto checkU = [r, &checkOU](const uint8_t* bytes, int32_t count) {
    // The missing half becomes zero bytes in MakeSecurityParams. That does no harm, because the
    // comparison covers at most the 16 bytes of the digest.
    if ((r == 3 || r == 4) && count >= 16 && count < 32) return true;
    return checkOU(bytes, count);
  };
  scratch.oLength = DecodeSecurityString(block.O, kEncryptTextSize, scratch.O, kEncryptTextSize);
  if (!checkOU(scratch.O, scratch.oLength)) return Status::kSyntax;
  scratch.uLength = DecodeSecurityString(block.U, kEncryptTextSize, scratch.U, kEncryptTextSize);
  if (!checkU(scratch.U, scratch.uLength)) return Status::kSyntax;

  scratch.ueLength =
      DecodeSecurityString(block.UE, kEncryptTextSize, scratch.UE, kEncryptTextSize);
  scratch.oeLength =
      DecodeSecurityString(block.OE, kEncryptTextSize, scratch.OE, kEncryptTextSize);
  scratch.permsLength =
      DecodeSecurityString(block.Perms, kEncryptTextSize, scratch.Perms, kEncryptTextSize);
  if (r >= 5) {
    // From revision 5 on, these strings must have their exact size or be absent; the sealed keys
    // are two AES blocks, Perms is one.
    if (scratch.ueLength != 32 && scratch.ueLength != 0) return Status::kSyntax;
    if (scratch.oeLength != 32 && scratch.oeLength != 0) return Status::kSyntax;
    if (scratch.permsLength != 16 && scratch.permsLength != 0) return Status::kSyntax;
  }
  scratch.P = block.P;
  return Status::kOk;
}

void MakeSecurityParams(const DecodedEncryptTD& scratch, SecurityParamsTD& params) {
  // Fixed sizes out of the zero-filled scratch arrays (always in bounds).
  const size_t ou = scratch.R < 5 ? 32 : 48;
  // 48 bytes cover the hash and both salts of revision 5; anything a writer appended after them is
  // cut off here.
  params.O.assign(reinterpret_cast<const char*>(scratch.O), ou);
  params.U.assign(reinterpret_cast<const char*>(scratch.U), ou);
  params.OE.assign(reinterpret_cast<const char*>(scratch.OE), 32);
  params.UE.assign(reinterpret_cast<const char*>(scratch.UE), 32);
  params.Perms.assign(reinterpret_cast<const char*>(scratch.Perms), 16);
  // The identifier keeps its real length because it is hashed into the key; zero fill behind it
  // would change the digest.
  params.firstFileId.assign(reinterpret_cast<const char*>(scratch.firstFileId),
                            static_cast<size_t>(std::clamp(scratch.idLength, 0, 255)));
  params.fileKey.assign(static_cast<size_t>(KeyBytes(scratch.Length)), '\0');
  params.P = scratch.P;
  // A revision outside 2 to 5 becomes 0, a value for which the password checks end in false.
  params.R = (scratch.R >= 2 && scratch.R <= 5) ? scratch.R : 0;
  params.V = (scratch.V >= 1 && scratch.V <= 5) ? scratch.V : 1;
  params.keyLength = scratch.Length;
  params.cryptKind = (scratch.cryptKind == CRYPT_AESV2 || scratch.cryptKind == CRYPT_AESV3)
                         ? scratch.cryptKind
                         : CRYPT_RC4;
  params.EncryptMetadata = scratch.EncryptMetadata != 0;
}

void MakeDecryptParams(const EncryptInfoTD& block, SecurityParamsTD& params) {
  // Fills only what DecryptData needs. O, U and the identifier are not set, so these parameters
  // cannot be used to check a password.
  params.fileKey.assign(reinterpret_cast<const char*>(block.fileKey),
                        static_cast<size_t>(KeyBytes(block.Length)));
  params.keyLength = block.Length;
  params.R = (block.R >= 2 && block.R <= 5) ? block.R : 0;
  params.cryptKind = (block.cryptKind == CRYPT_AESV2 || block.cryptKind == CRYPT_AESV3)
                         ? block.cryptKind
                         : CRYPT_RC4;
}

namespace {

// Scratch record and parameters from the block; 0 or 1000.
Status BuildParams(EncryptInfoTD& block, SecurityParamsTD& params) {
  // The block's text is decoded into a local record, so its strings stay in their original form
  // and the block can go through here again, as the retry with a longer key does.
  DecodedEncryptTD scratch;
  scratch.cryptKind = block.cryptKind;
  scratch.P = block.P;
  scratch.R = block.R;
  scratch.V = block.V;
  scratch.Length = block.Length;
  scratch.EncryptMetadata = block.EncryptMetadata;
  const Status r = DecodeEncryptStrings(scratch, block);
  if (Ok(r)) MakeSecurityParams(scratch, params);
  return r;
}

// The checks of AuthenticateBlock at the block's key length.
Status AuthenticateWithLength(EncryptInfoTD& block, int32_t encryptState) {
  SecurityParamsTD params;
  const Status r = BuildParams(block, params);
  if (!Ok(r)) return r;
  CStandardSecurityHandler handler;
  const int32_t n = KeyBytes(block.Length);
  Status result;
  // A positive state tries the block's stored password; otherwise only the empty user password is
  // tried, and failure asks for a password instead of rejecting one. The key reaches the block on
  // success alone.
  if (encryptState > 0) {
    const std::string password(block.password, strnlen(block.password, kEncryptTextSize));
    if (handler.Authenticate(params, password)) {
      StoreFileKey(block, params.fileKey, n);
      result = Status::kOk;
    } else {
      result = Status::kPassword;
    }
  } else if (handler.CheckUserPassword(params, PreparePassword(params, std::string()))) {
    StoreFileKey(block, params.fileKey, n);
    result = Status::kOk;
  } else {
    result = Status::kNeedsPassword;
  }
  Wipe(params.fileKey);
  return result;
}

}  // namespace

bool IsUnsupportedRevision(const EncryptInfoTD& block) {
  return block.R > 5 && !(IsIdentity(block.StrF) && IsIdentity(block.StmF));
}

Status AuthenticateBlock(EncryptInfoTD& block, int32_t encryptState) {
  if (IsIdentity(block.StrF) && IsIdentity(block.StmF)) {
    // KeyBytes turns a length of 0 into an empty key.
    block.Length = 0;  // nothing is ever decrypted
    return Status::kOk;
  }
  // Length, revision and version all zero is accepted as it stands, with no key derived.
  if (block.Length == 0 && block.R == 0 && block.V == 0) return Status::kOk;
  if (IsUnsupportedRevision(block)) return Status::kEncryptRevision;
  Status result = AuthenticateWithLength(block, encryptState);
  // A 40-bit key is also what a missing (or misspelt) /Length gives. When
  // it fails where the algorithm allows longer keys, a 128-bit key that U
  // confirms (16 bytes compared) is unambiguous and is kept.
  if (!Ok(result) && result != Status::kSyntax && block.Length == 40 && block.V >= 2 &&
      (block.R == 3 || block.R == 4)) {
    // The new length must stay after success, because MakeDecryptParams takes 128 / 8 = 16 key
    // bytes from it. After failure 40 is restored and the first result is returned. Syntax errors
    // are not retried, since the length plays no part in decoding the strings.
    block.Length = 128;
    if (Ok(AuthenticateWithLength(block, encryptState))) return Status::kOk;
    block.Length = 40;
  }
  return result;
}

int ApplySourcePasswordToBlock(EncryptInfoTD& block, int32_t encryptState, const char* password) {
  uint8_t saved[kFileKeySize];
  std::memcpy(saved, block.fileKey, sizeof saved);
  SecurityParamsTD params;
  if (!Ok(BuildParams(block, params))) return PWCLASS_NOT_APPLICABLE;
  CStandardSecurityHandler handler;
  int cls = PWCLASS_NOT_APPLICABLE;
  if (encryptState > 0) {
    // Revisions 2-4 use the first 32 bytes; revision 5 up to 127.
    const size_t maxLen = params.R == 5 ? kMaxPasswordR5 : 32;
    // A null password counts as empty, and strnlen stops at the limit even if no terminator comes
    // before it.
    std::string pw = password != nullptr ? std::string(password, strnlen(password, maxLen))
                                         : std::string();
    cls = handler.ClassifyPassword(params, pw);
    Wipe(pw);
  } else {
    handler.CheckUserPassword(params, PreparePassword(params, std::string()));
  }
  // These classes replace the block's key. A password that matches nothing, or one that is not the
  // owner's where the empty user password already opens the document, leaves the earlier key in
  // force.
  if (cls == PWCLASS_OWNER_EMPTY_USER || cls == PWCLASS_OWNER || cls == PWCLASS_USER ||
      cls == PWCLASS_BOTH) {
    StoreFileKey(block, params.fileKey, KeyBytes(block.Length));
  } else {
    std::memcpy(block.fileKey, saved, sizeof saved);
  }
  WipeBytes(saved, sizeof saved);
  Wipe(params.fileKey);
  return cls;
}

bool CryptFilterReadable(const EncryptInfoTD& block, const char* name) {
  // Identity needs no key and is readable in any case. Any other filter name counts as readable
  // only while StmF itself is not Identity.
  return IsIdentity(name) || !IsIdentity(block.StmF);
}

void DecryptStreamBytes(const EncryptInfoTD& block, const ObjRefTD& ref, uint8_t* data, int32_t* count) {
  if (data == nullptr || count == nullptr) return;
  // Streams follow StmF and strings follow StrF, so one kind can be encrypted while the other is
  // plain.
  if (IsIdentity(block.StmF)) return;
  SecurityParamsTD params;
  MakeDecryptParams(block, params);
  CStandardSecurityHandler().DecryptData(params, ref.objectNumber, ref.generation, data, count);
  Wipe(params.fileKey);
}

Status DecryptStringBytes(const EncryptInfoTD& block, const ObjRefTD& ref, char* token, int32_t* length,
                       int32_t limit) {
  // Replaces the token's text with its decrypted bytes, without delimiters or escapes, so a second
  // call on the same token would misread it. With an Identity filter the token keeps its written
  // form, delimiters included.
  if (token == nullptr || length == nullptr || *length <= 0) return Status::kSyntax;
  if (IsIdentity(block.StrF)) return Status::kOk;
  // Never look past the token, whatever limit the caller gives.
  const int32_t examined = std::min(limit, *length);
  std::vector<uint8_t> bytes;
  bytes.resize(static_cast<size_t>(*length) + 2);
  int32_t count =
      DecodeSecurityString(token, examined, bytes.data(), static_cast<int32_t>(bytes.size()));
  // An empty string such as "()" also ends here, with the token unchanged.
  if (count <= 0) return Status::kSyntax;
  SecurityParamsTD params;
  MakeDecryptParams(block, params);
  CStandardSecurityHandler().DecryptData(params, ref.objectNumber, ref.generation, bytes.data(),
                                         &count);
  Wipe(params.fileKey);
  // A decoded token is always shorter than its text (it loses a delimiter at least).
  count = std::min(count, *length - 1);
  std::memcpy(token, bytes.data(), static_cast<size_t>(count));
  // The terminator lands inside the old text: "(abc)" has length 5 and decodes to 3 bytes, so it
  // goes to index 3. Decrypted bytes may contain zeros, so callers should go by *length.
  token[count] = '\0';
  *length = count;
  return Status::kOk;
}

