#pragma once
// The outline reader that the catalog step starts.

#include <cstdint>
#include <utility>
#include <vector>

#include "bytes/status.h"

struct InteractiveReadTD;

// {index in the outline list, outline object number} of every item read.
using OutlineVisitListTD = std::vector<std::pair<int32_t, int32_t>>;

// Reads the outline items reachable from the given item into the outline
// list, never reading an object of the visited list twice (each item read
// is added to it). Each item's neighbours are read right after it, in the
// order First, Last, Prev, Next. An item whose title, action or destination
// cannot be read is dropped; running out of memory ends the reading with
// kNoMemory, else kOk. counter: the caller's work position (unused: the
// reader keeps its own).
Status ReadOutlineTree(const InteractiveReadTD* ctx, int32_t objectNumber, int32_t generation,
                     OutlineVisitListTD* visited, int32_t* counter);
