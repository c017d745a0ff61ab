#pragma once
// Adler-32 as zlib streams carry it, computed a block at a time.

#include <cstddef>
#include <cstdint>

constexpr uint32_t kAdler32Start = 1;

// Extends a checksum (kAdler32Start for none yet) by length bytes; the result
// equals zlib's adler32(adler, data, length) for every valid adler.
[[nodiscard]] uint32_t UpdateAdler32(uint32_t adler, const uint8_t* data, size_t length);
