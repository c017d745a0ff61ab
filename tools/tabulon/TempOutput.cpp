/*
 * Makes the workbook's temporary file, then renames it over the target, copies it into an open
 * descriptor or deletes it. path_ is non-empty only while a file is owned: Create sets it, Commit
 * and Remove clear it, and the destructor relies on that to delete only what was not committed.
 * The removal by signal is armed and disarmed alongside it.
 */
#include "TempOutput.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "SignalCleanup.h"

TempOutput::~TempOutput() { Remove(); }

std::string TempPatternBeside(const std::string& target) {
  const size_t slash = target.rfind('/');
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  // "out/a.xlsx" gives "out/.a.xlsx.XXXXXX": the same folder lets Commit rename without crossing
  // file systems.
  return target.substr(0, base) + "." + target.substr(base) + ".XXXXXX";
}

bool TempOutput::Create(const std::string& pattern, std::string& error) {
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // No signal between making the name and arming its removal.
  TerminatingSignalsBlocked blocked;
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  close(fd);
  if (!ArmFileRemoval(name.data())) {
    // path_ is still empty here, so Remove would not delete this file.
    unlink(name.data());
    error = std::strerror(ENAMETOOLONG);
    return false;
  }
  path_ = name.data();
  return true;
}

bool TempOutput::Commit(const std::string& target, const mode_t* mode, std::string& error) {
  if (path_.empty()) return false;
  // The converter put a new file at the path: its mode is that of a new file.
  if ((mode != nullptr && chmod(path_.c_str(), *mode & 0777) != 0) || rename(path_.c_str(), target.c_str()) != 0) {
    // Taken before Remove, whose unlink may change errno.
    error = std::strerror(errno);
    Remove();
    return false;
  }
  // Disarmed only after the rename: a signal in between finds nothing under the old name.
  DisarmFileRemoval();
  path_.clear();
  return true;
}

bool TempOutput::CopyTo(int fd, std::string& error) const {
  const int in = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = std::strerror(errno);
    return false;
  }
  std::vector<char> buffer(1u << 16);
  bool ok = true;
  while (ok) {
    const ssize_t got = read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) error = std::strerror(errno);
      ok = got == 0;
      break;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t wrote = write(fd, buffer.data() + done, static_cast<size_t>(got - done));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        // A write of 0 bytes sets no errno and could repeat for ever, so it counts as an I/O
        // error.
        error = std::strerror(wrote < 0 ? errno : EIO);
        ok = false;
        break;
      }
      done += wrote;
    }
  }
  close(in);
  return ok;
}

void TempOutput::Remove() {
  if (path_.empty()) return;
  DisarmFileRemoval();
  unlink(path_.c_str());
  path_.clear();
}
