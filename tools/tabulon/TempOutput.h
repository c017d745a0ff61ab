#pragma once
// The file the converter writes the workbook into: created exclusively
// (mode 0600), removed on every way out unless committed, a terminating
// signal's too.

#include <sys/types.h>

#include <string>

class TempOutput {
 public:
  TempOutput() = default;
  ~TempOutput();
  TempOutput(const TempOutput&) = delete;
  TempOutput& operator=(const TempOutput&) = delete;

  // Creates the file from pattern, whose name ends in XXXXXX; on failure
  // answers false with the system's reason in error.
  [[nodiscard]] bool Create(const std::string& pattern, std::string& error);
  const std::string& Path() const { return path_; }
  // Gives the file mode's permission bits (0777), then renames it over target; answers false (and
  // removes the file) when that fails.
  [[nodiscard]] bool Commit(const std::string& target, const mode_t* mode, std::string& error);
  // Copies the file into fd; false with the reason when a write fails.
  [[nodiscard]] bool CopyTo(int fd, std::string& error) const;
  void Remove();

 private:
  std::string path_;
};

// The name a workbook's temporary file gets beside target.
std::string TempPatternBeside(const std::string& target);
