// Copies of the interpreter's buffers that an appearance's items own, and
// their release.

#include "interactive/appearance_items.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <dovrel/pdf_annotation.h>
#include <dovrel/pdf_content.h>

#include "graphics/image_types.h"
#include "content/path_interpreter.h"

namespace {

// A copy of count elements of `size` bytes (malloc, so free releases it);
// null for none. False when memory runs out.
bool CopyBlock(const void* source, int64_t count, size_t size, void** out) {
  *out = nullptr;
  // A null source or a count of zero or less yields a null block and success; false is kept for a
  // failed allocation alone.
  if (source == nullptr || count <= 0) return true;
  void* copy = std::malloc(static_cast<size_t>(count) * size);
  if (copy == nullptr) return false;
  std::memcpy(copy, source, static_cast<size_t>(count) * size);
  *out = copy;
  return true;
}

// A buffer of its own with the same bytes, two zero bytes after them (text
// may be UTF-16); an empty one for none.
bool CopyBuffer(const ByteBufferTD& source, ByteBufferTD* out) {
  *out = ByteBufferTD{};
  // *out has already been reset, so an empty source and a failed allocation both leave a buffer
  // that owns nothing.
  if (source.data == nullptr || source.length <= 0) return true;
  const int64_t length = source.length;
  // The sum is made in size_t, after widening, so the two extra bytes cannot overflow a 32-bit
  // length.
  auto* data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length) + 2));
  if (data == nullptr) return false;
  std::memcpy(data, source.data, static_cast<size_t>(length));
  data[length] = 0;
  data[length + 1] = 0;
  out->data = data;
  out->length = source.length;
  out->capacity = source.length + 2 > source.length ? source.length + 2 : source.length;
  // A position of 12 in a buffer of 10 bytes becomes 10, and a negative one becomes 0.
  out->position = std::clamp(source.position, 0, source.length);
  return true;
}

}  // namespace

// Replaces every pointer of the item that leads into the interpreter's
// lists by a copy of its own. On failure the item owns what was copied so
// far (and no pointer into the lists), so FreeAppearanceItem can release it.
bool OwnItemBuffers(ContentItemTD* item) {
  // The item arrives holding borrowed pointers. They are saved in locals and cleared in the item
  // before the first allocation, so whatever pointer the item holds at an early return is one it
  // owns.
  switch (item->kind) {
    case CONTENT_TEXT: {
      TxtTD& t = item->text;
      const ByteBufferTD text = t.text;
      const ByteBufferTD other = t.other;
      const float* block = t.trailingBlock;
      t.text = ByteBufferTD{};
      t.other = ByteBufferTD{};
      t.trailingBlock = nullptr;
      const int32_t ends = t.glyphEndCount;
      // The count stays 0 until the block has been copied, so a failure in between never leaves a
      // count without its array.
      t.glyphEndCount = 0;
      if (!CopyBuffer(text, &t.text) || !CopyBuffer(other, &t.other)) return false;
      void* copy = nullptr;
      if (!CopyBlock(block, ends, sizeof(float), &copy)) return false;
      t.trailingBlock = static_cast<float*>(copy);
      t.glyphEndCount = copy != nullptr ? ends : 0;
      return true;
    }
    case CONTENT_IMAGE: {
      ImgTD& image = item->image;
      const ByteBufferTD data = image.data;
      const int32_t* keys = image.clipKeys;
      const int32_t keyCount = image.clipKeyCount;
      image.data = ByteBufferTD{};
      image.clipKeys = nullptr;
      image.clipKeyCount = 0;
      if (!CopyBuffer(data, &image.data)) return false;
      void* copy = nullptr;
      // If the keys cannot be copied, the image data copied just before stays in the item for
      // FreeAppearanceItem to release.
      if (!CopyBlock(keys, keyCount, sizeof(int32_t), &copy)) return false;
      image.clipKeys = static_cast<int32_t*>(copy);
      // Taken from the copy and not from the source: a null key list with a count of 3 ends up as
      // null and 0.
      image.clipKeyCount = copy != nullptr ? keyCount : 0;
      return true;
    }
    case CONTENT_PATH: {
      GraphicGroupTD& path = item->path;
      const PathSegmentTD* segments = path.segments;
      const int32_t segmentCount = path.segmentCount;
      const int32_t* clips = path.clipIndices;
      const int32_t clipCount = path.clipCount;
      path.segments = nullptr;
      path.segmentCount = 0;
      path.segmentCapacity = 0;
      path.clipIndices = nullptr;
      path.clipCount = 0;
      void* copy = nullptr;
      // Elements are copied byte for byte, so this relies on PathSegmentTD holding no pointers
      // that need copies of their own.
      if (!CopyBlock(segments, segmentCount, sizeof(PathSegmentTD), &copy)) return false;
      path.segments = static_cast<PathSegmentTD*>(copy);
      path.segmentCount = copy != nullptr ? segmentCount : 0;
      // Capacity equals count because the block was allocated for exactly that many segments;
      // appending in place would write past its end.
      path.segmentCapacity = path.segmentCount;
      if (!CopyBlock(clips, clipCount, sizeof(int32_t), &copy)) return false;
      path.clipIndices = static_cast<int32_t*>(copy);
      path.clipCount = copy != nullptr ? clipCount : 0;
      return true;
    }
    case CONTENT_CLIP: {
      ClippingPathTD& clip = item->recordedClip;
      const PathSegmentTD* segments = clip.segments;
      const int32_t segmentCount = clip.segmentCount;
      clip.segments = nullptr;
      clip.segmentCount = 0;
      clip.segmentCapacity = 0;
      void* copy = nullptr;
      if (!CopyBlock(segments, segmentCount, sizeof(PathSegmentTD), &copy)) return false;
      clip.segments = static_cast<PathSegmentTD*>(copy);
      clip.segmentCount = copy != nullptr ? segmentCount : 0;
      // As for paths, the block has no spare room, so capacity and count agree.
      clip.segmentCapacity = clip.segmentCount;
      return true;
    }
    // Kinds without a case succeed unchanged, and FreeAppearanceItem has no work for them either.
    default:
      return true;
  }
}

// Expects buffers made by OwnItemBuffers, which come from malloc. An item that still points into
// the interpreter's lists must not be passed, as memory owned by those lists would be freed.
void FreeAppearanceItem(ContentItemTD* item) {
  switch (item->kind) {
    case CONTENT_TEXT:
      FreeByteBuffer(&item->text.text);
      FreeByteBuffer(&item->text.other);
      std::free(item->text.trailingBlock);
      // The fields are emptied after the release so that the item keeps no dangling pointers if it
      // stays in a list.
      item->text.text = ByteBufferTD{};
      item->text.other = ByteBufferTD{};
      item->text.trailingBlock = nullptr;
      item->text.glyphEndCount = 0;
      break;
    case CONTENT_IMAGE:
      FreeImageData(&item->image);
      item->image.data = ByteBufferTD{};
      break;
    case CONTENT_PATH:
      FreePath(&item->path);
      break;
    case CONTENT_CLIP:
      // free accepts null, so a clip without segments needs no test.
      std::free(item->recordedClip.segments);
      item->recordedClip.segments = nullptr;
      item->recordedClip.segmentCount = 0;
      item->recordedClip.segmentCapacity = 0;
      break;
    default:
      break;
  }
}

// The vector keeps its size and its emptied elements; clearing or deleting it is left to its
// owner. A null list is accepted.
void FreeAppearanceItems(std::vector<ContentItemTD>* items) {
  if (items == nullptr) return;
  for (ContentItemTD& item : *items) FreeAppearanceItem(&item);
}
