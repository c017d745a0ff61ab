#pragma once
// Where the workbook goes. A regular file (or a name not taken yet) is
// replaced in one step through a temporary file beside it; a character
// device or a FIFO is written into as it is; anything else is refused.
// Symbolic links are followed, so that the file they name is replaced and
// the links stay.

#include <sys/stat.h>

#include <string>

enum class OutputKind {
  kNewFile,      // nothing there yet
  kReplaceFile,  // a regular file, replaced keeping its mode
  kStream,       // a character device or FIFO, written into directly
  kRefused,      // a folder, socket or block device
};

// What an existing node (nullptr: none) is to the writer.
OutputKind OutputKindOf(const struct stat* existing);

struct OutputTarget {
  std::string path;  // the name with every symbolic link followed
  OutputKind kind = OutputKind::kNewFile;
  mode_t mode = 0;   // the permission bits (0777) of the file replaced
};

// Follows the links of output and sorts what it names; false with the
// system's reason in error when it cannot be a target.
[[nodiscard]] bool ResolveOutput(const std::string& output, OutputTarget& target, std::string& error);

// The folder of a path ("." for a bare name), with its trailing slash.
std::string FolderOf(const std::string& path);
