#include "object/text_string_convert.h"

#include "object/file_context.h"

int ConvertObjectTextString(std::string* text, FileContextTD* ctx, int32_t* n, const char* targetEncoding) {
  if (text == nullptr || ctx == nullptr || n == nullptr || *n < 1) return 0;
  if (ctx->services.convertTextString == nullptr) return 0;
  return ctx->services.convertTextString(ctx, text, n, targetEncoding);
}
