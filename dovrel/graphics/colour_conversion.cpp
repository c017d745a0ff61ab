#include "graphics/colour_conversion.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <dovrel/pdf_result.h>

#include "content/device_color.h"
#include "document/doc_context.h"
#include "graphics/colour_space_list.h"
#include "graphics/function_reader.h"
#include "graphics/icc_colour.h"

namespace {

// Separation alternates and Pattern underlying spaces lead to other spaces;
// a chain that leads back to itself ends here.
constexpr int32_t kMaxConversionDepth = 8;

// Tint transforms write at most this many values.
constexpr size_t kMaxTintOutputs = 16;

float Operand(const std::vector<float>& operands, size_t i) { return i < operands.size() ? operands[i] : 0.0f; }

// A power that stays defined for negative bases (an odd root of a negative
// value is taken as the negative of the root of its magnitude).
float Power(float base, float exponent) {
  if (base < 0.0f) return -std::pow(-base, exponent);
  return std::pow(base, exponent);
}

float Clamp01(float v) {
  if (!(v >= 0.0f)) return 0.0f;
  return v > 1.0f ? 1.0f : v;
}

void SetRgb(ColorValueTD* out, float r, float g, float b) {
  out->red = r;
  out->green = g;
  out->blue = b;
}

void UserRgb(DocContextTD* ctx, ColorValueTD* out) {
  const float rgb[3] = {out->red, out->green, out->blue};
  ConvertOperandsWithUserProfile(ctx, "rg", rgb, 3, out);
}

int ConvertAt(DocContextTD* ctx, const char* name, int32_t id, const char* op, const std::vector<float>& operands,
              ColorValueTD* out, int32_t depth);

}  // namespace

void XyzToSrgb(float x, float y, float z, bool companding, float* r, float* g, float* b) {
  float c[3] = {3.240479f * x - 1.53715f * y - 0.498535f * z, -0.969256f * x + 1.875991f * y + 0.041556f * z,
                0.055648f * x - 0.204043f * y + 1.057311f * z};
  for (float& v : c) {
    if (companding) v = v > 0.00304f ? 1.055f * std::pow(v, 0.41666665f) - 0.055f : 12.92f * v;
    v = Clamp01(v);
  }
  *r = c[0];
  *g = c[1];
  *b = c[2];
}

void ConvertCalGrayColor(DocContextTD* ctx, const ColorSpaceTD& space, const std::vector<float>& operands,
                         ColorValueTD* out) {
  const CalGrayTD block = space.calGray ? *space.calGray : CalGrayTD{};
  const float a = Power(Operand(operands, 0), block.gamma);
  float r, g, b;
  XyzToSrgb(block.whitePoint[0] * a, block.whitePoint[1] * a, block.whitePoint[2] * a, false, &r, &g, &b);
  SetRgb(out, r, g, b);
  UserRgb(ctx, out);
}

void ConvertCalRgbColor(DocContextTD* ctx, const ColorSpaceTD& space, const std::vector<float>& operands,
                        ColorValueTD* out) {
  const CalRGBTD block = space.calRgb ? *space.calRgb : CalRGBTD{};
  const float a = Power(Operand(operands, 0), block.gamma[0]);
  const float bb = Power(Operand(operands, 1), block.gamma[1]);
  const float c = Power(Operand(operands, 2), block.gamma[2]);
  const float* m = block.matrix;
  float r, g, b;
  XyzToSrgb(m[0] * a + m[3] * bb + m[6] * c, m[1] * a + m[4] * bb + m[7] * c, m[2] * a + m[5] * bb + m[8] * c, false,
            &r, &g, &b);
  SetRgb(out, r, g, b);
  UserRgb(ctx, out);
}

void ConvertLabColor(DocContextTD* ctx, const ColorSpaceTD& space, const std::vector<float>& operands,
                     ColorValueTD* out) {
  const LabTD block = space.lab ? *space.lab : LabTD{};
  const float l = Operand(operands, 0);
  float a = Operand(operands, 1);
  float bs = Operand(operands, 2);
  if (a <= block.range[0]) a = block.range[0];
  if (a >= block.range[1]) a = block.range[1];
  if (bs <= block.range[2]) bs = block.range[2];
  if (bs >= block.range[3]) bs = block.range[3];
  const float fy = (l + 16.0f) * 0.00862069f;
  const float fx = fy + 0.002f * a;
  const float fz = fy - 0.005f * bs;
  float r, g, b;
  XyzToSrgb(fx * fx * fx * 0.95047f, fy * fy * fy, fz * fz * fz * 1.0883f, true, &r, &g, &b);
  SetRgb(out, r, g, b);
  UserRgb(ctx, out);
}

int ConvertSeparationColor(DocContextTD* ctx, const ColorSpaceTD& space, const std::vector<float>& operands,
                           const char* op, ColorValueTD* out, int32_t depth) {
  if (!space.separation) return 1;
  const SeparationTD& sep = *space.separation;
  const ObjRefTD tint = sep.info.tintTransform;
  // In-place tint transforms have keys of their own; a reference is found by
  // its object number.
  const FunctionTD* function = FindFunction(ctx, tint.objectNumber, tint.generation);
  if (function == nullptr) function = FindFunctionByNumber(ctx, tint.objectNumber);
  if (function == nullptr) return PDF_OK;
  std::vector<float> outputs;
  EvaluateFunction(ctx, *function, operands, &outputs);
  if (outputs.size() > kMaxTintOutputs) outputs.resize(kMaxTintOutputs);
  const size_t n = outputs.size();
  if (n == 0) return 1;
  if (sep.alternateName.empty() && sep.info.alternateId > 0) {
    return ConvertAt(ctx, nullptr, sep.info.alternateId, op, outputs, out, depth + 1) == PDF_OK ? PDF_OK : 1;
  }
  const bool cmyk = sep.alternateName == "DeviceCMYK";
  const bool gray = sep.alternateName == "DeviceGray";
  const bool rgb = sep.alternateName == "DeviceRGB";
  if ((cmyk || n == 4) && n >= 4) {
    CmykToRgb(outputs[0], outputs[1], outputs[2], outputs[3], &out->red, &out->green, &out->blue);
    ConvertOperandsWithUserProfile(ctx, "k", outputs.data(), 4, out);
  } else if (gray || n == 1) {
    SetRgb(out, outputs[0], outputs[0], outputs[0]);
    ConvertOperandsWithUserProfile(ctx, "g", outputs.data(), 1, out);
  } else if ((rgb || n == 3) && n >= 3) {
    SetRgb(out, outputs[0], outputs[1], outputs[2]);
    ConvertOperandsWithUserProfile(ctx, "rg", outputs.data(), 3, out);
  } else {
    return 1;
  }
  return PDF_OK;
}

namespace {

int ConvertAt(DocContextTD* ctx, const char* name, int32_t id, const char* op, const std::vector<float>& operands,
              ColorValueTD* out, int32_t depth) {
  if (depth > kMaxConversionDepth) return 1;
  ColorSpaceTD* space = id > 0 ? FindColorSpaceById(ctx, id) : FindColorSpaceByName(ctx, name, ctx->doc.currentPage);
  if (space == nullptr) return 1;
  out->family = space->family;
  if (operands.empty()) return 1;
  const size_t count = operands.size();
  const float* v = operands.data();
  switch (space->family) {
    case CS_DEVICEGRAY:
    case CS_DEVICECMYK:
    case CS_DEVICERGB:
      if (space->family == CS_DEVICEGRAY && count == 1) {
        SetRgb(out, v[0], v[0], v[0]);
        ConvertOperandsWithUserProfile(ctx, "g", v, 1, out);
      } else if ((space->family == CS_DEVICERGB && count >= 3) || count == 3) {
        SetRgb(out, v[0], v[1], v[2]);
        ConvertOperandsWithUserProfile(ctx, "rg", v, 3, out);
      } else if (space->family == CS_DEVICECMYK && count == 4) {
        CmykToRgb(v[0], v[1], v[2], v[3], &out->red, &out->green, &out->blue);
        ConvertOperandsWithUserProfile(ctx, "k", v, 4, out);
      }
      break;
    case CS_CALGRAY:
      ConvertCalGrayColor(ctx, *space, operands, out);
      break;
    case CS_CALRGB:
      ConvertCalRgbColor(ctx, *space, operands, out);
      break;
    case CS_LAB:
      ConvertLabColor(ctx, *space, operands, out);
      break;
    case CS_ICCBASED:
      ConvertIccBasedColor(ctx, space, v, static_cast<int32_t>(count), out);
      break;
    case CS_INDEXED:
      if (space->indexed) {
        const ByteBufferTD& palette = space->indexed->info.lookup;
        const float index = v[0];
        // An operand that numbers no entry leaves the colour as it is.
        if (index >= 0.0f && index < static_cast<float>(palette.length / 4)) {
          const size_t at = static_cast<size_t>(index) * 4;
          SetRgb(out, palette.data[at + 2] / 255.0f, palette.data[at + 1] / 255.0f, palette.data[at] / 255.0f);
        }
      }
      break;
    case CS_SEPARATION:
      (void)ConvertSeparationColor(ctx, *space, operands, op, out, depth);
      break;
    case CS_PATTERN:
      if (space->pattern && space->pattern->head.id > 0) {
        return ConvertAt(ctx, nullptr, space->pattern->head.id, op, operands, out, depth + 1);
      }
      return 1;
    default:  // DeviceN and NChannel are not converted yet
      break;
  }
  return PDF_OK;
}

}  // namespace

int ConvertColorToRgb(DocContextTD* ctx, const char* name, int32_t id, const char* op,
                      const std::vector<float>& operands, ColorValueTD* out) {
  if (ctx == nullptr || out == nullptr) return 1;
  return ConvertAt(ctx, name, id, op, operands, out, 0);
}
