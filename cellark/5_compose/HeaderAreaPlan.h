#pragma once
// The plan of the final pass: how many rows each header area of a
// table-header definition gets so that the areas of all pages line up.

#include <map>
#include <vector>

#include "5_compose/HeaderSpan.h"
#include "5_compose/compose_bounds.h"

// One planned area: its band, its rows and the rows it is to have.
struct CPlannedArea {
  float startY = 0.0f;
  int planned = 0;
  int rows = 0;
  float endY = 0.0f;
};

// Areas of one page by start y.
using CPlannedAreas = std::map<float, CPlannedArea>;
// Pages (by page number) whose areas wait for the pass.
using CPendingAreaMap = std::map<int, CPlannedAreas>;

// Plans every span against the most frequent span length. False when there
// is nothing to even out or a span cannot be measured.
[[nodiscard]] bool PlanHeaderAreas(const std::vector<CHeaderSpan>& spans, CPendingAreaMap& out);
