#pragma once
// What the settings file gives a conversion: user table regions by page and
// table-header definitions, which switch the conversion to header mode.

#include <map>
#include <string>
#include <vector>

#include "2_gate/CGRDXHeaderDef.h"
#include "1_model/CGRDXMeta.h"
#include "1_model/CGRDXTableRegion.h"

using CTableRegionList = std::vector<std::shared_ptr<CGRDXTableRegion>>;
using CHeaderDefList = std::vector<std::shared_ptr<CGRDXHeaderDef>>;

class CGRDXSettingFile {
 public:
  // Adds the file's regions and definitions to those already held. An empty
  // path reads nothing. A file that cannot be opened, or a path that is not
  // a regular file (a folder, a device), raises the plain text "Open setting
  // file error!" (std::runtime_error); a damaged file raises CErrException
  // 1, keeping what was read before the damage; so does a header definition
  // without area 1.
  void Read(const std::string& path);
  // The same from an open stream, read from its start.
  void Read(std::istream& in);
  // Forgets every region and definition and leaves header mode.
  void Clear();

  // Appends one definition read from in (nothing when the record is cut
  // short); one without area 1 raises CErrException 1.
  void ReadHeaderDefs(std::istream& in);

  const std::map<int, std::shared_ptr<CTableRegionList>>& Regions() const { return regions_; }
  // The regions of a page; empty for a page without any.
  CTableRegionList RegionsOf(int page) const;
  const CHeaderDefList& HeaderDefs() const { return headerDefs_; }
  bool HeaderMode() const { return headerMode_; }

 private:
  std::map<int, std::shared_ptr<CTableRegionList>> regions_;
  CHeaderDefList headerDefs_;
  bool headerMode_ = false;
};
