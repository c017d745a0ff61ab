/*
 * Turns the DA string of an annotation into its default appearance fields. ParseAnnotDA copies the
 * text into a buffer and takes one token at a time: numbers collect on an OperandStack, brackets
 * only switch a flag, and any other token outside an array goes to ApplyOperator with the stacked
 * numbers, after which the stack is emptied. The font name comes before its size, so in "/Helv 12
 * Tf" the name is already stored when Tf looks the font up.
 */
#include "interactive/annotation_da.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "interactive/interactive_reading.h"
#include "interactive/annotation_values.h"

namespace {

// An optional sign, then digits and points only.
bool IsNumberText(const std::string& token) {
  // A lone sign has nothing after it and is refused; "-.5" passes, "1e3" does not.
  size_t i = token.empty() || (token[0] != '-' && token[0] != '+') ? 0 : 1;
  if (i >= token.size()) return false;
  for (; i < token.size(); ++i) {
    if ((token[i] < '0' || token[i] > '9') && token[i] != '.') return false;
  }
  return true;
}

float NumberOf(const std::string& token) {
  // A run of digits too long for a float turns into infinity, which becomes 0 here.
  const float f = std::strtof(token.c_str(), nullptr);
  return std::isfinite(f) ? f : 0.0f;
}

struct OperandStack {
  float values[kMaxDAOperands] = {};
  int32_t count = 0;

  bool Push(float value) {
    if (count >= kMaxDAOperands) return false;
    values[count++] = value;
    return true;
  }
};

int32_t* TextStateField(const std::string& op, AnnotDefaultAppearanceTD* da) {
  if (op == "Tc") return &da->charSpacing;
  if (op == "Tw") return &da->wordSpacing;
  if (op == "Tz") return &da->horizontalScaling;
  if (op == "TL") return &da->leading;
  if (op == "Ts") return &da->rise;
  if (op == "Tr") return &da->renderMode;
  return nullptr;
}

void ApplyOperator(const InteractiveReadTD* ctx, const std::string& op, const OperandStack& stack,
                   AnnotDefaultAppearanceTD* da) {
  if (op == "Tf") {
    if (stack.count < 1) return;
    // A size of 0 becomes 12, which also takes fontSize past the 0.01 test below, so later unknown
    // operators cannot replace the font name.
    da->fontSize = stack.values[0] == 0.0f ? 12.0f : stack.values[0];
    FontTD* font = nullptr;
    int32_t index = -1;
    (void)ctx->services.findFont(ctx->file, da->fontName.c_str(), &font, &index);  // always 0
    da->fontIndex = index;
  } else if (op == "rg") {
    if (stack.count < 3) return;
    da->fillColor.red = stack.values[0];
    da->fillColor.green = stack.values[1];
    da->fillColor.blue = stack.values[2];
    da->colorSet = 1;
  } else if (op == "g" || op == "G") {
    if (stack.count < 1) return;
    da->fillColor.red = da->fillColor.green = da->fillColor.blue = stack.values[0];
    da->colorSet = 1;
  } else if (int32_t* field = TextStateField(op, da)) {
    if (stack.count >= 1) *field = SaturatingInt(stack.values[0]);
  } else if (da->fontSize < 0.01f && !op.empty()) {
    // A name before Tf is the font's.
    da->fontName = op[0] == '/' ? op.substr(1) : op;
  }
}

}  // namespace

Status ParseAnnotDA(const InteractiveReadTD* ctx, const uint8_t* bytes, int32_t length, AnnotDefaultAppearanceTD* da) {
  if (bytes == nullptr || length <= 0) return Status::kOk;
  // The tokenizer reads from a buffer of its own; the text is not changed.
  OwnedByteBuffer text;
  Status r = AppendByteBuffer(text.get(), bytes, length);
  if (!Ok(r)) return r;
  OperandStack stack;
  bool inArray = false;
  int32_t position = 0;
  std::string token;
  while (position < text->length) {
    // An empty token ends the text; a failure leaves the loop too, and r carries it out.
    r = ctx->services.readContentToken(ctx->file, text.get(), &position, token);
    if (!Ok(r) || token.empty()) break;
    if (IsNumberText(token)) {
      if (!stack.Push(NumberOf(token))) {
        r = Status::kSyntax;
        break;
      }
      continue;
    }
    if (token == "[") {
      inArray = true;
      continue;
    }
    if (token == "]") {
      inArray = false;
      continue;
    }
    if (inArray) continue;  // only numbers count inside an array
    ApplyOperator(ctx, token, stack, da);
    // Only the count goes back to 0; old values stay in the array, which is why ApplyOperator
    // checks count before reading.
    stack.count = 0;
  }
  return r;
}
