#include "content/content_interpreter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ios>
#include <new>
#include <optional>

#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "bytes/char_class.h"
#include "content/content_bounds.h"
#include "content/content_operators.h"
#include "content/order_recording.h"
#include "content/state_operators.h"
#include "state/content_order.h"
#include "content/content_run.h"
#include "graphics/device_color.h"
#include "content/document_link.h"
#include "content/ext_gstate.h"
#include "content/form_xobject.h"
#include "state/graphics_state.h"
#include "content/inline_image.h"
#include "content/marked_content.h"
#include "content/path_interpreter.h"
#include "content/colour_operators.h"
#include "state/content_budget.h"
#include "content/string_operand.h"
#include "content/text_object.h"
#include "content/content_context.h"
#include "content/image_xobject.h"
#include "object/graphics_stream_reader.h"
#include "object/length_slot_guard.h"
#include "object/object_locator.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "object/stream_position_guard.h"
#include "object/tokenizer.h"
#include "object/value_parser.h"
#include "object/value_reader.h"

// ---- tokenizer ----

namespace {

Status AppendCarriageReturn(ByteBufferTD* buffer) {
  const uint8_t cr = 0x0D;
  buffer->position = buffer->length;
  return AppendByteBuffer(buffer, &cr, 1);
}

// Decodes content stream `ref` into out, at most mostBytes bytes of it. A
// dictionary without data reads as empty; a value that is no dictionary is
// no stream (7000).
Status LoadContentObject(ContentContextTD* ctx, const ObjRefTD& ref, ByteBufferTD* out, int32_t mostBytes) {
  const ResolvedValue object = ResolveReference(ctx, ref);
  if (object.unreached()) return object.reach();
  if (!object->IsDict()) return Status::kState;
  if (!object->IsStream()) {
    out->length = 0;
    out->position = 0;
    return Status::kOk;
  }
  return LoadStreamValue(ctx, PdfValue::Ref(object.reference()), out, mostBytes);
}

// Operators one listed stream costs however short it is: a list of a
// million references to one empty stream is a million loads, which its
// bytes alone would hardly count. A load (lookup, seek, read) measured
// 0.45 microseconds in a release build, several times a plain operator.
constexpr int kListedStreamOperators = 8;

// Loads listed stream `ref` into out (emptied first) and appends a CR.
// Once the budget is spent, out is left empty. pending: content bytes read
// before it and not yet charged. The stream is decoded only one byte past
// what the page may still read: a stream that inflates far beyond it costs
// no more than that, and the byte past the bound makes the charge that
// follows name the page as cut.
Status LoadListedStream(ContentContextTD* ctx, const ObjRefTD& ref, ByteBufferTD* out, int64_t pending) {
  ContentBudgetTD& budget = ctx->doc.contentBudget;
  bool goesOn = true;
  for (int i = 0; i < kListedStreamOperators && goesOn; ++i) goesOn = ChargeContentOperator(budget);
  if (!goesOn) {
    out->length = 0;
    out->position = 0;
    return Status::kOk;
  }
  const int32_t most = ContentDecodeMost(budget, pending);
  PageContentTD& page = ctx->page;
  const uint64_t key = (uint64_t{static_cast<uint32_t>(ref.objectNumber)} << 32) |
                       static_cast<uint32_t>(ref.generation);
  if (const auto kept = page.listedStreams.find(key); kept != page.listedStreams.end()) {
    // Listed before: its bytes, as far as the page may read them.
    const auto n = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(kept->second.size()), most));
    out->length = 0;
    out->position = 0;
    const Status r = AppendByteBuffer(out, kept->second.data(), n);
    return Ok(r) ? AppendCarriageReturn(out) : r;
  }
  const Status r = LoadContentObject(ctx, ref, out, most);
  if (!Ok(r)) return r;
  // A stream read whole and small enough is kept for its next listing.
  const auto size = static_cast<size_t>(std::max(out->length, 0));
  if (out->length < most && page.listedStreams.size() < kListedStreamMemoEntries &&
      size <= kListedStreamMemoBytes - page.listedStreamBytes) {
    try {
      page.listedStreams.emplace(key, std::vector<uint8_t>(out->data, out->data + size));
      page.listedStreamBytes += size;
    } catch (const std::bad_alloc&) {
      // Not kept: its next listing reads it again.
    }
  }
  return AppendCarriageReturn(out);
}

// At the end of the page's content buffer: the next listed stream replaces
// it. *loaded tells whether there is anything more to read.
Status RefillContent(ContentRunTD& run, ByteBufferTD* buffer, int32_t* position, bool* loaded) {
  *loaded = false;
  if (!PageContentFollows(run, buffer) || ContentBudgetSpent(run.budget)) return Status::kOk;
  PageContentTD& page = run.page;
  const ObjRefTD ref = page.contentStreams[static_cast<size_t>(page.contentStreamIndex)];
  const Status r = LoadListedStream(run.doc, ref, buffer, 0);
  if (!Ok(r) || !ChargeContentBytes(run.budget, buffer->length)) {
    // The page's buffer ends empty: its content is over. Its owner, the
    // page's reader, frees the block.
    RewindByteBuffer(buffer, 1);
    *position = 0;
    return r;
  }
  page.contentStreamIndex += 1;
  page.contentLoads += 1;
  run.doc->reading.streamLength = buffer->length;
  *position = 0;
  *loaded = true;
  return Status::kOk;
}

}  // namespace

bool PageContentFollows(const ContentRunTD& run, const ByteBufferTD* buffer) {
  return run.interp.nestingDepth == 0 && buffer == run.interp.pageContent && run.page.contentStreamIndex >= 0 &&
         run.page.contentStreamIndex < static_cast<int32_t>(run.page.contentStreams.size());
}

Status LoadNextPageContent(ContentRunTD& run, ByteBufferTD* buffer, int32_t* position, bool* loaded) {
  return RefillContent(run, buffer, position, loaded);
}

namespace {

// A regular token ends at white space other than NUL, at a delimiter or at
// the '/' of a name: one class-table test per byte.
constexpr uint8_t kEndsRegularToken = char_class::kWhite | char_class::kDelimiter | char_class::kSlash;

}  // namespace

namespace {

// The tokenizer itself: token gets the token's bytes when kKeep, and shape
// its length and first byte in any case. Built into each entry point: a
// further call per token costs more than the copies.
template <bool kKeep>
[[gnu::always_inline]] inline Status ScanContentToken(ContentRunTD& run, ByteBufferTD* buffer, int32_t* position, std::string* token,
                     ContentTokenShapeTD* shape, int32_t* tokenStart) {
  if constexpr (kKeep) token->clear();
  int32_t p = *position < 0 ? 0 : *position;
  bool loaded = false;
  for (;;) {
    while (p < buffer->length && IsContentWhite(buffer->data[p])) ++p;
    if (p < buffer->length) break;
    const Status r = RefillContent(run, buffer, &p, &loaded);
    if (!Ok(r) || !loaded) {
      *position = p;
      if (tokenStart != nullptr) *tokenStart = p;
      *shape = ContentTokenShapeTD();
      return r;
    }
  }
  if (tokenStart != nullptr) *tokenStart = p;
  const uint8_t* d = buffer->data;
  const int32_t end = buffer->length;
  const int32_t start = p;
  const uint8_t first = d[p++];
  if (IsDelimiter(first)) {
    if constexpr (kKeep) token->push_back(static_cast<char>(first));
    if ((first == '<' || first == '>') && p < end && d[p] == first) {
      if constexpr (kKeep) token->push_back(static_cast<char>(first));
      ++p;
    }
    shape->length = p - start;
  } else {
    // The token is found first and copied once; it stops at the length limit.
    const int32_t limit = end - start > kMaxContentToken ? start + kMaxContentToken : end;
    while (p < limit && !char_class::Has(d[p], kEndsRegularToken)) ++p;
    if constexpr (kKeep) token->assign(reinterpret_cast<const char*>(d + start), static_cast<size_t>(p - start));
    shape->length = p - start;
    if (p < end && IsTokenWhite(d[p])) ++p;  // the white space that ends a token is consumed
  }
  shape->first = first;
  *position = p;
  if (p >= end) {
    int32_t next = p;
    const Status r = RefillContent(run, buffer, &next, &loaded);
    if (!Ok(r)) {
      *position = next;
      return r;
    }
    if (loaded) *position = next;
  }
  return Status::kOk;
}

}  // namespace

Status ReadContentTokenAt(ContentRunTD& run, ByteBufferTD* buffer, int32_t* position, std::string& token,
                       int32_t* tokenStart) {
  ContentTokenShapeTD shape;
  return ScanContentToken<true>(run, buffer, position, &token, &shape, tokenStart);
}

Status PassContentTokenAt(ContentRunTD& run, ByteBufferTD* buffer, int32_t* position, ContentTokenShapeTD* shape,
                       int32_t* tokenStart) {
  return ScanContentToken<false>(run, buffer, position, nullptr, shape, tokenStart);
}

Status ReadContentToken(ContentRunTD& run, ByteBufferTD* buffer, int32_t* position, std::string& token) {
  ContentTokenShapeTD shape;
  return ScanContentToken<true>(run, buffer, position, &token, &shape, nullptr);
}

// ---- the dispatcher ----

namespace {

void CopyBounded(char* destination, size_t size, const char* source, size_t length) {
  const size_t n = std::min(length, size - 1);
  std::memcpy(destination, source, n);
  destination[n] = '\0';
}

void SetNameSlot(OperandAreaTD* ops, const char* text, size_t length) {
  CopyBounded(ops->name, sizeof(ops->name), text, length);
  CopyBounded(ops->lastName, sizeof(ops->lastName), text, length);
}

void SetNameSlot(OperandAreaTD* ops, const std::string& text) { SetNameSlot(ops, text.data(), text.size()); }

// rg g k cs sc scn and their stroke forms.
Status HandleColorOperator(ContentRunTD& run, ByteBufferTD* buffer, const std::string& op, ContentOp kind,
                        OperandAreaTD* ops, int32_t* position) {
  GraphicsStateTD* state = &run.State();
  const bool stroke = IsStrokeColorOp(kind);
  ColorValueTD* target = stroke ? &state->strokeColor : &state->fillColor;
  char* spaceName = stroke ? state->strokeColorSpace : state->fillColorSpace;
  const size_t spaceSize = sizeof(state->fillColorSpace);

  float values[8] = {};
  const int32_t n = std::min<int32_t>(ops->count, 8);
  for (int32_t i = 0; i < n; ++i) values[i] = ops->Float(i);

  const char lower0 = static_cast<char>(op[0] | 0x20);
  const bool device = op.size() <= 2 && (lower0 == 'r' || lower0 == 'g' || lower0 == 'k' || lower0 == 'c');
  const bool isScn = op == "scn" || op == "SCN";
  Status r = Status::kOk;
  if (n > 0 && device) {
    MakeDeviceColor(run.doc->colour, target, values, n, 1);
    const char* deviceName = nullptr;
    if (lower0 == 'r') deviceName = "DeviceRGB";
    if (lower0 == 'g') deviceName = "DeviceGray";
    if (lower0 == 'k') deviceName = "DeviceCMYK";
    if (deviceName != nullptr) CopyBounded(spaceName, spaceSize, deviceName, std::strlen(deviceName));
    ops->name[0] = '\0';
  } else if (n > 0) {
    r = ApplyColorOperator(run, buffer, op.c_str(), ops->name, values, n, position);
  } else if (!isScn) {
    char before[kOperandSlotBytes];
    std::memcpy(before, ops->name, sizeof(before));
    r = ApplyColorOperator(run, buffer, op.c_str(), ops->name, nullptr, 0, position);
    // The state may have moved if the handler touched the stack; look again.
    state = &run.State();
    target = stroke ? &state->strokeColor : &state->fillColor;
    spaceName = stroke ? state->strokeColorSpace : state->fillColorSpace;
    if (before[0] != '\0') CopyBounded(spaceName, spaceSize, before, std::strlen(before));
  }
  if (!Ok(r)) return r;
  ResolveColorSpaceName(run.doc, target, ops->name);
  return Status::kOk;
}

// "[": an array of numbers (a dash array) and the number after it.
Status HandleArrayOperand(ContentRunTD& run, ByteBufferTD* buffer, OperandAreaTD* ops, int32_t* position,
                       bool* endRun) {
  ops->ClearNumbers();
  std::string token;
  for (;;) {
    const Status r = ReadContentToken(run, buffer, position, token);
    if (!Ok(r)) return r;
    if (token.size() >= static_cast<size_t>(kMaxContentToken)) {
      *endRun = true;
      return Status::kOk;
    }
    double value = 0.0;
    if (!ReadContentNumber(token, &value) || token.size() >= static_cast<size_t>(kOperandSlotBytes)) break;
    ops->PushNumber(token, value);
  }
  if (token.empty()) return Status::kOk;
  int32_t start = *position;
  const Status r = ReadContentTokenAt(run, buffer, position, token, &start);
  if (!Ok(r)) return r;
  if (token.size() >= static_cast<size_t>(kMaxContentToken)) {
    *endRun = true;
    return Status::kOk;
  }
  double value = 0.0;
  if (ReadContentNumber(token, &value) && token.size() < static_cast<size_t>(kOperandSlotBytes)) {
    ops->PushNumber(token, value);
  } else {
    *position = start;  // not the phase: read again as the operator it is
  }
  if (ops->count > kOperandSlots) {
    // No room for the array: the operator that takes it is skipped.
    ops->ClearNumbers();
    ops->spoiled = 1;
  }
  return Status::kOk;
}

}  // namespace

std::string XObjectResourceName(const InterpreterTD& interp, const std::string& name) {
  if (interp.replayMarker != kPatternReplayMarker) return name;
  std::string prefixed = "P";
  for (int64_t depth = interp.nestingDepth; depth > 0; depth /= 10) {
    prefixed.push_back(static_cast<char>('0' + depth % 10));
  }
  return prefixed + name;
}

namespace {

Status HandleDoOperator(ContentRunTD& run, OperandAreaTD* ops) {
  std::string name = ops->name;
  if (name.empty()) {
    name = ops->lastName;
    ops->lastName[0] = '\0';
  }
  // Hidden content draws neither forms nor images.
  if (run.interp.marked.Hidden()) {
    ops->name[0] = '\0';
    return Status::kOk;
  }
  if (name.empty() && ops->count == 1) name = ops->firstNumberText;
  name = XObjectResourceName(run.interp, name);
  const std::optional<Status> ran = InterpretFormXObject(run.doc, name, nullptr);
  Status r = Status::kOk;
  if (!ran.has_value()) {
    const MatrixTD& ctm = run.State().ctm;
    const float placement[6] = {ctm.a, ctm.b, ctm.c, ctm.d, ctm.e, ctm.f};
    ReadImageXObject(run.doc, placement, name.c_str(), 0);
  } else if (*ran == Status::kNoMemory) {
    r = *ran;  // a form that cannot be read or run ends only itself
  }
  ops->name[0] = '\0';
  return r;
}

Status HandlePathOperator(ContentRunTD& run, ByteBufferTD* buffer, const std::string& op, ContentOp kind,
                       OperandAreaTD* ops, int32_t* position) {
  PageContentTD& page = run.page;
  if ((page.pageFlags & kPageFlagNoPaths) == 0) {
    const size_t before = page.pathList.size();
    OperandAreaTD copy = *ops;
    const Status r = InterpretPathObject(run, buffer, op, kind, position, &copy);
    if (r == Status::kNoMemory) return r;
    if (page.pathList.size() > before) {
      const Status o = RecordContentOrder(run, ORDER_PATH);
      if (!Ok(o)) return o;
      page.pathList[before].sequence = page.sequenceCounter;
      page.sequenceCounter += 1;
    }
  }
  ops->ClearNumbers();
  if (op.size() < static_cast<size_t>(kOperandSlotBytes)) CopyBounded(ops->name, sizeof(ops->name), op.data(), op.size());
  return Status::kOk;
}

// Operators that use the operands collected before them; too many operands,
// or one that did not fit its slot, make them do nothing.
bool ConsumesOperands(ContentOp op) {
  return !(op == ContentOp::kSave || op == ContentOp::kRestore || op == ContentOp::kBeginText ||
           op == ContentOp::kDo || op == ContentOp::kBeginImage || op == ContentOp::kBeginMarked ||
           op == ContentOp::kBeginMarkedProperties || op == ContentOp::kEndMarked);
}

}  // namespace

Status InterpretContentStream(ContentContextTD* ctx, ByteBufferTD* buffer) {
  LengthSlotGuard lengthSlot(ctx);
  MarkedContentScope marked(ctx->interp.marked);
  ctx->reading.streamLength = buffer->length;
  ContentRunTD run(ctx);
  // Past the page's budget the content ends here with what it has made.
  if (!ChargeContentBytes(run.budget, buffer->length)) return Status::kOk;
  OperandAreaTD ops;
  ops.Clear();
  Status result = Status::kOk;
  int32_t position = 0;
  std::string token;
  std::string text;
  while (buffer->length > 0 && position < buffer->length) {
    const Status r = ReadContentToken(run, buffer, &position, token);
    if (!Ok(r)) {
      result = r;
      break;
    }
    if (token.empty() || token.size() >= static_cast<size_t>(kMaxContentToken)) break;

    if (token[0] == '/') {
      // A lone "/" is kept as it stands.
      const size_t skip = token.size() > 1 ? 1 : 0;
      ops.afterOCTag = std::strcmp(ops.name, "OC") == 0 ? 1 : 0;
      SetNameSlot(&ops, token.data() + skip, token.size() - skip);
      ops.ClearNumbers();
      continue;
    }
    if (token == "(") {
      ReadStringOperand(ctx->text.fonts, -1, reinterpret_cast<const char*>(buffer->data), '(', ')', &text, &position,
                        buffer->length);
      ops.ClearNumbers();
      continue;
    }
    double value = 0.0;
    if (ReadContentNumber(token, &value)) {
      ops.PushNumber(token, value);
      continue;
    }
    if (token == "[") {
      bool endRun = false;
      const Status a = HandleArrayOperand(run, buffer, &ops, &position, &endRun);
      if (!Ok(a)) {
        result = a;
        break;
      }
      if (endRun) break;
      continue;
    }
    const ContentOp op = ContentOperatorOf(token);
    if (!ChargeContentOperator(run.budget)) break;
    if (ConsumesOperands(op) && ops.Overflowed()) {
      // The operator's operands are unusable: skip it, keep the page.
      ops.ClearNumbers();
      continue;
    }

    GraphicsStateTD* state = &run.State();
    Status r2 = Status::kOk;
    switch (op) {
      case ContentOp::kTextState:
        ApplyTextStateOperator(run, state, token.c_str(), ops);
        ops.ClearNumbers();
        break;
      case ContentOp::kSave:
        r2 = HandleSaveStateOperator(run);
        break;
      case ContentOp::kRestore:
        r2 = HandleRestoreStateOperator(run);
        if (r2 == Status::kState) r2 = Status::kOk;  // nothing saved: the stray Q is dropped
        break;
      case ContentOp::kBeginText: {
        run.page.textObjectCount += 1;
        // A damaged text object costs only itself, as does one the page's
        // run bound ended (the page says so); running out of memory in it
        // ends the page, which would otherwise lack its text unsaid.
        const Status text = InterpretTextObject(run, buffer, &position);
        if (text == Status::kNoMemory && !run.page.textRunsCut) r2 = text;
        break;
      }
      case ContentOp::kDo:
        r2 = HandleDoOperator(run, &ops);
        break;
      case ContentOp::kConcat: {
        float values[kOperandSlots] = {};
        const int32_t n = std::min<int32_t>(ops.count, kOperandSlots);
        for (int32_t i = 0; i < n; ++i) values[i] = ops.Float(i);
        r2 = HandleConcatMatrixValues(run, &state->ctm, values, n);
        ops.ClearNumbers();
        break;
      }
      case ContentOp::kGlyphWidth:
      case ContentOp::kGlyphWidthBox:
        if (ops.count > 0) {
          const int32_t n = std::min<int32_t>(ops.count, 6);
          for (int32_t i = 0; i < n; ++i) run.interp.glyphMetrics[i] = ops.Float(i);
        } else {
          SetNameSlot(&ops, token);
        }
        ops.ClearNumbers();
        break;
      case ContentOp::kBeginImage:
        r2 = InterpretInlineImage(run, buffer, &position);
        break;
      case ContentOp::kExtGState:
        ApplyExtGState(run, ops.name);
        ops.ClearNumbers();
        ops.name[0] = '\0';
        break;
      case ContentOp::kIntent:
        ops.ClearNumbers();
        ops.name[0] = '\0';
        break;
      case ContentOp::kDash:
        if (ops.count > 0) {
          ClearDashPattern(&state->dash);
          const int32_t n = std::min<int32_t>(ops.count - 1, 6);
          for (int32_t i = 0; i < n; ++i) state->dash.lengths[i] = ops.Float(i);
          state->dash.count = n;
          state->dash.phase = ops.Float(ops.count - 1);
          ops.ClearNumbers();
        } else {
          r2 = HandlePathOperator(run, buffer, token, op, &ops, &position);  // as the path reader takes it
        }
        break;
      case ContentOp::kLineJoin:
        state->lineJoin = ops.Int(0);
        ops.ClearNumbers();
        break;
      case ContentOp::kLineCap:
        state->lineCap = ops.Int(0);
        ops.ClearNumbers();
        break;
      case ContentOp::kFlatness:
        state->flatness = ops.Float(0);
        ops.ClearNumbers();
        break;
      case ContentOp::kLineWidth:
        state->lineWidth = ops.Float(0);
        ops.ClearNumbers();
        break;
      case ContentOp::kMiterLimit:
        state->miterLimit = ops.Float(0);
        ops.ClearNumbers();
        break;
      case ContentOp::kFillRgb: case ContentOp::kFillGray: case ContentOp::kFillCmyk:
      case ContentOp::kFillSpace: case ContentOp::kFillColor: case ContentOp::kFillColorN:
      case ContentOp::kStrokeRgb: case ContentOp::kStrokeGray: case ContentOp::kStrokeCmyk:
      case ContentOp::kStrokeSpace: case ContentOp::kStrokeColor: case ContentOp::kStrokeColorN:
        r2 = HandleColorOperator(run, buffer, token, op, &ops, &position);
        ops.ClearNumbers();
        break;
      case ContentOp::kMoveTo: case ContentOp::kLineTo: case ContentOp::kCurveTo: case ContentOp::kCurveV:
      case ContentOp::kCurveY: case ContentOp::kClosePath: case ContentOp::kRectangle:
      case ContentOp::kEndPath: case ContentOp::kStroke: case ContentOp::kCloseStroke: case ContentOp::kClip:
      case ContentOp::kClipEvenOdd: case ContentOp::kFill: case ContentOp::kFillObsolete:
      case ContentOp::kFillEvenOdd: case ContentOp::kFillStroke: case ContentOp::kCloseFillStroke:
      case ContentOp::kFillStrokeEvenOdd: case ContentOp::kCloseFillStrokeEvenOdd: case ContentOp::kShading:
        r2 = HandlePathOperator(run, buffer, token, op, &ops, &position);
        break;
      case ContentOp::kBeginMarked:
      case ContentOp::kBeginMarkedProperties:
      case ContentOp::kEndMarked: {
        // /OC /name BDC: the name's optional content decides; any other
        // section hides nothing of its own. The nesting stands also when
        // the operands are unusable.
        const bool usable = !ops.Overflowed();
        if (op == ContentOp::kEndMarked) {
          run.interp.marked.End();
        } else {
          const bool optional =
              usable && op == ContentOp::kBeginMarkedProperties && ops.afterOCTag != 0 && ops.count == 0;
          run.interp.marked.Begin(optional && OptionalSectionHides(ctx, ops.name));
        }
        if (usable) SetNameSlot(&ops, token);
        ops.ClearNumbers();
        break;
      }
      case ContentOp::kEndText:
      case ContentOp::kUnknown:
        // Compatibility sections and unknown operators.
        SetNameSlot(&ops, token);
        ops.ClearNumbers();
        break;
    }
    if (!Ok(r2)) {
      result = r2;
      break;
    }
  }
  return result;
}

// ---- page contents ----

namespace {

// Names the buffer that holds the page's content while it is interpreted:
// only that buffer is refilled from the page's next listed stream.
class PageContentScope {
 public:
  PageContentScope(ContentContextTD* ctx, ByteBufferTD* content) : ctx_(ctx), saved_(ctx->interp.pageContent) {
    ctx_->interp.pageContent = content;
  }
  ~PageContentScope() { ctx_->interp.pageContent = saved_; }
  PageContentScope(const PageContentScope&) = delete;
  PageContentScope& operator=(const PageContentScope&) = delete;

 private:
  ContentContextTD* ctx_;
  ByteBufferTD* saved_;
};

}  // namespace

Status ReadPageContents(ContentContextTD* ctx) {
  if (ContentBudgetSpent(ctx->doc.contentBudget)) return Status::kOk;
  StreamPositionGuard back(ctx);
  PdfValue contents;
  const ObjRefTD holder{ctx->reading.objectNumber, ctx->reading.objectGeneration};
  const Status parsed = ParseObjectBody(ctx, holder, &contents);
  back.Restore();
  if (!Ok(parsed)) {
    ctx->page.contentStreams.clear();
    ctx->page.contentStreamIndex = 0;
    return parsed;
  }
  return ReadPageContentsValue(ctx, contents, holder);
}

Status ReadPageContentsValue(ContentContextTD* ctx, const PdfValue& contents, const ObjRefTD& holder) {
  if (ContentBudgetSpent(ctx->doc.contentBudget)) return Status::kOk;
  StreamPositionGuard back(ctx);
  OwnedByteBuffer content;
  ctx->page.contentStreams.clear();
  ctx->page.contentStreamIndex = 0;
  ctx->page.listedStreams.clear();
  ctx->page.listedStreamBytes = 0;
  Status r = Status::kOk;
  if (contents.IsArray()) {
    // The references in order; anything else is passed over, and the first
    // "]" ends the list (an inner array's references are its last).
    auto take = [ctx](const PdfValue& element) {
      if (element.IsRef() && element.AsRef().objectNumber > 0) ctx->page.contentStreams.push_back(element.AsRef());
    };
    for (const PdfValue& element : contents.Items()) {
      if (element.IsArray()) {
        for (const PdfValue& inner : element.Items()) take(inner);
        break;
      }
      take(element);
    }
    r = ResetByteBuffer(content.get(), kContentBatchBytes);
    OwnedByteBuffer scratch;
    while (Ok(r) && ctx->page.contentStreamIndex < static_cast<int32_t>(ctx->page.contentStreams.size()) &&
           content->length < kContentBatchBytes && !ContentBudgetSpent(ctx->doc.contentBudget)) {
      const ObjRefTD ref = ctx->page.contentStreams[static_cast<size_t>(ctx->page.contentStreamIndex)];
      r = LoadListedStream(ctx, ref, scratch.get(), content->length);
      if (!Ok(r)) break;
      content->position = content->length;
      r = AppendByteBuffer(content.get(), scratch->data, scratch->length);
      ctx->page.contentStreamIndex += 1;
    }
  } else {
    // One stream, the holder. The loader sizes the buffer to the stream; a
    // batch reserved here would be cleared for nothing.
    r = LoadListedStream(ctx, holder, content.get(), 0);
  }
  if (Ok(r)) {
    PageContentScope scope(ctx, content.get());
    ctx->page.contentLoads = 0;
    r = InterpretContentStream(ctx, content.get());
  }
  return r;
}

