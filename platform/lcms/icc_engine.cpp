#include "lcms/icc_engine.h"

#include <mutex>
#include <utility>

#include <lcms2.h>

namespace icc {
namespace {

void SilentErrors(cmsContext, cmsUInt32Number, const char*) {}

void SilenceOnce() {
  static std::once_flag once;
  std::call_once(once, [] { cmsSetLogErrorHandler(SilentErrors); });
}

cmsUInt32Number FormatOf(int32_t channels) {
  return static_cast<cmsUInt32Number>(CHANNELS_SH(channels) | BYTES_SH(2));
}

}  // namespace

Profile::~Profile() {
  if (handle_ != nullptr) cmsCloseProfile(static_cast<cmsHPROFILE>(handle_));
}

Profile::Profile(Profile&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

Profile& Profile::operator=(Profile&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) cmsCloseProfile(static_cast<cmsHPROFILE>(handle_));
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

Profile Profile::FromMemory(const uint8_t* bytes, size_t size) {
  SilenceOnce();
  Profile p;
  if (bytes == nullptr || size == 0 || size > 0xFFFFFFFFu) return p;
  p.handle_ = cmsOpenProfileFromMem(bytes, static_cast<cmsUInt32Number>(size));
  return p;
}

Profile Profile::Srgb() {
  SilenceOnce();
  Profile p;
  p.handle_ = cmsCreate_sRGBProfile();
  return p;
}

uint32_t Profile::colourSpace() const {
  if (handle_ == nullptr) return kSigRgb;
  return static_cast<uint32_t>(cmsGetColorSpace(static_cast<cmsHPROFILE>(handle_)));
}

int32_t ChannelsOf(uint32_t signature) {
  return static_cast<int32_t>(cmsChannelsOf(static_cast<cmsColorSpaceSignature>(signature)));
}

Transform::~Transform() {
  if (handle_ != nullptr) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(handle_));
}

Transform::Transform(Transform&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      inputChannels_(other.inputChannels_),
      outputChannels_(other.outputChannels_) {}

Transform& Transform::operator=(Transform&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(handle_));
    handle_ = std::exchange(other.handle_, nullptr);
    inputChannels_ = other.inputChannels_;
    outputChannels_ = other.outputChannels_;
  }
  return *this;
}

Transform Transform::Create(const Profile& source, const Profile& target) {
  SilenceOnce();
  Transform t;
  if (!source.valid() || !target.valid()) return t;
  const int32_t in = ChannelsOf(source.colourSpace());
  const int32_t out = ChannelsOf(target.colourSpace());
  // Buffers of the callers hold at most 16 channels.
  if (in <= 0 || in > 15 || out <= 0 || out > 15) return t;
  t.handle_ = cmsCreateTransform(static_cast<cmsHPROFILE>(source.handle()), FormatOf(in),
                                 static_cast<cmsHPROFILE>(target.handle()), FormatOf(out),
                                 INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
  if (t.handle_ != nullptr) {
    t.inputChannels_ = in;
    t.outputChannels_ = out;
  }
  return t;
}

void Transform::Run(const uint16_t* in, uint16_t* out) const {
  if (handle_ == nullptr) return;
  cmsDoTransform(static_cast<cmsHTRANSFORM>(handle_), in, out, 1);
}

void EncodeLab(const float lab[3], uint16_t out[3]) {
  const cmsCIELab value{lab[0], lab[1], lab[2]};
  cmsFloat2LabEncoded(out, &value);
}

void EncodeXyz(const float xyz[3], uint16_t out[3]) {
  const cmsCIEXYZ value{xyz[0], xyz[1], xyz[2]};
  cmsFloat2XYZEncoded(out, &value);
}

}  // namespace icc
