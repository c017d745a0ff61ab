/*
 * Hands a stored shading's record to a caller and turns shading values into RGB. GetShadingInfo
 * copies the record of the shading's type, and ComputeShadingColors starts from that copy: it
 * steps through the Domain, runs the functions at each step and passes their outputs to
 * ConvertShadingValues. The shading reader uses the same conversion for a Background. Shadings,
 * functions and colour spaces are looked up in the ColorTablesTD passed in, so a shading has to be
 * read into it first.
 */
#include "graphics/shading_colours.h"

#include <algorithm>
#include <cstring>

#include <dovrel/pdf_result.h>

#include "graphics/device_color.h"
#include "graphics/colour_tables.h"
#include "graphics/colour_conversion.h"
#include "graphics/colour_space_list.h"
#include "graphics/function_reader.h"
#include "graphics/icc_colour.h"

namespace {

// The first shading with the id wins, and one without a body is passed over, so a caller may use
// body unchecked. The pointer leads into the list and holds only until the list grows.
const ShadingTD* FindShading(const ColorTablesTD& colour, int32_t id) {
  for (const ShadingTD& s : colour.shadings) {
    if (s.id.objectNumber == id && s.body != nullptr) return &s;
  }
  return nullptr;
}

ShadingHeadTD* HeadOf(ShadingInfoTD* info, int32_t type) {
  switch (type) {
    case 1: return &info->function.head;
    case 2: return &info->axial.head;
    case 3: return &info->radial.head;
    case 4: return &info->freeForm.head;
    case 5: return &info->lattice.head;
    default: return &info->patch.head;
  }
}

// Device values by their number: one grey, three RGB, four CMYK.
bool DeviceValues(const std::vector<float>& v, ColorValueTD* out) {
  // Two values, or more than four, match no device space; out is then left as it was.
  switch (v.size()) {
    case 1: out->red = out->green = out->blue = v[0]; return true;
    case 3: out->red = v[0]; out->green = v[1]; out->blue = v[2]; return true;
    case 4: CmykToRgb(v[0], v[1], v[2], v[3], &out->red, &out->green, &out->blue); return true;
    default: return false;
  }
}

// The values the shading's function (or functions, one per component)
// gives at t; [t] without a function; empty when a function gives nothing.
std::vector<float> SampleFunctions(ColorTablesTD& colour, const ObjRefTD* ids, int32_t count, float t) {
  std::vector<FunctionTD*> functions;
  for (int32_t i = 0; ids != nullptr && i < count; ++i) {
    FunctionTD* f = FindFunction(colour, ids[i].objectNumber, ids[i].generation);
    if (f == nullptr) f = FindFunctionByNumber(colour, ids[i].objectNumber);
    // Ids without a function are passed over, so the tests below go by the functions found, not by
    // count.
    if (f != nullptr) functions.push_back(f);
  }
  // Without a function t itself is the colour value, which fits a one-component space: t = 0.25 in
  // DeviceGray gives red, green and blue of 0.25.
  if (functions.empty()) return {t};
  const std::vector<float> input{t};
  std::vector<float> outputs;
  if (functions.size() == 1) {
    EvaluateFunction(colour, *functions.front(), input, &outputs);
    if (outputs.size() > static_cast<size_t>(kMaxFunctionOutputs)) outputs.resize(kMaxFunctionOutputs);
    return outputs;
  }
  // One function per component: the first output of each.
  std::vector<float> components;
  for (FunctionTD* f : functions) {
    outputs.clear();
    EvaluateFunction(colour, *f, input, &outputs);
    // Skipping the empty one would move later components into the wrong places, so the whole
    // sample is given up.
    if (outputs.empty()) return {};
    components.push_back(outputs.front());
  }
  return components;
}

}  // namespace

bool ConvertShadingValues(ColorTablesTD& colour, int32_t page, int32_t family, int32_t colorSpaceId, const std::vector<float>& values,
                          ColorValueTD* out) {
  if (out == nullptr || values.empty()) return false;
  // Converted into a local first, so a failure leaves out alone. At the end three fields are
  // copied, which keeps the family and components that MakeBackground has already set.
  ColorValueTD rgb;
  switch (family) {
    case CS_DEVICEGRAY:
      if (values.size() != 1) return false;
      break;
    case CS_DEVICERGB:
      if (values.size() != 3) return false;
      break;
    case CS_DEVICECMYK:
      if (values.size() != 4) return false;
      break;
    default:
      break;
  }
  if (family < CS_DEVICEGRAY || family == CS_DEVICEGRAY || family == CS_DEVICERGB || family == CS_DEVICECMYK) {
    if (!DeviceValues(values, &rgb)) return false;
  } else {
    ColorSpaceTD* space = FindColorSpaceById(colour, colorSpaceId);
    if (space == nullptr || space->family != family) return false;
    switch (family) {
      case CS_CALGRAY: ConvertCalGrayColor(colour, *space, values, &rgb); break;
      case CS_CALRGB: ConvertCalRgbColor(colour, *space, values, &rgb); break;
      case CS_LAB: ConvertLabColor(colour, *space, values, &rgb); break;
      case CS_ICCBASED:
        ConvertIccBasedColor(colour, space, values.data(), static_cast<int32_t>(values.size()), &rgb);
        break;
      case CS_INDEXED:
        // The first value is taken as the index; further ones are ignored.
        if (ConvertColorToRgb(colour, "", colorSpaceId, page, "", {values.front()}, &rgb) != Status::kOk) return false;
        break;
      case CS_SEPARATION:
        if (ConvertSeparationColor(colour, *space, values, "", &rgb, 0) != Status::kOk) return false;
        break;
      case CS_DEVICEN:
      case CS_NCHANNEL:
        if (ConvertDeviceNColor(colour, *space, values, "", &rgb, 0) != Status::kOk) return false;
        break;
      default:
        return false;
    }
  }
  out->red = rgb.red;
  out->green = rgb.green;
  out->blue = rgb.blue;
  return true;
}

Status GetShadingInfo(ColorTablesTD& colour, int32_t id, int* type, ShadingInfoTD* out) {
  if (type == nullptr || out == nullptr) return Status::kNotApplicable;
  const ShadingTD* shading = FindShading(colour, id);
  if (shading == nullptr) return Status::kNotApplicable;
  const ShadingBodyTD& body = *shading->body;
  switch (shading->type) {
    case 1: out->function = body.function; break;
    case 2: out->axial = body.axial; break;
    case 3: out->radial = body.radial; break;
    // Types 4 to 7 are all kept in the one mesh record. Its Decode and function pointers lead into
    // vectors of the body, so the copy must not outlive the body.
    case 4: out->freeForm = body.mesh; break;
    case 5: out->lattice = body.mesh; break;
    default: out->patch = body.mesh; break;
  }
  // A family not known when read is the family of the space with the
  // shading's colour-space id, when the list holds one (not for type 7).
  ShadingHeadTD* head = HeadOf(out, shading->type);
  // Changes the caller's copy; the stored record keeps its unknown family, so the lookup runs
  // again on each call and can succeed once the space has been read.
  if (head->colorSpaceFamily < CS_DEVICEGRAY && shading->type != 7 && head->colorSpaceId > 0) {
    const int32_t index = FindColorSpaceIndex(colour, head->colorSpaceId, 0);
    if (index >= 0) head->colorSpaceFamily = colour.colorSpaces[static_cast<size_t>(index)].family;
  }
  *type = shading->type;
  return Status::kOk;
}

Status ComputeShadingColors(ColorTablesTD& colour, int32_t page, int32_t id, int32_t n, ColorValueTD* out) {
  if (out == nullptr || n < 2) return Status::kNotApplicable;
  ShadingInfoTD info;
  int type = 0;
  if (!Ok(GetShadingInfo(colour, id, &type, &info))) return Status::kNotApplicable;
  if (type != 2 && type != 3) return Status::kNotApplicable;
  const ShadingHeadTD& head = type == 2 ? info.axial.head : info.radial.head;
  const float* domain = type == 2 ? info.axial.domain : info.radial.domain;
  const ObjRefTD* ids = type == 2 ? info.axial.functions : info.radial.functions;
  const int32_t count = type == 2 ? info.axial.functionCount : info.radial.functionCount;
  const float t0 = domain[0];
  // Both ends are sampled, hence n - 1 steps and the need for n of 2 or more: Domain 0 to 1 with n
  // = 5 gives a step of 0.25 and t = 0, 0.25, 0.5, 0.75, 1.
  const float step = (domain[1] - t0) / static_cast<float>(n - 1);

  // Only the RGB triple changes from sample to sample: a sample that
  // converts nothing repeats the one before it.
  ColorValueTD result;
  bool any = false;
  for (int32_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) * step + t0;
    const std::vector<float> values = SampleFunctions(colour, ids, count, t);
    if (ConvertShadingValues(colour, page, head.colorSpaceFamily, head.colorSpaceId, values, &result)) any = true;
    out[i] = result;
  }
  // By now all n entries are written, even when the answer is kNotApplicable.
  return any ? Status::kOk : Status::kNotApplicable;
}
