// Helpers for a table of one library's entry points, built from a single
// list macro LIST(X) that names them: the same list declares the fields
// (each typed from the library's own header) and looks each one up.
#pragma once

#include <optional>

#include "dynload/library_on_demand.h"

// One field of the table, empty until the library is found.
#define DYNLOAD_ENTRY_FIELD(name) decltype(&::name) name = nullptr;

// Looks one entry up into `table` from `library`, clearing `found` when the
// library lacks it (every entry is still looked up, so none is left stale).
#define DYNLOAD_FIND_ENTRY(name) found = ::dynload::FindEntry(library, #name, table.name) && found;

// Defines `const Table* Name()`: the table of LIST's entries, filled from
// the library soname on the first call (which later callers wait for);
// nullptr when the library or one of the entries is missing.
#define DYNLOAD_DEFINE_TABLE(Table, Name, soname, LIST)      \
  namespace {                                                \
  std::optional<Table> Fill##Name() {                        \
    void* library = ::dynload::OpenLibrary(soname);          \
    if (library == nullptr) return std::nullopt;             \
    Table table;                                             \
    bool found = true;                                       \
    LIST(DYNLOAD_FIND_ENTRY)                                 \
    if (!found) return std::nullopt;                         \
    return table;                                            \
  }                                                          \
  }                                                          \
  const Table* Name() {                                      \
    static const std::optional<Table> table = Fill##Name(); \
    return table.has_value() ? &*table : nullptr;            \
  }

#define DYNLOAD_TEXT_OF(x) #x
#define DYNLOAD_TEXT(x) DYNLOAD_TEXT_OF(x)
