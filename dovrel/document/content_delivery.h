#pragma once
// Content item delivery: Pdf_GetContent and the walks behind it.
//
// Normal walk: the cursor counts positions in a fixed order of sections:
// the page's paths, text runs (filtered by visibility, size-corrected),
// images (strips joined, filtered), annotations (page flags 0x50), widgets
// (0x20), then the end marker. Points are mapped into the page frame (origin
// at the upper-left corner of the CropBox after the page rotation, y down).
// Recording walk (any option bit 0xF0000000): the cursor is a sequence
// number of the main order map; items go out in drawing order, unmapped.
// Pattern replay and Type3 glyph procedures reuse the recording machinery
// and the normal walk on the glyph's sub-context.
//
// Indices that items carry (clip paths of runs and images, order-map
// entries) are checked against the lists they point into before they are
// followed: the OCR import may have replaced those lists.

#include <cstdint>

#include <dovrel/pdf_content.h>

#include "state/content_order.h"
#include "document/image_strips.h"
#include "bytes/status.h"

struct DocContextTD;
struct PageRunTD;
class TextRunStoreTD;

// Maps a point in place into the frame of a page of the given geometry (its
// rotation and CropBox): rotation 0 gives (x - x0, y1 - y); 90 or -270
// (y - y0, x - x0); 180 or -180 (x1 - x, y - y0); 270 or -90 (y1 - y, x1 - x);
// any other (0, 0).
void MapPointToPageRotation(const PaperInfoTD& paper, float* x, float* y);

// The page part: the open page's geometry, rotation brought into 0..359;
// outside recording mode the page box is turned with the page and moved to
// the origin.
void FillPageInfoItem(const DocContextTD* ctx, ContentItemTD* item);

// Copies a run the store made into a text part (sequence, the three words, the text item),
// then rewrites the effective size, horizontal scaling and the style bits
// from the run's size and text matrix. Buffers and trailing words are not
// copied. kOk.
Status CopyTextRunToItem(const TextRunStoreTD& runs, TxtTD* dst, const PageRunTD* run);

// Every part but the page part back to its cleared state (zeros, identity
// matrices); nothing is freed.
void ClearItemParts(ContentItemTD* item);

// Fills the item from one order-map entry and advances *cursor by one: 1
// when an item was delivered, 0 for an entry that delivers nothing (an
// unknown kind, or an index outside its list).
int FillItemFromOrderEntry(DocContextTD* ctx, ContentItemTD* item, int32_t* cursor, const OrderEntryTD* entry);

// Runs at or below this size that are set in a Type3 font take the size of
// a neighbouring run.
constexpr float kType3TinySize = 1.5f;
