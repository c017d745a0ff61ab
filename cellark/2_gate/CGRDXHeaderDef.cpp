#include "2_gate/CGRDXHeaderDef.h"

#include <cstdint>

#include "1_model/CGRDXMeta.h"
#include "2_gate/SettingStream.h"

namespace {

constexpr const char* kUnit = "CGRDXReader";

void ReadArea(std::istream& in, CGRDXHeaderArea& area) {
  area.used = ReadSettingInt(in) != 0;
  area.first = TwipsToPoints(ReadSettingInt(in));
  area.second = TwipsToPoints(ReadSettingInt(in));
  area.third = TwipsToPoints(ReadSettingInt(in));
  area.fourth = TwipsToPoints(ReadSettingInt(in));
}

// A count of items of itemBytes each. A negative count is a damaged file;
// one whose items the file ends before is a record cut short: the stream
// fails, so the record adds nothing and the reading stops.
int CheckedCount(std::istream& in, int count, std::int64_t itemBytes) {
  if (!in) return 0;
  if (count < 0) GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_INPUT, kUnit);
  if (static_cast<std::int64_t>(count) * itemBytes > SettingBytesLeft(in)) {
    in.setstate(std::ios::failbit);
    return 0;
  }
  return count;
}

std::u16string ReadUnits(std::istream& in, int units) {
  std::u16string s(static_cast<size_t>(units), u'\0');
  for (int i = 0; i < units; ++i) {
    unsigned char b[2] = {0, 0};
    in.read(reinterpret_cast<char*>(b), 2);
    s[static_cast<size_t>(i)] = static_cast<char16_t>(b[0] | (b[1] << 8));
  }
  return s;
}

}  // namespace

void CGRDXHeaderDef::Read(std::istream& in) {
  if (!in) return;
  code = ReadSettingInt(in);
  name = ReadUnits(in, kNameUnits);
  name.resize(name.find(u'\0') == std::u16string::npos ? name.size() : name.find(u'\0'));
  firstPage = ReadSettingInt(in);
  lastPage = ReadSettingInt(in);
  ReadArea(in, area1);
  flagA = ReadSettingInt(in) != 0;
  valueA = ReadSettingInt(in);
  flagB = ReadSettingInt(in) != 0;
  valueB = ReadSettingInt(in);
  ReadArea(in, area2);
  ReadArea(in, area3);

  columnCount = CheckedCount(in, ReadSettingInt(in), 4);
  columns.assign(static_cast<size_t>(columnCount), 0);
  for (int& column : columns) column = TwipsToPoints(ReadSettingInt(in));
  continueTables = ReadSettingInt(in) != 0;
  // The two area tests count as set when the file holds 0.
  skipArea2 = ReadSettingInt(in) == 0;
  skipArea3 = ReadSettingInt(in) == 0;
  options = ReadSettingInt(in);

  stringCount = CheckedCount(in, ReadSettingInt(in), 2 * kHeaderUnits);
  headerStrings.assign(static_cast<size_t>(stringCount), std::u16string());
  for (std::u16string& s : headerStrings) s = ReadUnits(in, kHeaderUnits);
}
