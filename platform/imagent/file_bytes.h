#pragma once
// Whole-file reads and writes for the picture layers. Writes go to the path
// itself, never through a symbolic link, and make new files 0600.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace imagent {

// Largest file read whole.
inline constexpr size_t kMaxFileBytes = size_t{1} << 30;

[[nodiscard]] bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out);
[[nodiscard]] bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size);

// Opens path for writing from its start (created 0600 when missing,
// truncated when present); -1 when it is a symbolic link or cannot be opened.
[[nodiscard]] int OpenForWriting(const std::string& path);
// Writes all bytes at the descriptor's position; false on any short write.
[[nodiscard]] bool WriteAll(int fd, const uint8_t* data, size_t size);

}  // namespace imagent
