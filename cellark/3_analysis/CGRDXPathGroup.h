#pragma once
// The solid boxes of one fill colour on a page, in the order they joined the
// group. A box that adjoins a member widens that member instead of joining;
// the first adjoining member is found through a grid of cells rather than
// by testing every member, so pages with tens of thousands of boxes stay
// fast.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "3_analysis/CGRDXGraphic.h"

// True when one box contains the other, or both share one extent (within
// the tolerance) and touch or overlap along the other.
[[nodiscard]] bool BoxesAdjoin(const CGRDXBox& a, const CGRDXBox& b);

class CGRDXPathGroup {
 public:
  CGRDXPathGroup() = default;
  CGRDXPathGroup(const CGRDXPathGroup&) = delete;
  CGRDXPathGroup& operator=(const CGRDXPathGroup&) = delete;

  using MemberId = uint32_t;

  // The members in order.
  [[nodiscard]] std::vector<CGRDXGraphicPtr> Members() const;
  [[nodiscard]] size_t Size() const { return live_; }

  // A box of a graphic: its first rectangle segment, when it has one with
  // two finite corners.
  [[nodiscard]] static std::optional<CGRDXBox> BoxOf(const CGRDXGraphic& g);

  void Append(const CGRDXGraphicPtr& graphic, const CGRDXBox& box);
  // The first member in order, other than `skip`, whose box adjoins `box`.
  [[nodiscard]] std::optional<MemberId> FirstAdjoining(const CGRDXBox& box, std::optional<MemberId> skip);
  [[nodiscard]] const CGRDXBox& BoxOfMember(MemberId id) const { return members_[id].box; }
  // Grows a member's box to cover `box`, in the graphic's corners too.
  void Widen(MemberId id, const CGRDXBox& box);
  void Remove(MemberId id);

 private:
  struct CellRange {
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    [[nodiscard]] double Count() const { return (double(x1 - x0) + 1.0) * (double(y1 - y0) + 1.0); }
    [[nodiscard]] bool Holds(int64_t cx, int64_t cy) const { return x0 <= cx && cx <= x1 && y0 <= cy && cy <= y1; }
  };
  struct Member {
    CGRDXGraphicPtr graphic;  // reset when the member leaves the group
    CGRDXBox box{};
    CellRange cells{};
    bool alive = true;
    bool big = false;  // spans too many cells: always a candidate
    uint32_t seen = 0;  // query stamp: a member is tested once per query
  };

  static CellRange CellsOf(const CGRDXBox& box);
  static uint64_t CellKey(int64_t cx, int64_t cy);
  void Register(MemberId id, const CellRange* before);
  void Compact();

  std::vector<Member> members_;  // in order; removed members stay until compaction
  std::unordered_map<uint64_t, std::vector<MemberId>> cells_;
  std::vector<MemberId> big_;
  size_t live_ = 0;
  uint32_t stamp_ = 0;
};

using CGRDXPathGroupPtr = std::shared_ptr<CGRDXPathGroup>;
