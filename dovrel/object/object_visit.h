#pragma once
// One visit of an indirect object. Enter notes where the reader stands (its
// stream position and the identity of the object being read) and seeks the
// object; leaving, explicitly or when the visit goes out of scope, pops the
// object's stream entry, returns to the noted place and puts the identity
// back. Every indirect object a reader enters is so left exactly once.

#include <cstdint>

#include <dovrel/pdf_basic_types.h>

#include "bytes/status.h"

struct FileContextTD;

class ObjectVisit {
 public:
  explicit ObjectVisit(FileContextTD* ctx) : ctx_(ctx) {}
  ~ObjectVisit() { Leave(); }
  ObjectVisit(const ObjectVisit&) = delete;
  ObjectVisit& operator=(const ObjectVisit&) = delete;

  // SeekObject with the bookkeeping: kOk, or SeekObject's answer with the
  // input back at the noted place and the identity the caller's (kRead for an
  // object number below 1). One object at a time; a visit left may enter
  // again.
  [[nodiscard]] Status Enter(const ObjRefTD& ref);
  // Back to the noted place and identity; nothing when not entered.
  void Leave();

  bool entered() const { return entered_; }
  // Input position when the visit began (-1 when it was unknown).
  int64_t resume() const { return resume_; }

 private:
  FileContextTD* ctx_;
  int64_t resume_ = -1;
  int32_t savedNumber_ = 0;
  int32_t savedGeneration_ = 0;
  bool entered_ = false;
};
