#include "interactive/default_appearance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <string>

#include <dovrel/pdf_result.h>

#include "interactive/interactive_reading.h"
#include "interactive/interactive_types.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "bytes/status.h"
#include "object/tokenizer.h"
#include "text/encoding_lookup.h"
#include "text/font_types.h"
#include "text/standard_fonts.h"
#include "text/page_run.h"
#include "text/text_run_store.h"
#include "text/text_tables.h"
#include "text/text_strings.h"

namespace {

// Longest font name a DA may give.
constexpr size_t kMaxDANameBytes = 1024;
// A field string is taken into an area of this size (its last byte the
// terminator) and comes back at most kFieldStringKept bytes long.
constexpr int32_t kFieldStringArea = 1024;
constexpr int32_t kFieldStringKept = 127;

// Bytes of a buffer as a string (empty for none).
std::string BufferBytes(const ByteBufferTD& buffer) {
  if (buffer.data == nullptr || buffer.length <= 0) return std::string();
  return std::string(reinterpret_cast<const char*>(buffer.data), static_cast<size_t>(buffer.length));
}

// Fills a scratch run's names before it is decoded.
using RunSetup = void (*)(const InteractiveReadTD* ctx, const FontTD& font, TextItemTD* item);

// Decodes bytes as one text run in the font at fontIndex would be: the
// run is made in the page's run store (which drops it at page end) and its
// buffers are released here. *out receives the decoded bytes. kOk or
// kNoMemory.
Status DecodeAsRun(const InteractiveReadTD* ctx, const std::string& bytes, int32_t fontIndex, RunSetup setup,
                   std::string* out) {
  out->clear();
  const FontTD* font = ctx->text.fonts.At(fontIndex);
  if (font == nullptr || bytes.empty()) return Status::kOk;
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 4 - 2)) return Status::kNoMemory;
  TxtTD scratch{};
  scratch.item.fontIndex = fontIndex;
  setup(ctx, *font, &scratch.item);
  OwnedByteBuffer text;  // the run owns these bytes once it is made
  if (!Ok(ResetByteBuffer(text.get(), static_cast<int32_t>(bytes.size()) + 1)) ||
      !Ok(AppendByteBuffer(text.get(), bytes.data(), static_cast<int32_t>(bytes.size())))) {
    return Status::kNoMemory;
  }
  scratch.text = *text.get();
  PageRunTD* run = ctx->page.runStore.MakeFrom(scratch);
  if (run == nullptr) return Status::kNoMemory;
  (void)text.Release();
  const int r = ToPdfResult(ctx->services.decodeTextRun(ctx->file, run));
  if (r == 0 || r == 1) *out = BufferBytes(run->text);
  ctx->text.runBuffers.Release(&run->text);
  ctx->text.runBuffers.Release(&run->other);
  ctx->text.runBuffers.ReleaseFloats(run->trailingBlock, run->glyphEndCount);
  *run = PageRunTD{};  // the store keeps the emptied record until page end
  return r == PDF_ERR_NOMEMORY ? Status::kNoMemory : Status::kOk;
}

// Copies the identity code table, then the glyph codes a Differences array
// gives, into table. Codes outside 0..255 name nothing here.
void ApplyDifferences(const PdfValue& differences, uint8_t* table) {
  for (int32_t c = 0; c < 256; ++c) table[c] = static_cast<uint8_t>(c);
  bool started = false;
  int64_t code = 0;
  for (const PdfValue& item : differences.Items()) {
    if (item.IsNumber()) {
      code = item.AsInt64();
      started = true;
    } else if (item.IsName()) {
      if (!started) continue;  // a name before the first code names no code
      bool known = false;
      const uint8_t mapped = GlyphCodeForName(item.Text(), &known);
      if (known && code >= 0 && code < 256) table[code] = mapped;
      if (code < std::numeric_limits<int64_t>::max()) ++code;
    }
  }
}

// The PDFDocEncoding entry of a DR Encoding: its Differences go to the
// first DR font. Nothing while no DR font has been read.
Status ReadDRFontDifferences(const InteractiveReadTD* ctx, const ResolvedValue& dict) {
  AcroFormTD& form = ctx->interactive.acroForm;
  if (form.firstDrFont >= form.endDrFonts || !dict->IsDict()) return Status::kOk;
  FontTD* first = ctx->text.fonts.At(form.firstDrFont);
  if (first == nullptr) return Status::kOk;
  // A Type other than Encoding makes the dictionary no encoding.
  if (dict.Has("Type") && !dict.Get("Type")->IsName("Encoding")) {
    return Status::kSyntax;
  }
  const ResolvedValue differences = dict.GetArray("Differences");
  if (differences->IsArray()) ApplyDifferences(*differences, first->codeTable);
  return Status::kOk;
}

Status ReadDREncoding(const InteractiveReadTD* ctx, const ResolvedValue& dict) {
  return ReadDRFontDifferences(ctx, dict.GetDict("PDFDocEncoding"));
}

// The scratch font that carries a DR encoding: it is freed with the read
// unless it was left in the document's font list.
class ScratchFont {
 public:
  ScratchFont() : owned_(new (std::nothrow) FontTD), font_(owned_.get()) {}
  ScratchFont(const ScratchFont&) = delete;
  ScratchFont& operator=(const ScratchFont&) = delete;

  FontTD* get() const { return font_; }
  Status Append(const InteractiveReadTD* ctx) {
    ctx->text.fonts.push_back(std::move(owned_));
    return Status::kOk;
  }
  // Takes it back out of the list.
  void Remove(const InteractiveReadTD* ctx) {
    if (owned_ == nullptr) owned_ = ctx->text.fonts.Take(font_);
  }

 private:
  std::unique_ptr<FontTD> owned_;
  FontTD* font_;
};

int32_t FontCount(const InteractiveReadTD* ctx) {
  return static_cast<int32_t>(std::min<size_t>(ctx->text.fonts.size(), std::numeric_limits<int32_t>::max()));
}

void RunWithConverter(const InteractiveReadTD* ctx, const FontTD& font, TextItemTD* item) {
  // The lookup may set the font's vertical field, as reading a run would.
  FontTD* named = const_cast<FontTD*>(&font);
  if (GetCMapConverterName(item->converterName, font.encodingName, named) == 0 &&
      item->converterName[0] == '\0') {
    const size_t n = std::min(font.encodingName.size(), sizeof(item->converterName) - 1);
    std::memcpy(item->converterName, font.encodingName.data(), n);
    item->converterName[n] = '\0';
  }
  SetTextLanguage(ctx->text.fonts, item);
  ctx->services.convertFontName(ctx->file, item->displayFontName, std::size(item->displayFontName),
                                font.matchName.c_str());
}

// The font a field text is converted through. The converters hand back
// the output encoding, so the text is not decoded through the font a
// second time. A field text that no CMap encodes is a text string
// (PDFDocEncoding, or UTF-16 after its mark): the converters read it so
// only for a font that decodes through a code table, which *textString is
// made to be.
const FontTD* ConversionFont(const FontTD* font, FontTD* textString) {
  if (font != nullptr && font->decoding == FONT_DECODING_CMAP) return font;
  textString->decoding = FONT_DECODING_CODE_TABLE;
  return textString;
}

}  // namespace

Status ParseDefaultAppearance(const InteractiveReadTD*, const PdfValue& value, DefaultAppearanceTD* out) {
  if (out == nullptr || !value.IsString()) return Status::kOk;
  const std::string& text = value.Text();
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t end = static_cast<int32_t>(std::min<size_t>(text.size(), std::numeric_limits<int32_t>::max()));
  float slots[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  int32_t pending = 0;
  std::string token;
  int32_t position = 0;
  while (position < end) {
    const int32_t before = position;
    ReadBufferToken(bytes, &position, end, token);
    if (token.empty() || position <= before) break;
    // A string that lost its closing parenthesis ends at the dictionary
    // or object that follows it.
    if (token == ")" || token == ">>" || token == "endobj" || token == "obj") break;
    if (token == "Tf") {
      out->fontSize = slots[0] != 0.0f ? slots[0] : 12.0f;
    } else if (token == "Tc" || token == "Tz") {
    } else if (token == "rg" || token == "RG") {
      out->textColor.red = slots[0];
      out->textColor.green = slots[1];
      out->textColor.blue = slots[2];
    } else if (token == "g" || token == "G") {
      out->textColor.red = out->textColor.green = out->textColor.blue = slots[0];
    } else if (IsNumberToken(token)) {
      if (pending == 4) return Status::kSyntax;
      const float number = static_cast<float>(std::atof(token.c_str()));
      slots[pending++] = std::isfinite(number) ? number : 0.0f;
      continue;
    } else {
      // A name operand, or an operator this reader does not know.
      if (token.size() > kMaxDANameBytes) return Status::kNotApplicable;
      out->fontName = token;
      continue;
    }
    pending = 0;
  }
  return Status::kOk;
}

Status FindDAFont(const FontListTD& fonts, DefaultAppearanceTD* da) {
  if (da == nullptr) return Status::kNoFont;
  da->fontIndex = -1;
  const std::string& name = da->fontName;
  for (size_t i = 0; i < fonts.size() && !name.empty(); ++i) {
    const FontTD* font = fonts[i];
    if (font == nullptr) continue;
    if ((!font->resourceName.empty() && font->resourceName == name) ||
        (!font->matchName.empty() && font->matchName == name)) {
      da->fontIndex = static_cast<int32_t>(i);
      return Status::kOk;
    }
  }
  if (name.empty()) return Status::kNoFont;
  // An abbreviation ("Helv", "ZaDb") whose letters stand in this order in a
  // standard font's name.
  const size_t standard = std::min(fonts.size(), kStandardFontCount);
  for (size_t i = 0; i < standard; ++i) {
    if (fonts[i] == nullptr) continue;
    size_t matched = 0;
    for (const char c : fonts[i]->matchName) {
      if (c == name[matched] && ++matched == name.size()) break;
    }
    if (matched == name.size()) {
      da->fontIndex = static_cast<int32_t>(i);
      return Status::kOk;
    }
  }
  return Status::kNoFont;
}

Status ReadDRResources(const InteractiveReadTD* ctx, const PdfValue& value) {
  const ResolvedValue dr = Resolve(ctx->file, value);
  if (!dr->IsDict()) return Status::kOk;
  AcroFormTD& form = ctx->interactive.acroForm;
  ScratchFont scratch;
  if (scratch.get() == nullptr) return Status::kNoMemory;
  const int32_t b = FontCount(ctx);
  form.firstDrFont = b;
  form.endDrFonts = 0;

  Status r = Status::kOk;
  int32_t standIns = 0;
  if (dr.GetName("Type") == "Font") {
    // The DR is itself one font dictionary.
    scratch.Remove(ctx);
    form.firstDrFont = FontCount(ctx);
    PdfValue single = PdfValue::Dict();
    single.Append(std::string(), value);
    r = ctx->services.readFonts(ctx->file, single, dr.object(), &standIns);
    form.endDrFonts = FontCount(ctx);
  } else {
    // The fonts first: the Encoding's differences go to the first of them.
    if (dr.Has("Font")) {
      scratch.Remove(ctx);
      form.firstDrFont = FontCount(ctx);
      const ResolvedValue fonts = dr.Get("Font");
      if (fonts->IsDict()) r = ctx->services.readFonts(ctx->file, *fonts, fonts.object(), &standIns);
      form.endDrFonts = FontCount(ctx);
    }
    if (Ok(r) && dr.Has("Encoding")) {
      if (form.endDrFonts < b) r = scratch.Append(ctx);
      if (Ok(r)) r = ReadDREncoding(ctx, dr.Get("Encoding"));
      if (Ok(r) && b < form.endDrFonts) {
        if (const FontTD* first = ctx->text.fonts.At(b)) {
          std::memcpy(scratch.get()->codeTable, first->codeTable, sizeof first->codeTable);
        }
      }
    }
  }
  // Every DR font takes the encoding the scratch font carries.
  for (int32_t i = b; i < form.endDrFonts; ++i) {
    if (FontTD* font = ctx->text.fonts.At(i)) {
      std::memcpy(font->codeTable, scratch.get()->codeTable, sizeof font->codeTable);
    }
  }
  // A DR font read as Helvetica leaves the texts of fields read through it cut.
  if (standIns > 0) form.drFontsCut = true;
  return r;
}

namespace {

// font: null for none, which converts as a font without a CMap does.
void ConvertBufferThrough(const InteractiveReadTD* ctx, ByteBufferTD* text, const FontTD* font, LineFeeds lineFeeds) {
  if (text == nullptr || text->data == nullptr || text->length <= 0) return;
  FontTD textString;
  (void)ctx->services.convertBufferWithFont(ctx->file, text, ConversionFont(font, &textString), lineFeeds);
}

void ConvertStringThrough(const InteractiveReadTD* ctx, std::string* text, int32_t length, const FontTD* font) {
  if (text == nullptr) return;
  char area[kFieldStringArea] = {};
  int32_t n = std::clamp<int32_t>(length, 0, kFieldStringArea - 1);
  n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(n), text->size()));
  if (n == 0) return;
  std::memcpy(area, text->data(), static_cast<size_t>(n));
  FontTD textString;
  if (!Ok(ctx->services.convertStringWithFont(ctx->file, area, &n, ConversionFont(font, &textString)))) return;
  text->assign(area, static_cast<size_t>(std::clamp<int32_t>(n, 0, kFieldStringKept)));
}

}  // namespace

void ConvertFieldBuffer(const InteractiveReadTD* ctx, ByteBufferTD* text, int32_t fontIndex, LineFeeds lineFeeds) {
  const FontTD* font = ctx->text.fonts.At(fontIndex);
  if (font != nullptr) ConvertBufferThrough(ctx, text, font, lineFeeds);
}

void ConvertFieldString(const InteractiveReadTD* ctx, std::string* text, int32_t length, int32_t fontIndex) {
  const FontTD* font = ctx->text.fonts.At(fontIndex);
  if (font != nullptr) ConvertStringThrough(ctx, text, length, font);
}

void ConvertFieldBufferAsText(const InteractiveReadTD* ctx, ByteBufferTD* text, LineFeeds lineFeeds) {
  ConvertBufferThrough(ctx, text, nullptr, lineFeeds);
}

void ConvertFieldStringAsText(const InteractiveReadTD* ctx, std::string* text, int32_t length) {
  ConvertStringThrough(ctx, text, length, nullptr);
}

void ConvertFieldStringCMap(const InteractiveReadTD* ctx, std::string* text, int32_t* length, int32_t fontIndex) {
  if (ctx->text.fonts.At(fontIndex) == nullptr || text == nullptr || length == nullptr) return;
  const size_t n = std::min<size_t>(static_cast<size_t>(std::max(*length, 0)), text->size());
  std::string decoded;
  if (!Ok(DecodeAsRun(ctx, text->substr(0, n), fontIndex, RunWithConverter, &decoded))) return;
  *length = static_cast<int32_t>(std::min<size_t>(decoded.size(), std::numeric_limits<int32_t>::max()));
  *text = std::move(decoded);
}
