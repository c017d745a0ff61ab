#pragma once
// Standard security handler (revisions 2 to 5): password checks, the file
// key, and per-object decryption of strings and streams (RC4, AES-128 and
// AES-256). The encryption block lives in the document context; the
// decryption functions only read it.

#include <cstddef>
#include <cstdint>
#include <string>

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_document.h>  // ENCRYPT_STATE, PASSWORD_CLASS

#include "bytes/status.h"

struct ByteBufferTD;

// Crypt kind of the encryption block.
enum CRYPT_KIND : int32_t {
  CRYPT_NONE = 0,   // after reset
  CRYPT_RC4 = 1,
  CRYPT_AESV2 = 2,  // AES-128
  CRYPT_AESV3 = 3,  // AES-256
};

constexpr int32_t kEncryptTextSize = 255;    // raw string texts, password
constexpr int32_t kFileKeySize = 33;
constexpr int32_t kCryptFilterNameSize = 32;
constexpr int32_t kMaxPasswordR5 = 127;      // bytes of a revision-5 password that count

// The encryption block. Raw texts are the string tokens as they stand in the
// file (delimiters and escapes kept), zero-filled behind the token.
struct EncryptInfoTD {
  int32_t cryptKind = 0;                    // CRYPT_KIND
  ObjRefTD encryptRef{};                    // trailer's /Encrypt reference; 0 when direct
  char O[kEncryptTextSize] = {};
  char U[kEncryptTextSize] = {};
  char firstFileId[kEncryptTextSize] = {};  // first element of the trailer's /ID
  uint8_t fileKey[kFileKeySize] = {};       // Length / 8 bytes used
  char UE[kEncryptTextSize] = {};
  char OE[kEncryptTextSize] = {};
  char Perms[kEncryptTextSize] = {};
  int32_t P = 0;                            // permission flags (may be negative)
  int32_t R = 0;                            // revision
  int32_t V = 0;                            // algorithm version
  int32_t Length = 0;                       // key length in bits
  int32_t EncryptMetadata = 1;
  int32_t idLength = 0;                     // bytes of the decoded first file ID
  char password[kEncryptTextSize] = {};     // NUL-terminated; empty at open
  char StrF[kCryptFilterNameSize] = {};     // string crypt filter name
  char StmF[kCryptFilterNameSize] = {};     // stream crypt filter name
  char EFF[kCryptFilterNameSize] = {};      // embedded files' crypt filter name; empty: StmF's
};

// Decoded strings of the block, filled for one operation.
struct DecodedEncryptTD {
  int32_t cryptKind = 0;
  uint8_t key[kFileKeySize] = {};
  uint8_t O[kEncryptTextSize] = {};
  uint8_t U[kEncryptTextSize] = {};
  uint8_t firstFileId[kEncryptTextSize] = {};
  uint8_t UE[kEncryptTextSize] = {};
  uint8_t OE[kEncryptTextSize] = {};
  uint8_t Perms[kEncryptTextSize] = {};
  int32_t P = 0;
  int32_t R = 0;
  int32_t V = 0;
  int32_t Length = 0;
  int32_t EncryptMetadata = 1;
  int32_t idLength = 0;
  // Decoded byte counts (what the length checks saw).
  int32_t oLength = 0;
  int32_t uLength = 0;
  int32_t ueLength = 0;
  int32_t oeLength = 0;
  int32_t permsLength = 0;
};

// Input of CStandardSecurityHandler, one per operation.
struct SecurityParamsTD {
  bool EncryptMetadata = true;
  std::string O;
  std::string OE;
  std::string U;
  std::string UE;
  std::string fileKey;      // written by the key computations
  int32_t P = -4;
  std::string Perms;
  std::string firstFileId;
  int32_t R = 0;            // 2..5, else 0
  int32_t V = 1;            // 1..5, else 1
  int32_t keyLength = 0;    // bits
  int32_t cryptKind = CRYPT_RC4;
};

// Stateless; every operation works on the params it is given.
class CStandardSecurityHandler {
 public:
  bool Authenticate(SecurityParamsTD& params, const std::string& password);
  int ClassifyPassword(SecurityParamsTD& params, const std::string& password);
  bool CheckUserPassword(SecurityParamsTD& params, const std::string& password);
  bool CheckOwnerPassword(SecurityParamsTD& params, const std::string& password);
  bool VerifyUserPassword(SecurityParamsTD& params, const std::string& password);
  bool VerifyUserKeyR34(SecurityParamsTD& params, const std::string& password, bool compute);
  bool CheckUserPasswordR5(SecurityParamsTD& params, const std::string& password);
  bool CheckOwnerPasswordR5(SecurityParamsTD& params, const std::string& password);
  // With outputToPassword the key replaces `password`; otherwise it goes to
  // params.fileKey. With owner the input is hashed as given (R2-4) or the
  // owner side (OE) is used (R5).
  void ComputeFileKey(SecurityParamsTD& params, std::string& password, bool outputToPassword,
                      bool owner);
  void ComputeFileKeyR5(SecurityParamsTD& params, std::string& password, bool outputToPassword,
                        bool owner);
  std::string ComputeObjectKey(int32_t objectNumber, int32_t generation,
                               const SecurityParamsTD& params);
  // Decrypts in place; *count shrinks for AES. Bad AES lengths or padding
  // leave the bytes and the count unchanged.
  void DecryptData(const SecurityParamsTD& params, int32_t objectNumber, int32_t generation,
                   uint8_t* data, int32_t* count);
};

// The 32-byte password padding string.
extern const uint8_t kPasswordPadding[32];

// Appends the first 32 - n bytes of the password padding (nothing when n >= 32).
void AppendPasswordPadding(std::string& s, size_t n);
// Appends the low n bytes of value, least significant first.
void AppendIntLE(std::string& s, uint32_t value, int n);
// The password cut to 32 bytes and padded to exactly 32.
std::string PadPassword(const std::string& password);

// ---- The block ----

// Clears the block (EncryptMetadata 1, everything else zero).
void ResetEncryptBlock(EncryptInfoTD& block);
// Zeroes the password and the file key (document end / close).
void WipeEncryptSecrets(EncryptInfoTD& block);
// Copies a NUL-terminated password into the block's buffer, cut to 254
// bytes; null leaves the buffer as it is.
void SetEncryptPassword(EncryptInfoTD& block, const char* password);

// Whether the block names a revision of the standard handler above those
// read here (6, AES-256 of PDF 2.0): no password can open such a document,
// so it must not be reported as a wrong one.
[[nodiscard]] bool IsUnsupportedRevision(const EncryptInfoTD& block);

// Sets up decryption: kOk, kSyntax (malformed strings), kNeedsPassword
// (state 0 and the empty user password fails), kPassword (password
// rejected) or kEncryptRevision (a revision above 5, IsUnsupportedRevision).
// Stores the file key in the block on success; a rejected password leaves
// it as it was.
[[nodiscard]] Status AuthenticateBlock(EncryptInfoTD& block, int32_t encryptState);

// PASSWORD_CLASS of a NUL-terminated password (null = empty) against the
// block; classes 2, 3, 4 and 7 install the new file key. Pass the whole
// password: revisions 2-4 use its first 32 bytes, revision 5 its first 127.
int ApplySourcePasswordToBlock(EncryptInfoTD& block, int32_t encryptState, const char* password);

// Whether data under the named crypt filter read as they stand or as the
// stream decryption makes them: false when the filter is not Identity but
// nothing is decrypted (StmF Identity, so no key was derived, as for
// revision 6).
[[nodiscard]] bool CryptFilterReadable(const EncryptInfoTD& block, const char* name);

// Decrypts stream bytes in place for object `ref`; *count becomes the
// decrypted byte count. Nothing with StmF Identity.
void DecryptStreamBytes(const EncryptInfoTD& block, const ObjRefTD& ref, uint8_t* data, int32_t* count);

// `token` holds a string token with its delimiters ("(...)" or "<...>"),
// *length bytes. It is replaced by its decoded and decrypted bytes followed
// by a NUL (both fit in the token's own bytes), *length by their count.
// At most min(limit, *length) characters are examined. kOk, kSyntax when the
// token decodes to no bytes, kNoMemory when memory runs out.
[[nodiscard]] Status DecryptStringBytes(const EncryptInfoTD& block, const ObjRefTD& ref, char* token,
                                     int32_t* length, int32_t limit);

// Decodes and checks the block's strings into the scratch record (the
// block's ID length is updated too): kOk or kSyntax.
[[nodiscard]] Status DecodeEncryptStrings(DecodedEncryptTD& scratch, EncryptInfoTD& block);
// Decodes the first string token of `text` (at most `limit` characters are
// examined, at most `capacity` bytes written); the byte count.
int32_t DecodeSecurityString(const char* text, int32_t limit, uint8_t* out, int32_t capacity);
void MakeSecurityParams(const DecodedEncryptTD& scratch, SecurityParamsTD& params);
// Parameters for decryption only: file key, key length, revision, crypt kind.
void MakeDecryptParams(const EncryptInfoTD& block, SecurityParamsTD& params);
