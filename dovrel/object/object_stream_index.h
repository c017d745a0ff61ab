#pragma once
// The objects of the object streams a rebuilt cross-reference holds. A
// damaged file whose chain is lost still names its compressed objects in
// the offset tables at the head of each object stream; the rebuild scan
// finds only "N G obj" headers, so those tables are read here and their
// objects added to the table as compressed entries.

#include <cstdint>

#include "object/object_bounds.h"

struct FileContextTD;

// Reads every object stream among the table's plain objects (in file order)
// and enters the objects it holds that the table lacks. laterStreamWins: an
// object stream written after a plain object of the same number takes its
// place, as an update would (for a table rebuilt from a scan; a verified
// chain keeps its entries). Objects held by several streams come from the
// last one. Answers the entries added or replaced; the object cache is
// emptied when any changed.
int32_t IndexObjectStreams(FileContextTD* ctx, bool laterStreamWins);
