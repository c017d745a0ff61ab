#pragma once
// The workbook's temporary file beside its target: created exclusively
// (mode 0600), removed on every way out unless committed, and removed by
// SIGINT or SIGTERM too.

#include <string>

class TempOutput {
 public:
  TempOutput() = default;
  ~TempOutput();
  TempOutput(const TempOutput&) = delete;
  TempOutput& operator=(const TempOutput&) = delete;

  // Creates the file beside target; on failure answers false with the
  // system's reason in error.
  [[nodiscard]] bool Create(const std::string& target, std::string& error);
  const std::string& Path() const { return path_; }
  // Renames the file over the target; answers false (and removes the file)
  // when that fails.
  [[nodiscard]] bool Commit(std::string& error);

 private:
  void Remove();
  std::string path_;
  std::string target_;
};
