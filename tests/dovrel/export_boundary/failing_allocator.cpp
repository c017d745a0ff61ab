/*
 * Replaces the global new and delete operators so that a test can make one chosen allocation fail.
 * The forms of new all go through Allocate, which answers null at the chosen index; the throwing
 * forms turn that null into std::bad_alloc. The state is per thread, so Arm, the code under test
 * and Disarm must share one.
 */
#include "failing_allocator.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace failing_allocator {
namespace {

thread_local bool tArmed = false;
thread_local int64_t tCount = 0;
thread_local int64_t tFailAt = -1;
thread_local bool tFired = false;

// Null for the allocation chosen to fail.
void* Allocate(std::size_t size, std::size_t alignment) {
  // The count moves only while armed and is compared before it grows: after Arm(2) the calls see
  // 0, 1 and 2, the third fails and later ones go through.
  if (tArmed && tCount++ == tFailAt) {
    tFired = true;
    return nullptr;
  }
  // malloc(0) may answer null, which AllocateOrThrow would report as a full heap.
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  // aligned_alloc wants a multiple of the alignment: 40 bytes at 32 become 64.
  const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
  return std::aligned_alloc(alignment, rounded);
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  void* p = Allocate(size, alignment);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void Arm(int64_t failAt) {
  tCount = 0;
  tFailAt = failAt;
  tFired = false;
  tArmed = true;
}

int64_t Disarm() {
  tArmed = false;
  return tCount;
}

bool Fired() { return tFired; }

// Count and chosen index are kept, so counting resumes where it stopped; an inner Pause restores
// the disarmed state it found.
Pause::Pause() : wasArmed_(tArmed) { tArmed = false; }
Pause::~Pause() { tArmed = wasArmed_; }

}  // namespace failing_allocator

using failing_allocator::Allocate;
using failing_allocator::AllocateOrThrow;

// Alignment 0 takes the malloc branch.
void* operator new(std::size_t size) { return AllocateOrThrow(size, 0); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size, 0); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return AllocateOrThrow(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateOrThrow(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(a));
}

// free accepts blocks from both malloc and aligned_alloc, so size and alignment go unused.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
