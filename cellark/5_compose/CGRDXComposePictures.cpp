// The picture step of the page composer: clusters of drawings and the user
// table regions, each rendered into a temporary EMF file.
#include "5_compose/CGRDXCompose.h"

#include <unistd.h>

#include <cmath>

#include "5_compose/CDrawingClusters.h"
#include "2_gate/CEmfPicture.h"
#include "2_gate/CUtility.h"

namespace {

CGRDXBox BoxOfPath(const GraphicGroupTD& path) {
  CGRDXBox box{};
  if (path.segments == nullptr || path.segmentCount <= 0) return box;
  for (int32_t i = 0; i < path.segmentCount; ++i) CGRDXGraphic::ExtendBoundingBox(path.segments[i], i, box);
  return box;
}

}  // namespace

void CGRDXCompose::ComposePictures(const CGRDXLineStore& lineStore, const std::vector<CPageRegionPtr>& regions) {
  ClusterDrawings(lineStore.exportList);
  DrawRegionPictures(regions);
}

void CGRDXCompose::RenderPicture(const std::vector<std::shared_ptr<CRegionPath>>& paths,
                                 const std::vector<std::shared_ptr<TxtTD>>& texts) {
  CEmfPictureRequest request;
  // A picture that no sheet will show is only measured: its box still
  // places the table, and no file is made. The description keeps the
  // length a file's would have, so the same limits decide.
  if (noPictures == 0) {
    request.filePath = MakeTempFileName(".emf");
    request.description = request.filePath;
  } else {
    request.description = TempFileNamePattern(".emf");
  }
  for (const std::shared_ptr<CRegionPath>& path : paths) {
    if (!path || !path->path) continue;
    std::shared_ptr<CEmfGraphicEntry> entry(new CEmfGraphicEntry);
    entry->graphic = path->path.get();
    entry->clips = path->clips;
    request.graphics.push_back(entry);
  }
  request.texts = texts;
  float width = Val(FuzzySnapZero(pageWidth));
  float height = Val(FuzzySnapZero(pageHeight));
  if (!DrawEmfPicture(request, width, height)) {
    // Nothing shows the half-written file.
    if (!request.filePath.empty()) unlink(request.filePath.c_str());
    return;
  }
  CGRDXPicturePtr picture(new CGRDXPicture);
  picture->fileName = request.filePath;
  picture->left = request.rect.left;
  picture->right = request.rect.right;
  picture->top = request.rect.top;
  picture->bottom = request.rect.bottom;
  pictures.push_back(picture);
}

void CGRDXCompose::ClusterDrawings(const std::vector<std::shared_ptr<CRegionPath>>& exportList) {
  if (exportList.empty()) return;
  std::vector<CGRDXBox> boxes;
  boxes.reserve(exportList.size());
  for (const std::shared_ptr<CRegionPath>& item : exportList) {
    boxes.push_back(item && item->path ? BoxOfPath(*item->path) : CGRDXBox{});
  }
  const std::vector<CDrawingCluster> clusters =
      CDrawingClusters::Find(boxes, Val(FuzzySnapZero(pageWidth)), Val(FuzzySnapZero(pageHeight)));
  for (const CDrawingCluster& cluster : clusters) {
    std::vector<std::shared_ptr<CRegionPath>> paths;
    paths.reserve(cluster.items.size());
    for (size_t i : cluster.items) paths.push_back(exportList[i]);
    RenderPicture(paths, {});
  }
}

void CGRDXCompose::DrawRegionPictures(const std::vector<CPageRegionPtr>& regions) {
  for (const CPageRegionPtr& region : regions) {
    if (!region) continue;
    RenderPicture(region->paths, region->texts);
  }
}
