#pragma once
// Puts the reader back where it stood: the current input stream and its
// position, restored on every way out of the scope (an early return or a
// failure included) unless dismissed.

#include <cstdint>
#include <istream>

#include "object/file_context.h"
#include "object/tokenizer.h"

class StreamPositionGuard {
 public:
  explicit StreamPositionGuard(FileContextTD* ctx)
      : ctx_(ctx), input_(ctx->reading.input), position_(TellStream(ctx->reading.input)) {}
  ~StreamPositionGuard() { Restore(); }
  StreamPositionGuard(const StreamPositionGuard&) = delete;
  StreamPositionGuard& operator=(const StreamPositionGuard&) = delete;

  // Back to the saved place now (the guard stays armed).
  void Restore() {
    if (!armed_ || position_ < 0 || input_ == nullptr) return;
    ctx_->reading.input = input_;
    SeekStream(input_, position_, 0);
  }
  // The reader stays where it is when the scope ends.
  void Dismiss() { armed_ = false; }
  int64_t position() const { return position_; }

 private:
  FileContextTD* ctx_;
  std::istream* input_;
  int64_t position_;
  bool armed_ = true;
};
