/*
 * Applies state operators to the run's graphics-state stack or to the state handed in. The stack's
 * index marks the current state, and extraDepth counts saves beyond the depth limit, which
 * restores must use up before they touch real states. In recording mode q, Q and cm also append a
 * matrix item together with an order entry, and they do so before the stack changes, so a failed
 * recording leaves the stack as it was.
 */
#include "content/state_operators.h"

#include <cstring>
#include <new>

#include "content/content_interpreter.h"
#include "content/content_run.h"
#include "content/document_link.h"
#include "content/order_recording.h"
#include "content/resource_registry.h"
#include "content/content_context.h"
#include "object/tokenizer.h"
#include "state/graphics_state.h"

GraphicsStateTD* CurrentGraphicsState(ContentContextTD* ctx) { return CurrentGraphicsState(ctx->interp.graphicsStack); }

namespace {

Status RecordMatrixItem(ContentRunTD& run, int32_t kind, const MatrixTD& m) {
  // The limit is tested before the order entry is made, so a full list does not leave an order
  // entry without its matrix item.
  if (run.page.matrixItems.size() >= static_cast<size_t>(kMaxPageMatrixItems)) return Status::kNoMemory;
  const Status r = RecordContentOrder(run, kind);
  if (!Ok(r)) return r;
  run.page.matrixItems.push_back(MatrixItemTD{21, m});
  run.page.sequenceCounter += 1;
  return Status::kOk;
}

}  // namespace

Status HandleSaveStateOperator(ContentRunTD& run) {
  GraphicsStateStackTD* stack = &run.interp.graphicsStack;
  if (run.recording) {
    const Status r = RecordMatrixItem(run, ORDER_SAVE, MatrixTD());
    if (!Ok(r)) return r;
  }
  // The stack starts without any state; the base one is made here so that index has an element to
  // refer to.
  if (stack->states.empty()) stack->states.emplace_back();
  if (stack->index >= kMaxGraphicsStateDepth) {
    // Too deep to keep: count the level so its Q stays in step.
    stack->extraDepth += 1;
    return Status::kOk;
  }
  GraphicsStateTD& current = stack->states[static_cast<size_t>(stack->index)];
  // Restore clears the current clip's path reference only while this bit is set, so the state
  // being saved must lose it before the push.
  current.currentClip.kind &= ~CLIP_LOCAL_BIT;
  return PushGraphicsState(stack);
}

Status HandleRestoreStateOperator(ContentRunTD& run) {
  GraphicsStateStackTD* stack = &run.interp.graphicsStack;
  // Tested before recording, so a Q without a matching q adds no item.
  if (stack->extraDepth <= 0 && stack->index <= 0) return Status::kState;
  if (run.recording) {
    const Status r = RecordMatrixItem(run, ORDER_RESTORE, MatrixTD());
    if (!Ok(r)) return r;
  }
  // Saves past the limit were only counted, and they are the innermost ones. After two such saves
  // the first two Q operators just lower the count; the third is the first to drop a real state.
  if (stack->extraDepth > 0) {
    stack->extraDepth -= 1;
    return Status::kOk;
  }
  GraphicsStateTD& current = stack->states[static_cast<size_t>(stack->index)];
  if ((current.currentClip.kind & CLIP_LOCAL_BIT) != 0) ClearClipPathRef(&current.currentClip);
  stack->index -= 1;
  // With three states and index 2, the index falls to 1 and the third state is removed.
  if (static_cast<int32_t>(stack->states.size()) > stack->index + 1) stack->states.pop_back();
  return Status::kOk;
}

bool IsRecordingMode(const ContentContextTD* ctx) {
  return (InterpreterOptionBits(ctx) & 0xF0000000u) != 0;
}

namespace {

Status ConcatOrRecord(ContentRunTD& run, MatrixTD* ctm, const MatrixTD& m, bool haveMatrix) {
  // The recorded item carries the matrix itself, so the running matrix goes back to identity, even
  // when recording fails.
  if (run.recording) {
    const Status r = RecordMatrixItem(run, ORDER_CM, m);
    *ctm = MatrixTD();
    return r;
  }
  // The new matrix is the left factor, so it applies to coordinates before the existing one does.
  if (haveMatrix) *ctm = MultiplyMatrices(m, *ctm);
  return Status::kOk;
}

}  // namespace

Status HandleConcatMatrixValues(ContentRunTD& run, MatrixTD* ctm, const float* values, int32_t count) {
  return ConcatOrRecord(run, ctm, MatrixFromFloats(values, count), count >= 6);
}

void ApplyTextStateOperator(ContentRunTD& run, GraphicsStateTD* state, const char* op, const OperandAreaTD& ops) {
  const char* name = ops.name;
  // Accepts exactly two characters starting with T, and needs at least one operand.
  if (ops.count <= 0 || op == nullptr || op[0] != 'T' || op[1] == '\0' || op[2] != '\0') return;
  switch (op[1]) {
    case 'c':
      state->charSpacing = ops.Float(0);
      break;
    case 'w':
      state->wordSpacing = ops.Float(0);
      break;
    case 'L':
      // Stored as the vertical offset T* adds: TL with 12 is kept as -12, which moves the next
      // line down by 12.
      state->leading = -ops.Float(0);
      break;
    case 'f': {
      state->fontSize = ops.Float(0);
      if (name != nullptr && name[0] != '\0') {
        // strncpy writes no terminator when the name fills the field, hence the explicit one. The
        // name is stored even if no font is found; fontIndex then keeps its earlier value.
        std::strncpy(state->fontName, name, sizeof(state->fontName) - 1);
        state->fontName[sizeof(state->fontName) - 1] = '\0';
        int32_t index = -1;
        if (Ok(FindFontResource(run.doc, name, InterpreterPageNumber(run.doc), nullptr, &index)) && index >= 0) {
          state->fontIndex = index;
        }
      }
      break;
    }
    case 'r':
      state->renderingMode = ops.Int(0);
      break;
    case 's':
      state->textRise = ops.Float(0);
      break;
    default:
      break;
  }
}
