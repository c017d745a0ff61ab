#pragma once
// SHA-256 (FIPS 180-2). Every update leaves the digest of all bytes hashed
// so far in the context's first 32 bytes.

#include <cstddef>
#include <cstdint>

struct Sha256ContextTD {
  uint8_t digest[32];       // digest of everything hashed so far
  uint32_t pendingBytes;    // bytes in the pending block
  uint32_t lengthBytes[2];  // message length in bytes, low word first
  uint32_t chain[8];        // chaining words
  uint32_t block[16];       // pending block, big-endian words
  uint32_t work[16];        // scratch for the final padding block
};

// 0.
int Sha256Init(Sha256ContextTD* ctx);
// 0, or 1 when the total length would pass 2^61 bytes (nothing hashed then).
int Sha256Update(Sha256ContextTD* ctx, const uint8_t* data, size_t count);
// One compression of a 16-word block into the chaining words.
void Sha256Transform(const uint32_t block[16], uint32_t chain[8]);
