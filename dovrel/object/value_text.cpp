/*
 * Turns a PdfValue tree back into text by walking it depth first. ValueText owns the one output
 * string; AppendValue picks the syntax by kind and calls itself for array elements and dictionary
 * entries, and each helper only appends at the end.
 */
#include "object/value_text.h"

#include <charconv>

#include "object/pdf_value.h"

namespace {

void AppendString(std::string* out, const PdfValue& value) {
  const std::string& bytes = value.Text();
  if (value.IsHexString()) {
    static const char kDigits[] = "0123456789ABCDEF";
    out->push_back('<');
    // The bytes are taken as unsigned so that those from 0x80 up give a valid index; 0x4A becomes
    // "4A".
    for (const unsigned char c : bytes) {
      out->push_back(kDigits[c >> 4]);
      out->push_back(kDigits[c & 15]);
    }
    out->push_back('>');
    return;
  }
  out->push_back('(');
  for (const char c : bytes) {
    // Each parenthesis is escaped, balanced or not, so no pairing has to be tracked: the bytes a(b
    // come out as (a\(b).
    if (c == '(' || c == ')' || c == '\\') out->push_back('\\');
    out->push_back(c);
  }
  out->push_back(')');
}

void AppendReal(std::string* out, double number) {
  char digits[32];
  // to_chars writes no terminating zero, so written.ptr marks where the digits end.
  const auto written = std::to_chars(digits, digits + sizeof digits, number);
  out->append(digits, written.ptr);
}

// The parser bounds how deep values nest, so the recursion is bounded too.
void AppendValue(std::string* out, const PdfValue& value) {
  switch (value.kind()) {
    case ValueKind::kNull:
      out->append("null");
      return;
    case ValueKind::kBool:
      out->append(value.AsBool() ? "true" : "false");
      return;
    case ValueKind::kInt:
      out->append(std::to_string(value.AsInt64()));
      return;
    case ValueKind::kReal:
      AppendReal(out, value.AsReal());
      return;
    case ValueKind::kString:
      AppendString(out, value);
      return;
    case ValueKind::kName:
      out->push_back('/');
      out->append(value.Text());
      return;
    case ValueKind::kRef:
      out->append(std::to_string(value.AsRef().objectNumber) + " " + std::to_string(value.AsRef().generation) + " R");
      return;
    case ValueKind::kArray:
      out->push_back('[');
      for (size_t i = 0; i < value.size(); ++i) {
        if (i > 0) out->push_back(' ');
        AppendValue(out, value[i]);
      }
      out->push_back(']');
      return;
    case ValueKind::kDict:
    // A stream is written as its dictionary alone, without its data. Two entries give "<</A 1 /B
    // 2>>".
    case ValueKind::kStream:
      out->append("<<");
      for (bool first = true; const auto& [key, item] : value.Entries()) {
        out->append(first ? "/" : " /");
        first = false;
        out->append(key);
        out->push_back(' ');
        AppendValue(out, item);
      }
      out->append(">>");
      return;
  }
}

}  // namespace

std::string ValueText(const PdfValue& value) {
  std::string out;
  AppendValue(&out, value);
  return out;
}
