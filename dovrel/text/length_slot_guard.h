#pragma once
// Puts the document's Length slot back when a reader that fills it for a
// nested stream dictionary is done, however it ends.

#include <cstdint>

#include "document/doc_context.h"

class LengthSlotGuard {
 public:
  explicit LengthSlotGuard(DocContextTD* ctx) : ctx_(ctx), saved_(ctx->reading.streamLength) {}
  ~LengthSlotGuard() { ctx_->reading.streamLength = saved_; }
  LengthSlotGuard(const LengthSlotGuard&) = delete;
  LengthSlotGuard& operator=(const LengthSlotGuard&) = delete;

 private:
  DocContextTD* ctx_;
  int32_t saved_;
};
