#pragma once
// Path segments and clipping paths as EMF path records.

#include <cstdint>
#include <vector>

#include <dovrel/pdf_graphics.h>

#include "metaquill/emf_geometry.h"
#include "metaquill/emf_records.h"

namespace metaquill {

// Most segments taken from one path record, and most clip paths for one item.
inline constexpr int32_t kMaxPathSegments = 1 << 20;
inline constexpr size_t kMaxClipPaths = 4096;

// Writes BEGINPATH, the segments and ENDPATH (a CLOSEFIGURE before ENDPATH
// when closeAtEnd), adding every point to box. false, for the caller to drop
// the item, when the count, a point count, a type or a coordinate is unusable.
[[nodiscard]] bool AppendPath(EmfRecordList& out, const PathSegmentTD* segments, int32_t count, bool closeAtEnd,
                              Box& box);

// Writes each clip as a path selected into the clip region with RGN_AND in
// the clip's fill mode; clipBox becomes the intersection of the clips' boxes
// (left as it is without clips). false as AppendPath, or for a null clip or
// too many of them.
[[nodiscard]] bool AppendClips(EmfRecordList& out, const std::vector<ClippingPathTD*>& clips, Box& clipBox,
                               bool& clipped);

}  // namespace metaquill
