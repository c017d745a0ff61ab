#include "document/export_guard.h"
#include "document/page_geometry.h"

#include <cmath>
#include <set>
#include <string>
#include <utility>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "document/document_bounds.h"
#include "document/page_boxes.h"
#include "document/page_tree.h"
#include "object/object_resolver.h"
#include "object/resolved_value.h"

namespace {

// The width an unknown MediaBox gets: US Letter.
constexpr float kDefaultPageWidth = 612.0f;
constexpr float kDefaultPageHeight = 792.0f;

int64_t RefKey(const ObjRefTD& ref) {
  return (static_cast<int64_t>(ref.objectNumber) << 32) | static_cast<uint32_t>(ref.generation);
}

void SwapY(PdfRectTD* box) { std::swap(box->lly, box->ury); }

// Every box given as left, top, right, bottom (the page box stays as it is).
void BoxesTopDown(PaperInfoTD* info) {
  SwapY(&info->mediaBox);
  SwapY(&info->cropBox);
  SwapY(&info->bleedBox);
  SwapY(&info->trimBox);
  SwapY(&info->artBox);
}

// Restores the current page on every return of Pdf_GetPaperInfo.
struct CurrentPageGuard {
  DocContextTD* ctx;
  int32_t saved;
  ~CurrentPageGuard() { ctx->doc.currentPage = saved; }
};

}  // namespace

int32_t NormalizeRotation(int32_t rotation) {
  const int32_t r = rotation % 360;  // in -359..359: no overflow below
  return r < 0 ? r + 360 : r;
}

uint8_t IsUprightRotation(int32_t rotation) {
  const int32_t r = NormalizeRotation(rotation);
  return (r == 90 || r == 270) ? 0 : 1;
}

void ClearPdfRect(PdfRectTD* rect) { *rect = PdfRectTD{0.0f, 0.0f, 0.0f, 0.0f}; }

void ResetPaperInfo(PaperInfoTD* info) {
  info->rotation = 0;
  ClearPdfRect(&info->pageBox);
  info->upright = 0;
  ClearPdfRect(&info->mediaBox);
  ClearPdfRect(&info->cropBox);
  ClearPdfRect(&info->bleedBox);
  ClearPdfRect(&info->trimBox);
  ClearPdfRect(&info->artBox);
}

bool IsDegenerateBox(const PdfRectTD& box) {
  // Written so that NaN sizes also count as missing.
  return !(std::fabs(box.urx - box.llx) >= kDegenerateBoxSize) ||
         !(std::fabs(box.ury - box.lly) >= kDegenerateBoxSize);
}

PdfRectTD OrderedBox(const PdfRectTD& box) {
  return PdfRectTD{std::fmin(box.llx, box.urx), std::fmin(box.lly, box.ury), std::fmax(box.llx, box.urx),
                   std::fmax(box.lly, box.ury)};
}

int FindPagesNodeInfo(const std::vector<PagesNodeInfoTD>& nodes, int32_t objectNumber, int32_t generation) {
  if (objectNumber <= 0) return -1;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].ref.objectNumber == objectNumber && nodes[i].ref.generation == generation)
      return static_cast<int>(i);
  }
  return -1;
}

namespace {

// The object a value names when it is a reference, by the one chain rule;
// the value itself otherwise. A reference to object 0 or below is none: it
// stands for its first number. kOk, or why a reference leads nowhere.
Status ValueBehind(FileContextTD* ctx, const PdfValue& value, ResolvedValue* held, const PdfValue** out) {
  *out = &value;
  if (!value.IsRef() || value.AsRef().objectNumber <= 0) return Status::kOk;
  *held = ResolveReference(ctx, value.AsRef());
  if (held->unreached()) return held->reach();
  *out = &held->get();
  return Status::kOk;
}

}  // namespace

// A box value: the first four of an array's leading numbers, each followed
// when a reference (fewer than four, or not an array: the empty box), the
// lower and upper y exchanged when the lower is larger. kOk, or why a
// reference leads nowhere.
Status BoxOfValue(FileContextTD* ctx, const PdfValue& value, PdfRectTD* box) {
  *box = PdfRectTD{};
  ResolvedValue held;
  const PdfValue* v = nullptr;
  const Status r = ValueBehind(ctx, value, &held, &v);
  if (!Ok(r)) return r;
  float values[4] = {};
  int count = 0;
  for (const PdfValue& written : v->IsArray() ? v->Items() : NullValue().Items()) {
    ResolvedValue heldItem;
    const PdfValue* item = nullptr;
    const Status reached = ValueBehind(ctx, written, &heldItem, &item);
    if (!Ok(reached)) return reached;
    if (!item->IsNumber()) break;
    if (count < 4) values[count] = item->AsFloat();
    ++count;
  }
  if (count >= 4) *box = PdfRectTD{values[0], values[1], values[2], values[3]};
  if (box->lly > box->ury) std::swap(box->lly, box->ury);
  return Status::kOk;
}

// An integer value: kOk with *out set, kNotApplicable when it is no number,
// or why a reference leads nowhere.
Status IntegerOfValue(FileContextTD* ctx, const PdfValue& value, int32_t* out) {
  if (value.IsRef() && value.AsRef().objectNumber <= 0) {
    *out = value.AsRef().objectNumber;
    return Status::kOk;
  }
  ResolvedValue held;
  const PdfValue* v = nullptr;
  const Status r = ValueBehind(ctx, value, &held, &v);
  if (!Ok(r)) return r;
  if (!v->IsNumber()) return Status::kNotApplicable;
  *out = v->AsInt32();
  return Status::kOk;
}

ObjRefTD ParentOf(const PdfValue& dict) {
  // As written: the reference names the parent node.
  const PdfValue& parent = ResolvedValue(nullptr, &dict, ObjRefTD{}).Written("Parent");
  if (!parent.IsRef() || parent.AsRef().objectNumber <= 0) return ObjRefTD{};
  return parent.AsRef();
}

Status ReadPaperInfo(FileContextTD* ctx, const PdfValue& dict, PaperInfoTD* geometry) {
  const Status boxes = ReadPageBoxes(ctx, dict, geometry);
  if (!Ok(boxes)) return boxes;
  // IntegerOfValue follows the reference.
  if (const ResolvedValue within(nullptr, &dict, ObjRefTD{}); within.Has("Rotate")) {
    int32_t rotation = 0;
    const Status r = IntegerOfValue(ctx, within.Written("Rotate"), &rotation);
    if (r == Status::kNotApplicable) return Status::kOk;
    if (!Ok(r)) return r;
    geometry->rotation = rotation;
    geometry->upright = IsUprightRotation(rotation);
  }
  return Status::kOk;
}

void ApplyPageBoxDefaults(PaperInfoTD* info) {
  if (IsDegenerateBox(info->mediaBox)) {
    info->mediaBox.urx = kDefaultPageWidth;
    info->mediaBox.ury = kDefaultPageHeight;
  }
  info->upright = IsUprightRotation(info->rotation);
  if (IsDegenerateBox(info->cropBox)) info->cropBox = info->mediaBox;
  if (IsDegenerateBox(info->artBox)) info->artBox = info->cropBox;
  if (IsDegenerateBox(info->bleedBox)) info->bleedBox = info->cropBox;
  if (IsDegenerateBox(info->trimBox)) info->trimBox = info->cropBox;
  info->pageBox = OrderedBox(info->cropBox);
}

int Pdf_GetPaperInfo(DocContextTD* handle, int pageNumber, PaperInfoTD* out) try {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  DocContextTD* ctx = handle;
  if (pageNumber < 1 || pageNumber > ctx->doc.pageCount) return PDF_NONE;
  if (out == nullptr) return PDF_ERR_HANDLE;
  if (ctx->reading.input == nullptr) return PDF_ERR_READ;

  CurrentPageGuard guard{ctx, ctx->doc.currentPage};
  ctx->doc.currentPage = pageNumber;

  auto found = ctx->doc.pageMap.find(pageNumber);
  if (found == ctx->doc.pageMap.end()) {
    const Status r = BuildPageMap(ctx);
    if (!Ok(r)) return ToPdfResult(r);
    found = ctx->doc.pageMap.find(pageNumber);
    if (found == ctx->doc.pageMap.end()) return PDF_OK;  // the tree does not hold it
  }
  const ObjRefTD pageRef = found->second;

  // The page's own keys over what its parent node passes down.
  Status reached = Status::kOk;
  const std::shared_ptr<const PdfValue> page = LoadObject(ctx, pageRef, &reached);
  if (!Ok(reached)) return ToPdfResult(reached);
  const PdfValue& pageDict = page ? *page : NullValue();
  ObjRefTD parent = ParentOf(pageDict);
  PaperInfoTD geometry = ctx->doc.paperInfo;
  if (parent.objectNumber > 0) {
    const int index = FindPagesNodeInfo(ctx->doc.pagesNodes, parent.objectNumber, parent.generation);
    if (index >= 0) {
      geometry = ctx->doc.pagesNodes[static_cast<size_t>(index)].info;
    } else if (!ctx->doc.pagesNodes.empty()) {
      geometry = ctx->doc.pagesNodes.front().info;
    }
  }
  geometry.upright = IsUprightRotation(geometry.rotation);
  Status r = ReadPaperInfo(ctx, pageDict, &geometry);
  if (!Ok(r)) return ToPdfResult(r);
  if (pageNumber > 0 && !IsDegenerateBox(geometry.mediaBox)) {
    ctx->doc.pageGeometryCache[pageNumber] = PagesNodeInfoTD{geometry, pageRef};
  }

  // A MediaBox that nothing gave so far comes from the ancestors, or is Letter.
  std::set<int64_t> climbed{RefKey(pageRef)};
  for (int32_t steps = 0; IsDegenerateBox(geometry.mediaBox) && parent.objectNumber > 0; ++steps) {
    if (steps >= kMaxParentClimb || !climbed.insert(RefKey(parent)).second) break;
    const std::shared_ptr<const PdfValue> node = LoadObject(ctx, parent, &reached);
    if (!Ok(reached)) return ToPdfResult(reached);
    const PdfValue& nodeDict = node ? *node : NullValue();
    const ObjRefTD grandParent = ParentOf(nodeDict);
    if (grandParent.objectNumber <= 0) {
      geometry.mediaBox.urx = kDefaultPageWidth;
      geometry.mediaBox.ury = kDefaultPageHeight;
      break;
    }
    const int index = FindPagesNodeInfo(ctx->doc.pagesNodes, grandParent.objectNumber, grandParent.generation);
    if (index >= 0) {
      geometry.mediaBox = ctx->doc.pagesNodes[static_cast<size_t>(index)].info.mediaBox;
    } else if (ctx->doc.pagesNodes.empty()) {
      // The node's own dictionary, over what the document held before the call.
      PaperInfoTD own = ctx->doc.paperInfo;
      r = ReadPaperInfo(ctx, nodeDict, &own);
      if (!Ok(r)) return ToPdfResult(r);
      geometry = own;
    }
    parent = grandParent;
  }

  if (IsDegenerateBox(geometry.cropBox)) geometry.cropBox = geometry.mediaBox;
  geometry.upright = IsUprightRotation(geometry.rotation);
  const PdfRectTD crop = OrderedBox(geometry.cropBox);
  geometry.pageBox = geometry.upright ? crop : PdfRectTD{crop.lly, crop.llx, crop.ury, crop.urx};
  BoxesTopDown(&geometry);
  *out = geometry;
  return PDF_OK;
} catch (...) {
  return CaughtExportResult();
}
