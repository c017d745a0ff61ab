// Outside libraries opened on first need. Loading and relocating a shared
// library costs the process about as much as reading a small page (libcrypto,
// which libxlsxwriter brings in, well over a millisecond), and a conversion
// often needs a codec library not at all, or the workbook writer only at its
// end; opening them on demand keeps that off every process's start.
#pragma once

namespace dynload {

// Opens a library by its soname (the loader's usual search, as for a linked
// library), binding every symbol now and exporting none to the process;
// nullptr when it cannot be opened. A library once opened stays open.
[[nodiscard]] void* OpenLibrary(const char* soname);

// As OpenLibrary, but the library's own references are bound to its own
// definitions and its dependencies' before those of the process. A library
// that calls thousands of its own functions through its symbol table then
// finds each at once, not after a miss in every library the process holds.
// Only for a library that shares no memory blocks and no standard stream
// with the process: its allocator and its stderr are the C library's own,
// never ones the process swapped in. A sanitizer refuses this binding;
// under one the library is opened as OpenLibrary opens it.
[[nodiscard]] void* OpenLibraryBoundWithin(const char* soname);

// Points entry at the library's function name; false when it has none.
template <typename Function>
[[nodiscard]] bool FindEntry(void* library, const char* name, Function*& entry);

// Below: the template's body.
[[nodiscard]] void* FindSymbol(void* library, const char* name);

template <typename Function>
bool FindEntry(void* library, const char* name, Function*& entry) {
  entry = reinterpret_cast<Function*>(FindSymbol(library, name));
  return entry != nullptr;
}

}  // namespace dynload
