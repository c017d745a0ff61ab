#include "5_compose/CDrawingClusters.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <utility>

namespace {

constexpr double kCellsAcross = 64;  // cells along the longer side of the spread
constexpr double kMaxCellsPerBox = 256;  // larger boxes are always candidates
constexpr int64_t kCellLimit = int64_t{1} << 24;

float Width(const CGRDXBox& b) { return b.maxX - b.minX; }
float Height(const CGRDXBox& b) { return b.maxY - b.minY; }

// A grid over the boxes of one pass.
class BoxGrid {
 public:
  BoxGrid(const std::vector<CGRDXBox>& boxes, const std::vector<bool>& skip) : boxes_(boxes) {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool any = false;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (skip[i] || !Finite(boxes[i])) continue;
      const CGRDXBox& b = boxes[i];
      if (!any) {
        minX = b.minX, minY = b.minY, maxX = b.maxX, maxY = b.maxY;
        any = true;
      }
      minX = std::min(minX, b.minX), minY = std::min(minY, b.minY);
      maxX = std::max(maxX, b.maxX), maxY = std::max(maxY, b.maxY);
    }
    originX_ = minX;
    originY_ = minY;
    const double spread = std::max(static_cast<double>(maxX) - minX, static_cast<double>(maxY) - minY);
    cell_ = std::max(spread / kCellsAcross, 1.0);
    // The cells' entries in one sorted list, each cell a slice of it: no
    // block per cell.
    std::vector<std::pair<CellId, size_t>> placed;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (skip[i]) continue;
      Range r;
      if (!Finite(boxes[i]) || !RangeOf(boxes[i], r) || r.Count() > kMaxCellsPerBox) {
        wide_.push_back(i);
        continue;
      }
      for (int64_t cy = r.y0; cy <= r.y1; ++cy) {
        for (int64_t cx = r.x0; cx <= r.x1; ++cx) placed.emplace_back(CellId{cx, cy}, i);
      }
    }
    std::sort(placed.begin(), placed.end());
    entries_.reserve(placed.size());
    for (size_t k = 0; k < placed.size(); ++k) {
      if (k == 0 || placed[k].first != placed[k - 1].first) {
        cells_.push_back(placed[k].first);
        firsts_.push_back(k);
      }
      entries_.push_back(placed[k].second);
    }
    firsts_.push_back(entries_.size());
  }

  struct Range {
    int64_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // empty until set
    double Count() const { return (double(x1 - x0) + 1.0) * (double(y1 - y0) + 1.0); }
    bool Holds(int64_t cx, int64_t cy) const { return x0 <= cx && cx <= x1 && y0 <= cy && cy <= y1; }
  };

  // Calls visit for every entry in the cells box covers that `seen` (the
  // cells of a smaller box visited before) does not; the wide entries only
  // when nothing was seen yet. seen becomes box's cells.
  template <typename Visit>
  void Candidates(const CGRDXBox& box, Range& seen, bool first, const Visit& visit) const {
    if (first) {
      for (size_t i : wide_) visit(i);
    }
    Range r;
    if (!Finite(box) || !RangeOf(box, r)) return;
    const auto visitCell = [&](size_t c) {
      for (size_t k = firsts_[c]; k < firsts_[c + 1]; ++k) visit(entries_[k]);
    };
    if (r.Count() > static_cast<double>(cells_.size()) * 4.0 + 64.0) {
      // Cheaper to walk the occupied cells than the range.
      for (size_t c = 0; c < cells_.size(); ++c) {
        if (seen.Holds(cells_[c].first, cells_[c].second) || !r.Holds(cells_[c].first, cells_[c].second)) continue;
        visitCell(c);
      }
    } else {
      for (int64_t cx = r.x0; cx <= r.x1; ++cx) {
        // The cells of one column stand together in the sorted list.
        auto c = std::lower_bound(cells_.begin(), cells_.end(), CellId{cx, r.y0});
        for (; c != cells_.end() && c->first == cx && c->second <= r.y1; ++c) {
          if (!seen.Holds(c->first, c->second)) visitCell(static_cast<size_t>(c - cells_.begin()));
        }
      }
    }
    seen = r;
  }

 private:
  static bool Finite(const CGRDXBox& b) {
    return std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) && std::isfinite(b.maxY);
  }
  int64_t CellOf(double v, double origin) const {
    const double c = std::floor((v - origin) / cell_);
    return static_cast<int64_t>(std::clamp(c, -static_cast<double>(kCellLimit), static_cast<double>(kCellLimit)));
  }
  bool RangeOf(const CGRDXBox& b, Range& r) const {
    r.x0 = CellOf(std::min(b.minX, b.maxX), originX_);
    r.x1 = CellOf(std::max(b.minX, b.maxX), originX_);
    r.y0 = CellOf(std::min(b.minY, b.maxY), originY_);
    r.y1 = CellOf(std::max(b.minY, b.maxY), originY_);
    return true;
  }
  using CellId = std::pair<int64_t, int64_t>;  // column, row

  const std::vector<CGRDXBox>& boxes_;
  double originX_ = 0;
  double originY_ = 0;
  double cell_ = 1;
  std::vector<CellId> cells_;    // the occupied cells, sorted
  std::vector<size_t> firsts_;   // cell c's entries are entries_[firsts_[c], firsts_[c + 1])
  std::vector<size_t> entries_;  // box positions, ascending within a cell
  std::vector<size_t> wide_;
};

}  // namespace

bool CDrawingClusters::Overlap(const CGRDXBox& a, const CGRDXBox& b) {
  const CGRDXBox u = Union(a, b);
  return Width(a) + Width(b) > Width(u) + kOverlap && Height(a) + Height(b) > Height(u) + kOverlap;
}

CGRDXBox CDrawingClusters::Union(const CGRDXBox& a, const CGRDXBox& b) {
  return CGRDXBox{std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX),
                  std::max(a.maxY, b.maxY)};
}

bool CDrawingClusters::IsBig(const CGRDXBox& box, float pageWidth, float pageHeight) {
  return Width(box) > kBigShare * pageWidth && Height(box) > kBigShare * pageHeight;
}

CDrawingClusters::Groups CDrawingClusters::JoinPass(const std::vector<CGRDXBox>& boxes, const std::vector<bool>& big) {
  const size_t n = boxes.size();
  std::vector<bool> taken(n, false);
  std::vector<size_t> pushedFor(n, SIZE_MAX);
  const BoxGrid grid(boxes, big);
  Groups groups;
  groups.items.reserve(n);
  // The candidates of one seed, smallest position first. Each seed's walk
  // empties the queue, so its storage serves every seed.
  std::priority_queue<size_t, std::vector<size_t>, std::greater<>> next;
  for (size_t seed = 0; seed < n; ++seed) {
    if (taken[seed]) continue;
    taken[seed] = true;
    groups.firsts.push_back(groups.items.size());
    groups.items.push_back(seed);
    if (!big[seed]) {
      // The entries are examined in order against the growing box: the
      // next one taken is the first later entry the box overlaps, and an
      // entry passed over stays passed over. Only entries near the box can
      // overlap it, so they come from the grid, smallest position first.
      CGRDXBox box = boxes[seed];
      size_t at = seed;
      BoxGrid::Range seen;
      bool firstCollect = true;
      const auto collect = [&](const CGRDXBox& around) {
        grid.Candidates(around, seen, firstCollect, [&](size_t i) {
          if (i > at && !taken[i] && pushedFor[i] != seed) {
            pushedFor[i] = seed;
            next.push(i);
          }
        });
        firstCollect = false;
      };
      collect(box);
      while (!next.empty()) {
        const size_t j = next.top();
        next.pop();
        if (taken[j]) continue;
        at = j;
        if (!Overlap(box, boxes[j])) continue;
        taken[j] = true;
        groups.items.push_back(j);
        box = Union(box, boxes[j]);
        collect(box);
      }
    }
  }
  groups.firsts.push_back(groups.items.size());
  return groups;
}

std::vector<CDrawingCluster> CDrawingClusters::Find(const std::vector<CGRDXBox>& boxes, float pageWidth,
                                                    float pageHeight) {
  const float w = std::fabs(pageWidth) < 0.01f ? 0.0f : pageWidth;
  const float h = std::fabs(pageHeight) < 0.01f ? 0.0f : pageHeight;
  std::vector<CDrawingCluster> clusters;
  if (boxes.empty()) return clusters;

  std::vector<bool> big(boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i) big[i] = IsBig(boxes[i], w, h);
  const Groups first = JoinPass(boxes, big);
  clusters.reserve(first.Count());
  for (size_t g = 0; g < first.Count(); ++g) {
    const size_t* begin = first.items.data() + first.firsts[g];
    const size_t* end = first.items.data() + first.firsts[g + 1];
    CDrawingCluster cluster;
    cluster.box = boxes[*begin];
    for (const size_t* k = begin + 1; k != end; ++k) cluster.box = Union(cluster.box, boxes[*k]);
    cluster.items.assign(begin, end);
    clusters.push_back(std::move(cluster));
  }

  // Merging passes until the number of clusters stays the same.
  for (;;) {
    std::vector<CGRDXBox> clusterBoxes;
    std::vector<bool> clusterBig;
    clusterBoxes.reserve(clusters.size());
    clusterBig.reserve(clusters.size());
    for (const CDrawingCluster& c : clusters) {
      clusterBoxes.push_back(c.box);
      clusterBig.push_back(IsBig(c.box, w, h));
    }
    const Groups groups = JoinPass(clusterBoxes, clusterBig);
    if (groups.Count() == clusters.size()) break;
    std::vector<CDrawingCluster> merged;
    merged.reserve(groups.Count());
    for (size_t g = 0; g < groups.Count(); ++g) {
      CDrawingCluster copy = std::move(clusters[groups.items[groups.firsts[g]]]);
      for (size_t k = groups.firsts[g] + 1; k < groups.firsts[g + 1]; ++k) {
        const CDrawingCluster& other = clusters[groups.items[k]];
        copy.items.insert(copy.items.end(), other.items.begin(), other.items.end());
        copy.box = Union(copy.box, other.box);
      }
      merged.push_back(std::move(copy));
    }
    clusters = std::move(merged);
  }
  return clusters;
}
