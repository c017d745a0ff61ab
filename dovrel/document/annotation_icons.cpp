#include "document/annotation_icons.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/form_xobject.h"
#include "content/image_xobject.h"
#include "document/doc_context.h"
#include "graphics/image_types.h"
#include "state/content_order.h"

namespace {

// What the interpreter writes for a page, taken out while an icon is read
// and put back however the reading ends. The icon's own items are released
// then: they are never the page's.
class PageItemsSwap {
 public:
  explicit PageItemsSwap(DocContextTD* ctx) : ctx_(ctx) {
    PageTD& page = ctx->page;
    sequence_ = page.sequenceCounter;
    page.sequenceCounter = 0;
    textObjects_ = page.textObjectCount;
    std::swap(textObject_, page.textObject);
    std::swap(orderMap_, page.orderMap);
    std::swap(nestedOrderMap_, page.nestedOrderMap);
    runs_.swap(page.textRuns);
    paths_.swap(page.pathList);
    images_.swap(page.images);
    imageCache_.swap(page.imageCache);
  }
  PageItemsSwap(const PageItemsSwap&) = delete;
  PageItemsSwap& operator=(const PageItemsSwap&) = delete;
  ~PageItemsSwap() {
    PageTD& page = ctx_->page;
    for (PageRunTD* run : page.textRuns) {
      if (run == nullptr) continue;  // the run itself stays in the page's store until page end
      ctx_->text.runBuffers.Release(&run->text);
      ctx_->text.runBuffers.Release(&run->other);
      ctx_->text.runBuffers.ReleaseFloats(run->trailingBlock, run->glyphEndCount);
      run->trailingBlock = nullptr;
    }
    for (GraphicGroupTD& path : page.pathList) {
      std::free(path.segments);
      std::free(path.clipIndices);
    }
    for (ImgTD& image : page.images) FreeImageData(&image);
    page.sequenceCounter = sequence_;
    page.textObjectCount = textObjects_;
    std::swap(page.textObject, textObject_);
    std::swap(page.orderMap, orderMap_);
    std::swap(page.nestedOrderMap, nestedOrderMap_);
    page.textRuns.swap(runs_);
    page.pathList.swap(paths_);
    page.images.swap(images_);
    page.imageCache.swap(imageCache_);
  }

 private:
  DocContextTD* ctx_;
  int32_t sequence_ = 0;
  int32_t textObjects_ = 0;
  TextObjectStateTD textObject_;
  OrderMapTD orderMap_;
  OrderMapTD nestedOrderMap_;
  std::vector<PageRunTD*> runs_;
  std::vector<GraphicGroupTD> paths_;
  std::vector<ImgTD> images_;
  std::map<int32_t, int32_t> imageCache_;
};

}  // namespace

Status ReadIconXObject(DocContextTD* ctx, const ObjRefTD& ref, ImgTD* icon) {
  if (ref.objectNumber < 1) return Status::kOk;
  PageItemsSwap swap(ctx);
  const std::optional<Status> ran = InterpretFormXObject(ctx, std::string(), &ref);
  Status r = ran.value_or(Status::kOk);
  if (!ran.has_value()) {  // an image XObject
    static const float kIdentity[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    ReadImageXObject(ctx, kIdentity, "", ref.objectNumber);
  }
  std::vector<ImgTD>& made = ctx->page.images;
  if (made.size() == 1) {
    FreeImageData(icon);  // an icon read before under the same key
    *icon = made.front();
    icon->scaleX = 1.0f;
    icon->scaleY = 1.0f;
    made.clear();  // the icon owns its bytes now
  }
  return r;
}
