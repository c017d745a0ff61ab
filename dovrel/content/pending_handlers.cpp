#include "content/pending_handlers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "bytes/char_class.h"
#include "content/content_interpreter.h"
#include "content/graphics_state.h"
#include "content/string_operand.h"
#include "document/doc_context.h"



namespace {

// Offset of the first "EI" from `from` that stands alone (white space before
// it, white space, a delimiter or the end after it); the end when none.
int32_t FindEndOfImage(const ByteBufferTD* buffer, int32_t from) {
  const uint8_t* d = buffer->data;
  const int32_t end = buffer->length;
  for (int32_t p = from < 0 ? 0 : from; p + 1 < end; ++p) {
    if (d[p] != 'E' || d[p + 1] != 'I') continue;
    if (p > 0 && !IsContentWhite(d[p - 1])) continue;
    if (p + 2 < end && !IsContentWhite(d[p + 2]) && !IsDelimiterOrSlash(d[p + 2])) continue;
    return p;
  }
  return end;
}

}  // namespace

int ScanInlineImage(DocContextTD* ctx, ByteBufferTD* buffer, int32_t* position) {
  int64_t width = 0;
  int64_t height = 0;
  int64_t bits = 8;
  int64_t components = 3;
  bool filtered = false;
  std::string token;
  std::string value;
  for (;;) {
    int r = ReadContentToken(ctx, buffer, position, token);
    if (r != PDF_OK) return r;
    if (token.empty() || token == "ID") break;
    if (token.size() < 2 || token[0] != '/') continue;
    const std::string key = token.substr(1);
    const bool isWidth = key == "W" || key == "Width";
    const bool isHeight = key == "H" || key == "Height";
    const bool isBits = key == "BPC" || key == "BitsPerComponent";
    const bool isSpace = key == "CS" || key == "ColorSpace";
    const bool isFilter = key == "F" || key == "Filter";
    const bool isMask = key == "IM" || key == "ImageMask";
    if (!isWidth && !isHeight && !isBits && !isSpace && !isFilter && !isMask) continue;
    r = ReadContentToken(ctx, buffer, position, value);
    if (r != PDF_OK) return r;
    if (value.empty()) break;
    if (value == "ID") break;
    if (isWidth) width = OperandInt(value.c_str());
    if (isHeight) height = OperandInt(value.c_str());
    if (isBits) bits = OperandInt(value.c_str());
    if (isSpace) {
      if (value == "/DeviceCMYK" || value == "/CMYK") components = 4;
      else if (value == "/DeviceRGB" || value == "/RGB") components = 3;
      else if (value == "/G" || value == "/DeviceGray") components = 1;
    }
    if (isFilter) filtered = true;
    if (isMask && value == "true") {
      components = 1;
      bits = 1;
    }
  }
  if (*position >= buffer->length) return PDF_OK;
  if (!filtered && width > 0 && height > 0 && bits > 0 && width <= 1000000 && height <= 1000000 && bits <= 32) {
    // Unfiltered data has a known size: take the "EI" right after it when it is there.
    const int64_t rowBits = width * components * bits;
    const int64_t size = (rowBits + 7) / 8 * height;
    if (size < buffer->length - static_cast<int64_t>(*position)) {
      int32_t p = *position + static_cast<int32_t>(size);
      while (p < buffer->length && IsContentWhite(buffer->data[p])) ++p;
      const uint8_t* d = buffer->data;
      const int32_t end = buffer->length;
      if (p + 1 < end && d[p] == 'E' && d[p + 1] == 'I' &&
          (p + 2 >= end || IsContentWhite(d[p + 2]) || IsDelimiterOrSlash(d[p + 2]))) {
        *position = p;
        return PDF_OK;
      }
    }
  }
  *position = FindEndOfImage(buffer, *position);
  return PDF_OK;
}

int ReadInlineImage(DocContextTD*, ByteBufferTD*, MatrixTD) { return PDF_OK; }

int ReadShadingResources(DocContextTD*, const PdfValue&, const ObjRefTD&) { return PDF_OK; }
int ReadTilingPattern(DocContextTD*, const ObjRefTD*) { return PDF_OK; }
int32_t LastTilingPatternType(const DocContextTD*) { return 0; }

int32_t FindShadingForName(DocContextTD*, const char*, int32_t) { return -1; }
