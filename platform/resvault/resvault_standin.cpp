// Stand-in for the predefined-CMap loader until the CMap files are read:
// knows the names of the predefined CMaps, answers their writing mode and an
// empty registry, and maps codes only for the Identity CMaps.

#include <cstring>
#include <string_view>

#include "resvault/resvault.h"

namespace {

constexpr std::string_view kNames[] = {
    "83pv-RKSJ-H",    "90ms-RKSJ-H",    "90ms-RKSJ-V",      "90msp-RKSJ-H",     "90msp-RKSJ-V",  "90pv-RKSJ-H",
    "Add-RKSJ-H",     "Add-RKSJ-V",     "B5pc-H",           "B5pc-V",           "CNS-EUC-H",     "CNS-EUC-V",
    "ETen-B5-H",      "ETen-B5-V",      "ETenms-B5-H",      "ETenms-B5-V",      "Ext-RKSJ-H",    "Ext-RKSJ-V",
    "EUC-H",          "EUC-V",          "GB-EUC-H",         "GB-EUC-V",         "GBK-EUC-H",     "GBK-EUC-V",
    "GBpc-EUC-H",     "GBpc-EUC-V",     "GBKp-EUC-H",       "GBKp-EUC-V",       "H",             "Identity-H",
    "Identity-V",     "KSC-EUC-H",      "KSC-EUC-V",        "KSCms-UHC-H",      "KSCms-UHC-V",   "KSCms-UHC-HW-H",
    "KSCms-UHC-HW-V", "KSCpc-EUC-H",    "UniCNS-UCS2-H",    "UniCNS-UCS2-V",    "UniGB-UCS2-H",  "UniGB-UCS2-V",
    "UniJIS-UCS2-H",  "UniJIS-UCS2-V",  "UniJIS-UCS2-HW-H", "UniJIS-UCS2-HW-V", "UniJIS-UTF16-H", "UniJIS-UTF16-V",
    "UniKS-UCS2-H",   "UniKS-UCS2-V",   "Unknown-Cmap",     "V",
};
constexpr uint32_t kIdentityH = 30;  // handles are row + 1
constexpr uint32_t kIdentityV = 31;

bool IsVertical(std::string_view name) {
  return name == "V" || (name.size() >= 2 && name.substr(name.size() - 2) == "-V");
}

}  // namespace

int Resvault_LoadCMap(const char* name, int32_t /*versionFlag*/, PredefinedCMapTD* block, int32_t /*option*/) {
  if (name == nullptr || block == nullptr) return 1;
  const std::string_view wanted(name);
  for (uint32_t row = 0; row < sizeof(kNames) / sizeof(kNames[0]); ++row) {
    if (kNames[row] != wanted) continue;
    block->handle = row + 1;
    std::memset(block->registry, 0, sizeof(block->registry));
    block->writingMode = IsVertical(wanted) ? 1 : 0;
    return 0;
  }
  return 1;
}

uint32_t Resvault_CodeToCid(uint32_t handle, uint32_t code) {
  return handle == kIdentityH || handle == kIdentityV ? code : 0;
}
