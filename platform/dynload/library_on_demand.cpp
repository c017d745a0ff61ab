#include "dynload/library_on_demand.h"

#include <dlfcn.h>

namespace dynload {

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kBoundWithin = 0;
#else
constexpr int kBoundWithin = RTLD_DEEPBIND;
#endif

}  // namespace

void* OpenLibrary(const char* soname) { return soname != nullptr ? ::dlopen(soname, RTLD_NOW | RTLD_LOCAL) : nullptr; }

void* OpenLibraryBoundWithin(const char* soname) {
  return soname != nullptr ? ::dlopen(soname, RTLD_NOW | RTLD_LOCAL | kBoundWithin) : nullptr;
}

void* FindSymbol(void* library, const char* name) {
  return library != nullptr && name != nullptr ? ::dlsym(library, name) : nullptr;
}

}  // namespace dynload
