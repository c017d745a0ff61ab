#pragma once
// The composer's maps of slanted rulings and filled rectangles, keyed by two
// end points that match within 3.0 of each other.

#include <cmath>
#include <map>

#include "1_model/CGRDXMeta.h"

struct CEndPointKey {
  float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;

  static constexpr double kReach = 3.0;
  static constexpr double kMargin = 0.01;

  // a before b: higher on the page, or on one level and further left.
  static bool PointBefore(float ax, float ay, float bx, float by) {
    const double dy = static_cast<double>(ay) - by;
    if (dy < -kReach - kMargin) return true;
    return std::fabs(dy) < kReach - kMargin && static_cast<double>(ax) - bx < -kReach - kMargin;
  }
  static bool PointsNear(float ax, float ay, float bx, float by) {
    return std::fabs(static_cast<double>(ay) - by) < kReach - kMargin &&
           std::fabs(static_cast<double>(ax) - bx) < kReach - kMargin;
  }
  bool operator<(const CEndPointKey& o) const {
    if (PointBefore(x1, y1, o.x1, o.y1)) return true;
    return PointsNear(x1, y1, o.x1, o.y1) && PointBefore(x2, y2, o.x2, o.y2);
  }
};

// Values are slanted rulings or filled rectangles.
using RulingMap = std::map<CEndPointKey, std::shared_ptr<CGRDXMeta>>;
