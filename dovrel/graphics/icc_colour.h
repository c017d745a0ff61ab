#pragma once
// ICC-based colour: the conversion of ICCBased operands through the space's
// profile to sRGB, the transform of 8-bit sample buffers, and the caller's
// own input and output profiles.

#include <cstdint>
#include <iosfwd>

#include <dovrel/pdf_graphics.h>

#include "bytes/byte_buffer.h"
#include "bytes/status.h"

struct ColorTablesTD;
struct ColorSpaceTD;
namespace icc {
class Transform;
}

// Opens the space's profile and makes its transform to sRGB on first use; a
// profile that does not open is tried again next time. True with a transform.
bool EnsureIccTransform(ColorSpaceTD* space);

// The RGB triple of ICCBased operands (Range-normalised values when the
// profile cannot be used), then the caller's profiles where they are set.
void ConvertIccBasedColor(ColorTablesTD& colour, ColorSpaceTD* space, const float* operands, int32_t count,
                          ColorValueTD* out);

// Converts the values once more through the caller's input profile chosen by
// op ("g", "rg", "k" and their kin) and output profile, replacing out's RGB
// triple; nothing when those profiles are not both set and usable.
void ConvertOperandsWithUserProfile(ColorTablesTD& colour, const char* op, const float* values, int32_t count,
                                    ColorValueTD* out);

// Whether the caller's input profile of slot and the output profile are set
// and a transform joins them.
bool UserProfileUsable(const ColorTablesTD& colour, int32_t slot);

// The caller's transform of an input slot when it is usable and its channels
// fit the slot (grey 1, CMYK 4, RGB 3) with three outputs; null otherwise.
const icc::Transform* UserSampleTransform(const ColorTablesTD* colour, int32_t slot);

// One pixel of 8-bit samples through a transform: each byte x 257 in, each
// word / 257 out (red, green, blue).
void RunSampleTransform(const icc::Transform& transform, const uint8_t* in, uint8_t* rgb);

// The bytes one pixel of samples takes through the space's profile (1 grey,
// 4 CMYK, else 3); 0 when the profile gives no transform.
int32_t IccSampleGroup(ColorSpaceTD* space);

// Replaces 8-bit samples by 8-bit RGB through the space's profile: three
// bytes red, green, blue per group when rgbOrder > 0, else four (blue, green,
// red, 0). kNotApplicable when no transform can be made (buffer unchanged),
// or kNoMemory.
[[nodiscard]] Status TransformIccSamples(ColorSpaceTD* space, ByteBufferTD* samples, int32_t rgbOrder);

// Stores the caller's profile in one of the four user slots (USER_COLORSPACE)
// and joins the input slots to the output profile once both are open.
// kHandle without a profile or for a slot out of range; kNoMemory.
[[nodiscard]] Status SetUserColorSpace(ColorTablesTD& colour, int32_t slot, std::istream* profile);
