// A scratch file with no name: created exclusively with mode 0600 and gone
// from the folder before anyone else could open it, so only the returned
// descriptor reaches it and closing that descriptor frees its space.
#ifndef TABULON_TOOLS_MEMORY_FILES_UNLINKEDTEMPFILE_H
#define TABULON_TOOLS_MEMORY_FILES_UNLINKEDTEMPFILE_H

namespace tabulon_tool {

// A read-write descriptor of a new empty file in folder (nullptr or empty:
// $TMPDIR when set to something, else /tmp), or -1 with errno set.
[[nodiscard]] int CreateUnlinkedTempFile(const char* folder);

}  // namespace tabulon_tool

#endif  // TABULON_TOOLS_MEMORY_FILES_UNLINKEDTEMPFILE_H
