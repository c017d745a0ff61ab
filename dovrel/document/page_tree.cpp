#include "document/page_tree.h"

#include <set>
#include <string>
#include <vector>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_result.h>

#include "content/page_resources.h"
#include "content/resource_registry.h"
#include "document/catalog.h"
#include "document/doc_context.h"
#include "document/page_geometry.h"
#include "object/dict_scan.h"
#include "object/object_visit.h"
#include "object/resolved_value.h"
#include "object/tokenizer.h"
#include "object/value_reader.h"

namespace {

int64_t RefKey(const ObjRefTD& ref) {
  return (static_cast<int64_t>(ref.objectNumber) << 32) | static_cast<uint32_t>(ref.generation);
}

// What one node's dictionary says.
struct PageNodeTD {
  bool isPage = false;
  bool countRead = false;
  int32_t count = 0;
  bool boxRead = false;                // a box or /Rotate of the node itself
  PaperInfoTD geometry{};              // own keys over the parent's geometry
  int64_t resources = -1;              // position of the /Resources value
  bool singleKid = false;              // /Kids was one reference
  std::vector<ObjRefTD> kids;
  std::vector<ObjRefTD> bareKids;      // references of an array met without a key
};

// One walk over the tree.
struct PageWalkTD {
  std::set<int64_t> visited;
  int32_t target = 0;                  // lazy walk: the page looked for
};

// Reads the entered node's dictionary from the current position.
// reportArrays: arrays without a key of ours are handed out as well.
int ScanPageNode(DocContextTD* ctx, PageNodeTD* node, bool reportArrays) {
  DictScanTD scan;
  scan.reportArrays = reportArrays;
  std::string token;
  for (;;) {
    int r = NextDictKey(ctx->reading.input, &scan, token);
    if (r == DICT_SCAN_END) return PDF_OK;
    if (r != PDF_OK) return r;
    if (token == "[") {
      std::vector<ObjRefTD> refs;
      r = ReadReferenceArray(ctx->reading.input, &refs, kMaxKidsPerNode);
      if (node->bareKids.empty()) node->bareKids = std::move(refs);
      if (r == DICT_SCAN_END) return PDF_OK;
      if (r != PDF_OK) return r;
    } else if (token == "/Type") {
      const int64_t value = TellStream(ctx->reading.input);
      r = ReadRawToken(ctx->reading.input, token);
      if (r != PDF_OK) return r;
      if (token == "/Page") node->isPage = true;
      else SeekStream(ctx->reading.input, value, 0);  // the scan sees it
    } else if (token == "/Count") {
      int32_t count = 0;
      r = ReadResolvedValueWith(ctx, &count, ReadIntegerCallback);
      if (r == PDF_OK && count >= 0) {
        node->countRead = true;
        node->count = count;
      } else if (r != PDF_OK && r != 1) {
        return r;
      }
    } else if (token == "/Kids") {
      ObjRefTD single{};
      if (ReadObjectRef(ctx->reading.input, &single) == 0 && single.objectNumber > 0) {
        node->kids.assign(1, single);
        node->singleKid = true;
        continue;
      }
      const int64_t value = TellStream(ctx->reading.input);
      r = ReadRawToken(ctx->reading.input, token);
      if (r != PDF_OK) return r;
      if (token == "[") {
        node->kids.clear();
        node->singleKid = false;
        r = ReadReferenceArray(ctx->reading.input, &node->kids, kMaxKidsPerNode);
        if (r == DICT_SCAN_END) return PDF_OK;
        if (r != PDF_OK) return r;
      } else {
        SeekStream(ctx->reading.input, value, 0);  // passed over by the scan
      }
    } else if (token == "/Resources") {
      node->resources = TellStream(ctx->reading.input);
    } else if (token == "/Rotate") {
      int32_t rotation = 0;
      r = ReadResolvedValueWith(ctx, &rotation, ReadIntegerCallback);
      if (r == PDF_OK) {
        node->geometry.rotation = rotation;
        node->geometry.upright = IsUprightRotation(rotation);
        node->boxRead = true;
      } else if (r != 1) {
        return r;
      }
    } else if (token == "/MediaBox" || token == "/CropBox" || token == "/ArtBox" || token == "/BleedBox" ||
               token == "/TrimBox") {
      r = ReadPageBox(ctx, token, &node->geometry);
      if (r != PDF_OK) return r;
      node->boxRead = true;
    }
  }
}

// Hands the node's /Resources to the resource reader (the node is entered).
int ReadNodeResources(DocContextTD* ctx, const PageNodeTD& node) {
  if (node.resources < 0) return PDF_OK;
  SeekStream(ctx->reading.input, node.resources, 0);
  return ReadResourcesDictOnce(ctx, 0);
}

// The geometry a node passes down, recorded once per node.
PaperInfoTD RecordNode(DocContextTD* ctx, const ObjRefTD& ref, const PaperInfoTD& geometry) {
  const int index = FindPagesNodeInfo(ctx, ref.objectNumber, ref.generation);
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

int VisitFullWalk(DocContextTD* ctx, const ObjRefTD& ref, int32_t* counter, const PaperInfoTD& inherited,
                  PageWalkTD* walk, int32_t depth);

// Pages and kids of a scanned node (the node itself already left or the caller's).
int FollowFullWalk(DocContextTD* ctx, const ObjRefTD& ref, const PageNodeTD& node, int32_t* counter,
                   PageWalkTD* walk, int32_t depth) {
  if (node.isPage) {
    ++*counter;
    if (*counter <= ctx->doc.pageCount && ref.objectNumber > 0) RegisterPage(ctx, ref, *counter);
    return PDF_OK;
  }
  const PaperInfoTD passed = RecordNode(ctx, ref, node.geometry);
  for (const ObjRefTD& kid : node.kids) {
    if (*counter >= ctx->doc.pageCount) break;  // nothing more can be numbered
    const int r = VisitFullWalk(ctx, kid, counter, passed, walk, depth + 1);
    if (r != PDF_OK) return r;
  }
  return PDF_OK;
}

int VisitFullWalk(DocContextTD* ctx, const ObjRefTD& ref, int32_t* counter, const PaperInfoTD& inherited,
                  PageWalkTD* walk, int32_t depth) {
  if (depth > kMaxPageTreeDepth || !walk->visited.insert(RefKey(ref)).second) return PDF_OK;
  ObjectVisit visit(ctx);
  if (visit.Enter(ref) != PDF_OK) return PDF_OK;  // a kid that is not there
  PageNodeTD node;
  node.geometry = inherited;
  const int r = ScanPageNode(ctx, &node, false);
  visit.Leave();
  if (r != PDF_OK) return r;
  return FollowFullWalk(ctx, ref, node, counter, walk, depth);
}

// ---- lazy walk ----

int ReadPageTreeNode(DocContextTD* ctx, int32_t* counter, const ObjRefTD& ref, const PaperInfoTD& inherited,
                     PageWalkTD* walk, int32_t depth) {
  if (depth > kMaxPageTreeDepth || !walk->visited.insert(RefKey(ref)).second) return PDF_OK;
  ObjectVisit visit(ctx);
  int r = visit.Enter(ref);
  if (r != PDF_OK) return r;
  PageNodeTD node;
  node.geometry = inherited;
  r = ScanPageNode(ctx, &node, true);
  if (r != PDF_OK) {
    visit.Leave();
    return r;
  }
  if (node.isPage) {
    ++*counter;
    if (*counter <= ctx->doc.pageCount) RegisterPage(ctx, ref, *counter);
    visit.Leave();
    return PDF_OK;
  }
  if (node.countRead && static_cast<int64_t>(*counter) + node.count < walk->target) {
    *counter += node.count;  // the page lies beyond this subtree
    visit.Leave();
    return PDF_OK;
  }
  r = ReadNodeResources(ctx, node);
  visit.Leave();
  if (r != PDF_OK) return r;
  const PaperInfoTD passed = RecordNode(ctx, ref, node.geometry);

  if (node.singleKid) return ReadPageTreeNode(ctx, counter, node.kids.front(), passed, walk, depth + 1);
  // In small documents every kid of the node is read, so their pages are mapped at once.
  const bool readAll = ctx->doc.pageCount <= kSmallDocumentPages;
  const std::vector<ObjRefTD>* kids = &node.kids;
  bool bare = false;
  if (kids->empty() && !node.countRead && *counter < ctx->doc.pageCount) {
    kids = &node.bareKids;
    bare = true;
  }
  for (const ObjRefTD& kid : *kids) {
    if (*counter >= ctx->doc.pageCount) break;
    if (TargetMapped(ctx, *walk) && (bare || !readAll)) break;
    r = ReadPageTreeNode(ctx, counter, kid, passed, walk, depth + 1);
    if (r != PDF_OK) return r;
  }
  return PDF_OK;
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
  const int index = FindPagesNodeInfo(ctx, root.objectNumber, root.generation);
  return index >= 0 ? ctx->doc.pagesNodes[static_cast<size_t>(index)].info : scanned;
}

}  // namespace

int ReadPagesRootAttributes(DocContextTD* ctx, int32_t objectNumber, int32_t generation) {
  const ObjRefTD root{objectNumber, generation};
  ObjectVisit visit(ctx);
  int r = visit.Enter(root);
  if (r != PDF_OK) return r;
  PageNodeTD node;
  r = ScanPageNode(ctx, &node, false);
  if (r == PDF_OK) r = ReadNodeResources(ctx, node);
  visit.Leave();
  if (r != PDF_OK) return r;
  if (node.countRead) ctx->doc.pageCount = BoundByObjects(ctx, node.count);
  if (node.boxRead && FindPagesNodeInfo(ctx, objectNumber, generation) < 0) {
    ctx->doc.pagesNodes.push_back(PagesNodeInfoTD{node.geometry, root});
  }
  // Pages read the resources they inherit for themselves.
  ClearResourceRegistry(ctx);
  return PDF_OK;
}

int WalkPageTreeNode(DocContextTD* ctx, int32_t* pageCounter) {
  if (ctx == nullptr || ctx->reading.input == nullptr || pageCounter == nullptr) return PDF_ERR_READ;
  const ObjRefTD self{ctx->reading.objectNumber, ctx->reading.objectGeneration};
  PageWalkTD walk;
  walk.visited.insert(RefKey(self));
  PageNodeTD node;
  node.geometry = RootGeometry(ctx, self, PaperInfoTD{});
  const int r = ScanPageNode(ctx, &node, false);
  if (r != PDF_OK) return r;
  return FollowFullWalk(ctx, self, node, pageCounter, &walk, 0);
}

int BuildPageMap(DocContextTD* ctx) {
  const ObjRefTD* found = FindCatalogEntry(ctx, "Pages");
  if (found == nullptr) return PDF_OK;
  const ObjRefTD root = *found;
  ObjectVisit visit(ctx);
  int r = visit.Enter(root);
  if (r != PDF_OK) return r;
  PageNodeTD node;
  r = ScanPageNode(ctx, &node, false);
  if (r == PDF_OK) r = ReadNodeResources(ctx, node);
  visit.Leave();
  if (r != PDF_OK) return r;
  const PaperInfoTD passed = RecordNode(ctx, root, RootGeometry(ctx, root, node.geometry));

  PageWalkTD walk;
  walk.target = ctx->doc.currentPage;
  walk.visited.insert(RefKey(root));
  int32_t counter = 0;
  for (const ObjRefTD& kid : node.kids) {
    if (TargetMapped(ctx, walk) || counter >= ctx->doc.pageCount) break;
    r = ReadPageTreeNode(ctx, &counter, kid, passed, &walk, 1);
    if (r != PDF_OK) return r;
  }
  return PDF_OK;
}

int Pdf_GetPageCount(DocContextTD* handle, int* count) {
  if (handle == nullptr || count == nullptr) return PDF_ERR_HANDLE;
  *count = handle->doc.pageCount;
  return PDF_OK;
}

namespace {

// Skips to the first "Count" of the entered object and reads the number
// after it. 0 with *count set, 1 when no number follows, or a read failure
// (also when the input ends without "Count").
int ReadCountOfEntered(DocContextTD* ctx, int32_t* count) {
  int r = SkipToKeyword(ctx->reading.input, "Count");
  if (r != PDF_OK) return r;
  std::string token;
  r = ReadStreamToken(ctx->reading.input, token);
  if (r != PDF_OK) return r;
  if (!IsNumberToken(token)) return 1;
  *count = ConvertTextToInt(token.c_str());
  return PDF_OK;
}

int ReadCountOf(DocContextTD* ctx, const ObjRefTD& ref, int32_t* count) {
  ObjectVisit visit(ctx);
  int r = visit.Enter(ref);
  if (r != PDF_OK) return r;
  r = ReadCountOfEntered(ctx, count);
  visit.Leave();
  return r;
}

}  // namespace

int Pdf_GetPagesNumber(DocContextTD* handle, int* count) {
  if (handle == nullptr || count == nullptr) return PDF_ERR_HANDLE;
  DocContextTD* ctx = handle;
  if (ctx->doc.pageCount > 0) {
    *count = ctx->doc.pageCount;
    return PDF_OK;
  }
  if (ctx->reading.input == nullptr) return PDF_ERR_READ;
  ObjRefTD pages{};
  if (const ObjRefTD* entry = FindCatalogEntry(ctx, "Pages")) {
    pages = *entry;
  } else {
    // Before Pdf_FileBegin: the catalog's /Pages, read here.
    ObjectVisit visit(ctx);
    int r = visit.Enter(ctx->file.rootRef);
    if (r != PDF_OK) return r;
    r = SkipToKeyword(ctx->reading.input, "Pages");
    if (r == PDF_OK) {
      std::string number;
      std::string generation;
      r = ReadStreamToken(ctx->reading.input, number);
      if (r == PDF_OK) r = ReadStreamToken(ctx->reading.input, generation);
      if (r == PDF_OK && (!IsNumberToken(number) || !IsNumberToken(generation))) r = PDF_ERR_SYNTAX;
      if (r == PDF_OK) pages = ObjRefTD{ConvertTextToInt(number.c_str()), ConvertTextToInt(generation.c_str())};
    }
    visit.Leave();
    if (r != PDF_OK) return r;
  }
  int32_t value = 0;
  const int r = ReadCountOf(ctx, pages, &value);
  if (r == 1) return PDF_OK;  // "Count" without a number: nothing is written
  if (r != PDF_OK) return r;
  if (value < 0) value = 0;
  value = BoundByObjects(ctx, value);
  ctx->doc.pageCount = value;
  *count = value;
  return PDF_OK;
}
