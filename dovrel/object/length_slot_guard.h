#pragma once
// Puts the stream-length slot back when a reader that fills it for a nested
// stream dictionary (or borrows it for a nested value) is done, however it
// ends.

#include <cstdint>

#include "object/file_context.h"

class LengthSlotGuard {
 public:
  explicit LengthSlotGuard(FileContextTD* ctx) : ctx_(ctx), saved_(ctx->reading.streamLength) {}
  ~LengthSlotGuard() { ctx_->reading.streamLength = saved_; }
  LengthSlotGuard(const LengthSlotGuard&) = delete;
  LengthSlotGuard& operator=(const LengthSlotGuard&) = delete;

 private:
  FileContextTD* ctx_;
  int32_t saved_;
};
