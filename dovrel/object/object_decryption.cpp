/*
 * Decides whether bytes just read still need decrypting, and hands those that do to the security
 * handler's block functions. The overloads for streams and for strings each funnel into one
 * function that asks IsInObjectStream first, because compressed objects were already decrypted
 * along with their container. The encryption state in the context is shared by the stamp, the
 * string test and DecryptionSuspended, so switching it off for a scope changes what the other two
 * answer.
 */
#include "object/object_decryption.h"

#include <algorithm>
#include <cstring>

#include "bytes/byte_buffer.h"
#include "object/file_context.h"

void ResetEncryptInfo(FileContextTD* ctx) {
  if (ctx == nullptr) return;
  ResetEncryptBlock(ctx->security.encryptInfo);
  ctx->security.encryptState = ENCRYPT_NONE;
}

Status AuthenticateDocument(FileContextTD* /*ctx*/, EncryptInfoTD& block, int32_t encryptState) {
  return AuthenticateBlock(block, encryptState);
}

int ApplySourcePassword(FileContextTD* ctx, const char* password) {
  if (ctx == nullptr) return PWCLASS_NOT_APPLICABLE;
  return ApplySourcePasswordToBlock(ctx->security.encryptInfo, ctx->security.encryptState, password);
}

uint64_t DecryptionStamp(const FileContextTD* ctx) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  auto mix = [&h](const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  };
  const EncryptInfoTD& block = ctx->security.encryptInfo;
  mix(&ctx->security.encryptState, sizeof ctx->security.encryptState);
  // Without encryption the block's fields have no effect on what is read, so they are left out and
  // leftovers in them cannot change the stamp.
  if (ctx->security.encryptState == 0) return h;
  mix(&block.cryptKind, sizeof block.cryptKind);
  mix(&block.Length, sizeof block.Length);
  mix(block.fileKey, sizeof block.fileKey);
  mix(block.StrF, sizeof block.StrF);
  mix(block.StmF, sizeof block.StmF);
  return h;
}

bool IsInObjectStream(const FileContextTD* ctx) {
  // The last entry of the stack is the input being read; a non-null objectBody marks it as a
  // compressed object.
  return ctx != nullptr && !ctx->file.streamStack.empty() &&
         ctx->file.streamStack.rbegin()->second.objectBody != nullptr;
}

bool StringsAreEncrypted(const FileContextTD* ctx) {
  if (ctx == nullptr || ctx->security.encryptState == 0 || IsInObjectStream(ctx)) return false;
  // The comparison is bounded by the field's size, so a name that fills StrF without a terminator
  // is not read past its end.
  return std::strncmp(ctx->security.encryptInfo.StrF, "Identity", sizeof ctx->security.encryptInfo.StrF) != 0;
}

void DecryptStreamData(FileContextTD* ctx, const EncryptInfoTD& block, const ObjRefTD& ref,
                       uint8_t* data, int32_t* count) {
  if (!IsInObjectStream(ctx)) DecryptStreamBytes(block, ref, data, count);
}

void DecryptStreamData(FileContextTD* ctx, const EncryptInfoTD& block, int32_t objectNumber,
                       int32_t generation, uint8_t* data, int32_t* count) {
  DecryptStreamData(ctx, block, ObjRefTD{objectNumber, generation}, data, count);
}

void DecryptStreamData(FileContextTD* ctx, const EncryptInfoTD& block, int32_t objectNumber,
                       int32_t generation, ByteBufferTD* buffer) {
  if (buffer == nullptr || buffer->data == nullptr) return;
  // A length beyond the capacity is cut to it, so decryption stays inside the storage; the
  // buffer's length then takes the resulting count, even when nothing was decrypted.
  int32_t count = std::min(buffer->length, buffer->capacity);
  DecryptStreamData(ctx, block, ObjRefTD{objectNumber, generation}, buffer->data, &count);
  buffer->length = count;
}

Status DecryptStringToken(FileContextTD* ctx, const EncryptInfoTD& block, const ObjRefTD& ref,
                       char* token, int32_t* length, int32_t limit) {
  if (token == nullptr || length == nullptr || *length <= 0) return Status::kSyntax;
  if (IsInObjectStream(ctx)) {
    // Only the opening byte is tested, so the token must end with its closing delimiter. "(abc)"
    // of length 5 moves 3 bytes down, becomes "abc" with length 3, and its terminator lands inside
    // the old 5 bytes. Escapes and hex digits stay as written, and a token without delimiters
    // passes unchanged.
    if ((token[0] == '(' || token[0] == '<') && *length >= 2) {
      std::memmove(token, token + 1, static_cast<size_t>(*length - 2));
      *length -= 2;
      token[*length] = '\0';
    }
    return Status::kOk;
  }
  return DecryptStringBytes(block, ref, token, length, limit);
}

Status DecryptStringToken(FileContextTD* ctx, const EncryptInfoTD& block, int32_t objectNumber,
                       int32_t generation, char* token, int32_t* length) {
  // The token's own length serves as the limit; a null length gives 0 here and is answered with
  // kSyntax by the overload called next.
  const int32_t limit = length != nullptr ? *length : 0;
  return DecryptStringToken(ctx, block, ObjRefTD{objectNumber, generation}, token, length, limit);
}

Status DecryptStringToken(FileContextTD* ctx, const EncryptInfoTD& block, const ObjRefTD& ref,
                       std::string& token) {
  // Refused before the size is narrowed to int32_t, where a larger one could turn negative.
  if (token.size() > 0x7ffffff0) return Status::kNoMemory;
  int32_t length = static_cast<int32_t>(token.size());
  const Status r = DecryptStringToken(ctx, block, ref, token.data(), &length, length);
  if (Ok(r)) token.resize(static_cast<size_t>(length));
  return r;
}

DecryptionSuspended::DecryptionSuspended(FileContextTD* ctx, bool suspend)
    : ctx_(ctx), saved_(ctx->security.encryptState) {
  if (suspend) ctx_->security.encryptState = ENCRYPT_NONE;
}

// Restores the state even when nothing was suspended, so a change made to it within the scope is
// lost. Nested guards unwind correctly, each putting back what it found.
DecryptionSuspended::~DecryptionSuspended() { ctx_->security.encryptState = saved_; }
