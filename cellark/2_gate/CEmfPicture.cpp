// EMF pictures through Metaquill (unit CUtility).
#include "2_gate/CEmfPicture.h"

#include <cmath>

#include "2_gate/CUtility.h"

namespace {

// The test is strict and works on the absolute value: 0.004 and -0.004 become 0, while NaN passes
// through because the comparison is false.
float Snapped(float v) { return std::fabs(v) < 0.01f ? 0.0f : v; }

}  // namespace

bool DrawEmfPicture(CEmfPictureRequest& request, float& width, float& height) {
  request.rect = RectTD{0.0f, 0.0f, Snapped(width), Snapped(height)};
  CMetaquill writer;
  const std::u16string description = ToWideString(request.description);
  const bool begun = request.filePath.empty()
                         ? writer.metaquillMeasure(request.rect, description.c_str())
                         : writer.metaquillFile(ToWideString(request.filePath).c_str(), request.rect,
                                                description.c_str());
  if (!begun) return false;
  // Any failed call spoils the picture, also when later calls succeed.
  bool ok = true;
  for (const std::shared_ptr<CEmfGraphicEntry>& entry : request.graphics) {
    // Borrowed pointers: the entry keeps ownership of its clips, so they need to live only as long
    // as this call.
    std::vector<ClippingPathTD*> clips;
    if (entry) {
      for (const std::shared_ptr<ClippingPathTD>& clip : entry->clips) clips.push_back(clip.get());
    }
    // A null entry is still sent, as a null graphic without clips, and the writer's answer counts.
    if (!writer.outPutGraphics(entry ? entry->graphic : nullptr, clips)) {
      ok = false;
      // Ends only the paths. The texts are still tried and the file is still closed, but ok stays
      // false.
      break;
    }
  }
  for (const std::shared_ptr<TxtTD>& text : request.texts) {
    if (!writer.outPutText(text.get())) {
      ok = false;
      break;
    }
  }
  if (!writer.closeEMFFile()) ok = false;
  (void)writer.getEmfRect(request.rect);
  return ok;
}
