#pragma once
// The visit set of a walk over a tree of objects (page tree, name trees,
// resources): admits each node once and names the damage that stops a
// branch, so a loop, a shared node or a tree too deep ends the branch
// instead of the walk running forever.

#include <cstddef>
#include <cstdint>
#include <unordered_set>

#include <dovrel/pdf_basic_types.h>

enum class WalkDamage {
  kNone,       // the node may be visited
  kRevisit,    // met before on this walk: a loop (or a node shared by two parents)
  kTooDeep,    // beyond the walk's depth bound
  kTooMany,    // beyond the walk's node bound
  kNoObject,   // a reference to object 0 or below
};

class ObjectWalkGuard {
 public:
  ObjectWalkGuard(int32_t maxDepth, size_t maxNodes) : maxDepth_(maxDepth), maxNodes_(maxNodes) {}

  // kNone, with ref marked as visited; otherwise what stops the branch.
  [[nodiscard]] WalkDamage Admit(const ObjRefTD& ref, int32_t depth);
  // Marks ref visited without the bounds (a walk's own start).
  void Mark(const ObjRefTD& ref);
  bool Visited(const ObjRefTD& ref) const;
  // The first damage met, kNone on a sound tree.
  WalkDamage firstDamage() const { return firstDamage_; }

 private:
  WalkDamage Note(WalkDamage damage);

  int32_t maxDepth_;
  size_t maxNodes_;
  WalkDamage firstDamage_ = WalkDamage::kNone;
  std::unordered_set<uint64_t> visited_;
};
