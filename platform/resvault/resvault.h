#pragma once
// Resvault: the predefined CMaps. A CMap is loaded by name into the block a
// font keeps (its handle, registry name and writing mode), and a code is
// mapped to its CID through the handle.
//
// Only the names of the predefined-CMap table (and Identity-H/V, which are
// built in) are loaded, from the cMap folder that poppler-data installs; a
// name is never turned into a path otherwise. Each CMap is read once per
// process and stays loaded; handles stay valid for the life of the process.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "resvault/cmap_record.h"

// The block a font keeps (76 bytes; zero-filled before the first load).
struct PredefinedCMapTD {
  uint32_t handle = 0;      // 0 none; passed to the code mapping
  char registry[68] = {};   // NUL-terminated registry name ("Adobe")
  int32_t writingMode = 0;  // 1 vertical
};
static_assert(sizeof(PredefinedCMapTD) == 76, "PredefinedCMapTD layout");

// Loads the CMap of that name into the block. versionFlag (1, 2, 4, 8, 16 for
// PDF before 1.4, 1.4, ... 1.7) and reserved are accepted as they come.
// 0 success; 1 the name is not a predefined CMap or its file cannot be read;
// 5001 a null argument.
[[nodiscard]] int Resvault_LoadCMap(const char* name, int32_t versionFlag, PredefinedCMapTD* block,
                                    int32_t option);

// The CID of a code. codeLength is the code's byte count (1 to 4); 0 takes
// one byte for codes below 256 and two bytes above. A code the CMap does not
// map, such as the first byte of a two-byte code given alone, gives 0; so
// does a handle that names no loaded CMap.
[[nodiscard]] uint32_t Resvault_CodeToCid(uint32_t handle, uint32_t code, int32_t codeLength = 0);

// The CMap behind a handle; null when the handle names none.
[[nodiscard]] const resvault::CMapTD* Resvault_CMapOf(uint32_t handle);

// Parses an embedded CMap stream. A usecmap name is resolved only among the
// predefined CMaps. 0 success; 1 the text maps nothing; 5001 a null argument.
[[nodiscard]] int Resvault_ParseEmbeddedCMap(const uint8_t* data, size_t length,
                                            std::shared_ptr<const resvault::CMapTD>* cmap);

