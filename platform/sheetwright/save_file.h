// Replacing a file in one step: the new content is written into a temporary
// file created exclusively beside the target (without a name until it is
// complete, where the file system allows), flushed, given the mode of a new
// file and renamed over the target. Until then the target is untouched.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "sheetwright/xw_error.h"

namespace sheetwright {

// A private scratch folder (mode 0700) under $TMPDIR or /tmp, removed with
// everything in it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder() = default;
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  [[nodiscard]] bool Create();
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A file under $TMPDIR or /tmp without a name there (O_TMPFILE), so that a
// process ended by a signal leaves nothing behind: open for reading and
// writing, or -1 where the file system does not make such files.
int OpenNamelessScratch();

// A scratch file that others open by Path(): the nameless kind reached
// through /proc/self/fd, else a named one in a ScratchFolder of its own.
// Gone with the object.
class ScratchFile {
 public:
  ScratchFile() = default;
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // name is the file's name where it needs one.
  [[nodiscard]] bool Create(const std::string& name);
  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  ScratchFolder folder_;
  std::string path_;
};

// $TMPDIR when set to something, else nullptr.
const char* TemporaryFolderVariable();

// Writes the file at target: produce writes the content at the given path,
// which names the temporary file (or a scratch file copied into it). Any
// failure leaves the target as it was and no temporary file behind.
[[nodiscard]] IXWCpp::XWErr ReplaceFile(const char* target,
                                        const std::function<IXWCpp::XWErr(const std::string& contentPath)>& produce);

}  // namespace sheetwright
