/*
 * Converts colour operands to RGB along two paths. For page colours, ConvertColorToRgb finds the
 * space and ConvertAt switches on its family; tint and Pattern spaces come back into ConvertAt for
 * their alternate or underlying space, with depth one higher. Device and CIE colours are first
 * written to the ColorValueTD by formula and then passed to ConvertOperandsWithUserProfile. Image
 * samples go through EvaluateTint and FinishSampleOutputs instead, which return component values
 * and leave the user profile out. The palette functions at the end write the four-byte entries
 * that the Indexed branch of ConvertAt reads.
 */
#include "graphics/colour_conversion.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <dovrel/pdf_result.h>

#include "graphics/device_color.h"
#include "graphics/colour_tables.h"
#include "graphics/colour_space_list.h"
#include "graphics/function_reader.h"
#include "graphics/graphics_bounds.h"
#include "graphics/icc_colour.h"

namespace {

// Tint transforms write at most this many values.
constexpr size_t kMaxTintOutputs = 16;

// A missing operand counts as 0, so a CalRGB colour with two operands converts with its third at 0
// and nothing is read past the vector.
float Operand(const std::vector<float>& operands, size_t i) { return i < operands.size() ? operands[i] : 0.0f; }

// A power that stays defined for negative bases (an odd root of a negative
// value is taken as the negative of the root of its magnitude).
float Power(float base, float exponent) {
  // std::pow gives NaN for a negative base with a fractional exponent; here Power(-0.25, 0.5) is
  // -0.5. The sign is kept for whole exponents too, so Power(-0.5, 2) is -0.25.
  if (base < 0.0f) return -std::pow(-base, exponent);
  return std::pow(base, exponent);
}

float Clamp01(float v) {
  // Written as a negated comparison so that NaN, which fails every ordered comparison, also
  // becomes 0.
  if (!(v >= 0.0f)) return 0.0f;
  return v > 1.0f ? 1.0f : v;
}

void SetRgb(ColorValueTD* out, float r, float g, float b) {
  out->red = r;
  out->green = g;
  out->blue = b;
}

void UserRgb(ColorTablesTD& colour, ColorValueTD* out) {
  // The channels are copied first because out is both the source of the operands and the target of
  // the conversion.
  const float rgb[3] = {out->red, out->green, out->blue};
  ConvertOperandsWithUserProfile(colour, "rg", rgb, 3, out);
}

// Declared ahead because the tint conversions below call ConvertAt and ConvertAt calls them.
Status ConvertAt(ColorTablesTD& colour, ColorSpaceTD* space, const char* op, const std::vector<float>& operands,
              ColorValueTD* out, int32_t depth);

}  // namespace

void XyzToSrgb(float x, float y, float z, bool companding, float* r, float* g, float* b) {
  // Each row gives one linear channel. The D65 white (0.9505, 1, 1.089) comes out as about 1 in
  // all three, which is why callers have to supply XYZ relative to that white.
  float c[3] = {3.240479f * x - 1.53715f * y - 0.498535f * z, -0.969256f * x + 1.875991f * y + 0.041556f * z,
                0.055648f * x - 0.204043f * y + 1.057311f * z};
  for (float& v : c) {
    // The two pieces meet near 0.00304, where both give about 0.039. Negative values take the
    // linear piece, so std::pow never sees them, and the clamp then makes them 0. A linear 0.5
    // becomes about 0.735.
    if (companding) v = v > 0.00304f ? 1.055f * std::pow(v, 0.41666665f) - 0.055f : 12.92f * v;
    v = Clamp01(v);
  }
  *r = c[0];
  *g = c[1];
  *b = c[2];
}

namespace {

void CalGrayRgb(const ColorSpaceTD& space, const std::vector<float>& operands, ColorValueTD* out) {
  const CalGrayTD block = space.calGray ? *space.calGray : CalGrayTD{};
  // One decoded value scales the whole white point, so the hue is that of the white for every
  // operand. With gamma 2 and the D65 white, operand 0.5 gives 0.25 here and about 0.25 in each
  // channel.
  const float a = Power(Operand(operands, 0), block.gamma);
  XyzToSrgb(block.whitePoint[0] * a, block.whitePoint[1] * a, block.whitePoint[2] * a, false, &out->red,
            &out->green, &out->blue);
}

void CalRgbRgb(const ColorSpaceTD& space, const std::vector<float>& operands, ColorValueTD* out) {
  const CalRGBTD block = space.calRgb ? *space.calRgb : CalRGBTD{};
  const float a = Power(Operand(operands, 0), block.gamma[0]);
  const float b = Power(Operand(operands, 1), block.gamma[1]);
  const float c = Power(Operand(operands, 2), block.gamma[2]);
  const float* m = block.matrix;
  // The matrix is stored component by component: m[0] to m[2] are the X, Y and Z of the first
  // operand. X therefore gathers elements 0, 3 and 6, not the first three.
  XyzToSrgb(m[0] * a + m[3] * b + m[6] * c, m[1] * a + m[4] * b + m[7] * c, m[2] * a + m[5] * b + m[8] * c, false,
            &out->red, &out->green, &out->blue);
}

void LabRgb(const ColorSpaceTD& space, const std::vector<float>& operands, ColorValueTD* out) {
  const LabTD block = space.lab ? *space.lab : LabTD{};
  const float l = Operand(operands, 0);
  float a = Operand(operands, 1);
  float bs = Operand(operands, 2);
  // a and b are held to the space's Range before use; L is taken as given.
  if (a <= block.range[0]) a = block.range[0];
  if (a >= block.range[1]) a = block.range[1];
  if (bs <= block.range[2]) bs = block.range[2];
  if (bs >= block.range[3]) bs = block.range[3];
  // The factors are 1/116, 1/500 and 1/200 of the CIE Lab formulas. L 100 gives fy = 116/116 = 1,
  // and L 50 gives about 0.569, whose cube makes Y about 0.184.
  const float fy = (l + 16.0f) * 0.00862069f;
  const float fx = fy + 0.002f * a;
  const float fz = fy - 0.005f * bs;
  // The cubes are scaled by a fixed D65 white rather than the space's own whitePoint, because
  // XyzToSrgb expects D65 values. L 100 with a and b at 0 thus comes out practically white for
  // every Lab space.
  XyzToSrgb(fx * fx * fx * 0.95047f, fy * fy * fy, fz * fz * fz * 1.0883f, true, &out->red, &out->green,
            &out->blue);
}

}  // namespace

void ConvertCalGrayColor(ColorTablesTD& colour, const ColorSpaceTD& space, const std::vector<float>& operands,
                         ColorValueTD* out) {
  // The formula has to run first, since UserRgb takes its operands from what out holds by then.
  // The CalRGB and Lab versions below depend on the same order.
  CalGrayRgb(space, operands, out);
  UserRgb(colour, out);
}

void ConvertCalRgbColor(ColorTablesTD& colour, const ColorSpaceTD& space, const std::vector<float>& operands,
                        ColorValueTD* out) {
  CalRgbRgb(space, operands, out);
  UserRgb(colour, out);
}

void ConvertLabColor(ColorTablesTD& colour, const ColorSpaceTD& space, const std::vector<float>& operands,
                     ColorValueTD* out) {
  LabRgb(space, operands, out);
  UserRgb(colour, out);
}

namespace {

// A tint transform's function: in-place ones have keys of their own, a
// reference is found by its object number.
const FunctionTD* TintFunction(ColorTablesTD& colour, const ObjRefTD& tint) {
  // The exact object and generation are tried first, so the looser search by number alone cannot
  // displace a precise match.
  const FunctionTD* function = FindFunction(colour, tint.objectNumber, tint.generation);
  return function != nullptr ? function : FindFunctionByNumber(colour, tint.objectNumber);
}

// Tint-transform outputs in a device alternate: the family named (cmyk,
// gray, rgb) or else the number of outputs decides.
Status ConvertTintOutputs(ColorTablesTD& colour, const std::vector<float>& outputs, bool cmyk, bool gray, bool rgb,
                       ColorValueTD* out) {
  const size_t n = outputs.size();
  // The size tests keep a named family from reading past a short vector: DeviceCMYK with two
  // outputs matches no branch and ends in kNotApplicable. Surplus outputs of a named family are
  // ignored, so DeviceGray with two uses the first.
  if ((cmyk || n == 4) && n >= 4) {
    CmykToRgb(outputs[0], outputs[1], outputs[2], outputs[3], &out->red, &out->green, &out->blue);
    ConvertOperandsWithUserProfile(colour, "k", outputs.data(), 4, out);
  } else if ((gray || n == 1) && n >= 1) {
    SetRgb(out, outputs[0], outputs[0], outputs[0]);
    ConvertOperandsWithUserProfile(colour, "g", outputs.data(), 1, out);
  } else if ((rgb || n == 3) && n >= 3) {
    SetRgb(out, outputs[0], outputs[1], outputs[2]);
    ConvertOperandsWithUserProfile(colour, "rg", outputs.data(), 3, out);
  } else {
    return Status::kNotApplicable;
  }
  return Status::kOk;
}

}  // namespace

Status ConvertSeparationColor(ColorTablesTD& colour, const ColorSpaceTD& space, const std::vector<float>& operands,
                           const char* op, ColorValueTD* out, int32_t depth) {
  if (!space.separation) return Status::kNotApplicable;
  const SeparationTD& sep = *space.separation;
  const FunctionTD* function = TintFunction(colour, sep.info.tintTransform);
  // Without a function the colour in out stays as it was and the answer is still kOk.
  if (function == nullptr) return Status::kOk;
  std::vector<float> outputs;
  EvaluateFunction(colour, *function, operands, &outputs);
  if (outputs.size() > kMaxTintOutputs) outputs.resize(kMaxTintOutputs);
  if (outputs.empty()) return Status::kNotApplicable;
  // The space reader fills alternateName for an alternate written as a name and alternateId for
  // one given by reference or as an array. The id route converts through the full space; the name
  // route needs just the device family.
  if (sep.alternateName.empty() && sep.info.alternateId > 0) {
    return ConvertAt(colour, FindColorSpaceById(colour, sep.info.alternateId), op, outputs, out, depth + 1);
  }
  return ConvertTintOutputs(colour, outputs, sep.alternateName == "DeviceCMYK", sep.alternateName == "DeviceGray",
                            sep.alternateName == "DeviceRGB", out);
}

Status ConvertDeviceNColor(ColorTablesTD& colour, const ColorSpaceTD& space, const std::vector<float>& operands,
                        const char* op, ColorValueTD* out, int32_t depth) {
  if (!space.deviceN || space.deviceN->colorants.empty()) return Status::kNotApplicable;
  const ColorantTD& first = space.deviceN->colorants.front();
  // The first colorant's transform receives all operands of the colour, not just the first
  // colorant's tint.
  const FunctionTD* function = TintFunction(colour, first.tintTransform);
  if (function == nullptr) return Status::kOk;
  // As many outputs as the function has; the alternate takes what it needs.
  std::vector<float> outputs;
  EvaluateFunction(colour, *function, operands, &outputs);
  if (outputs.empty()) return Status::kNotApplicable;
  // An alternate read by reference or in place is converted as that space.
  if (first.alternateId > 0 && FindColorSpaceById(colour, first.alternateId) != nullptr) {
    return ConvertAt(colour, FindColorSpaceById(colour, first.alternateId), op, outputs, out, depth + 1);
  }
  // Also reached when alternateId matches no space in the list. ConvertSeparationColor differs
  // here: it hands the null space to ConvertAt and gets kNotApplicable.
  return ConvertTintOutputs(colour, outputs, first.alternateFamily == CS_DEVICECMYK,
                            first.alternateFamily == CS_DEVICEGRAY, first.alternateFamily == CS_DEVICERGB, out);
}

namespace {

Status ConvertAt(ColorTablesTD& colour, ColorSpaceTD* space, const char* op, const std::vector<float>& operands,
              ColorValueTD* out, int32_t depth) {
  // Ends chains of alternates or underlying spaces that lead back to themselves, which would
  // otherwise recurse until the stack ran out.
  if (depth > kMaxConversionDepth) return Status::kNotApplicable;
  if (space == nullptr) return Status::kNotApplicable;
  // Set before the operand check, so a colour without operands still reports its family. Nested
  // calls set it again, leaving the family of the last space entered.
  out->family = space->family;
  if (operands.empty()) return Status::kNotApplicable;
  const size_t count = operands.size();
  const float* v = operands.data();
  switch (space->family) {
    case CS_DEVICEGRAY:
    case CS_DEVICECMYK:
    case CS_DEVICERGB:
      // Exactly three operands are taken as RGB in any of the device families. Other mismatches,
      // such as two operands in DeviceCMYK, leave the channels alone and still end in kOk.
      if (space->family == CS_DEVICEGRAY && count == 1) {
        SetRgb(out, v[0], v[0], v[0]);
        ConvertOperandsWithUserProfile(colour, "g", v, 1, out);
      } else if ((space->family == CS_DEVICERGB && count >= 3) || count == 3) {
        SetRgb(out, v[0], v[1], v[2]);
        ConvertOperandsWithUserProfile(colour, "rg", v, 3, out);
      } else if (space->family == CS_DEVICECMYK && count == 4) {
        CmykToRgb(v[0], v[1], v[2], v[3], &out->red, &out->green, &out->blue);
        ConvertOperandsWithUserProfile(colour, "k", v, 4, out);
      }
      break;
    case CS_CALGRAY:
      ConvertCalGrayColor(colour, *space, operands, out);
      break;
    case CS_CALRGB:
      ConvertCalRgbColor(colour, *space, operands, out);
      break;
    case CS_LAB:
      ConvertLabColor(colour, *space, operands, out);
      break;
    case CS_ICCBASED:
      ConvertIccBasedColor(colour, space, v, static_cast<int32_t>(count), out);
      break;
    case CS_INDEXED:
      if (space->indexed) {
        const ByteBufferTD& palette = space->indexed->info.lookup;
        const float index = v[0];
        // An operand that numbers no entry leaves the colour as it is.
        if (index >= 0.0f && index < static_cast<float>(palette.length / 4)) {
          // The fraction is dropped: index 2.7 reads entry 2, whose blue, green and red are bytes
          // 8, 9 and 10. The test above counts whole entries, so at + 2 stays inside the table,
          // and NaN fails it.
          const size_t at = static_cast<size_t>(index) * 4;
          SetRgb(out, palette.data[at + 2] / 255.0f, palette.data[at + 1] / 255.0f, palette.data[at] / 255.0f);
        }
      }
      break;
    // The status is dropped on purpose of the flow here: a tint that cannot be converted leaves
    // the channels as they are and ConvertAt answers kOk. depth goes on unchanged because the
    // callee adds one when it follows the alternate.
    case CS_SEPARATION:
      (void)ConvertSeparationColor(colour, *space, operands, op, out, depth);
      break;
    case CS_PATTERN:
      // The operands belong to the underlying space and are passed on untouched. Its status is
      // returned, unlike that of the tint families.
      if (space->pattern && space->pattern->head.id > 0) {
        return ConvertAt(colour, FindColorSpaceById(colour, space->pattern->head.id), op, operands, out, depth + 1);
      }
      return Status::kNotApplicable;
    case CS_DEVICEN:
    case CS_NCHANNEL:
      (void)ConvertDeviceNColor(colour, *space, operands, op, out, depth);
      break;
    default:
      break;
  }
  return Status::kOk;
}

}  // namespace

Status ConvertColorToRgb(ColorTablesTD& colour, const char* name, int32_t id, int32_t page, const char* op,
                      const std::vector<float>& operands, ColorValueTD* out) {
  if (out == nullptr) return Status::kNotApplicable;
  // A failed lookup needs no test here: ConvertAt answers kNotApplicable for a null space before
  // it writes to out.
  ColorSpaceTD* space = id > 0 ? FindColorSpaceById(colour, id) : FindColorSpaceByName(colour, name, page);
  return ConvertAt(colour, space, op, operands, out, 0);
}

namespace {

// The tint transform's outputs for an image sample, converted when the
// alternate space is given by id (0 or 1 as the sample twins answer).
Status FinishSampleOutputs(ColorTablesTD& colour, bool alternateById, int32_t alternateId, std::vector<float> outputs,
                        std::vector<float>* values) {
  if (!alternateById) {
    *values = std::move(outputs);
    return Status::kOk;
  }
  const ColorSpaceTD* alternate = FindColorSpaceById(colour, alternateId);
  // On this failure values keeps the sample's own components, whereas the kNotApplicable answers
  // further down replace them with the raw outputs.
  if (alternate == nullptr) return Status::kNotApplicable;
  ColorValueTD rgb;
  switch (alternate->family) {
    // The bare formula helpers are called, not the Convert functions, so that no user profile is
    // applied to samples.
    case CS_CALGRAY: CalGrayRgb(*alternate, outputs, &rgb); break;
    case CS_CALRGB: CalRgbRgb(*alternate, outputs, &rgb); break;
    case CS_LAB: LabRgb(*alternate, outputs, &rgb); break;
    case CS_ICCBASED: {
      const int32_t n = alternate->iccBased ? alternate->iccBased->info.n : 0;
      // Holding n to 1, 3 or 4 also bounds the Range index below, which reaches 7 at most.
      if ((n != 1 && n != 3 && n != 4) || static_cast<int32_t>(outputs.size()) < n) {
        *values = std::move(outputs);
        return Status::kNotApplicable;
      }
      const float* range = alternate->iccBased->info.range;
      std::vector<float> normalised;
      for (int32_t i = 0; i < n; ++i) {
        const float lo = range[2 * i];
        const float hi = range[2 * i + 1];
        // Maps lo..hi to 0..1: with a Range of -100 to 100, an output of 50 becomes 0.75. Equal
        // bounds would divide by zero, so that output passes unchanged.
        normalised.push_back(hi != lo ? (outputs[static_cast<size_t>(i)] - lo) / (hi - lo)
                                      : outputs[static_cast<size_t>(i)]);
      }
      *values = std::move(normalised);
      return Status::kOk;
    }
    case CS_DEVICEGRAY:
    case CS_DEVICERGB:
    case CS_DEVICECMYK:
      // Device values go on as they are, as with an alternate given by name.
      *values = std::move(outputs);
      return Status::kOk;
    default:
      *values = std::move(outputs);
      return Status::kNotApplicable;
  }
  *values = {rgb.red, rgb.green, rgb.blue};
  return Status::kOk;
}

std::vector<float> EvaluateTint(ColorTablesTD& colour, int32_t functionIndex, const std::vector<float>& tints) {
  // Counts evaluations, including those whose alternate space then turns out to be unusable.
  ++colour.tintSampleConversions;
  std::vector<float> outputs;
  // The index is used unchecked; both callers test it with FunctionIndexValid first.
  EvaluateFunction(colour, colour.functions[static_cast<size_t>(functionIndex)], tints, &outputs);
  if (outputs.size() > kMaxTintOutputs) outputs.resize(kMaxTintOutputs);
  return outputs;
}

bool FunctionIndexValid(const ColorTablesTD& colour, int32_t functionIndex) {
  return functionIndex >= 0 && static_cast<size_t>(functionIndex) < colour.functions.size();
}

}  // namespace

int64_t TintSampleConversions(const ColorTablesTD& colour) {
  return colour.tintSampleConversions;
}

Status ConvertSeparationSample(ColorTablesTD& colour, const ColorSpaceTD& space, std::vector<float>* values,
                            int32_t functionIndex) {
  if (values == nullptr || !space.separation) return Status::kNotApplicable;
  if (!FunctionIndexValid(colour, functionIndex)) return Status::kNotApplicable;
  const SeparationTD& sep = *space.separation;
  // EvaluateTint returns a vector of its own, so the tints in values have been read completely
  // before FinishSampleOutputs overwrites them.
  return FinishSampleOutputs(colour, sep.alternateName.empty() && sep.info.alternateId > 0, sep.info.alternateId,
                             EvaluateTint(colour, functionIndex, *values), values);
}

Status ConvertDeviceNSample(ColorTablesTD& colour, const ColorSpaceTD& space, std::vector<float>* values,
                         int32_t functionIndex) {
  if (values == nullptr || !space.deviceN || space.deviceN->colorants.empty()) return Status::kNotApplicable;
  if (!FunctionIndexValid(colour, functionIndex)) return Status::kNotApplicable;
  const ColorantTD& first = space.deviceN->colorants.front();
  return FinishSampleOutputs(colour, first.alternateId > 0, first.alternateId,
                             EvaluateTint(colour, functionIndex, *values), values);
}

namespace {

// Replaces table by entries of four bytes: blue, green, red, 0.
Status ReplaceTable(ByteBufferTD* table, const std::vector<uint8_t>& palette) {
  // The callers build palette in a separate vector because its entries are computed from the very
  // bytes that are replaced here.
  Status r = ResetByteBuffer(table, 0);
  if (Ok(r) && !palette.empty()) {
    r = AppendByteBuffer(table, palette.data(), static_cast<int32_t>(palette.size()));
  }
  return r;
}

}  // namespace

Status GrayLookupToPalette(ByteBufferTD* table) {
  if (table == nullptr) return Status::kHandle;
  std::vector<uint8_t> palette;
  // A negative length would turn into a huge size_t, hence the lower bound of 0.
  palette.reserve(static_cast<size_t>(std::max(table->length, 0)) * 4);
  for (int32_t i = 0; i < table->length; ++i) palette.insert(palette.end(), {table->data[i], table->data[i], table->data[i], 0});
  return ReplaceTable(table, palette);
}

Status CmykLookupToPalette(ByteBufferTD* table) {
  if (table == nullptr) return Status::kHandle;
  std::vector<uint8_t> palette;
  // An incomplete last entry is dropped: ten bytes give two palette entries.
  for (int32_t i = 0; i + 4 <= table->length; i += 4) {
    const uint8_t* c = table->data + i;
    float r, g, b;
    CmykToRgb(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f, &r, &g, &b);
    // The clamp comes before the cast because converting an out-of-range float to uint8_t is
    // undefined. The cast truncates, so 0.5 becomes 127.
    const auto byte = [](float v) { return static_cast<uint8_t>(Clamp01(v) * 255.0f); };
    palette.insert(palette.end(), {byte(b), byte(g), byte(r), 0});
  }
  return ReplaceTable(table, palette);
}
