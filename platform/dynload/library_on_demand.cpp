#include "dynload/library_on_demand.h"

#include <dlfcn.h>

namespace dynload {

namespace {

// The sanitizers' runtimes refuse a library bound within itself. g++ names
// them by macro, clang by feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DYNLOAD_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define DYNLOAD_UNDER_SANITIZER 1
#endif
#endif
#ifdef DYNLOAD_UNDER_SANITIZER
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
