#pragma once
// The page tree: the Pages root's attributes, the full walk that numbers
// every page (OPENOPT_NAVIGATION) and the lazy walk that goes only as deep
// as the page looked for, skipping subtrees by their /Count.
//
// Every node is visited at most once per walk (a /Kids or /Parent loop ends
// there) and the tree's depth is bounded; pages are numbered 1, 2, ... in
// document order and the numbering stops at the page count. Pages nodes get
// a node record holding the geometry they pass down: their own boxes and
// /Rotate over their parent's.

#include <cstddef>
#include <cstdint>
#include <limits>

#include <dovrel/pdf_basic_types.h>

#include "document/document_bounds.h"
#include "object/object_walk_guard.h"
#include "bytes/status.h"

struct DocContextTD;

// Up to this page count the lazy walk reads every kid of a node it descends into.
constexpr int32_t kSmallDocumentPages = 16;

// Where the next lazy walk starts: after the leading kids of the Pages root
// that earlier walks passed without entering a Pages node (pages, subtrees
// passed by their /Count, kids met before). A walk for a page beyond them
// would pass them the same way, so it starts after them instead of passing
// every earlier page again.
struct PageWalkResumeTD {
  ObjRefTD root{};
  int32_t pageCount = 0;
  size_t nextKid = 0;   // the first root kid not passed
  int32_t counter = 0;  // pages numbered before it
  ObjectWalkGuard passedKids{kMaxPageTreeDepth, std::numeric_limits<size_t>::max()};
};

// Reads /Count, the boxes, /Rotate and /Resources of the Pages root (entered
// here). The root gets a node record when it has a box or a rotation. kOk,
// or the failure of reaching the root or reading its keys or resources.
Status ReadPagesRootAttributes(DocContextTD* ctx, int32_t objectNumber, int32_t generation);

// Full walk from the Pages root: pages are entered in the page map and the
// page-object map. kOk, or the failure of reaching the root or reading a node.
Status WalkPageTree(DocContextTD* ctx, const ObjRefTD& root, int32_t* pageCounter);

// Lazy walk from the Pages root towards ctx->doc.currentPage. kOk when the
// catalog has no Pages entry; otherwise kOk or the failure of entering or
// reading a node.
Status BuildPageMap(DocContextTD* ctx);
