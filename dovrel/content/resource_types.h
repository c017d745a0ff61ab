#pragma once
// Records of the resource registry: which resource objects were read, the
// named pattern resources and the XObjects named on pages and in nested
// content.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <dovrel/pdf_basic_types.h>

// Key text ("Resources", "Font", "ColorSpace") -> object numbers; a key keeps
// only the first number registered under it.
using ResourceRegistryTD = std::map<std::string, std::set<int32_t>>;

// Resource name -> pages (or values) it was seen with.
using ResourceNameMapTD = std::map<std::string, std::set<int32_t>>;

// One pattern named by a Resources dictionary.
struct NamedResourceTD {
  std::string name;
  ObjRefTD ref{};
  int32_t page = 0;
  ObjRefTD parent{};    // the page or object whose Resources named it
  int32_t reserved = 0;
};

// One XObject named by a Resources dictionary.
struct XObjectEntryTD {
  std::string name;
  ObjRefTD ref{};
  int32_t page = 0;     // scope under which Do looks it up
  ObjRefTD parent{};
};
using XObjectMapTD = std::multimap<std::string, XObjectEntryTD>;

// Deepest nesting of resource walks (patterns naming patterns, references to
// references); deeper walks stop.
constexpr size_t kMaxResourceWalkDepth = 16;
