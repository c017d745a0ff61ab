#pragma once
// Exports over the security handler (permissions, the source password) and
// the thumbnail exports. Declared for callers in <dovrel/pdf_api.h>.

#include <cstdint>

// Thumbnail count answered when the list is empty or too long to count.
constexpr int kThumbnailCountNone = 0xFFFF;
