// Outside libraries opened on first need. Loading and relocating a shared
// library costs the process about as much as reading a small page (libcrypto,
// which libxlsxwriter brings in, well over a millisecond), and a conversion
// often needs a codec library not at all, or the workbook writer only at its
// end; opening them on demand keeps that off every process's start.
#pragma once

#include <thread>

namespace dynload {

// Opens a library by its soname (the loader's usual search, as for a linked
// library), binding every symbol now and exporting none to the process;
// nullptr when it cannot be opened. A library once opened stays open.
[[nodiscard]] void* OpenLibrary(const char* soname);

// Points entry at the library's function name; false when it has none.
template <typename Function>
[[nodiscard]] bool FindEntry(void* library, const char* name, Function*& entry);

// A task run on a thread of its own, waited for by Wait and at the latest by
// the destructor, so that no thread outlives its owner (a host that forks or
// unloads the library finds none inside the loader). When no thread can be
// started nothing runs: the task's result is then made on demand.
class BackgroundTask {
 public:
  BackgroundTask() = default;
  explicit BackgroundTask(void (*task)());
  ~BackgroundTask();
  BackgroundTask(BackgroundTask&& other) noexcept = default;
  BackgroundTask& operator=(BackgroundTask&& other) noexcept;
  BackgroundTask(const BackgroundTask&) = delete;
  BackgroundTask& operator=(const BackgroundTask&) = delete;

  // Returns once the task has ended (at once when none runs).
  void Wait();

 private:
  std::thread thread_;
};

// Below: the template's body.
[[nodiscard]] void* FindSymbol(void* library, const char* name);

template <typename Function>
bool FindEntry(void* library, const char* name, Function*& entry) {
  entry = reinterpret_cast<Function*>(FindSymbol(library, name));
  return entry != nullptr;
}

}  // namespace dynload
