#pragma once
// The temporary files made on behalf of one converter object. The converter
// installs its log (Scope) for the length of each of its operations;
// MakeTempFileName records every file it makes in the log installed, and the
// log removes the files still on disk when it is destroyed.

#include <string>
#include <vector>

class CTempFileLog {
 public:
  CTempFileLog() = default;
  CTempFileLog(const CTempFileLog&) = delete;
  CTempFileLog& operator=(const CTempFileLog&) = delete;
  ~CTempFileLog();

  void Add(const std::string& path);
  // Removes every recorded file that is still there and forgets them all.
  void RemoveAll();
  const std::vector<std::string>& Paths() const { return paths_; }

  // The log that MakeTempFileName records into, or null.
  static CTempFileLog* Current();

  // Installs a log for its lifetime; the one installed before comes back.
  class Scope {
   public:
    explicit Scope(CTempFileLog& log);
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope();

   private:
    CTempFileLog* previous_;
  };

 private:
  std::vector<std::string> paths_;
};

// Test seam: how MakeTempFileName creates a file from a template that ends in
// XXXXXX followed by suffixLength bytes (mkstemps by default). Null restores
// the default.
using TempFileCreator = int (*)(char* pathTemplate, int suffixLength);
void SetTempFileCreator(TempFileCreator creator);
