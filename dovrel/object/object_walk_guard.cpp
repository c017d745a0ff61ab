/*
 * Decides whether a tree walk may descend into a node, keeping admitted nodes in one set and
 * remembering the first refusal.
 */
#include "object/object_walk_guard.h"

namespace {

uint64_t KeyOf(const ObjRefTD& ref) {
  // The inner casts stop a negative generation from sign-extending over the object number.
  return (static_cast<uint64_t>(static_cast<uint32_t>(ref.objectNumber)) << 32) |
         static_cast<uint32_t>(ref.generation);
}

}  // namespace

WalkDamage ObjectWalkGuard::Note(WalkDamage damage) {
  if (firstDamage_ == WalkDamage::kNone) firstDamage_ = damage;
  return damage;
}

WalkDamage ObjectWalkGuard::Admit(const ObjRefTD& ref, int32_t depth) {
  if (ref.objectNumber <= 0) return Note(WalkDamage::kNoObject);
  if (depth > maxDepth_) return Note(WalkDamage::kTooDeep);
  // Tested before the node bound, so a loop met at a full set still reports kRevisit.
  if (visited_.count(KeyOf(ref)) != 0) return Note(WalkDamage::kRevisit);
  if (visited_.size() >= maxNodes_) return Note(WalkDamage::kTooMany);
  visited_.insert(KeyOf(ref));
  return WalkDamage::kNone;
}

void ObjectWalkGuard::Mark(const ObjRefTD& ref) { visited_.insert(KeyOf(ref)); }

bool ObjectWalkGuard::Visited(const ObjRefTD& ref) const { return visited_.count(KeyOf(ref)) != 0; }
