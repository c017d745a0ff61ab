#pragma once
// Our layer over Little CMS: ICC profiles opened from memory, the built-in
// sRGB profile, and one-pixel transforms on 16-bit interleaved samples with
// perceptual intent and no precalculation. Library errors are silenced; a
// profile or transform that cannot be made is simply not valid().

#include <cstddef>
#include <cstdint>

namespace icc {

// ICC colour-space signatures.
constexpr uint32_t kSigGray = 0x47524159;  // 'GRAY'
constexpr uint32_t kSigRgb = 0x52474220;   // 'RGB '
constexpr uint32_t kSigCmyk = 0x434D594B;  // 'CMYK'
constexpr uint32_t kSigLab = 0x4C616220;   // 'Lab '
constexpr uint32_t kSigXyz = 0x58595A20;   // 'XYZ '

// The rendering intent of every transform made here (ICC's numbering).
constexpr uint32_t kIntentPerceptual = 0;

class Profile {
 public:
  Profile() = default;
  ~Profile();
  Profile(Profile&& other) noexcept;
  Profile& operator=(Profile&& other) noexcept;
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;

  // Invalid when the bytes are no profile Little CMS accepts.
  static Profile FromMemory(const uint8_t* bytes, size_t size);
  static Profile Srgb();

  bool valid() const { return handle_ != nullptr; }
  uint32_t colourSpace() const;  // signature; kSigRgb when not valid
  void* handle() const { return handle_; }

 private:
  void* handle_ = nullptr;
};

// Channels of a colour-space signature: grey 1, CMYK 4, RGB, Lab, XYZ 3.
int32_t ChannelsOf(uint32_t signature);

class Transform {
 public:
  Transform() = default;
  ~Transform();
  Transform(Transform&& other) noexcept;
  Transform& operator=(Transform&& other) noexcept;
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  static Transform Create(const Profile& source, const Profile& target);

  bool valid() const { return handle_ != nullptr; }
  int32_t inputChannels() const { return inputChannels_; }
  int32_t outputChannels() const { return outputChannels_; }
  // One pixel: inputChannels() words in, outputChannels() words out.
  void Run(const uint16_t* in, uint16_t* out) const;

 private:
  void* handle_ = nullptr;
  int32_t inputChannels_ = 0;
  int32_t outputChannels_ = 0;
};

// The 16-bit encodings of a Lab (L*, a*, b*) or XYZ triple.
void EncodeLab(const float lab[3], uint16_t out[3]);
void EncodeXyz(const float xyz[3], uint16_t out[3]);

}  // namespace icc
