#include "text/font_values.h"

#include <charconv>

#include "object/file_context.h"
#include "object/object_resolver.h"

ResolvedValue FontValue(FileContextTD* ctx, const PdfValue& value, const ObjRefTD& within) {
  if (!value.IsRef()) return ResolvedValue(nullptr, &value, within, ctx);
  if (value.AsRef().objectNumber <= 0) return ResolvedValue(nullptr, &NullValue(), within, ctx);
  return ResolveReference(ctx, value.AsRef());
}

const PdfValue* NumberValue(FileContextTD* ctx, const PdfValue& value, ResolvedValue* keep) {
  if (!value.IsRef()) return &value;
  *keep = ResolveReference(ctx, value.AsRef());
  return (*keep)->IsNumber() ? &keep->get() : nullptr;
}

const PdfValue* NumberElement(const ResolvedValue& array, size_t index, ResolvedValue* keep) {
  *keep = array.At(index);
  return (*keep)->IsNumber() ? &keep->get() : nullptr;
}

bool LeadingFloat(const PdfValue& value, float* number) {
  if (!value.IsNumber()) return false;
  *number = value.AsFloat();
  return true;
}

bool LeadingInt(const PdfValue& value, int32_t* number) {
  if (!value.IsNumber()) return false;
  *number = value.AsInt32();
  return true;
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
