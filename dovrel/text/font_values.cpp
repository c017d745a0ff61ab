#include "text/font_values.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "document/doc_context.h"
#include "object/object_resolver.h"
#include "object/value_parser.h"

ResolvedValue ParseValueHere(DocContextTD* ctx) {
  const ObjRefTD identity{ctx->reading.objectNumber, ctx->reading.objectGeneration};
  auto value = std::make_shared<PdfValue>();
  (void)ParseObjectBody(ctx, identity, value.get());  // what cannot be read stays null
  const PdfValue* raw = value.get();
  return ResolvedValue(std::move(value), raw, identity);
}

FontValue::FontValue(DocContextTD* ctx, const PdfValue& value, const ObjRefTD& within)
    : value_(&value), object_(within) {
  if (!value.IsRef() || value.AsRef().objectNumber <= 0) return;
  reference_ = value.AsRef();
  object_ = reference_;
  Status reached = Status::kOk;
  held_ = LoadObject(ctx, reference_, &reached);
  if (!Ok(reached)) {
    code_ = ToPdfResult(reached);
    held_.reset();
  }
  value_ = held_ != nullptr ? held_.get() : &NullValue();
}

bool LeadingNumber(const PdfValue& value, double* number) {
  if (value.IsNumber()) {
    *number = value.AsReal();
    return true;
  }
  if (value.IsRef()) {
    *number = value.AsRef().objectNumber;
    return true;
  }
  return false;
}

bool LeadingFloat(const PdfValue& value, float* number) {
  if (value.IsNumber()) {
    *number = value.AsFloat();
    return true;
  }
  if (value.IsRef()) {
    *number = static_cast<float>(value.AsRef().objectNumber);
    return true;
  }
  return false;
}

bool LeadingInt(const PdfValue& value, int32_t* number) {
  if (value.IsNumber()) {
    *number = value.AsInt32();
    return true;
  }
  if (value.IsRef()) {
    *number = value.AsRef().objectNumber;
    return true;
  }
  return false;
}

std::string LeadingText(const PdfValue& value) {
  switch (value.kind()) {
    case ValueKind::kNull:
      return "null";
    case ValueKind::kBool:
      return value.AsBool() ? "true" : "false";
    case ValueKind::kInt:
      return std::to_string(value.AsInt64());
    case ValueKind::kReal: {
      char text[64];
      const auto done = std::to_chars(text, text + sizeof text, value.AsReal());
      return done.ec == std::errc() ? std::string(text, done.ptr) : std::string("0");
    }
    case ValueKind::kString:
      return value.IsHexString() ? "<" : "(";
    case ValueKind::kName:
      return value.Text();
    case ValueKind::kArray:
      return "[";
    case ValueKind::kDict:
    case ValueKind::kStream:
      return "<<";
    case ValueKind::kRef:
      return std::to_string(value.AsRef().objectNumber);
  }
  return std::string();
}

namespace {

// Depth is bounded by the parser's nesting limit.
void AppendTokens(const PdfValue& value, std::vector<ValueTokenTD>* out) {
  ValueTokenTD token;
  switch (value.kind()) {
    case ValueKind::kInt:
    case ValueKind::kReal:
      token.kind = ValueTokenKind::kNumber;
      token.real = value.AsFloat();
      token.integer = value.AsInt32();
      out->push_back(token);
      return;
    case ValueKind::kRef:
      token.kind = ValueTokenKind::kNumber;
      token.real = static_cast<float>(value.AsRef().objectNumber);
      token.integer = value.AsRef().objectNumber;
      out->push_back(token);
      token.real = static_cast<float>(value.AsRef().generation);
      token.integer = value.AsRef().generation;
      out->push_back(token);
      out->push_back(ValueTokenTD{ValueTokenKind::kOther});
      return;
    case ValueKind::kName:
      token.kind = ValueTokenKind::kName;
      token.name = value.Text();
      out->push_back(token);
      return;
    case ValueKind::kArray:
      out->push_back(ValueTokenTD{ValueTokenKind::kOpenArray});
      for (const PdfValue& item : value.Items()) AppendTokens(item, out);
      out->push_back(ValueTokenTD{ValueTokenKind::kCloseArray});
      return;
    case ValueKind::kDict:
    case ValueKind::kStream:
      out->push_back(ValueTokenTD{ValueTokenKind::kOpenDict});
      for (size_t i = 0; i < value.size(); ++i) {
        ValueTokenTD key;
        key.kind = ValueTokenKind::kName;
        key.name = value.KeyAt(i);
        out->push_back(key);
        AppendTokens(value[i], out);
      }
      out->push_back(ValueTokenTD{ValueTokenKind::kCloseDict});
      return;
    default:
      out->push_back(ValueTokenTD{ValueTokenKind::kOther});
      return;
  }
}

}  // namespace

std::vector<ValueTokenTD> ValueTokens(const PdfValue& value) {
  std::vector<ValueTokenTD> tokens;
  AppendTokens(value, &tokens);
  tokens.push_back(ValueTokenTD{ValueTokenKind::kEnd});
  return tokens;
}
