#pragma once
// A document context over a built file for the colour tests: objects are
// read where they stand, content runs on page 1.

#include <cstdint>
#include <string>

#include <lcms2.h>

#include "../content/content_test_util.h"
#include "content/content_records.h"
#include "graphics/colour_reading.h"
#include "graphics/colour_space_reader.h"
#include "object/object_resolver.h"
#include "object/object_visit.h"
#include "bytes/status.h"

namespace colourtest {

// A profile made by Little CMS, as bytes.
inline std::string ProfileBytes(cmsHPROFILE profile) {
  cmsUInt32Number n = 0;
  cmsSaveProfileToMem(profile, nullptr, &n);
  std::string bytes(n, '\0');
  cmsSaveProfileToMem(profile, bytes.data(), &n);
  cmsCloseProfile(profile);
  return bytes;
}

inline std::string SrgbProfile() { return ProfileBytes(cmsCreate_sRGBProfile()); }

// sRGB primaries and white with a straight (gamma 1) curve.
inline std::string LinearRgbProfile() {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* curves[3] = {linear, linear, linear};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(linear);
  return ProfileBytes(profile);
}

// A grey profile with a straight (gamma 1) curve.
inline std::string LinearGrayProfile() {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsHPROFILE profile = cmsCreateGrayProfile(&white, linear);
  cmsFreeToneCurve(linear);
  return ProfileBytes(profile);
}

class ColourDoc : public contenttest::ContentDoc {
 public:
  explicit ColourDoc(std::string bytes) : ContentDoc(std::move(bytes)) {
    ctx.doc.currentPage = 1;
    ctx.doc.firstFreeObjectNumber = 100;
  }

  // Runs reader with the input just inside object num; its answer as the
  // exports give it.
  template <typename Fn>
  int AtObject(int num, Fn reader) {
    ObjectVisit visit(&ctx);
    const int r = ToPdfResult(visit.Enter(ObjRefTD{num, 0}));
    return r != 0 ? r : Code(reader());
  }

  // Reads the colour-space resource dictionary object num as a page's
  // resources are read; its answer as the exports give it.
  int ReadSpaceResources(int num) {
    const ResolvedValue dict = ResolveReference(&ctx, ObjRefTD{num, 0});
    return ToPdfResult(ReadColorSpaceResourceDict(ColorReadOf(&ctx), *dict, ObjRefTD{num, 0}));
  }

 private:
  static int Code(int code) { return code; }
  static int Code(Status status) { return ToPdfResult(status); }
};

}  // namespace colourtest
