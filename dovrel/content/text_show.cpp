#include "content/order_recording.h"
#include "content/state_operators.h"
#include "content/text_show.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "bytes/char_class.h"
#include "content/content_bounds.h"
#include "content/content_interpreter.h"
#include "state/content_order.h"
#include "state/graphics_state.h"
#include "content/string_operand.h"
#include "content/text_object.h"
#include "content/content_context.h"
#include "object/decimal_text.h"
#include "object/tokenizer.h"
#include "state/content_budget.h"
#include "text/font_types.h"
#include "text/glyph_widths.h"
#include "text/text_bytes.h"
#include "text/page_run.h"
#include "text/text_geometry.h"
#include "text/text_strings.h"

namespace {

// A TJ number in text space: minus thousandths of the size, scaled.
float Kerning(float number, const GraphicsStateTD* state) {
  return -number * state->horizontalScaling * state->fontSize * 0.00001f;
}

// The unit length along the writing direction under m's linear part.
float UnitScale(const MatrixTD& m, bool vertical) {
  return vertical ? ApproxHypot(1000.0f * m.c, 1000.0f * m.d) * 0.001f
                  : ApproxHypot(1000.0f * m.a, 1000.0f * m.b) * 0.001f;
}

// Moves the run's place by distance along the writing direction of the
// matrix given (whose e and f are the run's); a degenerate matrix leaves it.
void MoveAlong(TextItemTD* item, MatrixTD m, float distance, bool vertical) {
  const float s = UnitScale(m, vertical);
  if (!(s > 0.0f)) return;
  if (vertical) TranslateMatrix(&m, 0.0f, -distance / s);
  else TranslateMatrix(&m, distance / s, 0.0f);
  item->textMatrix.e = m.e;
  item->textMatrix.f = m.f;
  item->originX = m.e;
  item->originY = m.f;
}

void NegateSpacingWhenVertical(TextItemTD* item) {
  if (item->vertical == 0) return;
  item->charSpacing = -item->charSpacing;
  item->wordSpacing = -item->wordSpacing;
}

// The kerning move inside a TJ array: by k along the baseline (upwards for
// vertical writing) from the run's current place.
void MoveByKerning(TextItemTD* item, const MatrixTD& arrayMatrix, float k) {
  MatrixTD m = arrayMatrix;
  m.e = item->textMatrix.e;
  m.f = item->textMatrix.f;
  if (item->vertical != 0) TranslateMatrix(&m, 0.0f, k);
  else TranslateMatrix(&m, k, 0.0f);
  item->textMatrix.e = item->originX = m.e;
  item->textMatrix.f = item->originY = m.f;
}

// One element of a TJ array's raw text.
enum class ArrayItem { kEnd, kNumber, kString, kHexString, kOther };

bool IsNumberByte(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.'; }

// Reads the TJ number that starts at begin (a number byte) as OperandFloat
// reads its text: the usual plain decimal in the one pass that finds its
// end, anything else through the full reading. Answers where it ends.
const char* ReadArrayNumber(const char* begin, const char* end, float* number) {
  const bool negative = *begin == '-';
  const char* const digits = negative || *begin == '+' ? begin + 1 : begin;
  const char* stop = digits;
  double value = 0.0;
  const bool quick = decimal_text::ReadDigits<true>(digits, end, &stop, &value);
  const char* p = stop;
  while (p < end && IsNumberByte(*p)) ++p;
  if (quick && p == stop) *number = ConvertDoubleToFloat(negative ? -value : value);
  else *number = OperandFloat(std::string(begin, p).c_str());
  return p;
}

ArrayItem NextArrayItem(const std::string& text, size_t* at, float* number) {
  const char* const data = text.data();
  const char* const end = data + text.size();
  const char* p = data + std::min(*at, text.size());
  while (p < end && IsContentWhite(static_cast<uint8_t>(*p))) ++p;
  if (p >= end) {
    *at = text.size();
    return ArrayItem::kEnd;
  }
  const char c = *p;
  if (c == '(' || c == '<') {
    *at = static_cast<size_t>(p + 1 - data);
    return c == '(' ? ArrayItem::kString : ArrayItem::kHexString;
  }
  if (IsNumberByte(c)) {
    *at = static_cast<size_t>(ReadArrayNumber(p, end, number) - data);
    return ArrayItem::kNumber;
  }
  *at = static_cast<size_t>(p + 1 - data);
  return ArrayItem::kOther;
}

// The graphics state's text, line and colour values into the run; with the
// matrix flag the run's text matrix becomes text matrix x CTM first.
void CopyStateToTextRun(ContentContextTD* ctx, TxtTD* run, int32_t withMatrix) {
  const GraphicsStateTD* state = CurrentGraphicsState(ctx);
  TextItemTD& item = run->item;
  if (withMatrix != 0) item.textMatrix = MultiplyMatrices(item.textMatrix, state->ctm);
  item.charSpacing = state->charSpacing;
  item.wordSpacing = state->wordSpacing;
  item.leading = state->leading;
  item.renderingMode = static_cast<uint8_t>(state->renderingMode & 0xFF);
  item.lineWidth = state->lineWidth;
  item.rise = state->textRise;
  item.strokeColor = state->strokeColor;
  item.fillColor = state->fillColor;
  item.knockout = state->textKnockout;
  item.strokeAlpha = state->strokeAlpha;
  item.fillAlpha = state->fillAlpha;
  if (item.displayFontName[0] == 0 || item.converterName[0] == '\0') {
    ConvertNameToUtf16Field(ctx->doc, ctx->text, item.displayFontName, std::size(item.displayFontName), state->fontName);
    item.fontIndex = state->fontIndex;
  }
  item.horizontalScaling = state->horizontalScaling;
  item.lineCap = state->lineCap;
  item.lineJoin = state->lineJoin;
  item.miterLimit = state->miterLimit;
  item.fontSize = state->fontSize;
}

// Places the run at the end of the page's last run, with the offset the
// text object carried.
void ContinueFromPreviousRun(const std::vector<PageRunTD*>& runs, TextObjectStateTD& text, TxtTD* run) {
  if (runs.empty() || runs.back() == nullptr) return;
  const PageRunItemTD& previous = runs.back()->item;
  TextItemTD& item = run->item;
  const float distance = previous.advance + text.carriedOffset;
  item.originX = item.textMatrix.e = previous.originX;
  item.originY = item.textMatrix.f = previous.originY;
  MoveAlong(&item, item.textMatrix, distance, previous.vertical != 0);
  text.carriedOffset = 0.0f;
}

// Places the run after the page's last run, within one TJ array.
void ContinueWithinTextArray(const std::vector<PageRunTD*>& runs, TxtTD* run) {
  if (runs.empty() || runs.back() == nullptr) return;
  const PageRunItemTD& previous = runs.back()->item;
  // The run's matrix is already in page space (the array matrix): it is
  // not taken through the CTM a second time.
  MoveAlong(&run->item, run->item.textMatrix, previous.advance, previous.vertical != 0);
}

// Appends a copy of the run to the page's list (the bytes and positions go
// with it) and resets the run. kNoMemory when the page can take no more.
Status FinishTextRun(ContentContextTD* ctx, TxtTD* run, int32_t* made) {
  auto& runs = ctx->page.textRuns;
  // Past the page's run bound the text object ends with 5000, and the
  // page is marked so that its caller learns it is not whole.
  if (static_cast<int64_t>(runs.size()) >= ctx->doc.contentBudget.textRuns) {
    ctx->page.textRunsCut = true;
    return Status::kNoMemory;
  }
  // Grown by doubling: a page of many runs is not copied run by run.
  if (runs.size() == runs.capacity()) runs.reserve(std::max<size_t>(16, runs.capacity() * 2));
  if (IsRecordingMode(ctx) != 0) {
    run->item.textMatrix.e = run->item.originX;
    run->item.textMatrix.f = run->item.originY;
  }
  if (run->text.length <= 0) {
    ctx->text.runBuffers.ReleaseFloats(run->trailingBlock, run->glyphEndCount);
    run->trailingBlock = nullptr;
    run->glyphEndCount = 0;
  }
  // The finished run takes the run's buffers; an unused one stays in the
  // store until page end.
  PageRunTD* finished = ctx->page.runStore.MakeFrom(*run);
  if (finished == nullptr) return Status::kNoMemory;
  // Hidden text keeps its place, so that the runs after it stand where they
  // would, but shows nothing and is no item of the drawing order.
  const bool hidden = ctx->interp.marked.Hidden();
  if (!hidden) {
    const Status r = RecordContentOrderIndex(ctx, ORDER_TEXT, static_cast<int32_t>(runs.size()));
    if (!Ok(r)) return r;
  }
  runs.push_back(finished);
  if (hidden) EmptyPageRun(finished);
  ctx->page.sequenceCounter += 1;
  if (made != nullptr) *made = 1;
  ResetTextRun(run);
  return Status::kOk;
}

Status ShowTextArray(ContentContextTD* ctx, TxtTD* run, const MatrixTD& saved) {
  TextObjectStateTD& text = ctx->page.textObject;
  TextItemTD& item = run->item;
  const GraphicsStateTD* state = CurrentGraphicsState(ctx);
  // The array moves to scratch text: the run's buffer is reused for each
  // string shown.
  std::string& raw = ctx->text.scratch.arrayText;
  raw.clear();
  if (run->text.data != nullptr && run->text.length > 0) {
    raw.assign(reinterpret_cast<const char*>(run->text.data), static_cast<size_t>(run->text.length));
  }
  ctx->text.runBuffers.Release(&run->text);

  const MatrixTD arrayMatrix = MultiplyMatrices(item.textMatrix, state->ctm);
  item.textMatrix = arrayMatrix;
  item.originX = arrayMatrix.e;
  item.originY = arrayMatrix.f;
  const size_t runsBefore = ctx->page.textRuns.size();
  // An array that opens a text object is placed by the text matrix, as a
  // string shown by Tj is; later ones continue from the page's last run.
  if ((run->words[2] & kRunRepositioned) != 0 || text.runContinued == 0) text.carriedOffset = 0.0f;
  else ContinueFromPreviousRun(ctx->page.textRuns, text, run);

  float k = 0.0f;
  bool pendingNumber = false;  // the last element was a number not yet applied
  float lastNumber = 0.0f;
  bool anyString = false;
  int32_t made = 0;
  Status r = Status::kOk;
  size_t at = 0;
  for (;;) {
    float number = 0.0f;
    const ArrayItem element = NextArrayItem(raw, &at, &number);
    if (element == ArrayItem::kEnd) break;
    if (element == ArrayItem::kNumber) {
      if (pendingNumber) k += Kerning(lastNumber, state);
      pendingNumber = true;
      lastNumber = number;
      continue;
    }
    if (pendingNumber) {
      k += Kerning(lastNumber, state);
      MoveByKerning(&item, arrayMatrix, k);
      pendingNumber = false;
    }
    if (element == ArrayItem::kOther) continue;
    anyString = true;
    std::string& bytes = ctx->text.scratch.operand;
    int32_t p = static_cast<int32_t>(at);
    const bool hex = element == ArrayItem::kHexString;
    ReadStringOperand(ctx->text.fonts, item.fontIndex, raw.data(), hex ? '<' : '(', hex ? '>' : ')', &bytes, &p,
                      static_cast<int32_t>(raw.size()));
    at = static_cast<size_t>(p);
    if (hex) {
      const FontTD* font = ctx->text.fonts.At(item.fontIndex);
      if (font == nullptr) {
        r = Status::kOperandCount;
        break;
      }
      PadHexDigits(&bytes);
      std::string& decoded = ctx->text.scratch.hexBytes;
      HexTextToBytes(font, &decoded, bytes.data(), static_cast<int32_t>(bytes.size()));
      bytes.swap(decoded);
    }
    k = 0.0f;
    if (bytes.empty()) continue;
    r = SetTextRunBytes(ctx->text.runBuffers, run, bytes);
    if (!Ok(r)) break;
    CopyStateToTextRun(ctx, run, 0);
    NegateSpacingWhenVertical(&item);
    item.originX = item.textMatrix.e;
    item.originY = item.textMatrix.f;
    item.clipPathIndex = -1;
    run->sequence = ctx->page.sequenceCounter;
    if (made > 0) ContinueWithinTextArray(ctx->page.textRuns, run);
    // Measured under the array's matrix; the run keeps its own place.
    const MatrixTD place = item.textMatrix;
    item.textMatrix = arrayMatrix;
    r = AdvanceTextMatrix(ctx->text, run);
    item.textMatrix = place;
    if (!Ok(r)) break;
    int32_t finished = 0;
    r = FinishTextRun(ctx, run, &finished);
    if (!Ok(r)) break;
    made += finished;
    // The run that spent the page's items ends the array.
    if (ContentBudgetSpent(ctx->doc.contentBudget)) break;
  }
  if (Ok(r)) {
    if (pendingNumber) {
      k += Kerning(lastNumber, state);
      MoveByKerning(&item, arrayMatrix, k);
    }
    if ((pendingNumber || !anyString) && !ctx->page.textRuns.empty()) {
      text.carriedOffset = item.vertical != 0 ? saved.d * k : saved.a * k;
    }
  }
  item.textMatrix = saved;
  text.runContinued = 1;
  for (size_t i = runsBefore; i < ctx->page.textRuns.size(); ++i) {
    MatrixTD& m = ctx->page.textRuns[i]->item.textMatrix;
    m.a = arrayMatrix.a;
    m.b = arrayMatrix.b;
    m.c = arrayMatrix.c;
    m.d = arrayMatrix.d;
  }
  return r;
}

}  // namespace

Status ShowTextOperator(ContentContextTD* ctx, TxtTD* run, const std::string& op, TextOperandsTD* ops) {
  TextObjectStateTD& text = ctx->page.textObject;
  TextItemTD& item = run->item;
  GraphicsStateTD* state = CurrentGraphicsState(ctx);
  MatrixTD saved = item.textMatrix;
  if (op == "TJ") {
    const Status r = ShowTextArray(ctx, run, saved);
    ops->ClearName();
    return r;
  }
  if (op == "\"") {
    if (ops->count != 2) {
      ops->ClearNumbers();
      return Status::kOperandCount;
    }
    state->wordSpacing = ops->values[0];
    state->charSpacing = ops->values[1];
    ops->ClearNumbers();
  }
  if (op == "'" || op == "\"") {
    run->words[2] |= kRunRepositioned;
    TranslateMatrix(&item.textMatrix, 0.0f, state->leading);
    saved = item.textMatrix;  // the new line start stays
  }
  if (run->text.data != nullptr && run->text.length < run->text.capacity) run->text.data[run->text.length] = 0;
  CopyStateToTextRun(ctx, run, 1);
  NegateSpacingWhenVertical(&item);
  Status r = AdvanceTextMatrix(ctx->text, run);
  if (!Ok(r)) return r;
  if ((run->words[2] & kRunRepositioned) != 0 || text.runContinued == 0) {
    item.originX = item.textMatrix.e;
    item.originY = item.textMatrix.f;
    text.carriedOffset = 0.0f;
  } else {
    ContinueFromPreviousRun(ctx->page.textRuns, text, run);
  }
  run->sequence = ctx->page.sequenceCounter;
  item.clipPathIndex = -1;
  int32_t made = 0;
  r = FinishTextRun(ctx, run, &made);
  item.textMatrix = saved;
  if (!Ok(r)) return r;
  text.runContinued = 1;
  ops->ClearName();
  return Status::kOk;
}

TxtTD* ResetTextRun(TxtTD* run) {
  if (run == nullptr) return run;
  run->text = ByteBufferTD{};
  run->other = ByteBufferTD{};
  run->trailingBlock = nullptr;
  run->glyphEndCount = 0;
  run->words[0] = run->words[1] = run->words[2] = 0;
  run->item.originX = run->item.originY = 0.0f;
  run->item.advance = 0.0f;
  return run;
}

Status SetTextRunBytes(RunBufferPoolTD& buffers, TxtTD* run, std::string_view bytes) {
  if (bytes.size() > static_cast<size_t>((INT32_MAX - 4) / 4)) return Status::kNoMemory;
  const int32_t n = static_cast<int32_t>(bytes.size());
  if (!Ok(buffers.TakeRunBytes(&run->text, 4 * n + 4))) return Status::kNoMemory;
  // The block holds more than 4n bytes: the bytes and their NUL fit.
  if (n > 0) std::memcpy(run->text.data, bytes.data(), static_cast<size_t>(n));
  run->text.length = n;
  run->text.position = n;
  run->text.data[n] = 0;
  return Status::kOk;
}

void PadHexDigits(std::string* digits) {
  size_t count = 0;
  for (const char c : *digits) {
    if (HexDigitValue(static_cast<uint8_t>(c)) >= 0) ++count;
  }
  if (count % 2 != 0) digits->push_back('0');
}
