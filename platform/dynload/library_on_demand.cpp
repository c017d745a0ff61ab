#include "dynload/library_on_demand.h"

#include <dlfcn.h>

#include <system_error>
#include <thread>

namespace dynload {

void* OpenLibrary(const char* soname) { return soname != nullptr ? ::dlopen(soname, RTLD_NOW | RTLD_LOCAL) : nullptr; }

void* FindSymbol(void* library, const char* name) {
  return library != nullptr && name != nullptr ? ::dlsym(library, name) : nullptr;
}

void RunInBackground(void (*task)()) {
  if (task == nullptr) return;
  try {
    // Detached: whoever needs the result waits for it through the task's own
    // once-only initialisation, not for the thread.
    std::thread(task).detach();
  } catch (const std::system_error&) {
  }
}

}  // namespace dynload
