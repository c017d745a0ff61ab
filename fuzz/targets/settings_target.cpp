// The converter's settings-file reader on the input as a whole file, then the
// table-header matching over what it read: every definition prepared as a
// spec and matched for a few pages against header strings cut from the
// definitions themselves.

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "6_driver/CGRDXHeaderMatcher.h"
#include "2_gate/CGRDXSettingFile.h"
#include "2_gate/CUtility.h"
#include "fuzz_targets.h"

namespace fuzz_settings {

// Pages matched per input: the matching state only changes per page.
constexpr int kPagesMatched = 4;

void MatchPages(const CGRDXSettingFile& file) {
  CGRDXHeaderMatcher matcher;
  if (!matcher.PrepareHeaderSpecs(file.HeaderDefs()) && file.HeaderDefs().empty()) return;
  std::vector<std::u16string> strings;
  for (const auto& def : file.HeaderDefs()) {
    if (!def) continue;
    for (const std::u16string& s : def->headerStrings) strings.push_back(s);
  }
  int cursor = 0;
  for (int page = 1; page <= kPagesMatched; ++page) {
    CGRDXHeaderMatcher::DefPtr pointer;
    CGRDXHeaderDef def;
    if (matcher.FindHeaderDef(page, kPagesMatched, strings, pointer, def, cursor)) {
      std::u16string name = def.name;
      matcher.AppendNameCounter(name, pointer.get() == matcher.lastDefinition.get());
      matcher.lastDefinition = pointer;
    }
  }
}

}  // namespace fuzz_settings

int FuzzSettingsOne(const uint8_t* data, size_t size) {
  using namespace fuzz_settings;
  if (size > kFuzzMaxInputSize) return 0;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  CGRDXSettingFile file;
  try {
    file.Read(in);
  } catch (const CErrException&) {
    // A damaged file: what was read before the damage stays.
  }
  for (const auto& [page, list] : file.Regions()) (void)file.RegionsOf(page);
  MatchPages(file);
  return 0;
}
