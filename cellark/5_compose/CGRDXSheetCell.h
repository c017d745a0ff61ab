#pragma once
// One cell of a worksheet row: its edges on the page, its text line and its
// format.

#include <string>

#include "3_analysis/CGRDXLineGroup.h"
#include "3_analysis/CGRDXTextLine.h"
#include "5_compose/CGRDXCellFormat.h"
#include "5_compose/CGRDXSheetColumn.h"

class CGRDXSheetCell {
 public:
  static constexpr float kUnset = -1.0f;

  // Sets the edges, takes the text line (when given) and clears the format.
  void SetText(CFuzzyFloat l, CFuzzyFloat r, const CTextLinePtr& line = CTextLinePtr());
  // Top and bottom from the line groups' covering rulings, left and right
  // from the given rulings (each may be null).
  void SetLines(const CGRDXLineGroup* above, const CGRDXLineGroup* below, const CGRDXLine* leftRuling,
                const CGRDXLine* rightRuling, bool closedByText);
  // The ruling of the group that covers more than 70 % of the cell.
  [[nodiscard]] const CGRDXLine* PickSegment(const CGRDXLineGroup& group) const;
  void SetColumn(int i);
  void ExtendLeft(CFuzzyFloat x);
  void ExtendRight(CFuzzyFloat x);
  [[nodiscard]] bool CoversColumn(const CGRDXSheetColumn& column) const;
  // k: 0 left, 1 right, 2 top, 3 bottom.
  [[nodiscard]] bool LinePresent(int k) const;
  void ClearTopBottom();
  [[nodiscard]] CFuzzyFloat GetLeft() const;
  [[nodiscard]] CFuzzyFloat GetRight() const;
  [[nodiscard]] std::u16string GetText() const;
  // The first run of the text line is written vertically.
  [[nodiscard]] bool IsVerticalText() const;
  [[nodiscard]] bool HasOwnLeft() const { return !(ownLeft == CFuzzyFloat(kUnset)); }
  [[nodiscard]] bool HasOwnRight() const { return !(ownRight == CFuzzyFloat(kUnset)); }
  // Start and end of the text, 0 without a text line.
  [[nodiscard]] CFuzzyFloat TextStart() const;
  [[nodiscard]] CFuzzyFloat TextEnd() const;

  CFuzzyFloat left;
  CFuzzyFloat right;
  CFuzzyFloat textLeft;
  CFuzzyFloat textRight;
  CTextLinePtr textLine;
  CGRDXCellFormat format;
  uint8_t cellLayout = 0;
  uint8_t full = 0;
  uint8_t openRight = 0;
  CFuzzyFloat ownLeft{kUnset};
  CFuzzyFloat ownRight{kUnset};
};

using CGRDXSheetCellPtr = std::shared_ptr<CGRDXSheetCell>;
