/*
 * Holds the small routines the converter shares: unit names for errors, text conversion and
 * font-name matching, page rotation, copies of path items, and a JPEG marker check. They keep no
 * state between calls. CloneGraphicGroup and FreeGraphicGroup belong together, as the second
 * releases exactly what the first allocates.
 */
#include "2_gate/CUtility.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "commlet/commlet.h"

std::string UnitOfSourceFile(const char* path) {
  std::string name = path != nullptr ? path : "";
  // The folder goes first, since the cut at the first dot would otherwise hit one in a path such
  // as "../gate/CUtility.cpp", which gives "CUtility".
  const size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

void ThrowInternalError() { GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_INTERNAL, "CUtility"); }

std::u16string ToWideString(const std::string& s) {
  // At most one unit per byte, plus the terminating 0.
  std::vector<char16_t> buffer(s.size() + 1, 0);
  // No length is passed and the result is read up to its first 0 unit, so a zero byte inside s
  // ends the text.
  commlet::convert(buffer.data(), s.c_str());
  return std::u16string(buffer.data());
}

namespace {

std::u16string WithoutUnits(const std::u16string& s, std::u16string_view drop) {
  std::u16string out;
  out.reserve(s.size());
  for (char16_t c : s) {
    if (drop.find(c) == std::u16string_view::npos) out.push_back(c);
  }
  return out;
}

bool IsTrimmedUnit(char16_t c) { return c <= 32 || (c >= 127 && c <= 255); }

}  // namespace

bool LooseNameMatch(const std::u16string& a, const std::u16string& b) {
  const std::u16string a2 = WithoutUnits(a, u" -");
  const std::u16string b2 = WithoutUnits(b, u" -\u3000");
  // Without this test two names made only of spaces or hyphens would compare equal. Further down,
  // "Arial-Bold" matches "Arial" by containment, while a single remaining unit matches only an
  // equal name.
  if (a2.empty() || b2.empty()) return false;
  if (a2 == b2) return true;
  if (b2.size() < a2.size()) return b2.size() > 1 && a2.find(b2) != std::u16string::npos;
  return a2.size() > 1 && b2.find(a2) != std::u16string::npos;
}

void TrimControlChars(std::u16string& s) {
  const auto first = std::find_if_not(s.begin(), s.end(), IsTrimmedUnit);
  // When nothing is kept, the search from the back would end at the beginning, before first, and
  // the range built below would be invalid.
  if (first == s.end()) {
    s.clear();
    return;
  }
  const auto last = std::find_if_not(s.rbegin(), s.rend(), IsTrimmedUnit).base();
  s = std::u16string(first, last);
}

void RotatePoint(float& x, float& y, int angle, float width, float height) {
  // Both inputs are saved because x is overwritten before y is computed. width and height are
  // those of the page before turning: on a 600 x 800 page, (100, 200) turned by 90 becomes (600,
  // 100). An angle of 0 also falls to the default, so unturned points must not be passed.
  const float px = x;
  const float py = y;
  switch (angle) {
    case 90:
    case -270:
      x = height - py;
      y = px;
      break;
    case 180:
    case -180:
      x = width - px;
      y = height - py;
      break;
    case 270:
    case -90:
      x = py;
      y = width - px;
      break;
    default:
      x = 0.0f;
      y = 0.0f;
      break;
  }
}

GraphicGroupTD* CloneGraphicGroup(const GraphicGroupTD* group) {
  if (group == nullptr) return nullptr;
  auto copy = std::make_unique<GraphicGroupTD>(*group);
  // The record copy above still points at the source's arrays. Clearing the pointers first matters
  // even for empty arrays, or FreeGraphicGroup would delete memory that the copy does not own.
  copy->segments = nullptr;
  copy->segmentCount = 0;
  copy->segmentCapacity = 0;
  copy->clipIndices = nullptr;
  copy->clipCount = 0;
  // Blend modes belong to the page's ExtGState records.
  copy->paint.blendModes = nullptr;
  copy->paint.blendModeCount = 0;
  if (group->segments != nullptr && group->segmentCount > 0) {
    copy->segments = new PathSegmentTD[static_cast<size_t>(group->segmentCount)];
    std::copy_n(group->segments, group->segmentCount, copy->segments);
    copy->segmentCount = group->segmentCount;
    copy->segmentCapacity = group->segmentCount;
  }
  if (group->clipIndices != nullptr && group->clipCount > 0) {
    copy->clipIndices = new int32_t[static_cast<size_t>(group->clipCount)];
    std::copy_n(group->clipIndices, group->clipCount, copy->clipIndices);
    copy->clipCount = group->clipCount;
  }
  return copy.release();
}

void FreeGraphicGroup(GraphicGroupTD* group) {
  if (group == nullptr) return;
  delete[] group->segments;
  delete[] group->clipIndices;
  delete group;
}


bool IsJfifJpeg(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return IsJfifJpeg(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool IsJfifJpeg(const uint8_t* data, size_t size) {
  if (data == nullptr || size < 2 || data[0] != 0xFF || data[1] != 0xD8) return false;
  bool jfif = false;
  bool exif = false;
  bool adobe = false;
  int components = 0;
  size_t offset = 2;
  // Every segment moves the walk forward by at least 4 bytes, so it ends at
  // the data's end.
  while (offset <= size && size - offset >= 4) {
    const uint8_t* head = data + offset;
    const unsigned code = head[1];
    // The length is big-endian and counts its own two bytes but not the marker: 0x00 0x10 is 16,
    // so a segment at offset 2 is followed by one at 20.
    const unsigned length = (static_cast<unsigned>(head[2]) << 8) | head[3];
    if (length < 2) break;
    const size_t want = std::min<size_t>(6, length - 2);
    const size_t present = std::min(want, size - offset - 4);
    uint8_t body[6] = {};
    std::memcpy(body, head + 4, present);
    const bool full = present == want;
    if (head[0] == 0xFF && full) {
      if (code == 0xE0 && length > 6 && std::memcmp(body, "JFIF", 4) == 0) jfif = true;
      if (code == 0xE1 && length > 6 && std::memcmp(body, "Exif", 4) == 0) exif = true;
      if (code == 0xEE && length > 6 && std::memcmp(body, "Adobe", 5) == 0) adobe = true;
      // After one byte of precision and two each of height and width, the sixth byte of a baseline
      // frame header is its component count, used here only to end the walk.
      if (code == 0xC0 && length > 7) components = body[5];
    }
    // An Exif or Adobe segment also ends the walk once the frame is known, so a JFIF segment
    // behind them is not seen.
    if ((jfif || exif || adobe) && components != 0) break;
    offset += 2 + static_cast<size_t>(length);
  }
  return jfif;
}
