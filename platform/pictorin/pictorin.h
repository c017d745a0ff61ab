#pragma once
// Pictorin, the graphics-decoding layer: everything the document library asks
// of it is reachable through this header.

#include "pictorin/lzw.h"
#include "pictorin/raster_decode.h"
#include "pictorin/strip_bitmap.h"
