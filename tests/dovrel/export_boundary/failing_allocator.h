#pragma once
// This test executable replaces the global operator new: while armed on a
// thread, the allocation with a chosen index (0 the first after arming)
// fails, as the throwing or the nothrow form would on a full heap. Every
// other allocation, and all of them while disarmed, goes to malloc.

#include <cstdint>

namespace failing_allocator {

// Arms this thread: the allocation with index failAt fails (-1: none, only
// counted).
void Arm(int64_t failAt);
// Disarms this thread; answers how many allocations were made while armed.
int64_t Disarm();
// Whether the chosen allocation was reached since the last Arm.
bool Fired();

// While one lives, this thread's allocations are neither counted nor failed
// (the test's own bookkeeping between library calls).
class Pause {
 public:
  Pause();
  ~Pause();
  Pause(const Pause&) = delete;
  Pause& operator=(const Pause&) = delete;

 private:
  bool wasArmed_;
};

}  // namespace failing_allocator
