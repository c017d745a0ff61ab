#pragma once
// Reading the settings file's little-endian fields.

#include <cstdint>
#include <istream>

// The next int32; 0 when the file ends first (the stream is then failed).
[[nodiscard]] inline int ReadSettingInt(std::istream& in) {
  unsigned char b[4] = {0, 0, 0, 0};
  if (!in.read(reinterpret_cast<char*>(b), 4)) return 0;
  return static_cast<int>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                          (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
}

// Bytes between the read position and the end; 0 when either is unknown.
[[nodiscard]] inline std::int64_t SettingBytesLeft(std::istream& in) {
  const std::istream::pos_type here = in.tellg();
  if (here == std::istream::pos_type(-1)) return 0;
  in.seekg(0, std::ios::end);
  const std::istream::pos_type end = in.tellg();
  in.seekg(here);
  if (end == std::istream::pos_type(-1) || end < here) return 0;
  return static_cast<std::int64_t>(end - here);
}
