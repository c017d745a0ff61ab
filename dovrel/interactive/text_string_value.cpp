/*
 * Turns a string value into a heap block in the requested encoding: unescape, convert, then
 * allocate, with the outputs set last so that a failure leaves them untouched.
 */
#include "interactive/text_string_value.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dovrel/pdf_result.h>

#include "object/file_context.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "bytes/status.h"
#include "object/string_unescape.h"
#include "object/text_string_convert.h"

Status ReadTextStringValue(const ResolvedValue& string, const char* targetEncoding, uint8_t** out, int32_t* length) {
  if (*out != nullptr) return Status::kOk;  // the first text stands
  if (string.unreached()) return string.reach();
  std::string text = string->IsString() ? string->Text() : std::string();
  int32_t n = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX - 1));
  UnescapeUtf16String(&text, &n);
  const Status r = ConvertObjectTextString(&text, string.context(), &n, targetEncoding);
  if (!Ok(r)) return r;
  // The converter reports its length apart from the string, so the copy is bounded by both: for a
  // 10-byte text, -1 becomes 0 and 12 becomes 10.
  n = static_cast<int32_t>(std::clamp<int64_t>(n, 0, static_cast<int64_t>(text.size())));
  // The extra byte stays zero as terminator.
  void* block = std::calloc(static_cast<size_t>(n) + 1, 1);
  if (block == nullptr) return Status::kNoMemory;
  if (n > 0) std::memcpy(block, text.data(), static_cast<size_t>(n));
  *out = static_cast<uint8_t*>(block);
  *length = n;
  return Status::kOk;
}
