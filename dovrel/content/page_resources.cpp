#include "content/page_resources.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <dovrel/pdf_page.h>
#include <dovrel/pdf_result.h>

#include "content/content_interpreter.h"
#include "content/ext_gstate.h"
#include "content/pending_handlers.h"
#include "graphics/colour_space_reader.h"
#include "content/resource_registry.h"
#include "object/dict_scan.h"
#include "object/object_resolver.h"
#include "object/object_visit.h"
#include "object/pdf_value.h"
#include "object/stream_position_guard.h"
#include "object/value_parser.h"
#include "object/value_place.h"
#include "document/doc_context.h"
#include "object/resolved_value.h"
#include "object/tokenizer.h"
#include "object/value_reader.h"
#include "text/font_reader.h"
#include "text/value_skip.h"

namespace {

enum class WalkKind {
  kPage,          // the page's own Resources
  kNested,        // a Pages node, form, pattern or appearance
  kPatternsOnly,  // the second walk: patterns and ExtGStates
};

constexpr int32_t kSkipColorSpaces = 0x100;  // page flag: no colour spaces, no images

// One level of resource walking over an object; refused when the object is
// already being walked (a cycle) or the walk is too deep.
class ResourceWalkScope {
 public:
  ResourceWalkScope(DocContextTD* ctx, int32_t objectNumber) : ctx_(ctx) {
    std::vector<int32_t>& walk = ctx->resources.walk;
    if (walk.size() >= kMaxResourceWalkDepth) return;
    if (objectNumber > 0 && std::find(walk.begin(), walk.end(), objectNumber) != walk.end()) return;
    walk.push_back(objectNumber);
    entered_ = true;
  }
  ~ResourceWalkScope() {
    if (entered_) ctx_->resources.walk.pop_back();
  }
  ResourceWalkScope(const ResourceWalkScope&) = delete;
  ResourceWalkScope& operator=(const ResourceWalkScope&) = delete;
  bool entered() const { return entered_; }

 private:
  DocContextTD* ctx_;
  bool entered_ = false;
};

int32_t SaturatingAdd(int32_t a, int32_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

ObjRefTD PageRef(const DocContextTD* ctx, int32_t page) {
  const auto it = ctx->doc.pageMap.find(page);
  return it != ctx->doc.pageMap.end() ? it->second : ObjRefTD{};
}

// The value at the current position, parsed (its strings decrypted with the
// key of the object being read); the input is put back.
Status ParseValueHere(DocContextTD* ctx, PdfValue* out) {
  StreamPositionGuard back(ctx);
  const ObjRefTD holder{ctx->reading.objectNumber, ctx->reading.objectGeneration};
  return ParseObjectBody(ctx, holder, out);
}

// When the value is a reference already registered under key.
bool RegisteredReference(DocContextTD* ctx, const PdfValue& v, const char* key) {
  return v.IsRef() && v.AsRef().objectNumber > 0 && RegisterResourceObject(ctx, key, v.AsRef().objectNumber) == 1;
}

// Whether the value at the current position is a reference to an object;
// the input is put back.
bool ReferenceHere(DocContextTD* ctx, ObjRefTD* ref) {
  StreamPositionGuard back(ctx);
  *ref = ObjRefTD{};
  return ReadObjectRef(ctx->reading.input, ref) == 0 && ref->objectNumber > 0;
}

// Hands the value at the current position to reader, following a reference
// (a reference that leads nowhere is an absent value: 0). Leaves the input
// after a reference, or where the reader stopped.
int ReadValueWith(DocContextTD* ctx, void* arg, int (*reader)(DocContextTD*, void*)) {
  ObjRefTD ref{};
  if (!ReferenceHere(ctx, &ref)) return reader(ctx, arg);
  ObjRefTD again{};
  (void)ReadObjectRef(ctx->reading.input, &again);  // on after it
  ObjectVisit visit(ctx);
  if (visit.Enter(ref) != PDF_OK) return PDF_OK;
  return reader(ctx, arg);
}

struct PatternArgTD {
  ObjRefTD parent{};
};

int PatternEntries(DocContextTD* ctx, void* arg);
int NestedWalkValue(DocContextTD* ctx, void* arg);

struct XObjectArgTD {
  bool pageLevel = false;
  int32_t objectNumber = 0;  // the object whose Resources name the XObjects
};

int XObjectEntries(DocContextTD* ctx, void* arg) {
  const auto* xobjects = static_cast<const XObjectArgTD*>(arg);
  int32_t page = 0;
  ObjRefTD parent{};
  if (xobjects->pageLevel) {
    const auto it = ctx->doc.pageMap.find(ctx->doc.currentPage);
    if (it == ctx->doc.pageMap.end()) return PDF_OK;
    page = ctx->doc.currentPage;
    parent = it->second;
  } else {
    page = SaturatingAdd(ctx->doc.pageCount, xobjects->objectNumber);
    parent = PageRef(ctx, ctx->doc.pageCount);
  }
  PdfValue dict;
  const Status parsed = ParseValueHere(ctx, &dict);
  if (!Ok(parsed)) return ToPdfResult(parsed);
  // Entries in file order; the first that is no reference ends the list.
  for (size_t i = 0; dict.IsDict() && i < dict.size(); ++i) {
    const PdfValue& v = dict[i];
    if (!v.IsRef() || v.AsRef().objectNumber <= 0) return PDF_OK;
    XObjectEntryTD entry{XObjectResourceName(ctx, dict.KeyAt(i)), v.AsRef(), page, parent};
    if (IsXObjectRegistered(ctx, entry) == 0) ctx->resources.xobjectMap.emplace(entry.name, entry);
  }
  return PDF_OK;
}

// The walk of one Resources dictionary (the input at it; put back).
// scopeObject: the object whose content these Resources serve (XObjects of
// nested content are looked up under the page count plus its number).
int WalkResources(DocContextTD* ctx, WalkKind kind, const ObjRefTD& parent, int32_t scopeObject) {
  const bool skipColor = (ctx->page.pageFlags & kSkipColorSpaces) != 0;
  StreamPositionGuard back(ctx);
  PdfValue dict;
  const Status parsed = ParseValueHere(ctx, &dict);
  if (!Ok(parsed)) return ToPdfResult(parsed);
  // The readers of fonts, colour spaces, shadings, ExtGStates and patterns
  // read their value at its place: found once, when first needed.
  std::vector<EntryPlaceTD> places;
  bool placesFound = false;
  std::unordered_map<std::string, size_t> seen;
  auto placeOf = [&](const std::string& key, size_t occurrence) -> int64_t {
    if (!placesFound) {
      back.Restore();
      places = FindAllEntryPlaces(ctx);
      placesFound = true;
    }
    for (const EntryPlaceTD& entry : places) {
      if (entry.key == key && occurrence-- == 0) return entry.position;
    }
    return -1;
  };
  // Entries in file order, a repeated key handled again.
  for (size_t i = 0; dict.IsDict() && i < dict.size(); ++i) {
    const std::string& key = dict.KeyAt(i);
    const size_t occurrence = seen[key]++;
    const PdfValue& v = dict[i];
    int (*reader)(FileContextTD*) = nullptr;
    bool patterns = false;
    ObjRefTD patternOwner{};
    if (key == "Font") {
      if (kind != WalkKind::kPatternsOnly && !RegisteredReference(ctx, v, "Font")) {
        reader = DocumentReader<ReadFontResources>;
      }
    } else if (key == "XObject") {
      if (kind != WalkKind::kPatternsOnly) {
        const int64_t place = placeOf(key, occurrence);
        if (place < 0) continue;
        SeekStream(ctx->reading.input, place, 0);
        XObjectArgTD arg{kind == WalkKind::kPage, scopeObject};
        const int r = ReadValueWith(ctx, &arg, XObjectEntries);
        if (r != PDF_OK) return r;
      }
      continue;
    } else if (key == "ExtGState") {
      reader = DocumentReader<ReadExtGStateResources>;
    } else if (key == "ColorSpace") {
      if (kind != WalkKind::kPatternsOnly && !skipColor && !RegisteredReference(ctx, v, "ColorSpace")) {
        reader = DocumentReader<ReadColorSpaceResources>;
      }
    } else if (key == "Pattern") {
      if (kind == WalkKind::kNested && !skipColor) {
        const int32_t page = ctx->doc.currentPage > 0 ? ctx->doc.currentPage : 0;
        patternOwner = page > 0 ? PageRef(ctx, page) : ObjRefTD{};
        if (page <= 0 && !ctx->doc.pageMap.empty()) patternOwner = ctx->doc.pageMap.begin()->second;
        patterns = true;
      } else if (kind == WalkKind::kPatternsOnly) {
        patternOwner = parent;
        patterns = true;
      }
    } else if (key == "Shading") {
      if (kind != WalkKind::kPatternsOnly) reader = DocumentReader<ReadShadingResources>;
    }
    if (reader == nullptr && !patterns) continue;
    const int64_t place = placeOf(key, occurrence);
    if (place < 0) continue;
    SeekStream(ctx->reading.input, place, 0);
    const int r = patterns ? ReadPatternResources(ctx, &patternOwner) : ReadResolvedValue(ctx, reader);
    if (r != PDF_OK) return r;
  }
  return PDF_OK;
}

int PatternEntries(DocContextTD* ctx, void* arg) {
  const ObjRefTD parent = static_cast<PatternArgTD*>(arg)->parent;
  PdfValue dict;
  const Status parsed = ParseValueHere(ctx, &dict);
  if (!Ok(parsed)) return ToPdfResult(parsed);
  // Entries that are no reference are passed over.
  for (size_t i = 0; dict.IsDict() && i < dict.size(); ++i) {
    const PdfValue& v = dict[i];
    if (!v.IsRef() || v.AsRef().objectNumber <= 0) continue;
    ObjRefTD ref = v.AsRef();
    if (RegisterPatternResource(ctx, dict.KeyAt(i), ref, parent) != 0) continue;
    int r = ReadTilingPattern(ctx, &ref);
    if (r == PDF_OK && LastTilingPatternType(ctx) == 1) r = ReadObjectResources(ctx, ref);
    if (r != PDF_OK) return r;
  }
  return PDF_OK;
}

// A Resources value of the second walk; a body that is itself a reference
// is followed, each object at most once along the way.
int NestedWalkValue(DocContextTD* ctx, void* arg) {
  ResourceWalkScope scope(ctx, ctx->reading.objectNumber);
  if (!scope.entered()) return PDF_OK;
  ObjRefTD ref{};
  if (ReferenceHere(ctx, &ref)) return ReadValueWith(ctx, arg, NestedWalkValue);
  return WalkResources(ctx, WalkKind::kPatternsOnly, static_cast<PatternArgTD*>(arg)->parent,
                       ctx->reading.objectNumber);
}

int PageWalk(DocContextTD* ctx) {
  return WalkResources(ctx, WalkKind::kPage, ObjRefTD{}, ctx->reading.objectNumber);
}

int NestedWalk(DocContextTD* ctx, int32_t scopeObject) {
  ResourceWalkScope scope(ctx, ctx->reading.objectNumber);
  if (!scope.entered()) return PDF_OK;
  return WalkResources(ctx, WalkKind::kNested, ObjRefTD{}, scopeObject);
}

int NestedWalkIn(DocContextTD* ctx, void* scopeObject) {
  return NestedWalk(ctx, *static_cast<const int32_t*>(scopeObject));
}

}  // namespace

int ReadPageResourcesDict(DocContextTD* ctx) { return PageWalk(ctx); }

int ReadResourcesDictOnce(DocContextTD* ctx, int32_t force) {
  ObjRefTD ref{};
  if (ReferenceHere(ctx, &ref) && force == 0 && RegisterResourceObject(ctx, "Resources", ref.objectNumber) == 1) {
    ObjRefTD again{};
    (void)ReadObjectRef(ctx->reading.input, &again);  // the input after the value
    return PDF_OK;
  }
  StreamPositionGuard back(ctx);
  // Resources held in an object of their own still serve the object being read.
  int32_t scopeObject = ctx->reading.objectNumber;
  const int r = ReadValueWith(ctx, &scopeObject, NestedWalkIn);
  if (r != PDF_OK) return r;
  // On after the value (a value that runs into the end of the data fails).
  back.Restore();
  back.Dismiss();
  const int s = SkipValue(ctx->reading.input);
  return s == DICT_SCAN_END ? PDF_OK : s;
}

int ReadResourcesDict(DocContextTD* ctx) { return NestedWalk(ctx, ctx->reading.objectNumber); }

int ReadResourcesObject(DocContextTD* ctx, const ObjRefTD* parent) {
  return ReadNestedResourcesDict(ctx, parent);
}

int ReadNestedResourcesDict(DocContextTD* ctx, const ObjRefTD* parent) {
  PatternArgTD arg{parent != nullptr ? *parent : ObjRefTD{}};
  return ReadValueWith(ctx, &arg, NestedWalkValue);
}

int ReadObjectResources(DocContextTD* ctx, const ObjRefTD& object) {
  Status reached = Status::kOk;
  const std::shared_ptr<const PdfValue> body = LoadObject(ctx, object, &reached);
  if (!Ok(reached)) return ToPdfResult(reached);
  // The first /Resources counts.
  if (body == nullptr || body->Find("Resources") == nullptr) return PDF_OK;
  ObjectVisit visit(ctx);
  const int r = visit.Enter(object);
  if (r != PDF_OK) return r;
  const int64_t place = FindValuePlace(ctx, {ValuePathStep{"Resources", 0}});
  if (place < 0) return PDF_OK;
  SeekStream(ctx->reading.input, place, 0);
  return ReadNestedResourcesDict(ctx, &object);
}

int ReadPatternResources(DocContextTD* ctx, const ObjRefTD* parent) {
  PatternArgTD arg{parent != nullptr ? *parent : ObjRefTD{}};
  return ReadValueWith(ctx, &arg, PatternEntries);
}

int ReadXObjectResources(DocContextTD* ctx, int32_t* pageLevel) {
  XObjectArgTD arg{pageLevel != nullptr && *pageLevel != 0, ctx->reading.objectNumber};
  return ReadValueWith(ctx, &arg, XObjectEntries);
}
