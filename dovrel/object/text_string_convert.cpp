/*
 * Checks, then delegates: a null argument, a count below 1 or no converter all count as success,
 * text untouched.
 */
#include "object/text_string_convert.h"

#include "object/file_context.h"

Status ConvertObjectTextString(std::string* text, FileContextTD* ctx, int32_t* n, const char* targetEncoding) {
  if (text == nullptr || ctx == nullptr || n == nullptr || *n < 1) return Status::kOk;
  if (ctx->services.convertTextString == nullptr) return Status::kOk;
  return ctx->services.convertTextString(ctx, text, n, targetEncoding);
}
