/*
 * Moves the reader to an indirect object and brings it back: Enter saves position and identity
 * before SeekObject, and Leave or a failed Enter restores them.
 */
#include "object/object_visit.h"

#include "object/file_context.h"
#include "object/object_locator.h"
#include "object/tokenizer.h"

Status ObjectVisit::Enter(const ObjRefTD& ref) {
  if (entered_ || ctx_ == nullptr) return Status::kState;
  savedNumber_ = ctx_->reading.objectNumber;
  savedGeneration_ = ctx_->reading.objectGeneration;
  resume_ = TellStream(ctx_->reading.input);
  if (ref.objectNumber <= 0) return Status::kRead;
  const Status r = SeekObject(ctx_, ref.objectNumber, ref.generation);
  if (!Ok(r)) {
    if (resume_ >= 0 && ctx_->reading.input != nullptr) SeekStream(ctx_->reading.input, resume_, 0);
    ctx_->reading.objectNumber = savedNumber_;
    ctx_->reading.objectGeneration = savedGeneration_;
    return r;
  }
  entered_ = true;
  return Status::kOk;
}

void ObjectVisit::Leave() {
  // The destructor calls Leave again, so the flag makes a second call harmless.
  if (!entered_) return;
  entered_ = false;
  // A standard stream refuses to seek while its fail state is set.
  if (ctx_->reading.input != nullptr) ctx_->reading.input->clear();
  LeaveObject(ctx_, std::streampos(resume_ > 0 ? resume_ : 0));
  ctx_->reading.objectNumber = savedNumber_;
  ctx_->reading.objectGeneration = savedGeneration_;
}
