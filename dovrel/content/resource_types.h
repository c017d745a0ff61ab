#pragma once
// Records of the resource registry: which resource objects were read, the
// named pattern resources and the XObjects named on pages and in nested
// content.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <dovrel/pdf_basic_types.h>

#include "content/content_bounds.h"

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

// The named patterns by what finds them: registering an entry (once for
// every entry of every Pattern dictionary under every scope) and a colour
// operator naming a pattern look one entry up, not the whole list.
struct NamedResourceIndexTD {
  std::set<std::pair<int32_t, int32_t>> refs;  // patterns named so far
  // (reference, parent, page, name) of every entry
  std::set<std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, std::string>> entries;
  std::map<std::pair<int32_t, std::string>, size_t> first;  // (page, name) -> the first entry
};

// One XObject named by a Resources dictionary.
struct XObjectEntryTD {
  std::string name;
  ObjRefTD ref{};
  int32_t page = 0;     // scope under which Do looks it up
  ObjRefTD parent{};
};
using XObjectMapTD = std::multimap<std::string, XObjectEntryTD>;
