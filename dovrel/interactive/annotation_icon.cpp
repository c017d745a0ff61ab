#include "interactive/annotation_icon.h"

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <dovrel/pdf_result.h>

#include "state/content_order.h"
#include "content/form_xobject.h"
#include "document/doc_context.h"
#include "graphics/image_types.h"
#include "content/image_xobject.h"
#include "interactive/form_value_readers.h"
#include "interactive/annotation_values.h"
#include "interactive/entry_reads.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "bytes/status.h"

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

// Text values of MK are UTF-16, like the annotation's own.
Status ReadText(DocContextTD* ctx, const PdfValue& value, ByteBufferTD* out) {
  const ResolvedValue text = Resolve(ctx, value);
  if (text.unreached()) return text.reach();
  return ReadStringForObject(ctx, *text, out, 1);
}

// The icon object ref: a form XObject is run, anything else read as an
// image XObject; when exactly one image came of it, it becomes *icon (its
// scales 1.0). The page's order maps, sequence counter, text runs, paths,
// images and image cache are as before afterwards; whatever the icon drew
// is released. A number below 1 reads nothing. 0 or the interpreter's
// failure.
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

}  // namespace

Status ReadAppearanceChar(DocContextTD* ctx, const PdfValue& value, AppearanceCharTD* mk) {
  const ResolvedValue dict = Resolve(ctx, value);
  Status r = dict.reach();
  if (!Ok(r) || !dict->IsDict()) return r;
  EntryReads keys(dict, EntryReads::NotApplicable::kFails);
  keys.On("R",
          [&](const PdfValue& v) {
            if (v.IsNumber()) mk->rotation = v.AsInt32();
            return Status::kOk;
          })
      .OnFollowed("BC", [&](const ResolvedValue& v) { return ReadColorArray(v, &mk->borderColor); })
      .OnFollowed("BG", [&](const ResolvedValue& v) { return ReadColorArray(v, &mk->background); })
      .On("CA", [&](const PdfValue& v) { return ReadText(ctx, v, &mk->caption); })
      .On("RC", [&](const PdfValue& v) { return ReadText(ctx, v, &mk->rolloverCaption); })
      .On("AC", [&](const PdfValue& v) { return ReadText(ctx, v, &mk->downCaption); });
  const struct {
    const char* key;
    ImgTD* icon;
  } icons[] = {{"I", &mk->normalIcon}, {"RI", &mk->rolloverIcon}, {"IX", &mk->downIcon}};
  for (const auto& icon : icons) {
    keys.On(icon.key, [&](const PdfValue& v) {
      return v.IsRef() ? ReadIconXObject(ctx, v.AsRef(), icon.icon) : Status::kOk;
    });
  }
  keys.OnFollowed("IF", [&](const ResolvedValue& v) { return ReadIconFit(v, &mk->iconFit); })
      .On("TP", [&](const PdfValue& v) {
        if (v.IsNumber() && v.AsInt64() >= 0 && v.AsInt64() <= 7) mk->textPosition = v.AsInt32();
        return Status::kOk;
      });
  return keys.status();
}
