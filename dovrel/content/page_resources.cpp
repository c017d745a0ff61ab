#include "content/page_resources.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <dovrel/pdf_page.h>
#include <dovrel/pdf_result.h>

#include "content/content_interpreter.h"
#include "content/ext_gstate.h"
#include "content/tiling_pattern.h"
#include "content/content_records.h"
#include "graphics/shading_reader.h"
#include "graphics/colour_space_reader.h"
#include "content/resource_registry.h"
#include "object/object_resolver.h"
#include "object/standing_entries.h"
#include "object/pdf_value.h"
#include "content/content_context.h"
#include "text/font_reader.h"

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
  ResourceWalkScope(ContentContextTD* ctx, int32_t objectNumber) : ctx_(ctx) {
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
  ContentContextTD* ctx_;
  bool entered_ = false;
};

int32_t SaturatingAdd(int32_t a, int32_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

ObjRefTD PageRef(const ContentContextTD* ctx, int32_t page) {
  const auto it = ctx->doc.pageMap.find(page);
  return it != ctx->doc.pageMap.end() ? it->second : ObjRefTD{};
}

// A resource value followed through one reference, as its readers take it:
// the body of the object named (as written, not followed further), else
// the value itself in its holder. A reference that leads nowhere counts as
// an absent value.
class StepValue {
 public:
  StepValue(ContentContextTD* ctx, const PdfValue& value, const ObjRefTD& holder) : value_(&value), object_(holder) {
    if (!value.IsRef() || value.AsRef().objectNumber <= 0) return;
    object_ = value.AsRef();
    Status reached = Status::kOk;
    held_ = LoadObject(ctx, object_, &reached);
    if (!Ok(reached)) {
      unreached_ = true;
      held_.reset();
    }
    value_ = held_ != nullptr ? held_.get() : &NullValue();
  }
  const PdfValue& operator*() const { return *value_; }
  // The object the value lies in (its strings' key).
  const ObjRefTD& object() const { return object_; }
  bool unreached() const { return unreached_; }

 private:
  std::shared_ptr<const PdfValue> held_;
  const PdfValue* value_;
  ObjRefTD object_;
  bool unreached_ = false;
};

bool IsReference(const PdfValue& v) { return v.IsRef() && v.AsRef().objectNumber > 0; }

// When the value is a reference already registered under key.
bool RegisteredReference(ContentContextTD* ctx, const PdfValue& v, const char* key) {
  return IsReference(v) && RegisterResourceObject(ctx->resources.registry, key, v.AsRef().objectNumber);
}

// The XObject dictionary's entries in file order; the first that is no
// reference ends the list. scopeObject: the object whose Resources name them.
void ReadXObjectEntries(ContentContextTD* ctx, const PdfValue& dict, bool pageLevel, int32_t scopeObject) {
  int32_t page = 0;
  ObjRefTD parent{};
  if (pageLevel) {
    const auto it = ctx->doc.pageMap.find(ctx->doc.currentPage);
    if (it == ctx->doc.pageMap.end()) return;
    page = ctx->doc.currentPage;
    parent = it->second;
  } else {
    page = SaturatingAdd(ctx->doc.pageCount, scopeObject);
    parent = PageRef(ctx, ctx->doc.pageCount);
  }
  // Each entry is work the file asks for, again under every scope that
  // names the dictionary (one dictionary shared by many forms is walked for
  // each), whether or not the list ends early.
  for (size_t i = 0; i < dict.size(); ++i) {
    if (!ChargeContentItem(ctx->doc.contentBudget)) return;
  }
  // File order: the first entry that is no reference ends the list. A name
  // written twice stands at its last entry.
  const std::vector<bool> standing = StandingEntries(dict);
  size_t index = 0;
  for (const auto& [key, v] : dict.Entries()) {
    if (!standing[index++]) continue;
    if (!IsReference(v)) return;
    XObjectEntryTD entry{XObjectResourceName(ctx->interp, key), v.AsRef(), page, parent};
    if (!IsXObjectRegistered(ctx->resources.xobjectMap, entry)) ctx->resources.xobjectMap.emplace(entry.name, entry);
  }
}

// The Pattern dictionary's entries; those that are no reference are passed over.
Status ReadPatternEntries(ContentContextTD* ctx, const PdfValue& dict, const ObjRefTD& parent) {
  // File order: patterns are numbered as they are read. A name written
  // twice stands at its last entry.
  const std::vector<bool> standing = StandingEntries(dict);
  size_t index = 0;
  for (const auto& [key, v] : dict.Entries()) {
    if (!standing[index++]) continue;
    // Each entry is work the file asks for, again under every scope that
    // names the dictionary.
    if (!ChargeContentItem(ctx->doc.contentBudget)) return Status::kOk;
    if (!IsReference(v)) continue;
    ObjRefTD ref = v.AsRef();
    if (RegisterPatternResource(ctx, key, ref, parent)) continue;
    Status r = ReadTilingPattern(ctx, &ref);
    if (Ok(r) && LastTilingPatternType(ctx->resources.tilingPatterns) == 1) r = ReadObjectResources(ctx, ref);
    if (!Ok(r)) return r;
  }
  return Status::kOk;
}

// The walk of one Resources dictionary written in holder. scopeObject: the
// object whose content these Resources serve (XObjects of nested content
// are looked up under the page count plus its number).
Status WalkResources(ContentContextTD* ctx, WalkKind kind, const PdfValue& dict, const ObjRefTD& holder,
                  const ObjRefTD& parent, int32_t scopeObject) {
  const bool skipColor = (ctx->page.pageFlags & kSkipColorSpaces) != 0;
  // Entries in file order: fonts, patterns and states are numbered in the
  // order they are read. A key written twice stands at its last entry.
  const std::vector<bool> standing = StandingEntries(dict);
  size_t index = 0;
  for (const auto& [key, v] : dict.Entries()) {
    if (!standing[index++]) continue;
    Status r = Status::kOk;
    if (key == "Font") {
      if (kind == WalkKind::kPatternsOnly || RegisteredReference(ctx, v, "Font")) continue;
      const StepValue fonts(ctx, v, holder);
      if (!fonts.unreached()) {
        int32_t standIns = 0;
        r = ReadFontResourceValue(FontReadOf(ctx), *fonts, fonts.object(), &standIns);
        // A font read as Helvetica in place of its own leaves the page cut.
        if (standIns > 0) ctx->page.fontsCut = true;
      }
    } else if (key == "XObject") {
      if (kind == WalkKind::kPatternsOnly) continue;
      const StepValue xobjects(ctx, v, holder);
      if (!xobjects.unreached()) ReadXObjectEntries(ctx, *xobjects, kind == WalkKind::kPage, scopeObject);
    } else if (key == "ExtGState") {
      const StepValue states(ctx, v, holder);
      if (!states.unreached()) r = ReadExtGStateEntries(ctx, *states);
    } else if (key == "ColorSpace") {
      if (kind == WalkKind::kPatternsOnly || skipColor || RegisteredReference(ctx, v, "ColorSpace")) continue;
      const StepValue spaces(ctx, v, holder);
      if (!spaces.unreached()) r = ReadColorSpaceResourceDict(ColorReadOf(ctx), *spaces, spaces.object());
    } else if (key == "Pattern") {
      ObjRefTD owner{};
      if (kind == WalkKind::kNested && !skipColor) {
        const int32_t page = ctx->doc.currentPage > 0 ? ctx->doc.currentPage : 0;
        owner = page > 0 ? PageRef(ctx, page) : ObjRefTD{};
        if (page <= 0 && !ctx->doc.pageMap.empty()) owner = ctx->doc.pageMap.begin()->second;
      } else if (kind == WalkKind::kPatternsOnly) {
        owner = parent;
      } else {
        continue;
      }
      const StepValue patterns(ctx, v, holder);
      if (!patterns.unreached()) r = ReadPatternEntries(ctx, *patterns, owner);
    } else if (key == "Shading") {
      if (kind == WalkKind::kPatternsOnly) continue;
      const StepValue shadings(ctx, v, holder);
      if (!shadings.unreached()) r = ReadShadingResources(ColorReadOf(ctx), *shadings, shadings.object());
    }
    if (!Ok(r)) return r;
  }
  return Status::kOk;
}

// A Resources value of the second walk; a body that is itself a reference
// is followed, each object at most once along the way.
Status NestedWalkValue(ContentContextTD* ctx, const PdfValue& value, const ObjRefTD& holder, const ObjRefTD& parent) {
  ResourceWalkScope scope(ctx, holder.objectNumber);
  if (!scope.entered()) return Status::kOk;
  if (!IsReference(value)) return WalkResources(ctx, WalkKind::kPatternsOnly, value, holder, parent, holder.objectNumber);
  const StepValue body(ctx, value, holder);
  if (body.unreached()) return Status::kOk;
  return NestedWalkValue(ctx, *body, body.object(), parent);
}

}  // namespace

Status ReadPageResourcesValue(ContentContextTD* ctx, const PdfValue& value, const ObjRefTD& holder) {
  const StepValue resources(ctx, value, holder);
  if (resources.unreached()) return Status::kOk;
  return WalkResources(ctx, WalkKind::kPage, *resources, resources.object(), ObjRefTD{},
                       resources.object().objectNumber);
}

Status ReadResourcesValueOnce(ContentContextTD* ctx, const PdfValue& value, const ObjRefTD& holder, int32_t force) {
  if (force == 0 && RegisteredReference(ctx, value, "Resources")) return Status::kOk;
  const StepValue resources(ctx, value, holder);
  if (resources.unreached()) return Status::kOk;
  // Resources held in an object of their own still serve the object that names them.
  ResourceWalkScope scope(ctx, resources.object().objectNumber);
  if (!scope.entered()) return Status::kOk;
  return WalkResources(ctx, WalkKind::kNested, *resources, resources.object(), ObjRefTD{}, holder.objectNumber);
}

Status ReadResourcesObjectValue(ContentContextTD* ctx, const PdfValue& value, const ObjRefTD& holder,
                             const ObjRefTD& parent) {
  if (!IsReference(value)) return NestedWalkValue(ctx, value, holder, parent);
  const StepValue body(ctx, value, holder);
  if (body.unreached()) return Status::kOk;
  return NestedWalkValue(ctx, *body, body.object(), parent);
}

Status ReadObjectResources(ContentContextTD* ctx, const ObjRefTD& object) {
  Status reached = Status::kOk;
  const std::shared_ptr<const PdfValue> body = LoadObject(ctx, object, &reached);
  if (!Ok(reached)) return reached;
  if (body == nullptr || !body->IsDict()) return Status::kOk;
  // As written: resources by reference are walked once per object.
  const ResolvedValue within(body, body.get(), object, ctx);
  if (!within.Has("Resources")) return Status::kOk;
  return ReadResourcesObjectValue(ctx, within.Written("Resources"), object, object);
}
