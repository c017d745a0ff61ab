#include "content/state_operators.h"
#include "content/text_object.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "content/colour_operators.h"
#include "content/content_operands.h"
#include "content/content_interpreter.h"
#include "content/content_run.h"
#include "graphics/device_color.h"
#include "content/document_link.h"
#include "content/ext_gstate.h"
#include "state/graphics_state.h"
#include "content/inline_image.h"
#include "content/marked_content.h"
#include "content/resource_registry.h"
#include "content/string_operand.h"
#include "content/content_context.h"
#include "object/tokenizer.h"
#include "state/content_budget.h"
#include "text/encoding_lookup.h"
#include "text/font_types.h"
#include "text/text_bytes.h"
#include "text/text_geometry.h"
#include "content/text_show.h"
#include "text/text_strings.h"

namespace {

// Bytes looked at to tell a TJ array from a dash array.
constexpr int32_t kArrayWindow = 40;

// The working run of one text object; whatever it still owns goes back to
// the run buffers on every way out (finished runs took their bytes with them).
class WorkingRun {
 public:
  explicit WorkingRun(RunBufferPoolTD* pool) : pool_(pool) {}
  ~WorkingRun() {
    pool_->Release(&run.text);
    pool_->Release(&run.other);
    pool_->ReleaseFloats(run.trailingBlock, run.glyphEndCount);
  }
  WorkingRun(const WorkingRun&) = delete;
  WorkingRun& operator=(const WorkingRun&) = delete;
  TxtTD run;

 private:
  RunBufferPoolTD* pool_;
};

// The carried array offset starts at 0 in each text object; the outer
// value comes back when it ends.
class CarriedOffsetScope {
 public:
  explicit CarriedOffsetScope(TextObjectStateTD* state) : state_(state), saved_(state->carriedOffset) {
    state_->carriedOffset = 0.0f;
  }
  ~CarriedOffsetScope() { state_->carriedOffset = saved_; }
  CarriedOffsetScope(const CarriedOffsetScope&) = delete;
  CarriedOffsetScope& operator=(const CarriedOffsetScope&) = delete;

 private:
  TextObjectStateTD* state_;
  float saved_;
};

template <size_t N>
void CopyCut(char (&out)[N], const std::string& text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

void ClearOperands(ContentRunTD& content, TextOperandsTD* ops) {
  ops->ClearNumbers();
  ops->ClearName();
  content.page.textObject.pendingBytes.clear();
}

// BMC, BDC and EMC inside a text object: the same nesting as outside. The
// names before an operator are joined: /OC /name reads "OC" and the name,
// the last name's own text kept beside them.
void MarkedContentInText(ContentRunTD& content, const std::string& op, TextOperandsTD* ops) {
  MarkedContentTD& marked = content.interp.marked;
  if (op == "EMC") {
    marked.End();
  } else {
    bool hides = false;
    if (op == "BDC" && ops->count == 0 && ops->nameLength > 2 && std::memcmp(ops->name, "OC", 2) == 0) {
      char last[kTextNameBytes];
      int32_t length = 0;
      UnescapeNameOperand(last, kTextNameBytes, content.page.textObject.pendingBytes.c_str(), &length);
      hides = ops->nameLength == length + 2 &&
              OptionalSectionHides(content.doc, std::string_view(ops->name + 2, static_cast<size_t>(length)));
    }
    marked.Begin(hides);
  }
  ClearOperands(content, ops);
}

// Converter name, language and base name of the font at item->fontIndex;
// the CID ordering stands in for a language the encoding does not give.
void TakeFontNames(ContentContextTD* ctx, TextItemTD* item, FontTD* font) {
  GetFontConverterName(item->converterName, font);
  SetTextLanguage(ctx->text.fonts, item);
  ConvertNameToUtf16Field(ctx->doc, ctx->text, item->baseFontName, std::size(item->baseFontName), font->matchName.c_str());
  if (item->converterName[0] == '\0') CopyCut(item->converterName, font->encodingName);
  if (font->cidFont != nullptr && !font->cidFont->systemInfo.ordering.empty() && item->languageName[0] == '\0') {
    std::string language = font->cidFont->systemInfo.ordering;
    NormalizeLanguageName(&language);
    CopyCut(item->languageName, language);
  }
}

uint8_t StyleBits(const FontTD* font) {
  const std::string& name = font->matchName;
  if (name.empty()) return 0;
  uint8_t bits = 0;
  if (name.find("Bold") != std::string::npos || name.find("Heavy") != std::string::npos) bits |= 0x1;
  if (name.find("Italic") != std::string::npos || name.find("Oblique") != std::string::npos || font->italicAngle < 0)
    bits |= 0x2;
  return bits;
}

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

// The tokens a text object acts on, told apart by one switch.
enum class TextToken : uint8_t {
  kOther, kEndText, kLiteral, kHex, kArray, kArrayEnd,
  kShow,      // Tj TJ ' "
  kState,     // Tc Tf TL Tr Ts Tw Tz
  kPosition,  // Td TD Tm T*
  kColor,     // g G k K gs rg RG sc SC scn SCN cs CS
  kLine,      // d i j J M w
  kConcat, kSave, kRestore, kInlineImage,
  kMarked,    // BMC BDC EMC
};

// Up to three bytes and the length in one word: tokens that differ only
// after a NUL byte keep different keys.
constexpr uint32_t TextKey(const char* text, size_t length) {
  uint32_t key = static_cast<uint32_t>(length) << 24;
  for (size_t i = 0; i < length && i < 3; ++i) key |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * i);
  return key;
}

constexpr uint32_t TextKey(const char* op) {
  size_t length = 0;
  while (op[length] != '\0') ++length;
  return TextKey(op, length);
}

TextToken TextTokenOf(const std::string& token) {
  if (token.size() > 3) return TextToken::kOther;
  switch (TextKey(token.data(), token.size())) {
    case TextKey("ET"): return TextToken::kEndText;
    case TextKey("("): return TextToken::kLiteral;
    case TextKey("<"): return TextToken::kHex;
    case TextKey("["): return TextToken::kArray;
    case TextKey("]"): return TextToken::kArrayEnd;
    case TextKey("Tj"): case TextKey("TJ"): case TextKey("'"): case TextKey("\""): return TextToken::kShow;
    case TextKey("Tc"): case TextKey("Tf"): case TextKey("TL"): case TextKey("Tr"): case TextKey("Ts"):
    case TextKey("Tw"): case TextKey("Tz"): return TextToken::kState;
    case TextKey("Td"): case TextKey("TD"): case TextKey("Tm"): case TextKey("T*"): return TextToken::kPosition;
    case TextKey("g"): case TextKey("G"): case TextKey("k"): case TextKey("K"): case TextKey("gs"):
    case TextKey("rg"): case TextKey("RG"): case TextKey("sc"): case TextKey("SC"): case TextKey("scn"):
    case TextKey("SCN"): case TextKey("cs"): case TextKey("CS"): return TextToken::kColor;
    case TextKey("d"): case TextKey("i"): case TextKey("j"): case TextKey("J"): case TextKey("M"):
    case TextKey("w"): return TextToken::kLine;
    case TextKey("cm"): return TextToken::kConcat;
    case TextKey("q"): return TextToken::kSave;
    case TextKey("Q"): return TextToken::kRestore;
    case TextKey("BI"): return TextToken::kInlineImage;
    case TextKey("BMC"): case TextKey("BDC"): case TextKey("EMC"): return TextToken::kMarked;
    default: return TextToken::kOther;
  }
}

// A number operand, already read, into the next slot.
void PushTextNumber(TextOperandsTD* ops, double value) {
  if (ops->count >= 0 && ops->count < 6) ops->values[ops->count] = ConvertDoubleToFloat(value);
  if (ops->count < INT32_MAX) ops->count += 1;
}

// Where the text array whose elements start at start ends: the position of
// its ']', found in one pass over the bytes. Outside strings every ']' is
// a token of its own, as every '(' is and every '<' not doubled, so the
// first one outside strings closes the array. -1 when the array reaches
// the last byte of the data: it then goes on into the page's next stream.
int32_t FindArrayEnd(const ByteBufferTD& buffer, int32_t start) {
  const char* const data = reinterpret_cast<const char*>(buffer.data);
  const int32_t end = buffer.length;
  int32_t p = start;
  while (p < end) {
    const char c = data[p];
    if (c == ']') return p + 1 < end ? p : -1;
    if (c == '(') {
      p = SkipStringOperand(data, '(', ')', p + 1, end);
    } else if (c == '<') {
      if (p + 1 < end && data[p + 1] == '<') p += 2;
      else p = SkipStringOperand(data, '<', '>', p + 1, end);
    } else {
      ++p;
    }
  }
  return -1;
}

// Reads a literal or hexadecimal string; a string that the end of a page
// stream cuts goes on in the next stream. *cut is set when the content
// ended inside it.
Status ReadTextString(ContentRunTD& content, ByteBufferTD* buffer, int32_t* position, int32_t fontIndex, char open,
                   char close, std::string* bytes, bool* cut) {
  bytes->clear();
  *cut = false;
  std::string part;  // what a later stream adds
  for (bool first = true;; first = false) {
    const int32_t start = *position;
    ReadStringOperand(content.doc->text.fonts, fontIndex, reinterpret_cast<const char*>(buffer->data), open, close,
                      first ? bytes : &part, position, buffer->length);
    if (!first) bytes->append(part);
    if (*position < buffer->length) return Status::kOk;
    if (buffer->length > start && buffer->data[buffer->length - 1] == static_cast<uint8_t>(close)) return Status::kOk;
    // At the end of the data: the page's next stream may hold the rest.
    const int32_t loads = content.page.contentLoads;
    std::string probe;
    const Status r = ReadContentToken(content, buffer, position, probe);
    if (!Ok(r)) return r;
    if (content.page.contentLoads == loads) {
      *cut = true;
      return Status::kOk;
    }
    *position = 0;
  }
}

// A string or array operand (state 1 literal, 2 hexadecimal, 3 array).
// *ended: the content ended inside it and the text object ends.
Status ReadTextOperand(ContentRunTD& content, ByteBufferTD* buffer, int32_t* position, TxtTD* run, int32_t* state,
                    bool* ended) {
  TextObjectStateTD& text = content.page.textObject;
  *ended = false;
  const int32_t start = *position;
  bool cut = false;
  Status r = Status::kOk;
  if (*state == 1 || *state == 2) {
    if (run->item.fontIndex == -1) run->item.fontIndex = content.State().fontIndex;
    std::string& bytes = content.doc->text.scratch.operand;
    r = ReadTextString(content, buffer, position, run->item.fontIndex, *state == 1 ? '(' : '<', *state == 1 ? ')' : '>',
                       &bytes, &cut);
    if (!Ok(r)) return r;
    if (*state == 1) {
      r = SetTextRunBytes(content.doc->text.runBuffers, run, bytes);
    } else {
      PadHexDigits(&bytes);
      const FontTD* font = content.doc->text.fonts.At(run->item.fontIndex);
      if (font != nullptr) {
        std::string& decoded = content.doc->text.scratch.hexBytes;
        HexTextToBytes(font, &decoded, bytes.data(), static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX)));
        r = SetTextRunBytes(content.doc->text.runBuffers, run, decoded);
      }
    }
  } else {
    const int32_t window = std::min(kArrayWindow, buffer->length - start);
    if (window <= 0) {
      cut = true;
    } else if (!IsNumericText(reinterpret_cast<const char*>(buffer->data) + start, window)) {
      // Not a text array (a dash array): its tokens are read one by one.
      *state = 0;
      text.pendingOperand = 0;
      return Status::kOk;
    } else {
      const int32_t loads = content.page.contentLoads;
      int32_t close = FindArrayEnd(*buffer, start);
      if (close >= 0) {
        *position = close + 1;
      } else {
        // Its tokens are passed over to find where it ends, loading the
        // page's next stream when the data ends first.
        close = start;
        ContentTokenShapeTD token;
        for (;;) {
          r = PassContentTokenAt(content, buffer, position, &token, &close);
          if (!Ok(r)) return r;
          if (token.length == 0) return Status::kState;  // the array ran past the data
          if (token.length != 1) continue;
          if (token.first == ']') break;
          if (token.first == '(' || token.first == '<') {
            const char open = static_cast<char>(token.first);
            *position = SkipStringOperand(reinterpret_cast<const char*>(buffer->data), open,
                                          open == '(' ? ')' : '>', *position, buffer->length);
          }
        }
      }
      // When the next stream replaced the data, the array's text is taken
      // from the new data's start.
      const int32_t from = content.page.contentLoads != loads ? 0 : start;
      const int32_t to = std::max(from, std::min(close, buffer->length));
      r = SetTextRunBytes(
          content.doc->text.runBuffers, run,
          std::string_view(reinterpret_cast<const char*>(buffer->data) + from, static_cast<size_t>(to - from)));
    }
  }
  if (!Ok(r)) return r;
  if (!cut) {
    *state = 0;
    text.pendingOperand = 0;
    text.pendingBytes.clear();
    return Status::kOk;
  }
  // The content ended inside the operand: kept for the next text object.
  const int32_t from = std::clamp(start, 0, buffer->length);
  text.pendingBytes.assign(reinterpret_cast<const char*>(buffer->data) + from,
                           static_cast<size_t>(buffer->length - from));
  *ended = true;
  return Status::kOk;
}

// Whether a show operator may run; a run whose font was lost by a failed
// Tf takes the graphics state's font lazily. False skips the operator.
bool PassShowGuard(ContentRunTD& content, TxtTD* run) {
  TextItemTD& item = run->item;
  if (item.fontIndex < 0) {
    const int32_t stateFont = content.State().fontIndex;
    if (item.displayFontName[0] != 0 || stateFont < 0) return false;
    item.converterName[0] = '\0';
    item.languageName[0] = '\0';
    item.fontIndex = stateFont;
    FontTD* font = content.doc->text.fonts.At(stateFont);
    if (font != nullptr) TakeFontNames(content.doc, &item, font);
  }
  SetTextLanguage(content.doc->text.fonts, &item);
  item.textObject = content.page.textObjectCount;
  return content.doc->text.fonts.At(item.fontIndex) != nullptr;
}

}  // namespace

void BeginTextObject(ContentRunTD& content, TxtTD* run) {
  TextItemTD& item = run->item;
  GraphicsStateTD* state = &content.State();
  item.displayFontName[0] = 0;
  item.style = 0;
  item.decoration = 0;
  item.leading = 0.0f;
  item.renderingMode = 0;
  item.rise = 0.0f;
  if (content.page.textRuns.empty()) {
    item.strokeColor.red = item.strokeColor.green = item.strokeColor.blue = 0.0f;
    item.fillColor.red = item.fillColor.green = item.fillColor.blue = 0.0f;
  }
  item.knockout = state->textKnockout;
  item.strokeAlpha = state->strokeAlpha;
  item.fillAlpha = state->fillAlpha;
  run->trailingWord = 1;
  item.horizontalScaling = 100.0f;
  item.lineCap = state->lineCap;
  item.lineJoin = state->lineJoin;
  item.miterLimit = state->miterLimit;
  item.vertical = 0;
  item.advance = 0.0f;
  item.charSpacing = 0.0f;
  item.wordSpacing = 0.0f;
  item.originX = item.originY = 0.0f;
  item.textMatrix = MatrixTD{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
  if (state->fontName[0] != '\0') {
    ConvertNameToUtf16Field(content.doc->doc, content.doc->text, item.baseFontName, std::size(item.baseFontName), state->fontName);
    if (state->fontIndex >= 0) {
      item.fontIndex = state->fontIndex;
      item.fontSize = state->fontSize;
    }
    // The page's latest run in the same font lends its names and spacing.
    const auto& runs = content.page.textRuns;
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
      if (*it == nullptr || (*it)->item.fontIndex != state->fontIndex) continue;
      const PageRunItemTD& earlier = (*it)->item;
      const TextItemTD& look = content.page.runStore.LookOf(earlier).shared;
      item.fontIndex = earlier.fontIndex;
      std::memcpy(item.displayFontName, look.displayFontName, sizeof item.displayFontName);
      item.style = earlier.style;
      item.strokeColor = look.strokeColor;
      std::memcpy(item.converterName, look.converterName, sizeof item.converterName);
      std::memcpy(item.languageName, look.languageName, sizeof item.languageName);
      item.fontSize = earlier.fontSize;
      item.charSpacing = earlier.charSpacing;
      item.wordSpacing = earlier.wordSpacing;
      break;
    }
  }
  item.strokeColor = state->strokeColor;
  item.fillColor = state->fillColor;
}

Status SetTextStateInText(ContentRunTD& content, TextItemTD* item, const std::string& op, TextOperandsTD* ops) {
  GraphicsStateTD* state = &content.State();
  Status r = Status::kOk;
  if (ops->count != 1) {
    r = Status::kOperandCount;
  } else if (op == "Tf") {
    FontTD* font = nullptr;
    int32_t index = -1;
    if (ops->nameLength > 0) FindFontResource(content.doc, ops->name, InterpreterPageNumber(content.doc), &font, &index);
    if (font == nullptr || index < 0) {
      item->fontIndex = -1;
      r = Status::kOperandCount;
    } else {
      item->vertical = 0;
      item->converterName[0] = '\0';
      item->languageName[0] = '\0';
      item->style = StyleBits(font);
      item->displayFontName[0] = 0;
      item->baseFontName[0] = 0;
      item->fontIndex = index;
      TakeFontNames(content.doc, item, font);
      if (!font->matchName.empty()) CopyCut(state->fontName, font->matchName);
      state->fontIndex = index;
      state->fontSize = ops->values[0];
    }
  } else {
    const float v = ops->values[0];
    if (op == "Tc") state->charSpacing = v;
    else if (op == "Tw") state->wordSpacing = v;
    else if (op == "Tz") state->horizontalScaling = v;
    else if (op == "Ts") state->textRise = v;
    else if (op == "Tr") state->renderingMode = static_cast<int32_t>(std::clamp(v, -2147483648.0f, 2147483520.0f));
    else if (op == "TL") state->leading = -v;  // held as the offset T* applies
  }
  ClearOperands(content, ops);
  return r;
}

Status PositionTextOperator(ContentRunTD& content, TextItemTD* item, const std::string& op, TextOperandsTD* ops) {
  GraphicsStateTD* state = &content.State();
  Status r = Status::kOk;
  const float* v = ops->values;
  if (op == "T*" && ops->count == 0) {
    TranslateMatrix(&item->textMatrix, 0.0f, state->leading);
  } else if (op == "Td" && ops->count == 2) {
    TranslateMatrix(&item->textMatrix, v[0], v[1]);
  } else if (op == "TD" && ops->count == 2) {
    TranslateMatrix(&item->textMatrix, v[0], v[1]);
    state->leading = v[1];
  } else if (op == "Tm" && ops->count == 6) {
    item->textMatrix = MatrixTD{v[0], v[1], v[2], v[3], v[4], v[5]};
  } else {
    r = Status::kOperandCount;
  }
  ClearOperands(content, ops);
  return r;
}

void SetLineStateInText(ContentRunTD& content, TextItemTD* item, const std::string& op, TextOperandsTD* ops) {
  GraphicsStateTD* state = &content.State();
  const float v = ops->values[0];
  if (op == "d" && ops->count > 0) {
    ClearDashPattern(&state->dash);
    const int32_t n = std::min(ops->count - 1, 6);
    for (int32_t i = 0; i < n; ++i) state->dash.lengths[i] = ops->values[i];
    state->dash.count = n;
    // With seven or more operands the phase was not kept: 0.
    state->dash.phase = ops->count <= 6 ? ops->values[ops->count - 1] : 0.0f;
  } else if (ops->count == 1) {
    if (op == "j") state->lineJoin = static_cast<int32_t>(std::clamp(v, -2147483648.0f, 2147483520.0f));
    if (op == "J") state->lineCap = static_cast<int32_t>(std::clamp(v, -2147483648.0f, 2147483520.0f));
    if (op == "M") state->miterLimit = v;
    if (op == "w") {
      state->lineWidth = v;
      item->lineWidth = v;
    }
  }
  ClearOperands(content, ops);
}

Status SetColorInText(ContentRunTD& content, TextItemTD* item, const std::string& op, TextOperandsTD* ops,
                   ByteBufferTD* buffer, int32_t* position) {
  if (op == "gs") {
    ApplyExtGState(content, ops->name);
    ClearOperands(content, ops);
    return Status::kOk;
  }
  GraphicsStateTD* state = &content.State();
  const bool stroke = op[0] >= 'A' && op[0] <= 'Z';
  ColorValueTD* target = stroke ? &state->strokeColor : &state->fillColor;
  char* spaceName = stroke ? state->strokeColorSpace : state->fillColorSpace;
  const size_t spaceSize = sizeof state->fillColorSpace;
  float values[6] = {};
  const int32_t n = std::min(ops->count, 6);
  for (int32_t i = 0; i < n; ++i) values[i] = ops->values[i];
  // The same handling as outside text objects: device operators directly,
  // named spaces through the colour unit (cs and CS look ahead for the colour).
  const char lower = static_cast<char>(op[0] | 0x20);
  const bool device = op.size() <= 2 && (lower == 'r' || lower == 'g' || lower == 'k' || lower == 'c');
  Status r = Status::kOk;
  if (n > 0 && device) {
    for (int32_t i = 0; i < n; ++i) values[i] = std::clamp(values[i], 0.0f, 1.0f);
    MakeDeviceColor(content.doc->colour, target, values, n, 1);
    const char* deviceName = lower == 'r' ? "DeviceRGB" : lower == 'k' ? "DeviceCMYK" : lower == 'g' ? "DeviceGray" : nullptr;
    if (deviceName != nullptr) {
      std::strncpy(spaceName, deviceName, spaceSize - 1);
      spaceName[spaceSize - 1] = '\0';
    }
    ops->ClearName();
  } else if (n > 0) {
    r = ApplyColorOperator(content, buffer, op.c_str(), ops->name, values, n, position);
  } else if (op != "scn" && op != "SCN") {
    char before[kTextNameBytes];
    std::memcpy(before, ops->name, sizeof before);
    r = ApplyColorOperator(content, buffer, op.c_str(), ops->name, nullptr, 0, position);
    state = &content.State();
    target = stroke ? &state->strokeColor : &state->fillColor;
    spaceName = stroke ? state->strokeColorSpace : state->fillColorSpace;
    if (before[0] != '\0') {
      std::strncpy(spaceName, before, spaceSize - 1);
      spaceName[spaceSize - 1] = '\0';
    }
  }
  if (Ok(r) && ops->name[0] != '\0') ResolveColorSpaceName(content.doc, target, ops->name);
  item->fillColor = state->fillColor;
  item->strokeColor = state->strokeColor;
  ClearOperands(content, ops);
  return r;
}

void PushTextOperand(ContentRunTD& content, TextOperandsTD* ops, const std::string& token, int32_t isName) {
  if (isName == 0) {
    if (ops->count >= 0 && ops->count < 6) ops->values[ops->count] = OperandFloat(token.c_str());
    if (ops->count < INT32_MAX) ops->count += 1;
    return;
  }
  int32_t written = 0;
  const int32_t room = kTextNameBytes - ops->nameLength;
  if (room > 1) {
    UnescapeNameOperand(ops->name + ops->nameLength, room, token.c_str(), &written);
    ops->nameLength += written;
  }
  content.page.textObject.pendingBytes.assign(token, 0, std::min<size_t>(token.size(), kTextNameBytes));
}

bool UnescapeNameOperand(char* destination, int32_t capacity, const char* source, int32_t* written) {
  *written = 0;
  if (destination == nullptr || capacity < 1) return false;
  int32_t out = 0;
  bool wellFormed = true;
  for (const char* p = source; p != nullptr && *p != '\0' && out < capacity - 1; ++p) {
    if (*p != '\\') {
      destination[out++] = *p;
      continue;
    }
    const char e = p[1];
    char decoded = 0;
    switch (e) {
      case 'n': decoded = '\n'; break;
      case 'r': decoded = '\r'; break;
      case 't': decoded = '\t'; break;
      case 'b': decoded = '\b'; break;
      case 'f': decoded = '\f'; break;
      case '\\': case '(': case ')': decoded = e; break;
      default:
        if (!IsOctalDigit(e)) {
          wellFormed = false;  // a bad escape, or a backslash at the end
          break;
        }
        {
          int value = 0;
          int digits = 0;
          while (digits < 3 && IsOctalDigit(p[1 + digits])) value = value * 8 + (p[1 + digits++] - '0');
          destination[out++] = static_cast<char>(value & 0xFF);
          p += digits;
        }
        continue;
    }
    if (!wellFormed) break;
    destination[out++] = decoded;
    ++p;
  }
  destination[out] = '\0';
  *written = out;
  return wellFormed;
}

bool IsNumericText(const char* text, int32_t length) {
  if (text == nullptr) return false;
  const int32_t n = length > 0 ? length : 1;
  for (int32_t i = 0; i < n; ++i) {
    const char c = text[i];
    if ((c >= '0' && c <= '9') || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '+' || c == '-' || c == '.')
      continue;
    return c == '(' || c == '<';
  }
  return true;
}

Status InterpretTextObject(ContentRunTD& content, ByteBufferTD* buffer, int32_t* position) {
  TextObjectStateTD& text = content.page.textObject;
  CarriedOffsetScope carried(&text);
  TextOperandsTD ops;
  if (!text.pendingBytes.empty()) {
    const size_t n = std::min(text.pendingBytes.size(), static_cast<size_t>(kTextNameBytes - 1));
    std::memcpy(ops.name, text.pendingBytes.data(), n);
    ops.name[n] = '\0';
    ops.nameLength = static_cast<int32_t>(n);
    text.pendingBytes.clear();
  }
  int32_t stringState = text.pendingOperand;
  text.runContinued = 0;
  WorkingRun working(&content.doc->text.runBuffers);
  TxtTD* run = &working.run;
  BeginTextObject(content, run);

  std::string token;
  for (;;) {
    if (stringState != 0) {
      bool ended = false;
      const Status r = ReadTextOperand(content, buffer, position, run, &stringState, &ended);
      if (!Ok(r)) return r;
      if (ended) return Status::kOk;
      continue;
    }
    // A spent page bound ends the text object here, as it ends the content
    // outside one at its next operator.
    if (ContentBudgetSpent(content.budget)) return Status::kOk;
    const Status t = ReadContentToken(content, buffer, position, token);
    if (!Ok(t)) return t;
    if (token.empty() || token.size() >= static_cast<size_t>(kMaxContentToken)) return Status::kOk;

    Status r = Status::kOk;
    double number = 0.0;
    if (ReadContentNumber(token, &number)) {
      PushTextNumber(&ops, number);
      continue;
    }
    if (token[0] == '/') {
      PushTextOperand(content, &ops, token.substr(1), 1);
      continue;
    }
    switch (TextTokenOf(token)) {
      case TextToken::kEndText:
        return Status::kOk;
      case TextToken::kLiteral:
      case TextToken::kHex:
      case TextToken::kArray:
        stringState = token == "(" ? 1 : token == "<" ? 2 : 3;
        text.pendingOperand = stringState;
        break;
      case TextToken::kArrayEnd:
        break;  // the end of an array whose tokens were read one by one
      case TextToken::kShow:
        if (PassShowGuard(content, run)) {
          r = ShowTextOperator(content.doc, run, token, &ops);
        } else {
          content.doc->text.runBuffers.Release(&run->text);
          ClearOperands(content, &ops);
        }
        break;
      case TextToken::kState:
        static_cast<void>(SetTextStateInText(content, &run->item, token, &ops));
        break;
      case TextToken::kPosition:
        run->words[2] |= kRunRepositioned;
        r = PositionTextOperator(content, &run->item, token, &ops);
        break;
      case TextToken::kColor:
        r = SetColorInText(content, &run->item, token, &ops, buffer, position);
        break;
      case TextToken::kLine:
        SetLineStateInText(content, &run->item, token, &ops);
        break;
      case TextToken::kConcat:
        r = HandleConcatMatrixValues(content, &content.State().ctm, ops.values, std::min(ops.count, 6));
        ClearOperands(content, &ops);
        break;
      case TextToken::kSave:
        r = HandleSaveStateOperator(content);
        break;
      case TextToken::kRestore:
        r = HandleRestoreStateOperator(content);
        break;
      case TextToken::kInlineImage:
        r = InterpretInlineImage(content, buffer, position);
        ClearOperands(content, &ops);
        break;
      case TextToken::kMarked:
        MarkedContentInText(content, token, &ops);
        break;
      case TextToken::kOther:
        ClearOperands(content, &ops);
        break;
    }
    if (!Ok(r)) return r;
  }
}
