#pragma once
// Resvault: predefined CMaps by name. Load a CMap for a PDF version into a
// caller-owned block, then map codes to CIDs through the block's handle.

#include <cstdint>

// The block exchanged with the loader (76 bytes; zero-filled before the
// first load).
struct PredefinedCMapTD {
  uint32_t handle = 0;           // written by the loader; passed to the code mapping
  char registry[68] = {};        // NUL-terminated registry name at the start; the rest is the loader's
  int32_t writingMode = 0;       // 1 vertical
};
static_assert(sizeof(PredefinedCMapTD) == 76, "PredefinedCMapTD layout");

// versionFlag: 2, 4, 8, 16 for PDF 1.4 to 1.7, else 1. option: always 1.
// 0 when the CMap is loaded (block filled); non-zero when the name is not a
// CMap this library knows.
int Resvault_LoadCMap(const char* name, int32_t versionFlag, PredefinedCMapTD* block, int32_t option);

// The CID of a code under a loaded CMap; 0 when the code maps to none.
uint32_t Resvault_CodeToCid(uint32_t handle, uint32_t code);
