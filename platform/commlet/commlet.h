#pragma once
// Commlet: converts a NUL-terminated 8-bit string to UTF-16. The bytes are
// read as UTF-8 when they are valid UTF-8, else as CP932 (Shift-JIS) when
// they convert cleanly, else as Latin-1. Every one of these gives at most one
// UTF-16 unit per source byte.

namespace commlet {

// dst must hold strlen(src) + 1 units; the caller zero-fills it. Writes the
// converted text and a terminating 0 unit, never more than strlen(src) + 1
// units. A null src writes nothing.
void convert(char16_t* dst, const char* src);

}  // namespace commlet
