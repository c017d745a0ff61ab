/*
 * Keeps the graphics state as a stack of full copies, with index marking the current one, and does
 * the matrix arithmetic that goes with it. A push copies the current state one level up. Forms and
 * patterns swap in a stack of their own with the begin call and get the caller's back with the end
 * call, so the two must be paired on the same saved object. The walk over the clip lists of levels
 * 0 to index serves both the nested stack's first state and the clip lists written out for items.
 */
#include "state/graphics_state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "bytes/float_convert.h"

GraphicsStateTD* CurrentGraphicsState(GraphicsStateStackTD& stack) {
  if (stack.states.empty()) {
    stack.states.emplace_back();
    stack.index = 0;
  }
  // An index outside the list is moved to the topmost state here, whereas a push refuses it with
  // kState. The returned pointer goes stale once the list reallocates.
  if (stack.index < 0 || stack.index >= static_cast<int32_t>(stack.states.size())) {
    stack.index = static_cast<int32_t>(stack.states.size()) - 1;
  }
  return &stack.states[static_cast<size_t>(stack.index)];
}

Status PushGraphicsState(GraphicsStateStackTD* stack) {
  if (stack->states.empty()) stack->states.emplace_back();
  if (stack->index < 0 || stack->index >= static_cast<int32_t>(stack->states.size())) return Status::kState;
  const size_t below = static_cast<size_t>(stack->index);
  // A state left above the index is overwritten in place: with index 0 and three states held, the
  // push reuses slot 1 and the list does not grow.
  if (stack->states.size() > below + 1) {
    stack->states[below + 1] = stack->states[below];
  } else {
    GraphicsStateTD copy = stack->states[below];
    stack->states.push_back(std::move(copy));
  }
  stack->index += 1;
  return Status::kOk;
}

void ResetGraphicsStack(GraphicsStateStackTD* stack) {
  if (stack->states.empty()) stack->states.emplace_back();
  // Shrinking keeps the vector's capacity, so later pushes need no new block until they outgrow
  // it.
  stack->states.resize(1);
  stack->states[0].Reset();
  stack->index = 0;
  stack->extraDepth = 0;
}

namespace {

// Spare lists kept at most (more than forms nest), and the most states a
// kept list may hold room for.
constexpr size_t kMaxSpareStateLists = 64;
constexpr size_t kMaxSpareStates = 64;

}  // namespace

Status BeginNestedGraphicsStack(GraphicsStateStackTD& stack, GraphicsStateStackTD* saved, SpareStateListsTD* spare) {
  GraphicsStateTD state = *CurrentGraphicsState(stack);
  // The nested stack has no lower levels to walk, so their clips are folded into its single state.
  // CurrentGraphicsState ran first and has brought the index into range, which this walk relies
  // on.
  state.clipIndices = ClipPathsInForce(stack);
  if (static_cast<int32_t>(state.clipIndices.size()) > kMaxClipsPerState) {
    // The cut drops the clips found last, those of the upper levels.
    state.clipIndices.resize(static_cast<size_t>(kMaxClipsPerState));
  }
  GraphicsStateStackTD fresh;
  if (spare != nullptr && !spare->lists.empty()) {
    fresh.states = std::move(spare->lists.back());
    spare->lists.pop_back();
    fresh.states.clear();
  }
  // The last step that can run out of memory comes before the caller's stack is moved, so a throw
  // up to here leaves that stack in place.
  fresh.states.push_back(std::move(state));
  *saved = std::move(stack);
  stack = std::move(fresh);
  return Status::kOk;
}

void EndNestedGraphicsStack(GraphicsStateStackTD& stack, GraphicsStateStackTD* saved, SpareStateListsTD* spare) {
  // The nested list is taken out first, because restoring the caller's stack would free it.
  std::vector<GraphicsStateTD> used = std::move(stack.states);
  stack = std::move(*saved);
  *saved = GraphicsStateStackTD();
  // The test is on capacity, not size: a list that once grew deep holds its memory even when few
  // states remain, and is freed instead of kept.
  if (spare == nullptr || spare->lists.size() >= kMaxSpareStateLists || used.capacity() > kMaxSpareStates) return;
  used.clear();
  try {
    spare->lists.push_back(std::move(used));
  } catch (const std::bad_alloc&) {
    // Not kept: the next nested stack allocates its own.
  }
}

// m applies first, then ctm. With m = [1 0 0 1 5 0] and ctm = [2 0 0 2 10 20], e is 5 * 2 + 0 * 0
// + 10 = 20 and f is 5 * 0 + 0 * 2 + 20 = 20. All six results are computed before out is written,
// so out may be the same array as m or ctm.
void ConcatMatrixToCTM(const float m[6], const float ctm[6], float out[6]) {
  const long double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5];
  const long double ta = ctm[0], tb = ctm[1], tc = ctm[2], td = ctm[3], te = ctm[4], tf = ctm[5];
  const long double r[6] = {
      a * ta + b * tc,      a * tb + b * td,      c * ta + d * tc,
      c * tb + d * td,      e * ta + f * tc + te, e * tb + f * td + tf,
  };
  for (int i = 0; i < 6; ++i) out[i] = ConvertDoubleToFloat(static_cast<double>(r[i]));
}

MatrixTD MultiplyMatrices(const MatrixTD& m, const MatrixTD& ctm) {
  const float mv[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
  const float tv[6] = {ctm.a, ctm.b, ctm.c, ctm.d, ctm.e, ctm.f};
  float out[6];
  ConcatMatrixToCTM(mv, tv, out);
  return MatrixTD{out[0], out[1], out[2], out[3], out[4], out[5]};
}

void TransformPoint(const MatrixTD& m, float* x, float* y) {
  // Both coordinates are read before either is written, since the new y still needs the old x.
  const double px = *x;
  const double py = *y;
  *x = ConvertDoubleToFloat(m.a * px + m.c * py + m.e);
  *y = ConvertDoubleToFloat(m.b * px + m.d * py + m.f);
}

MatrixTD MatrixFromFloats(const float* values, int32_t count) {
  if (count < 6) return MatrixTD();
  // With count 8 the matrix is values[2] to values[7]; the earlier ones are ignored.
  const int32_t first = count - 6;
  return MatrixTD{values[first],     values[first + 1], values[first + 2],
                  values[first + 3], values[first + 4], values[first + 5]};
}

std::vector<int32_t> ClipPathsInForce(const GraphicsStateStackTD& stack) {
  std::vector<int32_t> out;
  std::unordered_set<int32_t> seen;
  const int32_t top = std::min<int32_t>(stack.index, static_cast<int32_t>(stack.states.size()) - 1);
  for (int32_t level = 0; level <= top; ++level) {
    for (const int32_t index : stack.states[static_cast<size_t>(level)].clipIndices) {
      // Inherited clips recur on upper levels and only the first sighting is kept: lists {1, 2}
      // and {1, 2, 3} give 1, 2, 3.
      if (seen.insert(index).second) out.push_back(index);
    }
  }
  return out;
}

Status CollectClipPathIndices(const GraphicsStateStackTD& stack, int64_t* pageClipRefs, int32_t** out, int32_t* count) {
  std::vector<int32_t> indices;
  indices = ClipPathsInForce(stack);
  if (indices.empty()) return Status::kOk;
  const int64_t n = static_cast<int64_t>(indices.size());
  // Tested before anything changes, so on failure the caller's array and both counts stay as they
  // were.
  if (*pageClipRefs + n > kMaxPageClipRefs) return Status::kNoMemory;
  const int32_t start = *count < 0 ? 0 : *count;
  // With 2 indices already listed and 3 to add, 6 ints are allocated: five indices and a closing
  // zero that *count leaves out. The old array is released with free, so it must come from malloc
  // or calloc.
  int32_t* array = static_cast<int32_t*>(std::calloc(static_cast<size_t>(start + n + 1), sizeof(int32_t)));
  if (array == nullptr) return Status::kNoMemory;
  if (*out != nullptr && start > 0) std::memcpy(array, *out, static_cast<size_t>(start) * sizeof(int32_t));
  std::free(*out);
  for (int64_t i = 0; i < n; ++i) array[start + i] = indices[static_cast<size_t>(i)];
  *out = array;
  *count = start + static_cast<int32_t>(n);
  *pageClipRefs += n;
  return Status::kOk;
}

void ClearByteBuffer(ByteBufferTD* buffer) {
  buffer->length = 0;
  buffer->capacity = 0;
  buffer->position = 0;
  // The pointer is simply dropped, so whoever owns the data must hold it elsewhere or have freed
  // it before.
  buffer->data = nullptr;
}

void ClearClipPathRef(ClippingPathTD* clip) { *clip = ClippingPathTD(); }

void ClearDashPattern(DashPatternTD* dash) { *dash = DashPatternTD(); }

