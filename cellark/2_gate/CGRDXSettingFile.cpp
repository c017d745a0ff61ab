#include "2_gate/CGRDXSettingFile.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "2_gate/SettingStream.h"

namespace {

constexpr const char* kUnit = "CGRDXReader";
constexpr std::streamoff kHeadBytes = 272;
constexpr int kRegionRecord = 3;
constexpr int kHeaderRecord = 4;
constexpr int kRegionPayload = 24;

}  // namespace

void CGRDXSettingFile::Clear() {
  regions_.clear();
  headerDefs_.clear();
  headerMode_ = false;
}

CTableRegionList CGRDXSettingFile::RegionsOf(int page) const {
  const auto it = regions_.find(page);
  if (it == regions_.end() || !it->second) return {};
  return *it->second;
}

void CGRDXSettingFile::ReadHeaderDefs(std::istream& in) {
  std::shared_ptr<CGRDXHeaderDef> def(new CGRDXHeaderDef);
  def->Read(in);
  if (!in) return;
  // Its pages make no row outside area 1: without it, or with one of no
  // height, they would come out empty, as if the conversion had succeeded.
  if (!def->area1.HoldsBand()) GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_INPUT, kUnit);
  headerDefs_.push_back(def);
  headerMode_ = true;
}

void CGRDXSettingFile::Read(const std::string& path) {
  if (path.empty()) return;
  // A folder opens as a stream that reads nothing, and a device may never
  // end: neither is a settings file.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw std::runtime_error("Open setting file error!");
  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (!in.is_open()) throw std::runtime_error("Open setting file error!");
  Read(in);
}

void CGRDXSettingFile::Read(std::istream& in) {
  in.seekg(kHeadBytes, std::ios::beg);
  if (!in.good()) GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_INPUT, kUnit);

  while (in.good()) {
    const int type = ReadSettingInt(in);
    const int length = ReadSettingInt(in);
    if (!in) break;  // the end of the file, or a record head cut short
    if (type == kRegionRecord) {
      const int page = ReadSettingInt(in);
      if (length != kRegionPayload) GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_INPUT, kUnit);
      const int x1 = ReadSettingInt(in);
      const int y1 = ReadSettingInt(in);
      const int x2 = ReadSettingInt(in);
      const int y2 = ReadSettingInt(in);
      const int flag = ReadSettingInt(in);
      if (!in) break;  // cut short: adds nothing
      std::shared_ptr<CGRDXTableRegion> region(new CGRDXTableRegion);
      region->x1 = static_cast<float>(TwipsToPoints(x1));
      region->y1 = static_cast<float>(TwipsToPoints(y1));
      region->x2 = static_cast<float>(TwipsToPoints(x2));
      region->y2 = static_cast<float>(TwipsToPoints(y2));
      region->captureText = flag > 0;
      std::shared_ptr<CTableRegionList>& list = regions_[page];
      if (!list) list = std::shared_ptr<CTableRegionList>(new CTableRegionList);
      list->push_back(region);
    } else if (type == kHeaderRecord) {
      ReadHeaderDefs(in);
    } else {
      // Skipping backwards would read the same record for ever.
      if (length < 0) GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_INPUT, kUnit);
      in.seekg(length, std::ios::cur);
    }
  }
}
