#pragma once
// Where the first value of some bytes ends, told without building it: for a
// stream read only as far as its use needs, whether the bytes read so far
// hold a value whole.

#include <cstdint>

// The offset just past the first value of bytes[0, length) (white space and
// comments before it passed over), or -1 when the bytes end inside it or
// hold none. A token that reaches the last byte may go on past it, so it
// counts as unfinished.
[[nodiscard]] int64_t ValueEndInBytes(const uint8_t* bytes, int64_t length);
