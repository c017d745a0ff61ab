/*
 * Wraps dlopen and dlsym so that a null argument gives a null result.
 */
#include "dynload/library_on_demand.h"

#include <dlfcn.h>

namespace dynload {

void* OpenLibrary(const char* soname) { return soname != nullptr ? ::dlopen(soname, RTLD_NOW | RTLD_LOCAL) : nullptr; }

void* FindSymbol(void* library, const char* name) {
  return library != nullptr && name != nullptr ? ::dlsym(library, name) : nullptr;
}

}  // namespace dynload
