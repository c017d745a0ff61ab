/*
 * Hands out the content of a read page one item per call, moved along by a cursor the caller
 * keeps. In the normal walk the cursor counts through the page's lists laid end to end: paths,
 * text runs, images, annotations, fields. In recording mode it is a sequence number looked up in
 * an order map, and inside a Type3 glyph the items come from the font's sub-context until the
 * saved page cursor is put back. Items mostly point into page memory; image bytes of the normal
 * walk belong to the item. That walk changes the records, mapping path segments in place and
 * handing image bytes over.
 */
#include "content/state_operators.h"
#include "document/content_delivery.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "state/graphics_state.h"
#include "document/doc_context.h"
#include "document/document_records.h"
#include "document/export_guard.h"
#include "document/image_strips.h"
#include "document/page_geometry.h"
#include "document/type3_context.h"
#include "interactive/page_fields.h"

namespace {

// The recording walk: the replay marker decides whether a pattern's items or the page's own come
// next.
Status GetNextItemRecordMode(DocContextTD* ctx, ContentItemTD* item, int32_t* cursor);


// Moves by the page's own replayCursor, not by the caller's cursor, and closes with
// CONTENT_PATTERN_END.
Status GetNextPatternItem(DocContextTD* ctx, ContentItemTD* item);


// Gives the page's items in the order of their sequence numbers, passing over numbers that have no
// usable entry.
Status GetNextRecordedItem(DocContextTD* ctx, ContentItemTD* item, int32_t* cursor);


// The walks; each answers kOk, or kNoMemory when an image's bytes could not
// be copied.
// imageBytes: whether an image record gives its bytes to the item or has
// them copied (records walked more than once).
Status GetNextContentItem(DocContextTD* ctx, ContentItemTD* item, int32_t* cursor, RecordBytes imageBytes);


// Zeroing bytes is only defined for trivially copyable types; a member with its own copy or
// destructor must stop the build here.
static_assert(std::is_trivially_copyable_v<ImgTD> && std::is_trivially_copyable_v<TxtTD> &&
                  std::is_trivially_copyable_v<GraphicGroupTD> && std::is_trivially_copyable_v<ClippingPathTD>,
              "item parts are cleared bytewise");

// Nothing is freed: a buffer the part owns has to be released or saved before this call.
template <typename T>
void ZeroPart(T* part) {
  std::memset(static_cast<void*>(part), 0, sizeof(T));
}

void ClearImagePart(ImgTD* image) {
  ZeroPart(image);
  // Set after the zeroing, because a default MatrixTD stands for no transformation and zero bytes
  // would not.
  image->matrix = MatrixTD();
}

// The image part back to cleared, keeping its own buffer's allocation (empty).
void ClearImagePartKeepBuffer(ImgTD* image) {
  // This shallow copy carries the data pointer past the clearing; without it the allocation would
  // be lost when DeliverImage passes over an image.
  ByteBufferTD data = image->data;
  ClearImagePart(image);
  image->data = data;
  image->data.length = 0;
  image->data.position = 0;
}

// The text part is left alone so that DeliverTextRun can clear less of it. kind, id and page are
// not touched either, and the two pointers are dropped, not freed, as they refer to records kept
// elsewhere.
void ClearPartsBesideText(ContentItemTD* item) {
  ZeroPart(&item->clip);
  ClearImagePart(&item->image);
  item->annotation = nullptr;
  item->widget = nullptr;
  ZeroPart(&item->path);
  ZeroPart(&item->recordedClip);
  item->matrix = MatrixTD();
}

// Means something only where IsClipPath holds, since every paint code other than PAINT_CLIP
// answers CLIP_EVENODD.
int32_t ClipKindOf(const GraphicGroupTD& path) { return path.paintCode == PAINT_CLIP ? CLIP_NONZERO : CLIP_EVENODD; }

bool IsClipPath(const GraphicGroupTD& path) {
  return path.paintCode == PAINT_CLIP || path.paintCode == PAINT_CLIP_EVENODD;
}

// The clip shares the path's segment array, so a later mapping of the path's points shows in the
// clip too, and the item must not free it.
void SetClipFromPath(ClippingPathTD* clip, int32_t kind, const GraphicGroupTD& path) {
  clip->kind = kind;
  clip->segmentCount = path.segmentCount;
  clip->segmentCapacity = path.segmentCapacity;
  clip->segments = path.segments;
}

// The path at index, when index names one of the page's paths.
const GraphicGroupTD* PathAt(const DocContextTD* ctx, int64_t index) {
  if (index < 0 || index >= static_cast<int64_t>(ctx->page.pathList.size())) return nullptr;
  return &ctx->page.pathList[static_cast<size_t>(index)];
}

const FontTD* FontAt(const DocContextTD* ctx, int64_t index) {
  if (index < 0 || index >= static_cast<int64_t>(ctx->text.fonts.size())) return nullptr;
  return ctx->text.fonts[static_cast<size_t>(index)];
}

// An index outside the font list counts as not Type3.
bool IsType3Font(const DocContextTD* ctx, int32_t index) {
  const FontTD* font = FontAt(ctx, index);
  return font != nullptr && font->kind == 3;
}

// Changes the page's own segments, so a path may pass here only once. With no rotation and a crop
// box top of 800, y 100 becomes 700, and a second pass would turn it back into 100.
void MapSegmentsInPlace(const DocContextTD* ctx, GraphicGroupTD* path) {
  if (path->segments == nullptr) return;
  for (int32_t i = 0; i < path->segmentCount; ++i) {
    PathSegmentTD& s = path->segments[i];
    float* xs[4] = {&s.x0, &s.x1, &s.x2, &s.x3};
    float* ys[4] = {&s.y0, &s.y1, &s.y2, &s.y3};
    // A segment holds four points at most, so a damaged count cannot lead past the arrays.
    const int32_t points = std::clamp(s.pointCount, 0, 4);
    for (int32_t p = 0; p < points; ++p) MapPointToPageRotation(ctx->doc.paperInfo, xs[p], ys[p]);
  }
}

// Page numbers count from 1: page 5 of 5 ends with CONTENT_LAST_PAGE_END, page 4 with
// CONTENT_PAGE_END. Only the kind is written; the other parts keep what they held.
void PutEndMarker(const DocContextTD* ctx, ContentItemTD* item) {
  const bool last = ctx->page.outsideTree || ctx->doc.currentPage == ctx->doc.pageCount;
  item->kind = last ? CONTENT_LAST_PAGE_END : CONTENT_PAGE_END;
}

// Past the end marker the cursor moves on, but never wraps and never turns a
// negative cursor into the start of the page.
void StepPastEnd(int32_t* cursor) {
  if (*cursor >= 0 && *cursor < INT32_MAX) *cursor += 1;
}

// ---- paths ----

Status DeliverPath(DocContextTD* ctx, ContentItemTD* item, int32_t* cursor, int32_t c, int32_t pathCount) {
  // At cursor 0 the parts stay as the caller passed them, apart from the clip, which
  // Pdf_GetContent has zeroed, so a walk has to start with a cleared item.
  if (c != 0) ClearItemParts(item);
  GraphicGroupTD& g = ctx->page.pathList[static_cast<size_t>(c)];
  if (IsClipPath(g)) {
    item->kind = CONTENT_CLIP;
    SetClipFromPath(&item->clip, ClipKindOf(g), g);
    MapSegmentsInPlace(ctx, &g);
    item->path.clipCount = c;  // the key by which items refer to this clip
  } else {
    item->kind = CONTENT_PATH;
    if (g.clipCount > 0) SetClipFromPath(&item->clip, CLIP_EVENODD, g);
    GraphicGroupTD& part = item->path;
    part.segmentCount = g.segmentCount;
    part.segmentCapacity = g.segmentCapacity;
    part.segments = g.segments;
    part.paint = g.paint;
    part.clipCount = g.clipCount;
    part.clipIndices = g.clipIndices;
    part.sequence = g.sequence;
    // The length is bounded by the array, so a name without a terminator is cut to fit and still
    // ends in a zero byte.
    const size_t n = strnlen(g.name, sizeof(g.name) - 1);
    std::memcpy(part.name, g.name, n);
    part.name[n] = '\0';
    part.paintCode = g.paintCode;
    MapSegmentsInPlace(ctx, &g);
    // The end of the paths is told by adding the mark to the rotation, which is filled only at
    // cursor 0; the last text run adds it once more. A clip in last place adds none.
    if (c >= pathCount - 1) item->page.rotation += kContentGroupMark;
  }
  *cursor += 1;
  return Status::kOk;
}

// ---- text runs ----

// A run set in a Type3 font too small to read takes the size of the nearest
// run in another font: forward, or backward from the last run.
void ApplyType3SizeRule(const DocContextTD* ctx, TxtTD* part, int32_t i, int32_t runCount) {
  TextItemTD& t = part->item;
  // Written as a negated comparison so that a size that is not a number leaves the run alone too.
  if (t.fontIndex < 1 || !IsType3Font(ctx, t.fontIndex) || !(t.fontSize < kType3TinySize)) return;
  // With 5 runs, run 2 looks at 3 and 4, and run 4 looks at 3 down to 0. When no run in another
  // font lies that way, the size stays.
  const int32_t step = i == runCount - 1 ? -1 : 1;
  for (int32_t j = i + step; j >= 0 && j < runCount; j += step) {
    const PageRunTD* neighbour = ctx->page.textRuns[static_cast<size_t>(j)];
    if (neighbour == nullptr || IsType3Font(ctx, neighbour->item.fontIndex)) continue;
    const float s = neighbour->item.fontSize;
    const MatrixTD& m = neighbour->item.textMatrix;
    // The neighbour holds its size as read, so its matrix is applied here: size 1 with a and d of
    // 12 and no b or c gives 12.
    const float size = std::fabs(m.b * m.c) < std::fabs(m.a * m.d) ? std::fabs(s * m.d) : std::fabs(s * m.b);
    // A zero size leaves the advance as it is rather than making it infinite.
    if (t.fontSize != 0.0f) t.advance *= size / t.fontSize;
    // Has to follow the scaling of the advance, which divides by the old size: size 0.5 with
    // advance 3, taking size 10, gets advance 60.
    t.fontSize = size;
    return;
  }
}

// The text part as cleared, when the copy of the first run writes its
// sequence, word counts and item over: only what follows them is zeroed.
void ClearTextPartForRun(TxtTD* part, const PageRunTD* first) {
  if (first == nullptr) {
    ZeroPart(part);
    return;
  }
  // Everything before text keeps stale values here and relies on CopyTextRunToItem to write it
  // over.
  constexpr size_t tail = offsetof(TxtTD, text);
  // A field put between words and item would be neither copied nor cleared, so the layout is
  // checked at build time.
  static_assert(offsetof(TxtTD, item) == offsetof(TxtTD, words) + sizeof(TxtTD::words) &&
                    offsetof(TxtTD, item) + sizeof(TextItemTD) <= tail,
                "the copied fields come first");
  std::memset(reinterpret_cast<unsigned char*>(part) + tail, 0, sizeof(TxtTD) - tail);
}

// Goes from the cursor's run to the first visible one within a single call, moving the cursor over
// each run it passes. The cursor counts from the start of the paths, so c - pathCount is the index
// of the run.
Status DeliverTextRun(DocContextTD* ctx, ContentItemTD* item, int32_t* cursor, int32_t c, int32_t pathCount,
                      int32_t runCount) {
  ClearPartsBesideText(item);
  ClearTextPartForRun(&item->text, ctx->page.textRuns[static_cast<size_t>(c - pathCount)]);
  item->kind = CONTENT_TEXT;
  // The size as viewed is worked out at the first run and kept on the page for the later ones. A
  // rotation of -90 or 450 counts as 90 here and swaps the sides.
  if (c == pathCount) {
    const PdfRectTD& box = ctx->doc.paperInfo.pageBox;
    float width = box.urx - box.llx;
    float height = box.ury - box.lly;
    const int32_t r = std::abs(ctx->doc.paperInfo.rotation % 360);
    if (r == 90 || r == 270) std::swap(width, height);
    ctx->page.visiblePageWidth = width;
    ctx->page.visiblePageHeight = height;
  }
  const float width = ctx->page.visiblePageWidth;
  const float height = ctx->page.visiblePageHeight;
  for (int32_t i = c - pathCount;; ++i) {
    const PageRunTD* run = ctx->page.textRuns[static_cast<size_t>(i)];
    TxtTD* part = &item->text;
    TextItemTD& t = part->item;
    bool visible = false;
    if (run != nullptr) {
      CopyTextRunToItem(ctx->page.runStore, part, run);
      // From here on the origin is in viewed page space, which the visibility test and the rise
      // correction below expect.
      MapPointToPageRotation(ctx->doc.paperInfo, &t.originX, &t.originY);
      const float size = t.fontSize;
      // A large rise is taken into the position: at size 10 a rise of 9 exceeds 8 and moves the
      // origin by 9, while a rise of 7 does not.
      if (std::fabs(t.rise) > 0.8f * size && size > 8.0f) {
        if (t.vertical != 0) t.originX -= t.rise;
        else t.originY -= t.rise;
      }
      // The bytes stay the run's; the item only refers to them.
      part->text = run->text;
      const float x = t.originX;
      const float y = t.originY;
      // The left margin grows with the size: at size 20 a run may start as far out as -8, at size
      // 10 only to -5.5. Runs without bytes are never visible.
      visible = run->text.length > 0 && run->text.data != nullptr && (x > -0.4f * size || x > -5.5f) &&
                y > -5.5f && x < width && y < height;
    }
    if (!visible) {
      // There is no later run to go on to, so the call ends with CONTENT_NONE; the caller goes on
      // from there, as this is not the end of the page.
      if (i == runCount - 1) {
        item->kind = CONTENT_NONE;
      } else {
        *cursor += 1;
        continue;
      }
    } else {
      part->glyphEndCount = run->glyphEndCount;
      part->trailingBlock = run->trailingBlock;
      float* rgb[3] = {&t.strokeColor.red, &t.strokeColor.green, &t.strokeColor.blue};
      for (float* v : rgb) {
        // Tiny and negative components both become exactly 0.
        if (*v <= 0.01f) *v = 0.0f;
      }
      // The run's clip is followed only when it names a path of this page.
      const GraphicGroupTD* clip = PathAt(ctx, t.clipPathIndex);
      if (clip != nullptr) SetClipFromPath(&item->clip, ClipKindOf(*clip), *clip);
      // Comes after the visibility test, which used the run's own size. Only the item changes; the
      // page's run keeps its size as read.
      ApplyType3SizeRule(ctx, part, i, runCount);
    }
    *cursor += 1;
    if (run != nullptr) t.firstMatrix = run->item.textMatrix;
    if (i >= runCount - 1) item->page.rotation += kContentGroupMark;
    return Status::kOk;
  }
}

// ---- images ----

// Out of line: images are few, and the walk's path and text items are
// served by the same switch.
[[gnu::noinline]] Status DeliverImage(DocContextTD* ctx, ContentItemTD* item, int32_t* cursor, int64_t firstImage,
                                      int64_t endImages, RecordBytes bytes) {
  ClearItemParts(item);
  // Each round takes one image, or several strips merged into one, and goes round again only when
  // the result lies off the left or top edge.
  for (;;) {
    const int64_t m = *cursor - firstImage;
    ImgTD& record = ctx->page.images[static_cast<size_t>(m)];
    ImgTD* part = &item->image;
    item->kind = CONTENT_IMAGE;
    part->data.length = 0;
    part->data.position = 0;
    part->id = record.id;
    // The merging functions move the cursor themselves, so the difference afterwards tells how
    // many records went into this item.
    const int32_t before = *cursor;
    if (record.dataForm == IMAGE_JPEG) {
      part->family = record.family;
      MergeImageStripsDecoded(ctx, part, ctx->page.images, static_cast<int32_t>(m), cursor, bytes);
    } else if (record.dataForm == IMAGE_BITMAP) {
      MergeImageStripsBitmap(part, ctx->page.images, static_cast<int32_t>(m), cursor, bytes);
    } else {
      item->id = record.id;
      // The item's own buffer is set aside because copying the whole record would put the record's
      // data pointer into the item and give the bytes two owners.
      const ByteBufferTD own = part->data;
      *part = record;
      part->data = own;
      if (bytes == RecordBytes::kHandOver) {
        HandOverByteBuffer(&record.data, &part->data);
      } else if (record.data.data != nullptr && record.data.length > 0 &&
                 !Ok(AppendByteBuffer(&part->data, record.data.data, record.data.length))) {
        return Status::kNoMemory;
      }
      *cursor += 1;
    }
    const int32_t consumed = *cursor - before;
    // The first record's bytes could not be copied: report it rather than
    // meeting the same image on the next call again.
    if (consumed == 0) return Status::kNoMemory;
    if (consumed == 1) {
      part->objectNumber = record.objectNumber;
    } else {
      // Merged strips have no single number, so theirs are added: 11, 12 and 13 give 36.
      uint32_t sum = 0;  // wraps like the 32-bit word it ends in
      for (int32_t k = 0; k < consumed; ++k) sum += static_cast<uint32_t>(ctx->page.images[static_cast<size_t>(m + k)].objectNumber);
      part->objectNumber = static_cast<int32_t>(sum);
    }
    MapPointToPageRotation(ctx->doc.paperInfo, &part->x, &part->y);
    // The placement's translation is mapped as on an unrotated page.
    const PdfRectTD& crop = ctx->doc.paperInfo.cropBox;
    // With a crop box left of 10 and top of 800, e 60 and f 300 become 50 and 500; a to d stay as
    // they are.
    part->matrix.e -= crop.llx;
    part->matrix.f = crop.ury - part->matrix.f;

    part->clipKeys = record.clipKeys;
    // For merged strips the key pointer is still set but the count is 0, so a receiver has to go
    // by the count. Otherwise the last key picks the path used as clip.
    if (consumed == 1 && record.clipKeyCount > 0 && record.clipKeys != nullptr) {
      part->clipKeyCount = record.clipKeyCount;
      const GraphicGroupTD* clip = PathAt(ctx, record.clipKeys[record.clipKeyCount - 1]);
      if (clip != nullptr) SetClipFromPath(&item->clip, ClipKindOf(*clip), *clip);
    } else {
      part->clipKeyCount = 0;
    }
    // x -30 with width 20 ends at -10 and is passed over; width 40 reaches 10 and is delivered.
    // Images beyond the right or bottom edge are not filtered.
    if (part->x + part->sampleWidth >= 0.0f && part->y + part->sampleHeight >= 0.0f) return Status::kOk;

    if (*cursor >= endImages) {
      item->kind = CONTENT_NONE;
      // The item owns this allocation and no later call would free it.
      FreeByteBuffer(&part->data);
      return Status::kOk;
    }
    ClearImagePartKeepBuffer(part);
    // The clip belonged to the image passed over and must not stay with the next one.
    ZeroPart(&item->clip);
  }
}

}  // namespace

// Moves a point from page space to the page as viewed, measured from its top left corner with y
// growing downwards. With a crop box of 0 0 600 800, the point 100, 700 becomes 100, 100
// unrotated, 700, 100 at 90 and 100, 500 at 270.
void MapPointToPageRotation(const PaperInfoTD& paper, float* x, float* y) {
  const PdfRectTD& crop = paper.cropBox;
  const float px = *x;
  const float py = *y;
  switch (paper.rotation) {
    case 0:
      *x = px - crop.llx;
      *y = crop.ury - py;
      break;
    case 90:
    case -270:
      *x = py - crop.lly;
      *y = px - crop.llx;
      break;
    case 180:
    case -180:
      *x = crop.urx - px;
      *y = py - crop.lly;
      break;
    case 270:
    case -90:
      *x = crop.ury - py;
      *y = crop.urx - px;
      break;
    // Any other rotation sends every point to 0, 0, so the value has to be a multiple of 90
    // between -270 and 270.
    default:
      *x = 0.0f;
      *y = 0.0f;
      break;
  }
}

void FillPageInfoItem(const DocContextTD* ctx, ContentItemTD* item) {
  item->page = ctx->doc.paperInfo;
  item->page.rotation = NormalizeRotation(ctx->doc.paperInfo.rotation);
  // In recording mode the box is handed out as read; only the rotation is normalized.
  if (IsRecordingMode(ctx)) return;
  PdfRectTD& box = item->page.pageBox;
  if (item->page.rotation == 90 || item->page.rotation == 270) {
    std::swap(box.llx, box.lly);
    std::swap(box.urx, box.ury);
  }
  // A box of 10 20 610 820 becomes 0 0 600 800. The far side is computed before the near one is
  // zeroed, as it needs the old value; offsets up to 0.1 are left.
  if (std::fabs(box.llx) > 0.1f || std::fabs(box.lly) > 0.1f) {
    box.urx = std::fabs(box.urx - box.llx);
    box.llx = 0.0f;
    box.ury = std::fabs(box.ury - box.lly);
    box.lly = 0.0f;
  }
}

// Joins the run with its shared look and turns the matrix into an effective size, scaling and
// style bits. The run itself is not changed.
Status CopyTextRunToItem(const TextRunStoreTD& runs, TxtTD* dst, const PageRunTD* run) {
  dst->sequence = run->sequence;
  std::memcpy(dst->words, run->words, sizeof(dst->words));
  JoinTextItem(runs.LookOf(run->item), run->item, &dst->item);
  TextItemTD& t = dst->item;
  const float s = run->item.fontSize;
  const MatrixTD& m = run->item.textMatrix;
  float tz = run->item.horizontalScaling;
  // Tells upright text from text turned by a quarter. Size 1 with a and d of 12 takes 12 from d;
  // with a and d of 0, b 12 and c -12 it takes 12 from c.
  if (std::fabs(m.b * m.c) < std::fabs(m.a * m.d)) {
    t.fontSize = std::fabs(s * m.d);  // d is not 0 here
    // Only a scaling below 101 is replaced by the matrix's own ratio: a 6 and d 12 give 50, while
    // a scaling of 150 is kept.
    if (tz - 100.0f < 1.0f) tz = std::fabs(m.a / m.d) * 100.0f;
  } else {
    t.fontSize = std::fabs(s * m.c);
    if (tz - 100.0f < 1.0f && m.c != 0.0f) tz = std::fabs(m.b / m.c) * 100.0f;
  }
  t.horizontalScaling = tz;
  if (t.renderingMode != 0) t.style |= 0x1;
  const float a = std::fabs(m.a), b = std::fabs(m.b), c = std::fabs(m.c), d = std::fabs(m.d);
  // Marks a matrix mixing both axes: a and d of 12 with c 3 sets the bit, a plain scaling or an
  // exact quarter turn does not. Text turned by 30 degrees is marked as well.
  const bool slanted = (a > 0.01f && d > 0.01f && (c > 0.1f || b > 0.1f)) ||
                       ((a <= 0.01f || d <= 0.01f) && b > 0.01f && c > 0.01f && (a > 0.1f || d > 0.1f));
  if (slanted) t.style |= 0x2;
  return Status::kOk;
}

void ClearItemParts(ContentItemTD* item) {
  ClearPartsBesideText(item);
  ZeroPart(&item->text);
}

namespace {

Status GetNextContentItem(DocContextTD* ctx, ContentItemTD* item, int32_t* cursor, RecordBytes imageBytes) {
  // Has to come before the parts are cleared, which would drop the only pointer to the previous
  // image's bytes.
  if (item->kind == CONTENT_IMAGE) FreeByteBuffer(&item->image.data);

  const int64_t paths = static_cast<int64_t>(ctx->page.pathList.size());
  const int64_t runs = static_cast<int64_t>(ctx->page.textRuns.size());
  const int64_t images = static_cast<int64_t>(ctx->page.images.size());
  const int64_t annotations = static_cast<int64_t>(ctx->page.annotations.size());
  const int64_t widgets = static_cast<int64_t>(ctx->page.pageFields.size());
  int64_t c = *cursor;
  // With 3 paths, 2 runs and 1 image, cursors 0 to 2 are paths, 3 and 4 runs, 5 the image, and 6
  // the first annotation. The sums are 64-bit so that they cannot overflow.
  const int64_t textEnd = paths + runs;
  const int64_t imageEnd = textEnd + images;
  const int64_t annotationEnd = imageEnd + annotations;
  const int64_t widgetEnd = annotationEnd + widgets;

  if (c >= 0 && c < paths) {
    return DeliverPath(ctx, item, cursor, static_cast<int32_t>(c), static_cast<int32_t>(paths));
  }
  if (c >= paths && c < textEnd) {
    return DeliverTextRun(ctx, item, cursor, static_cast<int32_t>(c), static_cast<int32_t>(paths),
                          static_cast<int32_t>(runs));
  }
  if (c >= textEnd && c < imageEnd) return DeliverImage(ctx, item, cursor, textEnd, imageEnd, imageBytes);
  if (c >= imageEnd && c < annotationEnd) {
    if ((ctx->page.pageFlags & (PAGEOPT_ANNOTATIONS | PAGEOPT_LINKS_ONLY)) != 0) {
      ClearItemParts(item);
      item->kind = CONTENT_ANNOTATION;
      item->annotation = &ctx->page.annotations[static_cast<size_t>(c - imageEnd)];
      *cursor += 1;
      return Status::kOk;
    }
    // Read for the widget flag alone: not handed out, the fields follow.
    c = annotationEnd;
  }
  if (c >= annotationEnd && c < widgetEnd && (ctx->page.pageFlags & PAGEOPT_WIDGETS) != 0) {
    ClearItemParts(item);
    // The page lists indexes into the document's form fields, so the item points at the shared
    // field, not at a copy.
    const int32_t field = ctx->page.pageFields[static_cast<size_t>(c - annotationEnd)];
    if (field >= 0 && static_cast<size_t>(field) < ctx->interactive.acroForm.fields.size()) {
      item->kind = CONTENT_WIDGET;
      item->widget = &ctx->interactive.acroForm.fields[static_cast<size_t>(field)];
      const InteractiveReadTD reading = InteractiveReadOf(ctx);
      KeepPageWidgets(&reading, item->widget);
    } else {
      item->kind = CONTENT_NONE;  // the list names no field of the document
    }
    *cursor = static_cast<int32_t>(c + 1);
    return Status::kOk;
  }
  // Reached past the last list, for a negative cursor, and for annotations or fields whose flags
  // are not set.
  PutEndMarker(ctx, item);
  StepPastEnd(cursor);
  return Status::kOk;
}

}  // namespace

// Answers 1 when the item was filled and 0 when the entry names nothing usable. The cursor moves
// on either way, which lets the walks pass over a bad entry without meeting it again.
int FillItemFromOrderEntry(DocContextTD* ctx, ContentItemTD* item, int32_t* cursor, const OrderEntryTD* entry) {
  ClearItemParts(item);
  item->id = *cursor;
  *cursor += 1;
  const int64_t j = entry->index;
  switch (entry->kind) {
    case ORDER_TEXT: {
      if (j < 0 || j >= static_cast<int64_t>(ctx->page.textRuns.size())) return 0;
      const PageRunTD* run = ctx->page.textRuns[static_cast<size_t>(j)];
      if (run == nullptr) return 0;
      item->kind = CONTENT_TEXT;
      ctx->page.runStore.Assemble(*run, &item->text);
      item->text.item.firstMatrix = run->item.textMatrix;
      const FontTD* font = FontAt(ctx, run->item.fontIndex);
      // Applies to a font with a ToUnicode map but no converter name yet, and to every Type3 font,
      // whose name is then written over.
      if (font != nullptr &&
          ((!font->toUnicode.empty() && item->text.item.converterName[0] == '\0') || font->kind == 3)) {
        // The receiver reads the codes of the shown bytes through this name.
        item->text.other = run->other;
        static const char kIdentity[] = "Adobe-Identity-UCS";
        std::memcpy(item->text.item.converterName, kIdentity, sizeof(kIdentity));
      }
      return 1;
    }
    case ORDER_IMAGE:
      if (j < 0 || j >= static_cast<int64_t>(ctx->page.images.size())) return 0;
      item->kind = CONTENT_IMAGE;
      // A shallow copy: the bytes stay the record's and must not be freed through the item.
      // GetNextGlyphItem puts its own copy in their place.
      item->image = ctx->page.images[static_cast<size_t>(j)];
      return 1;
    case ORDER_ANNOTATION:
      if (j < 0 || j >= static_cast<int64_t>(ctx->page.annotations.size())) return 0;
      item->kind = CONTENT_ANNOTATION;
      item->annotation = &ctx->page.annotations[static_cast<size_t>(j)];
      return 1;
    case ORDER_WIDGET: {
      if (j < 0 || j >= static_cast<int64_t>(ctx->page.pageFields.size())) return 0;
      const int32_t field = ctx->page.pageFields[static_cast<size_t>(j)];
      if (field < 0 || static_cast<size_t>(field) >= ctx->interactive.acroForm.fields.size()) return 0;
      item->kind = CONTENT_WIDGET;
      item->widget = &ctx->interactive.acroForm.fields[static_cast<size_t>(field)];
      const InteractiveReadTD reading = InteractiveReadOf(ctx);
      KeepPageWidgets(&reading, item->widget);
      return 1;
    }
    case ORDER_PATH:
    case ORDER_CLIP: {
      const GraphicGroupTD* g = PathAt(ctx, j);
      if (g == nullptr) return 0;
      if (IsClipPath(*g)) {
        item->kind = CONTENT_CLIP;
        // Unlike the normal walk, this fills recordedClip instead of clip, and the points stay in
        // page space.
        SetClipFromPath(&item->recordedClip, ClipKindOf(*g), *g);
      } else {
        item->kind = CONTENT_PATH;
        item->path = *g;
      }
      return 1;
    }
    case ORDER_CM:
      if (j < 0 || j >= static_cast<int64_t>(ctx->page.matrixItems.size())) return 0;
      item->kind = CONTENT_CM;
      item->matrix = ctx->page.matrixItems[static_cast<size_t>(j)].matrix;
      return 1;
    case ORDER_RESTORE:
    case ORDER_SAVE:
    case ORDER_FORM_BEGIN:
    case ORDER_FORM_END:
      // The order kinds are handed out unchanged as content kinds, so these constants have to
      // agree in value.
      item->kind = entry->kind;
      return 1;
    default:
      return 0;
  }
}

namespace {

Status GetNextRecordedItem(DocContextTD* ctx, ContentItemTD* item, int32_t* cursor) {
  const int32_t limit = ctx->page.sequenceCounter;
  while (*cursor >= 0 && *cursor < limit) {
    // Finds the next number that has an entry: with entries at 3 and 7, cursor 4 goes to 7.
    auto next = ctx->page.orderMap.lower_bound(*cursor);
    if (next == ctx->page.orderMap.end() || next->first >= limit) {
      *cursor = limit;
      break;
    }
    *cursor = next->first;
    if (FillItemFromOrderEntry(ctx, item, cursor, &next->second) == 1) return Status::kOk;
  }
  PutEndMarker(ctx, item);
  return Status::kOk;
}

Status GetNextPatternItem(DocContextTD* ctx, ContentItemTD* item) {
  while (ctx->page.replayCursor < ctx->page.replayLimit) {
    auto next = ctx->page.patternOrderMap.lower_bound(ctx->page.replayCursor);
    if (next == ctx->page.patternOrderMap.end() || next->first >= ctx->page.replayLimit) {
      ctx->page.replayCursor = ctx->page.replayLimit;
      break;
    }
    ctx->page.replayCursor = next->first;
    if (FillItemFromOrderEntry(ctx, item, &ctx->page.replayCursor, &next->second) == 1) return Status::kOk;
  }
  item->kind = CONTENT_PATTERN_END;
  return Status::kOk;
}

Status GetNextItemRecordMode(DocContextTD* ctx, ContentItemTD* item, int32_t* cursor) {
  if (ctx->interp.replayMarker == kPatternReplayMarker) return GetNextPatternItem(ctx, item);
  return GetNextRecordedItem(ctx, item, cursor);
}

}  // namespace

// The normal walk of a glyph: its items in drawing order, by the sequence
// numbers it took in the font's sub-context, as glyph space holds them (the
// page's position filters mean nothing there). Marks of the recording walk
// are passed over; an image's bytes are copied, the glyph is drawn again.
// False when the sub-context recorded no order for the range (nothing to
// walk by number).
bool GetNextGlyphItem(DocContextTD* sub, ContentItemTD* item, int32_t* cursor, int32_t last, Status* result) {
  const OrderMapTD& order = sub->page.orderMap;
  if (order.empty()) return false;
  *result = Status::kOk;
  while (*cursor < last) {
    auto next = order.lower_bound(*cursor);
    if (next == order.end() || next->first >= last) break;
    *cursor = next->first;
    if (FillItemFromOrderEntry(sub, item, cursor, &next->second) != 1) continue;
    if (item->kind == CONTENT_IMAGE) {
      ByteBufferTD copy{};
      const ByteBufferTD& own = item->image.data;
      if (own.data != nullptr && own.length > 0 && !Ok(AppendByteBuffer(&copy, own.data, own.length))) {
        // The item still holds the record's pointer here; it is dropped so that the next call does
        // not free the record's bytes.
        item->image.data = ByteBufferTD{};
        *result = Status::kNoMemory;
        return true;
      }
      item->image.data = copy;
      return true;
    }
    // Saves, restores, matrices and form marks fall through to the next entry.
    if (item->kind == CONTENT_PATH || item->kind == CONTENT_TEXT || item->kind == CONTENT_CLIP) return true;
  }
  *cursor = last;
  item->kind = CONTENT_GLYPH_END;
  return true;
}

int Pdf_GetContent(DocContextTD* handle, ContentItemTD* item, int* cursor) try {
  if (handle == nullptr || item == nullptr || cursor == nullptr) return PDF_ERR_HANDLE;
  DocContextTD* ctx = handle;
  // Image bytes of the normal walk belong to the item; the glyph end below
  // may answer before the walk would free them.
  if (!IsRecordingMode(ctx) && item->kind == CONTENT_IMAGE) FreeByteBuffer(&item->image.data);
  int32_t* delivery = ctx->page.type3Delivery;  // glyph index, font index, code, saved cursor
  // Page data is filled only at the start of a page; within a glyph, cursor 0 leaves it alone.
  if (*cursor == 0 && delivery[2] < 0) FillPageInfoItem(ctx, item);
  ZeroPart(&item->clip);

  DocContextTD* walk = ctx;
  // A glyph is being delivered while its code is not negative and its font index is not 0.
  const bool glyph = delivery[2] >= 0 && delivery[1] != 0;
  if (glyph) {
    if (delivery[0] < 0) {
      item->kind = CONTENT_GLYPH_END;
      return PDF_OK;
    }
    const FontTD* font = FontAt(ctx, delivery[1]);
    const bool known = font != nullptr && font->type3Context != nullptr &&
                       static_cast<size_t>(delivery[0]) < font->type3Glyphs.size();
    const int32_t last = known ? font->type3Glyphs[static_cast<size_t>(delivery[0])].lastSequence : 0;
    // An unknown font or glyph ends the same way as one walked to its last item: the caller's
    // cursor returns to where the page was left.
    if (!known || *cursor >= last) {
      item->kind = CONTENT_GLYPH_END;
      *cursor = delivery[3];
      return PDF_OK;
    }
    walk = Type3ContextOf(*font);
    Status r = Status::kOk;
    // A false answer means that no order was recorded, and the glyph is then walked list by list
    // below.
    if (!IsRecordingMode(ctx) && GetNextGlyphItem(walk, item, cursor, last, &r)) {
      if (item->kind == CONTENT_GLYPH_END) *cursor = delivery[3];
      return ToPdfResult(r);
    }
  }
  // A glyph's items are walked again at each use of the glyph; a page's once.
  const RecordBytes imageBytes = glyph ? RecordBytes::kCopy : RecordBytes::kHandOver;
  // The mode is asked of the page's context even when the items come from a font's sub-context.
  const Status r = IsRecordingMode(ctx) ? GetNextItemRecordMode(walk, item, cursor)
                                        : GetNextContentItem(walk, item, cursor, imageBytes);
  // The list walk ends a sub-context like a page, so its end marker is turned into the end of the
  // glyph.
  if (glyph && (item->kind == CONTENT_PAGE_END || item->kind == CONTENT_LAST_PAGE_END)) {
    item->kind = CONTENT_GLYPH_END;
    *cursor = delivery[3];
  }
  return ToPdfResult(r);
} catch (...) {
  return CaughtExportResult();
}
