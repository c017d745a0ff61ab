/*
 * Turns PDF values into the plain data of form records: byte buffers, floats, colours, borders and
 * choice options. A value of the wrong type mostly counts as absent, so the reader returns kOk and
 * the caller's default stays; defaults must therefore be set before the call. A reference that led
 * nowhere is reported through ReachCode by the readers that take a resolved value and check it.
 * Text is unescaped or converted in a local string and appended to the output only at the end, and
 * numbers pass through FiniteFloat, so no infinity or NaN gets into a record.
 */
#include "interactive/form_value_readers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <dovrel/pdf_result.h>

#include "bytes/byte_store.h"
#include "interactive/interactive_reading.h"
#include "object/file_context.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "bytes/status.h"
#include "object/string_unescape.h"
#include "object/text_string_convert.h"
#include "object/tokenizer.h"
#include "object/value_text.h"
#include "text/text_bytes.h"

namespace {

// Capped at INT32_MAX because the buffer and conversion calls take 32-bit lengths.
int32_t Count(const std::string& s) { return static_cast<int32_t>(std::min<size_t>(s.size(), INT32_MAX)); }

// Cuts a string to the length a converter reported. The clamp turns a negative length into an
// empty string and keeps a too large one from growing the string with zero bytes.
void Trim(std::string* s, int32_t n) {
  s->resize(static_cast<size_t>(std::clamp<int64_t>(n, 0, static_cast<int64_t>(s->size()))));
}

// Adds to what the buffer already holds. Empty input returns early, so the buffer is not touched
// at all.
Status Append(ByteBufferTD* out, const std::string& bytes) {
  if (bytes.empty()) return Status::kOk;
  return AppendByteBuffer(out, bytes.data(), Count(bytes));
}

// What a reader answers for a value whose reference led nowhere.
Status ReachCode(const ResolvedValue& value) { return value.unreached() ? value.reach() : Status::kOk; }

// The numbers of an array, nested arrays flattened, at most `limit` kept;
// *seen counts them all (up to limit + 1). Elements are taken resolved.
void CollectNumbers(const ResolvedValue& array, size_t limit, std::vector<float>* numbers, size_t* seen, int depth) {
  if (depth > 8) return;  // colours do not nest; a deeper array adds nothing
  for (size_t i = 0; i < array->size(); ++i) {
    // Stops once limit + 1 numbers were seen, which is enough for the caller to tell "too many"
    // from "exactly limit".
    if (*seen > limit) return;
    const ResolvedValue element = array.At(i);
    if (element->IsArray()) {
      CollectNumbers(element, limit, numbers, seen, depth + 1);
    } else if (element->IsNumber()) {
      ++*seen;
      if (numbers->size() < limit) numbers->push_back(FiniteFloat(*element));
    }
  }
}

// Element i as a number; 0 for anything else, as an absent one reads.
float FloatAt(const ResolvedValue& array, size_t i) { return FiniteFloat(*array.At(i)); }

// Fills at most n slots. A shorter array leaves the remaining slots as the caller set them,
// whereas an element that is present but not a number writes 0.
Status ReadFloats(const ResolvedValue& array, float* out, size_t n) {
  if (const Status r = ReachCode(array); !Ok(r)) return r;
  if (!array->IsArray()) return Status::kOk;
  const size_t count = std::min(n, array->size());
  for (size_t i = 0; i < count; ++i) out[i] = FloatAt(array, i);
  return Status::kOk;
}

// Replaces the earlier dash pattern, even when the array holds no numbers. Elements that are not
// numbers are skipped without using a slot, and numbers past kMaxDashCount are dropped.
void ReadDashLengths(const ResolvedValue& array, BorderStyleTD* border) {
  border->dashCount = 0;
  for (size_t i = 0; i < array->size(); ++i) {
    const ResolvedValue element = array.At(i);
    if (!element->IsNumber()) continue;
    if (border->dashCount >= kMaxDashCount) break;
    border->dash[border->dashCount++] = FiniteFloat(*element);
  }
}

}  // namespace

float FiniteFloat(const PdfValue& value) {
  const float f = value.AsFloat();
  return std::isfinite(f) ? f : 0.0f;
}

// A hex string is turned back into digits and decoded by HexTextToBytes with the font, but only
// when the file is known and its encryptState is 0; otherwise its bytes are appended as they are.
// Other strings go through UnescapeUtf16String, which may change the length, hence the trim.
Status ReadFormString(const ResolvedValue& string, ByteBufferTD* out, const FontTD* font) {
  if (const Status r = ReachCode(string); !Ok(r)) return r;
  if (!string->IsString()) return Status::kOk;
  std::string bytes = string->Text();
  if (string->IsHexString()) {
    const FileContextTD* file = string.context();
    if (file == nullptr || file->security.encryptState == 0) {
      // The digits again, so the font's backslash rule applies as for text.
      static const char kDigits[] = "0123456789ABCDEF";
      std::string hex;
      hex.reserve(bytes.size() * 2);
      for (unsigned char c : bytes) {
        hex.push_back(kDigits[c >> 4]);
        hex.push_back(kDigits[c & 15]);
      }
      HexTextToBytes(font, &bytes, hex.data(), Count(hex));
    }
  } else {
    int32_t n = Count(bytes);
    UnescapeUtf16String(&bytes, &n);
    Trim(&bytes, n);
  }
  return Append(out, bytes);
}

// Unlike ReadFormString, this takes hex strings without a font-dependent pass. A mode above 0
// sends the bytes through the file name conversion service, which is not called for an empty
// string; other modes append them directly.
Status ReadStringForObject(const InteractiveReadTD* ctx, const PdfValue& value, ByteBufferTD* out, int mode) {
  if (!value.IsString()) return Status::kOk;
  std::string bytes = value.Text();
  if (!value.IsHexString()) {
    int32_t n = Count(bytes);
    UnescapeUtf16String(&bytes, &n);
    Trim(&bytes, n);
  }
  if (mode > 0) return bytes.empty() ? Status::kOk : ctx->services.convertFileName(ctx->file, bytes, out);
  return Append(out, bytes);
}

Status ReadNameBytes(const PdfValue& value, ByteBufferTD* out) {
  if (!value.IsName()) return Status::kOk;
  return Append(out, value.Text());
}

Status ReadNameText(const PdfValue& value, const ResolvedValue& within, ByteBufferTD* out) {
  if (!value.IsName()) return Status::kOk;
  std::string text = value.Text();
  int32_t n = Count(text);
  const Status r = ConvertObjectTextString(&text, within.context(), &n, "");
  if (!Ok(r)) return r;
  Trim(&text, n);
  // The limit applies to the converted text, not to the name as written. A longer one leaves the
  // output untouched.
  if (n > kMaxNameTextBytes) return Status::kNotApplicable;
  return Append(out, text);
}

Status ReadNameString(const PdfValue& value, std::string* out) {
  out->clear();
  if (!value.IsName()) return Status::kOk;
  *out = value.Text();
  DecodeNameEscapes(*out);
  return Status::kOk;
}

// Mode 1 replaces the output, mode 2 appends to it, and other modes write nothing. An array
// contributes its written text without the outer brackets; a value that is neither string nor
// array gives an empty body, which in mode 1 still replaces the output.
Status ReadDelimitedString(const PdfValue& value, ByteBufferTD* out, int mode) {
  std::string body;
  if (value.IsString()) {
    body = value.Text();
  } else if (value.IsArray()) {
    body = ValueText(value);
    if (body.size() >= 2) body = body.substr(1, body.size() - 2);  // the brackets
  }
  if (mode == 1) {
    // Built in a separate buffer, so a failure before the hand-over leaves the caller's buffer as
    // it was.
    OwnedByteBuffer fresh;
    Status r = ResetByteBuffer(fresh.get(), Count(body) + 1);
    if (Ok(r)) r = AppendByteBuffer(fresh.get(), body.data(), Count(body));
    if (!Ok(r)) return r;
    HandOverByteBuffer(fresh.get(), out);
    return Status::kOk;
  }
  if (mode == 2) return Append(out, body);
  return Status::kOk;
}

// Only a backslash followed by three octal digits is decoded: \101 gives 1*64 + 0*8 + 1 = 65, the
// letter A. Shorter escapes stay as written, and values above 255, such as \777 (511), are removed
// without a replacement.
void DecodeOctalEscapes(std::string* text) {
  std::string out;
  out.reserve(text->size());
  const std::string& s = *text;
  auto octal = [](char c) { return c >= '0' && c <= '7'; };
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && octal(s[i + 1]) && octal(s[i + 2]) && octal(s[i + 3])) {
      const int v = (s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0');
      if (v < 256) out.push_back(static_cast<char>(v));
      i += 3;
      continue;
    }
    out.push_back(s[i]);
  }
  *text = std::move(out);
}

void DecodeSimpleEscapes(std::string* text) {
  std::string out;
  out.reserve(text->size());
  const std::string& s = *text;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char e = s[i + 1];
      const char* from = "\\fnrt";
      const char* to = "\\\f\n\r\t";
      // The two tables run in parallel, so the position found in one picks the byte from the
      // other. The zero check is needed because strchr also matches the terminator. Escapes not
      // listed, such as \(, keep their backslash.
      if (const char* p = std::strchr(from, e); p != nullptr && e != '\0') {
        out.push_back(to[p - from]);
        ++i;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  *text = std::move(out);
}

ObjRefTD ReadObjectRefAt(const PdfValue& value) { return value.IsRef() ? value.AsRef() : ObjRefTD{0, 0}; }

Status ReadRectCallback(const ResolvedValue& array, float* rect4) { return ReadFloats(array, rect4, 4); }

Status ReadMatrixCallback(const ResolvedValue& array, float* matrix6) { return ReadFloats(array, matrix6, 6); }

Status ReadRectArray(const ResolvedValue& array, float* rect4) { return ReadFloats(array, rect4, 4); }

// One number is grey, three are RGB and four are CMYK; any other count leaves rgb unchanged.
Status ReadColorArray(const ResolvedValue& array, float* rgb) {
  if (const Status r = ReachCode(array); !Ok(r)) return r;
  if (!array->IsArray()) return Status::kOk;
  // Past four numbers only the count matters: five say "not a colour".
  std::vector<float> n;
  size_t seen = 0;
  CollectNumbers(array, 5, &n, &seen, 0);
  if (seen == 1) {
    rgb[0] = rgb[1] = rgb[2] = n[0];
  } else if (seen == 3) {
    std::copy(n.begin(), n.begin() + 3, rgb);
  } else if (seen == 4) {
    const float k = n[3];
    // Black is mixed into each ink before inverting: 0.2 0 0 0.5 gives red 1 - (0.2*0.5 + 0.5) =
    // 0.4, and green and blue 0.5. The min keeps oversized sums from going below 0.
    for (int i = 0; i < 3; ++i) rgb[i] = 1.0f - std::min(1.0f, n[i] * (1.0f - k) + k);
  }
  return Status::kOk;
}

Status ReadColorArray(const ResolvedValue& array, ColorValueTD* colour) {
  // Starts from the present colour, so an array that sets nothing writes the same values back.
  float rgb[3] = {colour->red, colour->green, colour->blue};
  const Status r = ReadColorArray(array, rgb);
  colour->red = rgb[0];
  colour->green = rgb[1];
  colour->blue = rgb[2];
  return r;
}

// Any name not listed, an unknown one included, gives 0.
int32_t BorderStyleCode(std::string_view name) {
  if (name == "D") return 1;
  if (name == "B") return 2;
  if (name == "I") return 3;
  if (name == "U") return 4;
  return 0;
}

Status ReadBorderStyleDict(const ResolvedValue& dict, BorderStyleTD* border) {
  if (const Status r = ReachCode(dict); !Ok(r)) return r;
  if (!dict->IsDict()) return Status::kOk;
  const ResolvedValue style = dict.Get("S");
  const ResolvedValue width = dict.Get("W");
  const ResolvedValue dash = dict.Get("D");
  // All three entries are checked before the first write, so an unreachable one leaves the border
  // unchanged.
  for (const ResolvedValue* entry : {&style, &width, &dash}) {
    if (const Status r = ReachCode(*entry); !Ok(r)) return r;
  }
  if (style->IsName()) border->style = BorderStyleCode(style->Text());
  if (width->IsNumber()) border->width = FiniteFloat(*width);
  if (dash->IsArray()) {
    // The first element decides the form: [[3 2] 1] holds lengths 3 and 2 with phase 1, while [3
    // 2] is a plain list of lengths and leaves the phase alone.
    const ResolvedValue lengths = dash.At(0);
    if (lengths->IsArray()) {
      ReadDashLengths(lengths, border);
      if (const ResolvedValue phase = dash.At(1); phase->IsNumber()) border->dashPhase = FiniteFloat(*phase);
    } else {
      ReadDashLengths(dash, border);
    }
  }
  return Status::kOk;
}

// Order is horizontal radius, vertical radius, width, then an optional dash array: [0 0 2 [3 1]]
// sets width 2 and dashes 3 and 1. Missing elements keep their earlier values.
Status ReadBorderArray(const ResolvedValue& array, BorderStyleTD* border) {
  if (const Status r = ReachCode(array); !Ok(r)) return r;
  if (!array->IsArray()) return Status::kOk;
  float* slots[3] = {&border->horizontalRadius, &border->verticalRadius, &border->width};
  for (size_t i = 0; i < 3 && i < array->size(); ++i) *slots[i] = FloatAt(array, i);
  if (const ResolvedValue dash = array.At(3); dash->IsArray()) ReadDashLengths(dash, border);
  return Status::kOk;
}

// Options are appended in array order, and an element that is neither array nor string still adds
// an empty one, so positions match the array. A pair fills export value and display text; a lone
// string fills only the display text. Unlike most readers here, a value that is not an array is
// kSyntax.
Status ReadChoiceOptions(const ResolvedValue& array, std::vector<ChoiceOptionTD>* options, ByteStore* store) {
  if (array.unreached()) return array.reach();
  if (!array->IsArray()) return Status::kSyntax;
  for (const PdfValue& element : array->Items()) {
    options->emplace_back();
    ChoiceOptionTD& entry = options->back();
    const ResolvedValue item = array.Follow(element);
    if (item.unreached()) return item.reach();
    Status r = Status::kOk;
    if (item->IsArray()) {
      r = ReadFormString(item.At(0), &entry.exportValue, nullptr);
      if (Ok(r)) r = ReadFormString(item.At(1), &entry.displayText, nullptr);
    } else if (item->IsString()) {
      r = ReadFormString(item, &entry.displayText, nullptr);
    }
    // Both buffers go to the store before the status is checked, because a failed option stays in
    // the list with whatever was read.
    store->Adopt(&entry.exportValue);
    store->Adopt(&entry.displayText);
    if (!Ok(r)) return r;
  }
  return Status::kOk;
}

// Joins the strings in order, each in parentheses, and skips other elements: an array of a, 5 and
// b gives (a)(b).
Status ReadStringArrayText(const ResolvedValue& array, std::string* out) {
  out->clear();
  if (const Status r = ReachCode(array); !Ok(r)) return r;
  if (!array->IsArray()) return Status::kOk;
  for (size_t i = 0; i < array->size(); ++i) {
    const ResolvedValue element = array.At(i);
    if (!element->IsString()) continue;
    out->append("(").append(element->Text()).append(")");
  }
  return Status::kOk;
}
