#pragma once
// Decryption as the object layer applies it: the security handler's block
// functions, skipped for data read from an object stream (whose bytes were
// decrypted as a whole), and the document's password checks.

#include <cstdint>
#include <string>

#include <dovrel/pdf_basic_types.h>

#include "decode/security_handler.h"

struct ByteBufferTD;
struct FileContextTD;

// Clears the context's block and sets its encryption state to 0.
void ResetEncryptInfo(FileContextTD* ctx);

// Sets up decryption for the document (AuthenticateBlock on `block`), with
// its answers. ctx may be null (it is not consulted).
[[nodiscard]] Status AuthenticateDocument(FileContextTD* ctx, EncryptInfoTD& block, int32_t encryptState);

// PASSWORD_CLASS of a password against the context's block (see
// ApplySourcePasswordToBlock).
int ApplySourcePassword(FileContextTD* ctx, const char* password);

// What decrypted strings and streams depend on, hashed: values read under
// one stamp are stale under another.
[[nodiscard]] uint64_t DecryptionStamp(const FileContextTD* ctx);

// True when the top of the context's input-stream stack is a compressed
// object (its object stream's data were decrypted as a whole). Null ctx: false.
[[nodiscard]] bool IsInObjectStream(const FileContextTD* ctx);

// Whether strings read now go through the security handler: the document is
// encrypted, the input is not an object stream (its data were decrypted
// whole) and the string filter is not Identity.
[[nodiscard]] bool StringsAreEncrypted(const FileContextTD* ctx);

// Decrypts stream bytes in place for object `ref`; *count becomes the
// decrypted byte count. Nothing inside an object stream or with StmF
// Identity. Stream ciphers cannot fail: nothing to answer.
void DecryptStreamData(FileContextTD* ctx, const EncryptInfoTD& block, const ObjRefTD& ref,
                       uint8_t* data, int32_t* count);
void DecryptStreamData(FileContextTD* ctx, const EncryptInfoTD& block, int32_t objectNumber,
                       int32_t generation, uint8_t* data, int32_t* count);
// The same over a byte buffer: its length bytes, length updated.
void DecryptStreamData(FileContextTD* ctx, const EncryptInfoTD& block, int32_t objectNumber,
                       int32_t generation, ByteBufferTD* buffer);

// DecryptStringBytes, except that inside an object stream only the
// delimiters are removed.
[[nodiscard]] Status DecryptStringToken(FileContextTD* ctx, const EncryptInfoTD& block, const ObjRefTD& ref,
                                     char* token, int32_t* length, int32_t limit);
[[nodiscard]] Status DecryptStringToken(FileContextTD* ctx, const EncryptInfoTD& block, int32_t objectNumber,
                                     int32_t generation, char* token, int32_t* length);
// Convenience over a std::string token; same results.
[[nodiscard]] Status DecryptStringToken(FileContextTD* ctx, const EncryptInfoTD& block, const ObjRefTD& ref,
                                     std::string& token);

// Switches decryption off for one scope when `suspend` is true (strings
// read from an object stream, whose data were decrypted as a whole); the
// encryption state comes back on every way out.
class DecryptionSuspended {
 public:
  DecryptionSuspended(FileContextTD* ctx, bool suspend);
  ~DecryptionSuspended();
  DecryptionSuspended(const DecryptionSuspended&) = delete;
  DecryptionSuspended& operator=(const DecryptionSuspended&) = delete;

 private:
  FileContextTD* ctx_;
  int32_t saved_;
};
