/*
 * Reads font dictionary values in two steps: FontValue, NumberValue and NumberElement get from an
 * entry to the value it stands for, then LeadingFloat, LeadingInt and NameOf, which follow no
 * reference, test the type and take the content.
 */
#include "text/font_values.h"

#include "object/file_context.h"
#include "object/object_resolver.h"
#include "object/tokenizer.h"

ResolvedValue FontValue(FileContextTD* ctx, const PdfValue& value, const ObjRefTD& within) {
  if (!value.IsRef()) return ResolvedValue(nullptr, &value, within, ctx);
  if (value.AsRef().objectNumber <= 0) return ResolvedValue(nullptr, &NullValue(), within, ctx);
  return ResolveReference(ctx, value.AsRef());
}

const PdfValue* NumberValue(FileContextTD* ctx, const PdfValue& value, ResolvedValue* keep) {
  // A direct value is returned whatever its type and *keep stays untouched. After a reference the
  // result relies on *keep, which must outlive it.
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

std::string NameOf(const PdfValue& value) { return value.IsName() ? value.Text() : std::string(); }

std::string FontNameText(FileContextTD* ctx, const PdfValue& value, const ObjRefTD& within) {
  const ResolvedValue named = FontValue(ctx, value, within);
  // NameOf gives a string of its own, so decoding in place leaves the parsed value unchanged.
  std::string text = NameOf(*named);
  DecodeNameEscapes(text);
  return text;
}
