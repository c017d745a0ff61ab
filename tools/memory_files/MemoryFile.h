// A read-write stream kept in memory that behaves like a freshly created
// "w+b" file: writes past the end extend it, a write after a seek beyond
// the end fills the gap with zeros, reads stop at the end, and a seek to a
// negative position is refused (EINVAL). Once the contents would grow past
// a bound they move into an unnamed scratch file and the stream goes on
// through that, so a huge stream costs disk, not memory.
//
// The stream is buffered by glibc's cookie layer, which (as of 2.36) takes
// a relative seek from a stale position when that seek first has to flush
// a write made into data it had read ahead; flush before such a seek.
// libxlsxwriter only writes a part through, then rewinds and reads it.
#ifndef TABULON_TOOLS_MEMORY_FILES_MEMORYFILE_H
#define TABULON_TOOLS_MEMORY_FILES_MEMORYFILE_H

#include <cstddef>
#include <cstdio>
#include <memory>

namespace tabulon_tool {

// Told what happens to a stream's contents, on the thread using the stream;
// destroyed when the stream is closed.
class MemoryFileObserver {
 public:
  virtual ~MemoryFileObserver() = default;
  // size bytes were written at offset (not called for a failed write).
  virtual void Wrote(std::size_t offset, const void* bytes, std::size_t size) = 0;
  // The stream is read from or moved in.
  virtual void Reading() = 0;
};

// The stream, closed with fclose; nullptr with errno set when it cannot be
// made. memoryBound: the most bytes held in memory; spillFolder: where the
// scratch file goes (nullptr or empty: $TMPDIR when set, else /tmp);
// observer: told of the writes, reads and moves (may be nullptr).
[[nodiscard]] std::FILE* OpenMemoryFile(std::size_t memoryBound, const char* spillFolder,
                                        std::unique_ptr<MemoryFileObserver> observer = nullptr);

}  // namespace tabulon_tool

#endif  // TABULON_TOOLS_MEMORY_FILES_MEMORYFILE_H
