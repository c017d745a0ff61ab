#pragma once
// Entering a content run's items in the page's drawing order.

#include <cstdint>

#include "bytes/status.h"
#include "state/content_order.h"

struct ContentRunTD;
struct ContentContextTD;

// Enters the current sequence number for an item of a list the interpreter
// keeps (paths and clips: the last appended; recorded matrices: the next to
// be appended; form begin and end: 0). The caller stamps its item with the
// same number and advances the counter. 5000 when memory runs out.
Status RecordContentOrder(ContentRunTD& run, int32_t kind);
// The same with the index given by the caller, for the lists kept by other
// parts (text runs and images: their list's length before the append;
// annotations and widgets: the index of the item just appended).
Status RecordContentOrderIndex(ContentContextTD* ctx, int32_t kind, int32_t index);
