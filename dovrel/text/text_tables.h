#pragma once
// The document's text tables: its fonts, the resource names they were read
// under, the run converter and the buffers runs reuse.

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "text/font_list.h"
#include "text/font_memory.h"
#include "text/font_stream_cache.h"
#include "text/font_types.h"
#include "text/run_buffer_pool.h"
#include "text/text_converter.h"
#include "text/text_scratch.h"

// A font name converted into a UTF-16 field of a given size.
struct Utf16NameTD {
  size_t capacityUnits = 0;        // 0 while none is held
  std::string name;                // as cut to the field
  std::u16string field;
};

// Text and fonts.
struct TextTablesTD {
  FontListTD fonts;                // font index -> font; the standard fonts first
  FontResourceMapTD fontResources; // (resource name, page) -> font index
  // The names fonts were registered under besides the one they were read
  // under, each by page: a Font dictionary shared by pages is read on the
  // first only, and a later page finds such a name here. name -> page -> index.
  std::unordered_map<std::string, std::map<int32_t, int32_t>> otherFontNames;
  std::string currentResourceName; // key under which the font being read was named
  FontStreamCacheTD fontStreams;   // streams fonts share, decoded once
  FontMemoryTD fontMemory;         // what the fonts read hold, against its bound
  PageTextConverterTD textConverter;
  // Font names already converted into UTF-16 fields, by field size and name.
  std::map<std::pair<size_t, std::string>, std::u16string> utf16Names;
  Utf16NameTD lastUtf16Name;       // the one asked for last: runs in a row mostly carry the same name
  TextScratchTD scratch;           // per-run working buffers, kept between runs
  RunBufferPoolTD runBuffers;      // blocks of ended pages' run buffers, for the next page's runs
  // Type3 fonts whose glyph procedures are being interpreted: a glyph that
  // shows text in its own font would otherwise read them again, without end.
  std::vector<const FontTD*> type3Reading;
};
