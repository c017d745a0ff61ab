/*
 * Turns one, three or four operands into RGB by plain arithmetic, then on request runs the
 * caller's profile conversion on the same record, so the arithmetic result stands unless that
 * conversion overwrites it.
 */
#include "graphics/device_color.h"

#include "graphics/colour_tables.h"
#include "graphics/icc_colour.h"

void CmykToRgb(float c, float m, float y, float k, float* r, float* g, float* b) {
  const auto channel = [k](float x) {
    // With x 0.5 and k 0.2 this gives 0.6, so the channel returns 0.4.
    float value = x * (1.0f - k) + k;
    if (value > 1.0f) value = 1.0f;
    return 1.0f - value;
  };
  *r = channel(c);
  *g = channel(m);
  *b = channel(y);
}

void MakeDeviceColor(ColorTablesTD& colour, ColorValueTD* out, const float* operands, int32_t count,
                     int32_t useUserProfiles) {
  switch (count) {
    case 4:
      CmykToRgb(operands[0], operands[1], operands[2], operands[3], &out->red, &out->green, &out->blue);
      if (useUserProfiles != 0) ConvertOperandsWithUserProfile(colour, "k", operands, 4, out);
      // Set after the conversion, so family names the operands' own space.
      out->family = CS_DEVICECMYK;
      break;
    case 1:
      out->red = out->green = out->blue = operands[0];
      if (useUserProfiles != 0) ConvertOperandsWithUserProfile(colour, "g", operands, 1, out);
      out->family = CS_DEVICEGRAY;
      break;
    case 3:
      out->red = operands[0];
      out->green = operands[1];
      out->blue = operands[2];
      if (useUserProfiles != 0) ConvertOperandsWithUserProfile(colour, "rg", operands, 3, out);
      out->family = CS_DEVICERGB;
      break;
    default:
      return;
  }
  out->componentCount = count;
  // Slots past count become zero without reading operands there.
  for (int32_t i = 0; i < 4; ++i) out->components[i] = i < count ? operands[i] : 0.0f;
}
