#include "document/export_guard.h"
#include "document/page_tree.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <string>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_result.h>

#include "content/page_resources.h"
#include "content/resource_registry.h"
#include "document/catalog.h"
#include "document/doc_context.h"
#include "document/page_boxes.h"
#include "document/page_geometry.h"
#include "object/object_resolver.h"
#include "object/object_visit.h"
#include "object/object_walk_guard.h"
#include "object/pdf_value.h"
#include "bytes/status.h"
#include "object/tokenizer.h"
#include "object/value_reader.h"

namespace {

// What one node's dictionary says.
struct PageNodeTD {
  bool isPage = false;
  bool countRead = false;
  int32_t count = 0;
  bool boxRead = false;                // a box or /Rotate of the node itself
  PaperInfoTD geometry{};              // own keys over the parent's geometry
  bool hasResources = false;
  bool singleKid = false;              // /Kids was one reference
  // Kid lists are read in place (see KidAt): the dictionary holds them.
  std::shared_ptr<const PdfValue> dict;
  ResolvedValue kidsArray;             // holds /Kids when a reference led to the array
  std::span<const PdfValue> kids;      // /Kids
  std::span<const PdfValue> bareKids;  // an array under a key the walk does not read
};

// One walk over the tree. The visit set admits each node once and no deeper
// than kMaxPageTreeDepth: a /Kids loop, a node shared by two parents, a tree
// too deep or a reference to object 0 ends its branch there. The lazy walk
// also turns back the root kids earlier walks passed (they come first).
struct PageWalkTD {
  ObjectWalkGuard guard{kMaxPageTreeDepth, std::numeric_limits<size_t>::max()};
  const ObjectWalkGuard* passedKids = nullptr;
  int32_t target = 0;                  // lazy walk: the page looked for
  bool entered = false;                // lazy walk: a Pages node's kids or resources were read
};

WalkDamage Admit(PageWalkTD* walk, const ObjRefTD& ref, int32_t depth) {
  if (walk->passedKids != nullptr && walk->passedKids->Visited(ref)) return WalkDamage::kRevisit;
  return walk->guard.Admit(ref, depth);
}

// Kid i of a list: the kids are the list's leading references (object
// numbers above 0), at most kMaxKidsPerNode of them. Object 0 past them.
ObjRefTD KidAt(std::span<const PdfValue> list, size_t i) {
  if (i >= list.size() || i >= static_cast<size_t>(kMaxKidsPerNode)) return ObjRefTD{};
  const ObjRefTD ref = list[i].AsRef();
  return ref.objectNumber > 0 ? ref : ObjRefTD{};
}

bool HasKids(std::span<const PdfValue> list) { return KidAt(list, 0).objectNumber > 0; }

// The keys a node's dictionary is read for; an array under any other key
// may stand for the kids.
constexpr const char* kNodeKeys[] = {"Count", "Kids", "Rotate", "MediaBox", "CropBox", "ArtBox", "BleedBox", "TrimBox"};

bool IsNodeKey(const std::string& key) {
  return std::any_of(std::begin(kNodeKeys), std::end(kNodeKeys), [&](const char* k) { return key == k; });
}

// Reads a node's dictionary (a repeated key's last value stands).
// keepBareArrays: the first array under another key that begins with
// references (in file order) is kept as kids the node may have instead of
// /Kids. The node's kid lists point into dict. kOk, or why a /Count,
// /Rotate or box reference leads nowhere.
Status ScanPageNode(DocContextTD* ctx, const PdfValue& dict, PageNodeTD* node, bool keepBareArrays) {
  const ResolvedValue within(nullptr, &dict, ObjRefTD{}, ctx);
  // Count and Rotate as written: IntegerOfValue follows the reference.
  if (within.Has("Count")) {
    // A negative or non-integer /Count is passed over.
    int32_t count = 0;
    const Status r = IntegerOfValue(ctx, within.Written("Count"), &count);
    if (!Ok(r) && r != Status::kNotApplicable) return r;
    if (Ok(r) && count >= 0) {
      node->countRead = true;
      node->count = count;
    }
  }
  // As written: a reference names the one kid, unless it leads to the
  // array of kids.
  if (const PdfValue& value = within.Written("Kids"); value.IsRef() && value.AsRef().objectNumber > 0) {
    const ResolvedValue target = within.Get("Kids");
    if (target->IsArray()) {
      node->kidsArray = target;
      node->kids = target->Items();
      node->singleKid = false;
    } else {
      node->kids = std::span<const PdfValue>(&value, 1);
      node->singleKid = true;
    }
  } else if (value.IsArray()) {
    node->kids = value.Items();
    node->singleKid = false;
  }
  if (within.Has("Rotate")) {
    int32_t rotation = 0;
    const Status r = IntegerOfValue(ctx, within.Written("Rotate"), &rotation);
    if (!Ok(r) && r != Status::kNotApplicable) return r;
    if (Ok(r)) {
      node->geometry.rotation = rotation;
      node->geometry.upright = IsUprightRotation(rotation);
      node->boxRead = true;
    }
  }
  const Status boxes = ReadPageBoxes(ctx, dict, &node->geometry, &node->boxRead);
  if (!Ok(boxes)) return boxes;
  if (within.GetName("Type") == "Page") node->isPage = true;
  if (within.Has("Resources")) node->hasResources = true;
  if (!keepBareArrays) return Status::kOk;
  // File order: the first such array stands for the kids.
  for (const auto& [key, value] : dict.Entries()) {
    if (IsNodeKey(key) || !value.IsArray() || !HasKids(value.Items())) continue;
    node->bareKids = value.Items();
    break;
  }
  return Status::kOk;
}

// A node's dictionary. kOk (a node whose body is no dictionary has no
// keys), or the failure of reaching it or of ScanPageNode.
Status ReadPageNode(DocContextTD* ctx, const ObjRefTD& ref, PageNodeTD* node, bool keepBareArrays) {
  Status reached = Status::kOk;
  node->dict = LoadObject(ctx, ref, &reached);
  if (!Ok(reached)) return reached;
  if (node->dict == nullptr || !node->dict->IsDict()) return Status::kOk;
  return ScanPageNode(ctx, *node->dict, node, keepBareArrays);
}

// Hands the node's /Resources (the last one) to the resource reader.
Status ReadNodeResources(DocContextTD* ctx, const ObjRefTD& ref, const PageNodeTD& node) {
  if (!node.hasResources) return Status::kOk;
  Status reached = Status::kOk;
  const std::shared_ptr<const PdfValue> dict = LoadObject(ctx, ref, &reached);
  if (!Ok(reached)) return reached;
  if (dict == nullptr) return Status::kOk;
  // As written: resources are registered once, by the object that holds them.
  const PdfValue& resources = ResolvedValue(dict, dict.get(), ref, ctx).Written("Resources");
  if (resources.IsNull()) return Status::kOk;
  return ReadResourcesValueOnce(ctx, resources, ref, 0);
}

// The geometry a node passes down, recorded once per node.
PaperInfoTD RecordNode(DocContextTD* ctx, const ObjRefTD& ref, const PaperInfoTD& geometry) {
  const int index = FindPagesNodeInfo(ctx->doc.pagesNodes, ref.objectNumber, ref.generation);
  if (index >= 0) return ctx->doc.pagesNodes[static_cast<size_t>(index)].info;
  if (ref.objectNumber > 0) ctx->doc.pagesNodes.push_back(PagesNodeInfoTD{geometry, ref});
  return geometry;
}

void RegisterPage(DocContextTD* ctx, const ObjRefTD& ref, int32_t number) {
  ctx->doc.pageObjectMap.emplace(ref.objectNumber, number);  // the first number stays
  ctx->doc.pageMap[number] = ref;
}

bool TargetMapped(DocContextTD* ctx, const PageWalkTD& walk) { return ctx->doc.pageMap.count(walk.target) != 0; }

// ---- full walk ----

Status VisitFullWalk(DocContextTD* ctx, const ObjRefTD& ref, int32_t* counter, const PaperInfoTD& inherited,
                     PageWalkTD* walk, int32_t depth);

// Pages and kids of a scanned node (the node itself already left or the caller's).
Status FollowFullWalk(DocContextTD* ctx, const ObjRefTD& ref, const PageNodeTD& node, int32_t* counter,
                      PageWalkTD* walk, int32_t depth) {
  if (node.isPage) {
    ++*counter;
    if (*counter <= ctx->doc.pageCount && ref.objectNumber > 0) RegisterPage(ctx, ref, *counter);
    return Status::kOk;
  }
  const PaperInfoTD passed = RecordNode(ctx, ref, node.geometry);
  for (size_t i = 0;; ++i) {
    const ObjRefTD kid = KidAt(node.kids, i);
    if (kid.objectNumber == 0 || *counter >= ctx->doc.pageCount) break;  // nothing more can be numbered
    const Status r = VisitFullWalk(ctx, kid, counter, passed, walk, depth + 1);
    if (!Ok(r)) return r;
  }
  return Status::kOk;
}

Status VisitFullWalk(DocContextTD* ctx, const ObjRefTD& ref, int32_t* counter, const PaperInfoTD& inherited,
                     PageWalkTD* walk, int32_t depth) {
  if (Admit(walk, ref, depth) != WalkDamage::kNone) return Status::kOk;
  PageNodeTD node;
  node.geometry = inherited;
  Status reached = Status::kOk;
  node.dict = LoadObject(ctx, ref, &reached);
  if (!Ok(reached)) return Status::kOk;  // a kid that is not there
  if (node.dict != nullptr && node.dict->IsDict()) {
    const Status r = ScanPageNode(ctx, *node.dict, &node, false);
    if (!Ok(r)) return r;
  }
  return FollowFullWalk(ctx, ref, node, counter, walk, depth);
}

// ---- lazy walk ----

Status ReadPageTreeNode(DocContextTD* ctx, int32_t* counter, const ObjRefTD& ref, const PaperInfoTD& inherited,
                        PageWalkTD* walk, int32_t depth) {
  if (Admit(walk, ref, depth) != WalkDamage::kNone) return Status::kOk;
  // A page an earlier walk gave this same number: read again, it would be
  // numbered the same, so the walk to a later page does not read every page
  // before it again.
  const auto known = ctx->doc.pageMap.find(*counter + 1);
  if (known != ctx->doc.pageMap.end() && known->second.objectNumber == ref.objectNumber &&
      known->second.generation == ref.generation) {
    ++*counter;
    return Status::kOk;
  }
  PageNodeTD node;
  node.geometry = inherited;
  Status r = ReadPageNode(ctx, ref, &node, true);
  if (!Ok(r)) return r;
  if (node.isPage) {
    ++*counter;
    if (*counter <= ctx->doc.pageCount) RegisterPage(ctx, ref, *counter);
    return Status::kOk;
  }
  if (node.countRead && static_cast<int64_t>(*counter) + node.count < walk->target) {
    *counter += node.count;  // the page lies beyond this subtree
    return Status::kOk;
  }
  walk->entered = true;
  r = ReadNodeResources(ctx, ref, node);
  if (!Ok(r)) return r;
  const PaperInfoTD passed = RecordNode(ctx, ref, node.geometry);

  if (node.singleKid) return ReadPageTreeNode(ctx, counter, KidAt(node.kids, 0), passed, walk, depth + 1);
  // In small documents every kid of the node is read, so their pages are mapped at once.
  const bool readAll = ctx->doc.pageCount <= kSmallDocumentPages;
  std::span<const PdfValue> kids = node.kids;
  bool bare = false;
  if (!HasKids(kids) && !node.countRead && *counter < ctx->doc.pageCount) {
    kids = node.bareKids;
    bare = true;
  }
  for (size_t i = 0;; ++i) {
    const ObjRefTD kid = KidAt(kids, i);
    if (kid.objectNumber == 0 || *counter >= ctx->doc.pageCount) break;
    if (TargetMapped(ctx, *walk) && (bare || !readAll)) break;
    r = ReadPageTreeNode(ctx, counter, kid, passed, walk, depth + 1);
    if (!Ok(r)) return r;
  }
  return Status::kOk;
}

// Every page is an object of its own: a /Count above the number of objects
// the file holds is damage, and a caller walking that many pages would not
// end.
int32_t BoundByObjects(const DocContextTD* ctx, int32_t count) {
  int64_t objects = 0;
  for (const XrefGenerationMapTD& map : ctx->file.xrefTable) objects += static_cast<int64_t>(map.size());
  return count > objects ? static_cast<int32_t>(objects) : count;
}

// The root's geometry: its record when it has one.
PaperInfoTD RootGeometry(DocContextTD* ctx, const ObjRefTD& root, const PaperInfoTD& scanned) {
  const int index = FindPagesNodeInfo(ctx->doc.pagesNodes, root.objectNumber, root.generation);
  return index >= 0 ? ctx->doc.pagesNodes[static_cast<size_t>(index)].info : scanned;
}

}  // namespace

Status ReadPagesRootAttributes(DocContextTD* ctx, int32_t objectNumber, int32_t generation) {
  const ObjRefTD root{objectNumber, generation};
  PageNodeTD node;
  Status r = ReadPageNode(ctx, root, &node, false);
  if (Ok(r)) r = ReadNodeResources(ctx, root, node);
  if (!Ok(r)) return r;
  if (node.countRead) ctx->doc.pageCount = BoundByObjects(ctx, node.count);
  if (node.boxRead && FindPagesNodeInfo(ctx->doc.pagesNodes, objectNumber, generation) < 0) {
    ctx->doc.pagesNodes.push_back(PagesNodeInfoTD{node.geometry, root});
  }
  // Pages read the resources they inherit for themselves.
  ClearResourceRegistry(ctx->resources.registry);
  return Status::kOk;
}

Status WalkPageTree(DocContextTD* ctx, const ObjRefTD& root, int32_t* pageCounter) {
  if (ctx == nullptr || pageCounter == nullptr) return Status::kRead;
  // This walk may number pages otherwise than the lazy walks did (a /Count
  // that lies): the next lazy walk passes every page again, as it would have.
  ctx->doc.pageWalkResume = PageWalkResumeTD{};
  PageWalkTD walk;
  walk.guard.Mark(root);
  PageNodeTD node;
  node.geometry = RootGeometry(ctx, root, PaperInfoTD{});
  const Status r = ReadPageNode(ctx, root, &node, false);
  if (!Ok(r)) return r;
  return FollowFullWalk(ctx, root, node, pageCounter, &walk, 0);
}

Status BuildPageMap(DocContextTD* ctx) {
  const ObjRefTD* found = FindCatalogEntry(ctx->doc, "Pages");
  if (found == nullptr) return Status::kOk;
  const ObjRefTD root = *found;
  PageNodeTD node;
  Status r = ReadPageNode(ctx, root, &node, false);
  if (Ok(r)) r = ReadNodeResources(ctx, root, node);
  if (!Ok(r)) return r;
  const PaperInfoTD passed = RecordNode(ctx, root, RootGeometry(ctx, root, node.geometry));

  PageWalkTD walk;
  walk.target = ctx->doc.currentPage;
  walk.guard.Mark(root);
  // The kids earlier walks passed lie before any page not yet mapped: a walk
  // for a page beyond them starts after them, any other starts afresh.
  PageWalkResumeTD& resume = ctx->doc.pageWalkResume;
  if (resume.root.objectNumber != root.objectNumber || resume.root.generation != root.generation ||
      resume.pageCount != ctx->doc.pageCount || walk.target <= resume.counter) {
    resume = PageWalkResumeTD{};
    resume.root = root;
    resume.pageCount = ctx->doc.pageCount;
  }
  walk.passedKids = &resume.passedKids;
  int32_t counter = resume.counter;
  bool passing = true;  // every kid so far was passed without entering a Pages node
  for (size_t i = resume.nextKid;; ++i) {
    const ObjRefTD kid = KidAt(node.kids, i);
    if (kid.objectNumber == 0 || TargetMapped(ctx, walk) || counter >= ctx->doc.pageCount) break;
    walk.entered = false;
    r = ReadPageTreeNode(ctx, &counter, kid, passed, &walk, 1);
    if (!Ok(r)) return r;
    passing = passing && !walk.entered;
    if (passing) {
      resume.passedKids.Mark(kid);
      resume.nextKid = i + 1;
      resume.counter = counter;
    }
  }
  return Status::kOk;
}

int Pdf_GetPageCount(DocContextTD* handle, int* count) try {
  if (handle == nullptr || count == nullptr) return PDF_ERR_HANDLE;
  *count = handle->doc.pageCount;
  return PDF_OK;
} catch (...) {
  return CaughtExportResult();
}

namespace {

// Skips to the first "Count" of the entered object and reads the number
// after it. kOk with *count set, kNotApplicable when no number follows, or
// a read failure (also when the input ends without "Count").
Status ReadCountOfEntered(DocContextTD* ctx, int32_t* count) {
  Status r = SkipToKeyword(ctx->reading.input, "Count");
  if (!Ok(r)) return r;
  std::string token;
  r = ReadStreamToken(ctx->reading.input, token);
  if (!Ok(r)) return r;
  if (!IsNumberToken(token)) return Status::kNotApplicable;
  *count = ConvertTextToInt(token.c_str());
  return Status::kOk;
}

Status ReadCountOf(DocContextTD* ctx, const ObjRefTD& ref, int32_t* count) {
  ObjectVisit visit(ctx);
  Status r = visit.Enter(ref);
  if (!Ok(r)) return r;
  r = ReadCountOfEntered(ctx, count);
  visit.Leave();
  return r;
}

// The catalog's /Pages reference, read from the entered catalog's tokens.
Status ReadPagesRefOfEntered(DocContextTD* ctx, ObjRefTD* pages) {
  Status r = SkipToKeyword(ctx->reading.input, "Pages");
  if (!Ok(r)) return r;
  std::string number;
  std::string generation;
  r = ReadStreamToken(ctx->reading.input, number);
  if (Ok(r)) r = ReadStreamToken(ctx->reading.input, generation);
  if (!Ok(r)) return r;
  if (!IsNumberToken(number) || !IsNumberToken(generation)) return Status::kSyntax;
  *pages = ObjRefTD{ConvertTextToInt(number.c_str()), ConvertTextToInt(generation.c_str())};
  return Status::kOk;
}

// Before Pdf_FileBegin: the catalog's /Pages, read here.
Status ReadPagesRefOfCatalog(DocContextTD* ctx, ObjRefTD* pages) {
  ObjectVisit visit(ctx);
  Status r = visit.Enter(ctx->file.rootRef);
  if (!Ok(r)) return r;
  r = ReadPagesRefOfEntered(ctx, pages);
  visit.Leave();
  return r;
}

// The count of the Pages root read from its tokens, bounded and stored.
// kNotApplicable when "Count" has no number after it (nothing is stored).
Status ReadPagesNumber(DocContextTD* ctx, int32_t* count) {
  if (ctx->doc.pageCount > 0) {
    *count = ctx->doc.pageCount;
    return Status::kOk;
  }
  if (ctx->reading.input == nullptr) return Status::kRead;
  ObjRefTD pages{};
  if (const ObjRefTD* entry = FindCatalogEntry(ctx->doc, "Pages")) {
    pages = *entry;
  } else {
    const Status r = ReadPagesRefOfCatalog(ctx, &pages);
    if (!Ok(r)) return r;
  }
  int32_t value = 0;
  const Status r = ReadCountOf(ctx, pages, &value);
  if (!Ok(r)) return r;
  if (value < 0) value = 0;
  value = BoundByObjects(ctx, value);
  ctx->doc.pageCount = value;
  *count = value;
  return Status::kOk;
}

}  // namespace

int Pdf_GetPagesNumber(DocContextTD* handle, int* count) try {
  if (handle == nullptr || count == nullptr) return PDF_ERR_HANDLE;
  const Status r = ReadPagesNumber(handle, count);
  if (r == Status::kNotApplicable) return PDF_OK;  // "Count" without a number: nothing is written
  return ToPdfResult(r);
} catch (...) {
  return CaughtExportResult();
}
