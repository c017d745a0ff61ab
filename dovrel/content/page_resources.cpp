#include "content/page_resources.h"

#include <algorithm>
#include <string>

#include <dovrel/pdf_page.h>
#include <dovrel/pdf_result.h>

#include "content/content_interpreter.h"
#include "content/ext_gstate.h"
#include "content/pending_handlers.h"
#include "graphics/colour_space_reader.h"
#include "content/resource_registry.h"
#include "object/dict_scan.h"
#include "object/object_visit.h"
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

// When the value at the current position is a reference already registered
// under key; the input is back at the value either way.
bool RegisteredReference(DocContextTD* ctx, const char* key) {
  const int64_t value = TellStream(ctx->reading.input);
  ObjRefTD ref{};
  const bool isRef = ReadObjectRef(ctx->reading.input, &ref) == 0 && ref.objectNumber > 0;
  SeekStream(ctx->reading.input, value, 0);
  return isRef && RegisterResourceObject(ctx, key, ref.objectNumber) == 1;
}

// Hands the value at the current position to reader, following a reference
// (a reference that leads nowhere is an absent value: 0). Leaves the input
// after a reference, or where the reader stopped.
int ReadValueWith(DocContextTD* ctx, void* arg, int (*reader)(DocContextTD*, void*)) {
  const int64_t value = TellStream(ctx->reading.input);
  ObjRefTD ref{};
  if (ReadObjectRef(ctx->reading.input, &ref) != 0 || ref.objectNumber <= 0) {
    SeekStream(ctx->reading.input, value, 0);
    return reader(ctx, arg);
  }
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
  DictScanTD scan;
  std::string key;
  for (;;) {
    int r = NextDictKey(ctx->reading.input, &scan, key);
    if (r == DICT_SCAN_END) return PDF_OK;
    if (r != PDF_OK) return r;
    ObjRefTD ref{};
    if (ReadObjectRef(ctx->reading.input, &ref) != 0 || ref.objectNumber <= 0) return PDF_OK;
    XObjectEntryTD entry{XObjectResourceName(ctx, key.substr(1)), ref, page, parent};
    if (IsXObjectRegistered(ctx, entry) == 0) ctx->resources.xobjectMap.emplace(entry.name, entry);
  }
}

// The walk of one Resources dictionary (input at its "<<").
// scopeObject: the object whose content these Resources serve (XObjects of
// nested content are looked up under the page count plus its number).
int WalkResources(DocContextTD* ctx, WalkKind kind, const ObjRefTD& parent, int32_t scopeObject) {
  const bool skipColor = (ctx->page.pageFlags & kSkipColorSpaces) != 0;
  DictScanTD scan;
  std::string key;
  for (;;) {
    int r = NextDictKey(ctx->reading.input, &scan, key);
    if (r == DICT_SCAN_END) return PDF_OK;
    if (r != PDF_OK) return r;
    const int64_t value = TellStream(ctx->reading.input);
    if (key == "/Font") {
      if (kind != WalkKind::kPatternsOnly && !RegisteredReference(ctx, "Font")) {
        r = ReadResolvedValue(ctx, DocumentReader<ReadFontResources>);
      }
    } else if (key == "/XObject") {
      if (kind != WalkKind::kPatternsOnly) {
        XObjectArgTD arg{kind == WalkKind::kPage, scopeObject};
        r = ReadValueWith(ctx, &arg, XObjectEntries);
      }
    } else if (key == "/ExtGState") {
      r = ReadResolvedValue(ctx, DocumentReader<ReadExtGStateResources>);
    } else if (key == "/ColorSpace") {
      if (kind != WalkKind::kPatternsOnly && !skipColor && !RegisteredReference(ctx, "ColorSpace")) {
        r = ReadResolvedValue(ctx, DocumentReader<ReadColorSpaceResources>);
      }
    } else if (key == "/Pattern") {
      if (kind == WalkKind::kNested && !skipColor) {
        const int32_t page = ctx->doc.currentPage > 0 ? ctx->doc.currentPage : 0;
        ObjRefTD owner = page > 0 ? PageRef(ctx, page) : ObjRefTD{};
        if (page <= 0 && !ctx->doc.pageMap.empty()) owner = ctx->doc.pageMap.begin()->second;
        r = ReadPatternResources(ctx, &owner);
      } else if (kind == WalkKind::kPatternsOnly) {
        r = ReadPatternResources(ctx, &parent);
      }
    } else if (key == "/Shading") {
      if (kind != WalkKind::kPatternsOnly) r = ReadResolvedValue(ctx, DocumentReader<ReadShadingResources>);
    }
    if (r != PDF_OK) return r;
    // Every value is passed over from its start, whatever its reader left.
    SeekStream(ctx->reading.input, value, 0);
    r = SkipValue(ctx->reading.input);
    if (r == DICT_SCAN_END) return PDF_OK;
    if (r != PDF_OK) return r;
  }
}

int PatternEntries(DocContextTD* ctx, void* arg) {
  const ObjRefTD parent = static_cast<PatternArgTD*>(arg)->parent;
  DictScanTD scan;
  std::string key;
  for (;;) {
    int r = NextDictKey(ctx->reading.input, &scan, key);
    if (r == DICT_SCAN_END) return PDF_OK;
    if (r != PDF_OK) return r;
    const int64_t value = TellStream(ctx->reading.input);
    ObjRefTD ref{};
    if (ReadObjectRef(ctx->reading.input, &ref) == 0 && ref.objectNumber > 0 &&
        RegisterPatternResource(ctx, key.substr(1), ref, parent) == 0) {
      r = ReadTilingPattern(ctx, &ref);
      if (r == PDF_OK && LastTilingPatternType(ctx) == 1) r = ReadObjectResources(ctx, ref);
      if (r != PDF_OK) return r;
    }
    SeekStream(ctx->reading.input, value, 0);
    r = SkipValue(ctx->reading.input);
    if (r == DICT_SCAN_END) return PDF_OK;
    if (r != PDF_OK) return r;
  }
}

// A Resources value of the second walk; a body that is itself a reference
// is followed, each object at most once along the way.
int NestedWalkValue(DocContextTD* ctx, void* arg) {
  ResourceWalkScope scope(ctx, ctx->reading.objectNumber);
  if (!scope.entered()) return PDF_OK;
  const int64_t start = TellStream(ctx->reading.input);
  ObjRefTD ref{};
  if (ReadObjectRef(ctx->reading.input, &ref) == 0 && ref.objectNumber > 0) {
    SeekStream(ctx->reading.input, start, 0);
    return ReadValueWith(ctx, arg, NestedWalkValue);
  }
  SeekStream(ctx->reading.input, start, 0);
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

int ReadPageResourcesDict(DocContextTD* ctx) {
  const int64_t start = TellStream(ctx->reading.input);
  const int r = PageWalk(ctx);
  if (r == PDF_OK && start >= 0) SeekStream(ctx->reading.input, start, 0);
  return r;
}

int ReadResourcesDictOnce(DocContextTD* ctx, int32_t force) {
  const int64_t value = TellStream(ctx->reading.input);
  ObjRefTD ref{};
  if (ReadObjectRef(ctx->reading.input, &ref) == 0 && ref.objectNumber > 0 && force == 0 &&
      RegisterResourceObject(ctx, "Resources", ref.objectNumber) == 1) {
    return PDF_OK;
  }
  SeekStream(ctx->reading.input, value, 0);
  // Resources held in an object of their own still serve the object being read.
  int32_t scopeObject = ctx->reading.objectNumber;
  const int r = ReadValueWith(ctx, &scopeObject, NestedWalkIn);
  if (r != PDF_OK) return r;
  SeekStream(ctx->reading.input, value, 0);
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
  ObjectVisit visit(ctx);
  int r = visit.Enter(object);
  if (r != PDF_OK) return r;
  DictScanTD scan;
  std::string key;
  for (;;) {
    r = NextDictKey(ctx->reading.input, &scan, key);
    if (r != PDF_OK) break;
    if (key == "/Resources") {
      r = ReadNestedResourcesDict(ctx, &object);
      break;
    }
    r = SkipValue(ctx->reading.input);
    if (r != PDF_OK) break;
  }
  return r == DICT_SCAN_END ? PDF_OK : r;
}

int ReadPatternResources(DocContextTD* ctx, const ObjRefTD* parent) {
  PatternArgTD arg{parent != nullptr ? *parent : ObjRefTD{}};
  return ReadValueWith(ctx, &arg, PatternEntries);
}

int ReadXObjectResources(DocContextTD* ctx, int32_t* pageLevel) {
  XObjectArgTD arg{pageLevel != nullptr && *pageLevel != 0, ctx->reading.objectNumber};
  return ReadValueWith(ctx, &arg, XObjectEntries);
}

int ReadIndirectReference(DocContextTD* ctx, int64_t position, ObjRefTD* out, const std::string& token) {
  *out = ObjRefTD{};
  if (token == "<<" || token == "[") return PDF_OK;
  if (!IsNumberToken(token)) return 1;
  SeekStream(ctx->reading.input, position, 0);
  if (ReadObjectRef(ctx->reading.input, out) != 0) *out = ObjRefTD{};
  return PDF_OK;
}
