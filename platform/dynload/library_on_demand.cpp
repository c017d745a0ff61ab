#include "dynload/library_on_demand.h"

#include <dlfcn.h>

namespace dynload {

namespace {

// A library's references are looked for in its own dependencies before the
// process's: libcrypto's four thousand bindings to itself would otherwise
// each search every library the process was started with first (2.2 million
// instructions of the 5.5 million that opening libxlsxwriter costs). The
// libraries opened here are C libraries that take no symbol from the
// process, so nothing binds elsewhere. The sanitizers' runtimes refuse it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DYNLOAD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define DYNLOAD_SANITIZED 1
#endif
#endif
#ifdef DYNLOAD_SANITIZED
constexpr int kOwnFirst = 0;
#else
constexpr int kOwnFirst = RTLD_DEEPBIND;
#endif

}  // namespace

void* OpenLibrary(const char* soname) {
  return soname != nullptr ? ::dlopen(soname, RTLD_NOW | RTLD_LOCAL | kOwnFirst) : nullptr;
}

void* FindSymbol(void* library, const char* name) {
  return library != nullptr && name != nullptr ? ::dlsym(library, name) : nullptr;
}

}  // namespace dynload
