/*
 * Applies a content-stream colour operator to the graphics state: the fill or stroke colour gets
 * the converted RGB parts and the family. When the caller passes no operands, the code reads ahead
 * for numbers and the operator that ends them, and can move *position back so that those tokens
 * are read again. The name buffer is input, the space to convert in, and also output on the paths
 * without numbers. A separate lookup ties a name to a colour space, pattern or shading.
 */
#include "content/colour_operators.h"

#include <cstring>
#include <string>
#include <vector>

#include <dovrel/pdf_result.h>

#include "content/content_interpreter.h"
#include "content/content_run.h"
#include "graphics/device_color.h"
#include "content/content_context.h"
#include "content/resource_registry.h"
#include "graphics/colour_conversion.h"
#include "graphics/colour_space_list.h"
#include "graphics/icc_colour.h"

namespace {

// Numbers a colour operator takes; more are read and dropped.
constexpr size_t kMaxColorOperands = 16;

bool Is(const std::string& op, const char* text) { return op == text; }

bool IsColorTerminator(const std::string& op) {
  static const char* const kOps[] = {"RG", "SCN", "SC", "G", "K", "CS", "rg", "scn", "sc", "g", "k", "cs", "sh"};
  for (const char* o : kOps) {
    if (op == o) return true;
  }
  return false;
}

// Operators after which operands are device components when the space is unknown.
bool TakesDeviceFallback(const std::string& op) {
  // CS and cs are left out: after them a failed conversion gets no guess from the operand count.
  static const char* const kOps[] = {"g", "k", "rg", "scn", "sc", "sh", "G", "K", "RG", "SCN", "SC"};
  for (const char* o : kOps) {
    if (op == o) return true;
  }
  return false;
}

// name must have room for 256 bytes: a longer text is cut to 255 and the terminator.
void SetName(char* name, const std::string& text) {
  const size_t n = std::min<size_t>(text.size(), 255);
  std::memcpy(name, text.data(), n);
  name[n] = '\0';
}

}  // namespace

Status ApplyColorOperator(ContentRunTD& run, ByteBufferTD* buffer, const char* op, char* name,
                       const float* operands, int32_t count, int32_t* position) {
  const int32_t start = *position;
  std::vector<float> values;
  for (int32_t i = 0; i < count && values.size() < kMaxColorOperands; ++i) values.push_back(operands[i]);
  ColorValueTD result;
  std::string terminator = op;
  std::string lookAhead;
  if (count <= 0) {
    std::string token;
    bool numbers = false;
    for (;;) {
      // A failed read returns before the colour or name is touched, though *position may have
      // moved.
      const Status r = ReadContentToken(run, buffer, position, token);
      if (!Ok(r)) return r;
      if (!token.empty() && IsContentNumber(token)) {
        numbers = true;
        if (values.size() < kMaxColorOperands) values.push_back(OperandFloat(token.c_str()));
        continue;
      }
      break;
    }
    if (IsColorTerminator(token)) {
      terminator = token;
    } else if (numbers) {
      *position = start;
      // The numbers belong to another operator: in "10 20 Td" both are read, Td ends no colour,
      // and the caller gets them again with colour and name unchanged.
      return Status::kOk;
    } else {
      lookAhead = token;
    }
  }

  GraphicsStateTD* state = &run.State();
  // op picks the side, not the terminator found by reading ahead.
  const bool stroke = Is(op, "CS") || Is(op, "SC") || Is(op, "SCN");
  ColorValueTD* target = stroke ? &state->strokeColor : &state->fillColor;

  if (!values.empty()) {
    const int r = ToPdfResult(ConvertColorToRgb(run.doc->colour, name, 0, run.doc->doc.currentPage, terminator.c_str(), values, &result));
    if (r != PDF_OK && TakesDeviceFallback(terminator)) {
      // Unknown space: the operands are device components by their number.
      const float* v = values.data();
      // Past four values only the first four count; two values are taken as gray, so 0.3 0.9
      // starts as 0.3 in all three parts.
      if (values.size() >= 4) {
        CmykToRgb(v[0], v[1], v[2], v[3], &result.red, &result.green, &result.blue);
        ConvertOperandsWithUserProfile(run.doc->colour, "k", v, 4, &result);
      } else if (values.size() == 3) {
        result.red = v[0];
        result.green = v[1];
        result.blue = v[2];
        ConvertOperandsWithUserProfile(run.doc->colour, "rg", v, 3, &result);
      } else {
        result.red = result.green = result.blue = v[0];
        ConvertOperandsWithUserProfile(run.doc->colour, "g", v, 1, &result);
      }
    } else if (r != PDF_OK && count <= 0) {
      *position = start;
    }
    target->red = result.red;
    target->green = result.green;
    target->blue = result.blue;
    target->family = result.family;
    return Status::kOk;
  }

  const std::string afterName = lookAhead.empty() ? std::string() : lookAhead.substr(1);
  if (std::strcmp(name, "Pattern") == 0) {
    target->family = CS_PATTERN;
    SetName(name, afterName);
    std::string token;
    // For "/P1 scn" the name becomes P1 and this read passes over scn, so *position stays after
    // it; any failure here is answered as kRead.
    return Ok(ReadContentToken(run, buffer, position, token)) ? Status::kOk : Status::kRead;
  }
  (void)ConvertColorToRgb(run.doc->colour, name, 0, run.doc->doc.currentPage, op, values, &result);
  target->family = result.family;
  // Without values the conversion serves for the family alone; the token read ahead is kept in
  // name without its first character and then read again.
  SetName(name, afterName);
  *position = start;
  return Status::kOk;
}

void ResolveColorSpaceName(ContentContextTD* ctx, ColorValueTD* color, const char* name) {
  if (ctx == nullptr || color == nullptr || name == nullptr || name[0] == '\0') return;
  const int32_t page = ctx->doc.currentPage;
  if (const ColorSpaceTD* space = FindColorSpaceByName(ctx->colour, name, page)) {
    color->family = space->family;
    color->colorSpaceId = space->id.objectNumber;
    return;
  }
  // A match ends the search even when its object number is not positive; color then stays as it
  // was.
  if (const NamedResourceTD* pattern = FindPatternResource(ctx, name, page)) {
    if (pattern->ref.objectNumber > 0) {
      color->family = CS_PATTERN;
      color->colorSpaceId = pattern->ref.objectNumber;
    }
    return;
  }
  // A shading read under the name on any page.
  for (const ShadingTD& shading : ctx->colour.shadings) {
    if (shading.name != name) continue;
    if (shading.id.objectNumber > 0) {
      color->family = CS_PATTERN;
      color->colorSpaceId = shading.id.objectNumber;
    }
    return;
  }
}
