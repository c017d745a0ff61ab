#include "SettingsCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>

namespace {

constexpr std::size_t kHeadBytes = 272;
constexpr std::int32_t kRegion = 3;
constexpr std::int32_t kHeaderDefinition = 4;
constexpr std::size_t kRegionPayload = 24;
// A header definition: its columns' count at 152, a column is 4 bytes,
// then 20 bytes of fields with the strings' count last, a string is 64.
constexpr std::size_t kColumnCountAt = 152;
constexpr std::size_t kFixedHeaderBytes = 176;
// Where a header definition keeps its name (32 UTF-16 units), whether its
// area 1 is used, and that area's top and bottom (twips).
constexpr std::size_t kNameAt = 4;
constexpr std::size_t kNameUnits = 32;
constexpr std::size_t kArea1UsedAt = 76;
constexpr std::size_t kArea1TopAt = 80;
constexpr std::size_t kArea1BottomAt = 84;
constexpr std::int32_t kTwipsPerPoint = 20;

std::int32_t Int32At(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return static_cast<std::int32_t>(value);
}

bool NotSettings(std::string& reason, const std::string& why) {
  reason = "not a settings file: " + why;
  return false;
}

// The payload length of the header definition at at, or 0 when it does
// not fit in the file.
std::size_t HeaderDefinitionBytes(const std::string& bytes, std::size_t at) {
  const std::size_t left = bytes.size() - at;
  if (left < kFixedHeaderBytes) return 0;
  const std::int32_t columns = Int32At(bytes, at + kColumnCountAt);
  if (columns < 0 || static_cast<std::size_t>(columns) > (left - kFixedHeaderBytes) / 4) return 0;
  const std::size_t stringsAt = kFixedHeaderBytes + 4 * static_cast<std::size_t>(columns);
  const std::int32_t strings = Int32At(bytes, at + stringsAt - 4);
  if (strings < 0 || static_cast<std::size_t>(strings) > (left - stringsAt) / 64) return 0;
  return stringsAt + 64 * static_cast<std::size_t>(strings);
}

// The header definition's name at at, as UTF-8 (a lone surrogate as '?').
std::string DefinitionName(const std::string& bytes, std::size_t at) {
  std::string name;
  for (std::size_t i = 0; i < kNameUnits; ++i) {
    const std::size_t unitAt = at + kNameAt + 2 * i;
    const unsigned unit = static_cast<unsigned char>(bytes[unitAt]) | (static_cast<unsigned char>(bytes[unitAt + 1]) << 8);
    if (unit == 0) break;
    if (unit < 0x80) {
      name += static_cast<char>(unit);
    } else if (unit < 0x800) {
      name += static_cast<char>(0xC0 | (unit >> 6));
      name += static_cast<char>(0x80 | (unit & 0x3F));
    } else if (unit >= 0xD800 && unit < 0xE000) {
      name += '?';
    } else {
      name += static_cast<char>(0xE0 | (unit >> 12));
      name += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      name += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return name;
}

}  // namespace

bool CheckSettingsBytes(const std::string& bytes, std::string& reason) {
  if (bytes.empty()) return NotSettings(reason, "it is empty");
  if (bytes.size() < kHeadBytes) return NotSettings(reason, "shorter than the 272-byte head");
  if (bytes.size() == kHeadBytes) return NotSettings(reason, "only the 272-byte head, no records");
  bool found = false;
  std::map<std::int32_t, std::size_t> regionsOfPage;
  for (std::size_t at = kHeadBytes; at < bytes.size();) {
    const std::string where = " at byte " + std::to_string(at);
    if (bytes.size() - at < 8) return NotSettings(reason, "the record" + where + " is cut short by the end of the file");
    const std::int32_t type = Int32At(bytes, at);
    const std::int32_t length = Int32At(bytes, at + 4);
    at += 8;
    std::size_t payload = 0;
    if (type == kHeaderDefinition) {
      // Its length field is not what the reader goes by.
      payload = HeaderDefinitionBytes(bytes, at);
      if (payload == 0) return NotSettings(reason, "the header definition" + where + " runs past the end of the file");
      // Its pages make no row outside area 1: they would come out empty.
      if (Int32At(bytes, at + kArea1UsedAt) == 0) {
        reason = "the header definition" + where + " (\"" + DefinitionName(bytes, at) +
                 "\") has no area 1, the band its table is read from: every page it covers would come out empty";
        return false;
      }
      // Rows are kept by their middle between its top and bottom, which
      // the converter takes in whole points.
      const std::int32_t top = Int32At(bytes, at + kArea1TopAt) / kTwipsPerPoint;
      const std::int32_t bottom = Int32At(bytes, at + kArea1BottomAt) / kTwipsPerPoint;
      if (bottom <= top) {
        reason = "the header definition" + where + " (\"" + DefinitionName(bytes, at) + "\") has an area 1 from " +
                 std::to_string(top) + " to " + std::to_string(bottom) +
                 " points, a band of no height: every page it covers would come out empty";
        return false;
      }
    } else {
      if (length < 0 || static_cast<std::size_t>(length) > bytes.size() - at)
        return NotSettings(reason, "the record" + where + " runs past the end of the file");
      payload = static_cast<std::size_t>(length);
      if (type == kRegion && payload != kRegionPayload)
        return NotSettings(reason, "the table region" + where + " has " + std::to_string(payload) + " bytes, not 24");
      // Each region of a page is matched against the whole page.
      if (type == kRegion && ++regionsOfPage[Int32At(bytes, at)] > kMaxRegionsOfPage) {
        reason = "more than the " + std::to_string(kMaxRegionsOfPage) + " table regions a page may have, on page " +
                 std::to_string(Int32At(bytes, at));
        return false;
      }
    }
    found = found || type == kRegion || type == kHeaderDefinition;
    at += payload;
  }
  if (!found) return NotSettings(reason, "no table region or header definition in it");
  return true;
}

bool CheckSettingsFile(const std::string& path, std::string& reason) {
  // Opened without blocking, so that a FIFO does not wait for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    reason = "not a regular file";
    return false;
  }
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxSettingsBytes) {
    reason = "larger than the 1 MiB a settings file may hold (some 32,000 table regions)";
    return false;
  }
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reason = std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return CheckSettingsBytes(bytes, reason);
}
