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
