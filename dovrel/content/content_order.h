#pragma once
// The page's order maps: every item the interpreter makes (text run, image,
// path, clip, annotation, widget, recorded matrix, form begin and end) gets
// a sequence number and an entry {kind, index in that kind's list}; content
// delivery walks the maps to hand the items out in drawing order.

#include <cstdint>
#include <map>

struct DocContextTD;

enum ORDER_KIND : int32_t {
  ORDER_TEXT = 1,
  ORDER_IMAGE = 2,
  ORDER_ANNOTATION = 4,
  ORDER_WIDGET = 5,
  ORDER_PATH = 6,
  ORDER_CLIP = 8,
  ORDER_CM = 21,
  ORDER_RESTORE = 22,
  ORDER_SAVE = 23,
  ORDER_FORM_BEGIN = 31,
  ORDER_FORM_END = 32,
};

struct OrderEntryTD {
  int32_t kind = 0;   // ORDER_KIND
  int32_t index = 0;  // into the list of that kind
};

// Sequence number -> entry; an existing number is never overwritten.
using OrderMapTD = std::map<int32_t, OrderEntryTD>;

// Value of the replay marker while a pattern cell is replayed.
constexpr int32_t kPatternReplayMarker = 0x1000001;

// Enters the current sequence number for an item of a list the interpreter
// keeps (paths and clips: the last appended; recorded matrices: the next to
// be appended; form begin and end: 0). The caller stamps its item with the
// same number and advances the counter. 5000 when memory runs out.
int RecordContentOrder(DocContextTD* ctx, int32_t kind);
// The same with the index given by the caller, for the lists kept by other
// parts (text runs and images: their list's length before the append;
// annotations and widgets: the index of the item just appended).
int RecordContentOrderIndex(DocContextTD* ctx, int32_t kind, int32_t index);
