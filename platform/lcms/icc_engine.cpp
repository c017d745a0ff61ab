/*
 * Wraps Little CMS handles in move-only owners and converts single pixels between profiles. Every
 * new handle begins with Lcms(), which opens the library and silences its errors; later calls on
 * an existing handle go straight to the loaded entries. A failure leaves a null handle, so callers
 * test valid() instead of catching errors. Transform::Create takes its sample layouts from the
 * profiles' colour spaces, and Run relies on them.
 */
#include "lcms/icc_engine.h"

#include <mutex>
#include <utility>

#include "dynload/lcms2_entries.h"

namespace icc {
namespace {

// Replaces the library's log handler, so failures show up just as null handles or zero results.
void SilentErrors(cmsContext, cmsUInt32Number, const char*) {}

// The library, its errors silenced once; nullptr when it cannot be opened,
// and then no profile or transform is made.
const dynload::Lcms2Entries* Lcms() {
  const dynload::Lcms2Entries* lcms = dynload::Lcms2();
  // The handler is global to the library, so one call serves all threads. The flag is used up only
  // when the library did open.
  static std::once_flag once;
  if (lcms != nullptr) std::call_once(once, [lcms] { lcms->cmsSetLogErrorHandler(SilentErrors); });
  return lcms;
}

// Interleaved 16-bit samples: the channel count and two bytes per sample. The colour space is left
// unspecified in the format, so the same layout serves RGB, Lab or XYZ; three channels give 3 << 3
// | 2 = 26.
cmsUInt32Number FormatOf(int32_t channels) {
  return static_cast<cmsUInt32Number>(CHANNELS_SH(channels) | BYTES_SH(2));
}

}  // namespace

// Only a library that is open made a handle, so one that exists can be freed.
Profile::~Profile() {
  if (handle_ != nullptr) dynload::Lcms2()->cmsCloseProfile(static_cast<cmsHPROFILE>(handle_));
}

Profile::Profile(Profile&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

// The old profile is closed before the new handle is taken. The self-assignment test keeps that
// from closing the handle about to be kept.
Profile& Profile::operator=(Profile&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) dynload::Lcms2()->cmsCloseProfile(static_cast<cmsHPROFILE>(handle_));
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

Profile Profile::FromMemory(const uint8_t* bytes, size_t size) {
  Profile p;
  // Little CMS takes a 32-bit length; a larger size would be cut by the cast below and open a
  // truncated profile.
  if (bytes == nullptr || size == 0 || size > 0xFFFFFFFFu) return p;
  const dynload::Lcms2Entries* lcms = Lcms();
  if (lcms == nullptr) return p;
  p.handle_ = lcms->cmsOpenProfileFromMem(bytes, static_cast<cmsUInt32Number>(size));
  return p;
}

Profile Profile::Srgb() {
  Profile p;
  const dynload::Lcms2Entries* lcms = Lcms();
  if (lcms != nullptr) p.handle_ = lcms->cmsCreate_sRGBProfile();
  return p;
}

uint32_t Profile::colourSpace() const {
  if (handle_ == nullptr) return kSigRgb;
  return static_cast<uint32_t>(dynload::Lcms2()->cmsGetColorSpace(static_cast<cmsHPROFILE>(handle_)));
}

// Returns 0 when the library is not open, which Transform::Create refuses as a channel count.
int32_t ChannelsOf(uint32_t signature) {
  const dynload::Lcms2Entries* lcms = Lcms();
  if (lcms == nullptr) return 0;
  return static_cast<int32_t>(lcms->cmsChannelsOf(static_cast<cmsColorSpaceSignature>(signature)));
}

Transform::~Transform() {
  if (handle_ != nullptr) dynload::Lcms2()->cmsDeleteTransform(static_cast<cmsHTRANSFORM>(handle_));
}

Transform::Transform(Transform&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      inputChannels_(other.inputChannels_),
      outputChannels_(other.outputChannels_) {}

// The source keeps its channel counts but loses its handle, so valid() tells whether a transform
// can be used, not the counts.
Transform& Transform::operator=(Transform&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) dynload::Lcms2()->cmsDeleteTransform(static_cast<cmsHTRANSFORM>(handle_));
    handle_ = std::exchange(other.handle_, nullptr);
    inputChannels_ = other.inputChannels_;
    outputChannels_ = other.outputChannels_;
  }
  return *this;
}

Transform Transform::Create(const Profile& source, const Profile& target) {
  Transform t;
  // Valid profiles mean the library is open.
  if (!source.valid() || !target.valid()) return t;
  const int32_t in = ChannelsOf(source.colourSpace());
  const int32_t out = ChannelsOf(target.colourSpace());
  // Buffers of the callers hold at most 16 channels.
  if (in <= 0 || in > 15 || out <= 0 || out > 15) return t;
  // Little CMS lets both profiles be closed once the transform exists, so it does not depend on
  // their lifetime.
  t.handle_ = dynload::Lcms2()->cmsCreateTransform(static_cast<cmsHPROFILE>(source.handle()), FormatOf(in),
                                                   static_cast<cmsHPROFILE>(target.handle()), FormatOf(out),
                                                   INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
  // The counts stay 0 when creation fails.
  if (t.handle_ != nullptr) {
    t.inputChannels_ = in;
    t.outputChannels_ = out;
  }
  return t;
}

void Transform::Run(const uint16_t* in, uint16_t* out) const {
  // An invalid transform leaves the output untouched, so the caller must not read it as a result.
  if (handle_ == nullptr) return;
  dynload::Lcms2()->cmsDoTransform(static_cast<cmsHTRANSFORM>(handle_), in, out, 1);
}

void EncodeLab(const float lab[3], uint16_t out[3]) {
  const dynload::Lcms2Entries* lcms = Lcms();
  if (lcms == nullptr) {
    // Zeros give the caller defined values when there is no library to encode with.
    out[0] = out[1] = out[2] = 0;
    return;
  }
  const cmsCIELab value{lab[0], lab[1], lab[2]};
  // Uses the ICC version 4 encoding: L* 100 becomes 0xFFFF, and a* or b* 0 becomes 0x8080.
  lcms->cmsFloat2LabEncoded(out, &value);
}

void EncodeXyz(const float xyz[3], uint16_t out[3]) {
  const dynload::Lcms2Entries* lcms = Lcms();
  if (lcms == nullptr) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  const cmsCIEXYZ value{xyz[0], xyz[1], xyz[2]};
  // Fixed point with 15 fraction bits: 1.0 becomes 0x8000.
  lcms->cmsFloat2XYZEncoded(out, &value);
}

}  // namespace icc
