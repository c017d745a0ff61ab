/*
 * Remembers which resources the content has named and answers later lookups from those records.
 * Patterns are kept in a list and in an index that stores positions in that list, so the two have
 * to grow together. A font is searched from the most exact source to the loosest: the (name, page)
 * entry, the fonts' own names, other names they were registered under, and last a partial match
 * with the standard fonts. The helpers for those steps hand back a position in the font list, with
 * -1 meaning that the next source is tried.
 */
#include "content/resource_registry.h"

#include <iterator>
#include <map>
#include <new>
#include <utility>
#include <vector>

#include <dovrel/pdf_result.h>

#include "content/content_context.h"
#include "text/font_types.h"
#include "text/standard_fonts.h"

// The first call for "Font" with 12 enters it and gives false, a second with 12 gives true. A
// later 15 gives false and is not added, so it keeps giving false until the registry is cleared.
bool RegisterResourceObject(ResourceRegistryTD& registry, const char* key, int32_t objectNumber) {
  const auto it = registry.find(key);
  if (it != registry.end()) return it->second.count(objectNumber) != 0;
  registry.emplace(key, std::set<int32_t>{objectNumber});
  return false;
}

void ClearResourceRegistry(ResourceRegistryTD& registry) { registry.clear(); }

void RegisterResourceName(ResourceNameMapTD* names, const std::string& name, int32_t value) {
  if (name.empty()) return;
  (*names)[name].insert(value);
}

bool RegisterPatternResource(ContentContextTD* ctx, const std::string& name, const ObjRefTD& ref, const ObjRefTD& parent) {
  std::vector<NamedResourceTD>& list = ctx->resources.namedResources;
  NamedResourceIndexTD& index = ctx->resources.namedResourceIndex;
  const int32_t page = ctx->doc.currentPage;
  // Taken before the entry check because the two sets answer different questions. If object 9 is
  // named P1 and then P2 on one page, the second call still appends an entry but returns true;
  // repeating P2 exactly appends nothing.
  const bool seen = !index.refs.emplace(ref.objectNumber, ref.generation).second;
  if (!index.entries.emplace(ref.objectNumber, ref.generation, parent.objectNumber, parent.generation, page, name)
           .second)
    return true;
  list.push_back(NamedResourceTD{name, ref, page, parent, 0});
  // A map's emplace leaves an existing key alone, so when a name is registered twice on a page the
  // earlier list position stays the answer.
  index.first.emplace(std::make_pair(page, name), list.size() - 1);
  return seen;
}

// The pointer refers into a vector that RegisterPatternResource appends to, so it must not be held
// across a further registration.
const NamedResourceTD* FindPatternResource(const ContentContextTD* ctx, const std::string& name, int32_t page) {
  const NamedResourceIndexTD& index = ctx->resources.namedResourceIndex;
  const auto found = index.first.find(std::make_pair(page, name));
  if (found == index.first.end() || found->second >= ctx->resources.namedResources.size()) return nullptr;
  return &ctx->resources.namedResources[found->second];
}

bool IsXObjectRegistered(const XObjectMapTD& map, const XObjectEntryTD& entry) {
  // One name can lead to several entries, for instance on different pages, so all under that key
  // are compared. The parent is left out of the comparison.
  const auto range = map.equal_range(entry.name);
  for (auto it = range.first; it != range.second; ++it) {
    const XObjectEntryTD& known = it->second;
    if (known.ref.objectNumber == entry.ref.objectNumber && known.ref.generation == entry.ref.generation &&
        known.page == entry.page) {
      return true;
    }
  }
  return false;
}

namespace {

bool ValidIndex(const ContentContextTD* ctx, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < ctx->text.fonts.size() && ctx->text.fonts[static_cast<size_t>(index)] != nullptr;
}

// Among the fonts named (or based on) name, the one read on the page, else on
// the highest page below it (later wins), else the last one in the list.
int32_t FindFontByName(const ContentContextTD* ctx, const std::string& name, int32_t page) {
  // best is the nearest match on a lower page; last is the latest match of any page, used when
  // every match lies above the wanted page.
  int32_t best = -1;
  int32_t bestPage = 0;
  int32_t last = -1;
  const auto consider = [&](int32_t index) {
    const FontTD* font = ctx->text.fonts[static_cast<size_t>(index)];
    last = index;
    if (font->page == page) return true;
    // With matches on pages 1, 3, 3 and 7 and page 5 wanted, the second font of page 3 wins,
    // because >= lets a later one replace an equal page.
    if (font->page < page && (best < 0 || font->page >= bestPage)) {
      best = index;
      bestPage = font->page;
    }
    return false;
  };
  try {
    for (const int32_t index : ctx->text.fonts.FontsNamed(name)) {
      if (consider(index)) return index;
    }
  } catch (const std::bad_alloc&) {
    // Without room for the index every font is compared.
    best = last = -1;
    for (size_t i = 0; i < ctx->text.fonts.size(); ++i) {
      const FontTD* font = ctx->text.fonts[i];
      if (font == nullptr) continue;
      // An empty resource name (the standard fonts') names nothing.
      const bool named = !font->resourceName.empty() && font->resourceName == name;
      if (!named && font->matchName != name) continue;
      if (consider(static_cast<int32_t>(i))) return static_cast<int32_t>(i);
    }
  }
  return best >= 0 ? best : last;
}

// A name a font was registered under besides its own: the registration on
// the page, else on the highest page below it, else on the highest page.
int32_t FindFontByOtherName(const ContentContextTD* ctx, const std::string& name, int32_t page) {
  const auto named = ctx->text.otherFontNames.find(name);
  if (named == ctx->text.otherFontNames.end() || named->second.empty()) return -1;
  const std::map<int32_t, int32_t>& pages = named->second;
  // upper_bound gives the first page above the wanted one, so the entry before it is the nearest
  // at or below. With pages 2, 5 and 9, page 6 takes the entry of 5, while page 1 has nothing
  // before it and takes that of 9.
  auto at = pages.upper_bound(page);
  const int32_t index = at == pages.begin() ? pages.rbegin()->second : std::prev(at)->second;
  return ValidIndex(ctx, index) ? index : -1;
}

}  // namespace

Status FindFontResource(ContentContextTD* ctx, const char* name, int32_t page, FontTD** font, int32_t* index) {
  // Both outputs are optional and are reset first, so a miss never leaves a caller's old value in
  // them.
  if (font != nullptr) *font = nullptr;
  if (index != nullptr) *index = -1;
  const std::string wanted = name != nullptr ? name : "";
  int32_t found = -1;

  const auto entry = ctx->text.fontResources.find(FontKeyTD{wanted, page});
  if (entry != ctx->text.fontResources.end() && ValidIndex(ctx, entry->second)) {
    const FontTD* candidate = ctx->text.fonts[static_cast<size_t>(entry->second)];
    // A font read beyond page 65,535 answers only beyond the page count.
    if (candidate->flags != kFontOutOfPage || ctx->doc.currentPage > ctx->doc.pageCount) found = entry->second;
  }
  if (found < 0) found = FindFontByName(ctx, wanted, page);
  if (found < 0) found = FindFontByOtherName(ctx, wanted, page);
  if (found < 0) {
    for (size_t i = 0; i < kStandardFontCount && i < ctx->text.fonts.size(); ++i) {
      const FontTD* standard = ctx->text.fonts[i];
      if (standard == nullptr) continue;
      // The match works in both directions: a standard font Helvetica serves ABCDEF+Helvetica, and
      // Helvetica-Bold would serve Helvetica. The first hit in list order wins.
      if (wanted.find(standard->matchName) != std::string::npos ||
          standard->matchName.find(wanted) != std::string::npos) {
        found = static_cast<int32_t>(i);
        break;
      }
    }
  }
  // A miss is no failure, so callers have to test the index or the font and not just the status.
  if (found < 0) return Status::kOk;
  if (font != nullptr) *font = ctx->text.fonts[static_cast<size_t>(found)];
  if (index != nullptr) *index = found;
  return Status::kOk;
}
