/*
 * Turns PDF colour operands and 8-bit image samples into RGB through ICC profiles, along two
 * routes. A document's ICCBased space opens its embedded profile on first use and gets a transform
 * to sRGB, shared between spaces with identical profile bytes. The caller's own profiles sit in
 * user slots instead, and setting one joins the open input slots to the output slot. For a single
 * colour the first route runs, then the second overwrites its result when the matching input
 * profile is usable. Transforms and recent colours are kept in the space records, so converting a
 * colour can change its space.
 */
#include "graphics/icc_colour.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <dovrel/pdf_result.h>

#include "graphics/device_color.h"
#include "graphics/colour_tables.h"

namespace {

constexpr float kWordScale = 1.0f / 65535.0f;

// Scales 0..1 to a 16-bit word, cutting the fraction off: 0.5 gives 32767. The negated comparison
// also sends NaN to 0, so the cast at the end sees just values inside the range of uint16_t.
uint16_t ToWord(float value) {
  const float scaled = value * 65535.0f;
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 65535.0f) return 65535;
  return static_cast<uint16_t>(scaled);
}

// A transformed colour remembered by its input words.
struct RecentRgbTD {
  // Needed because key 0 is a real colour (all input words zero) and would otherwise match an
  // unused entry.
  bool filled = false;
  uint64_t key = 0;
  uint16_t rgb[3] = {};
};
constexpr int kRecentRgbBits = 12;
constexpr int32_t kRecentRgbMinGroups = 256;

// One colour through the transform, answered from the recent colours when
// it was converted lately (the transform gives the same words for the same
// input, so the answer is exact).
void RunRemembered(const icc::Transform& transform, RecentIccColorsTD* recent, const uint16_t* in, uint16_t* rgb) {
  // An entry compares and stores four input words. With a fifth channel two different colours
  // could look alike, so such transforms bypass the list. For fewer channels the caller passes
  // zeros in the spare words, which makes the comparison of four words valid.
  if (transform.inputChannels() > 4) {
    transform.Run(in, rgb);
    return;
  }
  for (const RecentIccColorsTD::Entry& e : recent->entries) {
    if (e.filled && std::equal(e.in, e.in + 4, in)) {
      std::copy(e.rgb, e.rgb + 3, rgb);
      return;
    }
  }
  transform.Run(in, rgb);
  RecentIccColorsTD::Entry& slot = recent->entries[recent->next];
  recent->next = (recent->next + 1) % RecentIccColorsTD::kSize;
  slot.filled = true;
  std::copy(in, in + 4, slot.in);
  std::copy(rgb, rgb + 3, slot.rgb);
}

bool ProfileOpen(const ColorSpaceTD& slot) { return slot.iccBased != nullptr && slot.icc.source.valid(); }

// The transform of an input slot to the output slot, when both are open.
void JoinToOutput(ColorTablesTD& colour, int32_t input) {
  ColorSpaceTD& in = colour.userColorSpaces[input];
  const ColorSpaceTD& out = colour.userColorSpaces[USERCS_OUTPUT_RGB];
  // A transform that is already usable is kept, so whoever changes the output profile must reset
  // the inputs' transforms first, as SetUserColorSpace does.
  if (!ProfileOpen(in) || !ProfileOpen(out) || in.icc.Usable()) return;
  in.icc.transform = std::make_shared<const icc::Transform>(icc::Transform::Create(in.icc.source, out.icc.source));
}

}  // namespace

namespace {

// The transform from the opened source profile to sRGB (perceptual), taken
// from the document's cache when a space of the same profile made it.
std::shared_ptr<const icc::Transform> SharedTransform(IccTransformTD& state, const ByteBufferTD& profile) {
  const auto make = [&state] {
    return std::make_shared<const icc::Transform>(icc::Transform::Create(state.source, state.output));
  };
  if (state.cache == nullptr || profile.data == nullptr || profile.length <= 0) return make();
  // The key is the intent byte followed by the complete profile, so two spaces share a transform
  // when their profiles are equal byte for byte, even if they come from different objects.
  std::string key(1, static_cast<char>(icc::kIntentPerceptual));
  key.append(reinterpret_cast<const char*>(profile.data), static_cast<size_t>(profile.length));
  auto& cached = state.cache->transforms[key];
  if (!cached) cached = make();
  return cached;
}

}  // namespace

bool EnsureIccTransform(ColorSpaceTD* space) {
  if (space == nullptr || space->iccBased == nullptr) return false;
  IccTransformTD& state = space->icc;
  // The flag is set after the source proved valid. A profile that fails therefore comes through
  // here again on the next call, while an opened one goes straight to Usable(), even if its
  // transform could not be made.
  if (!state.profileOpened) {
    const ByteBufferTD& bytes = space->iccBased->info.profile;
    state.source = icc::Profile::FromMemory(bytes.data, bytes.length > 0 ? static_cast<size_t>(bytes.length) : 0);
    if (!state.source.valid()) {
      state.sourceSignature = icc::kSigRgb;
      return false;
    }
    state.profileOpened = true;
    // Both profiles must be in state before SharedTransform runs, since it builds the transform
    // from state.source and state.output.
    state.output = icc::Profile::Srgb();
    state.sourceSignature = state.source.colourSpace();
    state.outputSignature = state.output.colourSpace();
    state.transform = SharedTransform(state, bytes);
  }
  return state.Usable();
}

void ConvertIccBasedColor(ColorTablesTD& colour, ColorSpaceTD* space, const float* operands, int32_t count,
                          ColorValueTD* out) {
  if (space == nullptr || space->iccBased == nullptr || operands == nullptr || count <= 0) return;
  bool converted = false;
  if (EnsureIccTransform(space)) {
    const icc::Transform& transform = *space->icc.transform;
    uint16_t in[16] = {};
    uint16_t rgb[16] = {};
    const uint32_t sig = space->icc.sourceSignature;
    // XYZ and Lab operands are not fractions of 0..1, so they have encoders of their own instead
    // of ToWord. With fewer than three operands neither branch applies to them and nothing is
    // converted here.
    if ((sig == icc::kSigXyz || sig == icc::kSigLab) && count >= 3) {
      if (sig == icc::kSigXyz) icc::EncodeXyz(operands, in);
      else icc::EncodeLab(operands, in);
      converted = true;
    } else if (sig != icc::kSigXyz && sig != icc::kSigLab && count >= transform.inputChannels()) {
      for (int32_t i = 0; i < transform.inputChannels(); ++i) in[i] = ToWord(operands[i]);
      converted = true;
    }
    if (converted && transform.outputChannels() >= 3) {
      RunRemembered(transform, &space->icc.recent, in, rgb);
      out->red = rgb[0] * kWordScale;
      out->green = rgb[1] * kWordScale;
      out->blue = rgb[2] * kWordScale;
    } else {
      converted = false;
    }
  }
  const IccBasedTD& info = space->iccBased->info;
  // Operands mapped from their Range to 0..1: with Range -100..100 the operand 50 becomes 150 /
  // 200 = 0.75. They are computed even after a successful conversion because the caller's profiles
  // take them as input, not the sRGB result.
  float u[4] = {};
  const int32_t n = info.n;
  for (int32_t i = 0; i < 4 && i < n && i < count; ++i) {
    const float lo = info.range[2 * i];
    const float hi = info.range[2 * i + 1];
    // A Range pair of zero width passes the value unchanged.
    u[i] = hi != lo ? (operands[i] - lo) / (hi - lo) : operands[i];
  }
  // out is filled from u when the profile gave nothing, then the caller's profile may replace the
  // triple. A component count other than 1, 3 or 4 has no fallback and leaves out as it stands.
  switch (n) {
    case 1:
      if (count < 1) return;
      if (!converted) out->red = out->green = out->blue = u[0];
      if (ProfileOpen(colour.userColorSpaces[USERCS_INPUT_GRAY])) ConvertOperandsWithUserProfile(colour, "g", u, 1, out);
      break;
    case 3:
      if (count < 3) return;
      if (!converted) {
        out->red = u[0];
        out->green = u[1];
        out->blue = u[2];
      }
      if (ProfileOpen(colour.userColorSpaces[USERCS_INPUT_RGB])) ConvertOperandsWithUserProfile(colour, "rg", u, 3, out);
      break;
    case 4:
      if (count < 4) return;
      if (!converted) CmykToRgb(u[0], u[1], u[2], u[3], &out->red, &out->green, &out->blue);
      if (ProfileOpen(colour.userColorSpaces[USERCS_INPUT_CMYK])) ConvertOperandsWithUserProfile(colour, "k", u, 4, out);
      break;
    default:
      break;
  }
}

bool UserProfileUsable(const ColorTablesTD& colour, int32_t slot) {
  if (slot < 0 || slot >= USERCS_OUTPUT_RGB) return false;
  const ColorSpaceTD& in = colour.userColorSpaces[slot];
  return ProfileOpen(colour.userColorSpaces[USERCS_OUTPUT_RGB]) && ProfileOpen(in) &&
         in.icc.Usable();
}

const icc::Transform* UserSampleTransform(const ColorTablesTD* colour, int32_t slot) {
  if (colour == nullptr || !UserProfileUsable(*colour, slot)) return nullptr;
  const icc::Transform& transform = *colour->userColorSpaces[slot].icc.transform;
  const int32_t channels = slot == USERCS_INPUT_GRAY ? 1 : slot == USERCS_INPUT_CMYK ? 4 : 3;
  if (transform.inputChannels() != channels || transform.outputChannels() < 3) return nullptr;
  return &transform;
}

void RunSampleTransform(const icc::Transform& transform, const uint8_t* in, uint8_t* rgb) {
  uint16_t words[16] = {};
  uint16_t out[16] = {};
  // Multiplying by 257 spreads a byte over the full word range (255 becomes 65535, 128 becomes
  // 32896) and dividing by 257 undoes it exactly, so an identity transform would return the same
  // bytes.
  for (int32_t i = 0; i < transform.inputChannels() && i < 16; ++i) words[i] = static_cast<uint16_t>(in[i] * 257);
  transform.Run(words, out);
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<uint8_t>(out[i] / 257);
}

void ConvertOperandsWithUserProfile(ColorTablesTD& colour, const char* op, const float* values, int32_t count,
                                    ColorValueTD* out) {
  if (op == nullptr || values == nullptr || out == nullptr) return;
  // out keeps its earlier colour on every return before the transform runs, so the call can follow
  // a finished conversion.
  if (!ProfileOpen(colour.userColorSpaces[USERCS_OUTPUT_RGB])) return;
  int32_t slot = -1;
  uint16_t in[4] = {};
  const auto is = [op](const char* a) { return std::strcmp(op, a) == 0; };
  if (is("g") || is("G")) {
    if (count < 1) return;
    slot = USERCS_INPUT_GRAY;
    in[0] = ToWord(values[0]);
  } else if (is("rg") || is("RG") || is("sc") || is("SC") || is("scn") || is("SCN") || is("cs") || is("CS")) {
    slot = USERCS_INPUT_RGB;
    if (count == 1) {
      in[0] = in[1] = in[2] = ToWord(values[0]);
    } else if (count == 3) {
      for (int32_t i = 0; i < 3; ++i) in[i] = ToWord(values[i]);
    } else {
      return;
    }
  } else if (is("k") || is("K")) {
    if (count != 4) return;
    slot = USERCS_INPUT_CMYK;
    for (int32_t i = 0; i < 4; ++i) in[i] = ToWord(values[i]);
  } else {
    return;
  }
  if (!UserProfileUsable(colour, slot)) return;
  const icc::Transform& transform = *colour.userColorSpaces[slot].icc.transform;
  // The caller's profiles must match the operator's channels.
  if (transform.outputChannels() < 3) return;
  // SetUserColorSpace accepts a profile of whatever colour space, so the channel count is checked
  // here. A transform with more inputs would read beyond the four words of in.
  if ((slot == USERCS_INPUT_GRAY && transform.inputChannels() != 1) ||
      (slot == USERCS_INPUT_RGB && transform.inputChannels() != 3) ||
      (slot == USERCS_INPUT_CMYK && transform.inputChannels() != 4))
    return;
  uint16_t rgb[16] = {};
  transform.Run(in, rgb);
  out->red = rgb[0] * kWordScale;
  out->green = rgb[1] * kWordScale;
  out->blue = rgb[2] * kWordScale;
}

int32_t IccSampleGroup(ColorSpaceTD* space) {
  if (!EnsureIccTransform(space)) return 0;
  const icc::Transform& transform = *space->icc.transform;
  const uint32_t sig = space->icc.sourceSignature;
  // One byte per sample of a grey profile, four of a CMYK one, else three.
  const int32_t group = sig == icc::kSigCmyk ? 4 : sig == icc::kSigGray ? 1 : 3;
  // The group is deduced from the signature alone; a profile whose transform takes another number
  // of channels is refused, because the samples would be cut into wrong pixels.
  if (transform.inputChannels() != group || transform.outputChannels() < 3) return 0;
  return group;
}

Status TransformIccSamples(ColorSpaceTD* space, ByteBufferTD* samples, int32_t rgbOrder) {
  const int32_t group = samples != nullptr ? IccSampleGroup(space) : 0;
  if (group == 0) return Status::kNotApplicable;
  const icc::Transform& transform = *space->icc.transform;
  const uint32_t sig = space->icc.sourceSignature;
  const int32_t groups = std::max<int32_t>(samples->length, 0) / group;
  const int32_t outSize = rgbOrder > 0 ? 3 : 4;
  // Groups as wide as their output are rewritten where they lie (each is read
  // before its bytes are written); others go to a buffer sized once.
  const bool inPlace = outSize == group;
  const size_t outLength = static_cast<size_t>(groups) * static_cast<size_t>(outSize);
  std::vector<uint8_t> output(inPlace ? 0 : outLength);
  uint8_t* write = inPlace ? samples->data : output.data();
  uint64_t previousKey = 0;
  uint8_t previous[3] = {};
  // Worth its table only for images of some size.
  std::vector<RecentRgbTD> recentRgb(groups >= kRecentRgbMinGroups ? size_t{1} << kRecentRgbBits : 0);
  for (int32_t g = 0; g < groups; ++g) {
    const uint8_t* bytes = samples->data + static_cast<size_t>(g) * static_cast<size_t>(group);
    uint16_t in[4] = {};
    if (sig == icc::kSigXyz || sig == icc::kSigLab) {
      // Lab bytes as the usual 8-bit encoding: L* 0..100, a* b* -128..127.
      float value[3];
      if (sig == icc::kSigLab) {
        value[0] = bytes[0] * (100.0f / 255.0f);
        value[1] = static_cast<float>(bytes[1]) - 128.0f;
        value[2] = static_cast<float>(bytes[2]) - 128.0f;
        icc::EncodeLab(value, in);
      } else {
        for (int32_t i = 0; i < 3; ++i) value[i] = bytes[i] / 255.0f;
        icc::EncodeXyz(value, in);
      }
    } else {
      for (int32_t i = 0; i < group; ++i) in[i] = static_cast<uint16_t>(bytes[i] << 8);
    }
    // Images repeat colours and the transform answers the same for the
    // same input, so the previous pixel and then recent results are looked
    // up first.
    const uint64_t key = static_cast<uint64_t>(in[0]) | static_cast<uint64_t>(in[1]) << 16 |
                         static_cast<uint64_t>(in[2]) << 32 | static_cast<uint64_t>(in[3]) << 48;
    // The g == 0 test is needed because previousKey starts at 0, the key of a pixel whose input
    // words are all zero; without it such a first pixel would take the initial zeros of previous
    // as its result.
    if (g == 0 || key != previousKey) {
      uint16_t rgb[16] = {};
      if (recentRgb.empty()) {
        transform.Run(in, rgb);
      } else {
        // Multiplying and keeping the top 12 bits picks one of 4096 entries. Each entry holds one
        // colour: another key that lands there replaces it, and the comparison of the complete key
        // keeps a collision from giving a wrong colour.
        RecentRgbTD& recent = recentRgb[(key * 0x9E3779B97F4A7C15ull) >> (64 - kRecentRgbBits)];
        if (recent.filled && recent.key == key) {
          for (int i = 0; i < 3; ++i) rgb[i] = recent.rgb[i];
        } else {
          transform.Run(in, rgb);
          recent.filled = true;
          recent.key = key;
          for (int i = 0; i < 3; ++i) recent.rgb[i] = rgb[i];
        }
      }
      for (int i = 0; i < 3; ++i) previous[i] = static_cast<uint8_t>(rgb[i] >> 8);
      previousKey = key;
    }
    const uint8_t r = previous[0];
    const uint8_t gr = previous[1];
    const uint8_t b = previous[2];
    if (rgbOrder > 0) {
      write[0] = r;
      write[1] = gr;
      write[2] = b;
    } else {
      write[0] = b;
      write[1] = gr;
      write[2] = r;
      write[3] = 0;
    }
    write += outSize;
  }
  if (inPlace) {
    // A trailing incomplete group is dropped and its bytes cleared.
    if (samples->length > 0 && static_cast<size_t>(samples->length) > outLength)
      std::memset(samples->data + outLength, 0, static_cast<size_t>(samples->length) - outLength);
    samples->length = static_cast<int32_t>(outLength);
    samples->position = samples->length;
    return Status::kOk;
  }
  // The samples were read from this buffer up to here, so it is emptied once the output is
  // complete. An image without one whole group simply ends up empty.
  Status r = ResetByteBuffer(samples, 0);
  if (Ok(r) && !output.empty()) r = AppendByteBuffer(samples, output.data(), static_cast<int32_t>(output.size()));
  return r;
}

Status SetUserColorSpace(ColorTablesTD& colour, int32_t slot, std::istream* profile) {
  if (profile == nullptr || slot < 0 || slot >= USERCS_COUNT) return Status::kHandle;
  ColorSpaceTD& space = colour.userColorSpaces[slot];
  // The old profile is dropped first, so each later return that finds no valid profile leaves the
  // slot closed.
  space = ColorSpaceTD{};
  space.family = CS_ICCBASED;
  space.iccBased = std::make_unique<IccBasedBlockTD>();
  // A stream that was used before may carry a fail flag, which would make the seek fail.
  profile->clear();
  profile->seekg(0, std::ios::end);
  const std::streamoff size = profile->fail() ? -1 : static_cast<std::streamoff>(profile->tellg());
  // An empty or unseekable stream is not an error: the slot just stays closed, so a caller can
  // clear a slot with it.
  if (size <= 0) return Status::kOk;
  // Profiles are small; a size beyond the buffer's reach is no profile.
  if (size > INT32_MAX - 1) return Status::kNoMemory;
  profile->seekg(0, std::ios::beg);
  OwnedByteBuffer read;
  Status r = ResetByteBuffer(read.get(), static_cast<int32_t>(size));
  if (!Ok(r)) return r;
  std::vector<char> data(static_cast<size_t>(size));
  profile->read(data.data(), size);
  const std::streamsize got = profile->gcount();
  r = AppendByteBuffer(read.get(), data.data(), static_cast<int32_t>(got));
  space.iccBased->SetProfile(std::move(read));
  if (!Ok(r)) return r;
  const ByteBufferTD& bytes = space.iccBased->info.profile;
  space.icc.source = icc::Profile::FromMemory(bytes.data, static_cast<size_t>(bytes.length));
  if (!space.icc.source.valid()) return Status::kOk;
  space.icc.profileOpened = true;
  space.icc.sourceSignature = space.icc.source.colourSpace();
  if (slot == USERCS_OUTPUT_RGB) {
    // Transforms made for an earlier output profile are made again.
    for (int32_t input : {USERCS_INPUT_CMYK, USERCS_INPUT_GRAY, USERCS_INPUT_RGB}) {
      colour.userColorSpaces[input].icc.transform.reset();
    }
    // The resets come first because JoinToOutput leaves a usable transform alone. An input slot
    // that is not open is skipped here and joined when its own profile is set.
    JoinToOutput(colour, USERCS_INPUT_CMYK);
    JoinToOutput(colour, USERCS_INPUT_GRAY);
    JoinToOutput(colour, USERCS_INPUT_RGB);
  } else {
    JoinToOutput(colour, slot);
  }
  return Status::kOk;
}
