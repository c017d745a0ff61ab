#pragma once
// A text block: the runs of one baseline band of a page, cut at the vertical
// rulings, marked with the rulings beside them and built into text lines.

#include <map>
#include <memory_resource>
#include <vector>

#include "3_analysis/CGRDXFilledRect.h"
#include "3_analysis/CGRDXTextLine.h"
#include "3_analysis/CGRDXTextRun.h"
#include "3_analysis/CTextStartMap.h"
#include "3_analysis/text_rulings.h"


namespace IXWCpp {
struct CXWDrawing;
}  // namespace IXWCpp

class CGRDXTextBlock;
using CTextBlockPtr = std::shared_ptr<CGRDXTextBlock>;
using CTextBlockList = std::vector<CTextBlockPtr>;

class CGRDXTextBlock final : public CGRDXMeta {
 public:
  // One entry of the cell map: a vertical ruling or a run. The map lives
  // only while lines are built, and the rulings and the block's runs hold
  // what it points at, so it holds neither.
  struct CellEntry {
    const CGRDXLine* ruling = nullptr;
    CGRDXTextRun* run = nullptr;
    bool IsRuling() const { return ruling != nullptr; }
  };
  using CellMap = std::pmr::multimap<float, CellEntry, FuzzyKeyLess>;

  // A forced join over runs first..last (positions in the block's runs).
  struct RunRange {
    size_t first;
    size_t last;
  };

  // One character of the block while lines are built. gapBefore: the
  // character starts a run set further than a word space from the one
  // before it, a gap no date or number crosses.
  struct CharEntry {
    char16_t unit;
    size_t run;
    bool endsAtRule;
    bool gapBefore = false;
  };

  CGRDXTextBlock() = default;
  CGRDXTextBlock(const CGRDXTextBlock&) = delete;
  CGRDXTextBlock& operator=(const CGRDXTextBlock&) = delete;

  int GetIndex() override { return number_; }
  int GetKind() override { return GRDX_KIND_TEXTBLOCK; }

  float GetY() const { return baseline_; }
  float LargestSize() const { return largest_; }
  float SmallestSize() const { return smallest_; }
  int Number() const { return number_; }
  void SetNumber(int number) { number_ = number; }
  // Before BuildLines every run of the block; after it only the first,
  // which tells the block's direction (the lines hold the text).
  const CTextRunList& Runs() const { return runs_; }
  void ClearRuns() { runs_.clear(); }
  // Before BuildLines: cuts run k at position p, where a column starts;
  // the part after p follows it and starts the column.
  void SplitRunAt(size_t k, float p);
  const CTextLineList& Lines() const { return lines_; }
  void SetBand(uint8_t flag, float left, float right) {
    bandFlag_ = flag;
    bandLeft_ = CFuzzyFloat(left);
    bandRight_ = CFuzzyFloat(right);
  }
  uint8_t BandFlag() const { return bandFlag_; }
  float BandLeft() const { return Val(bandLeft_); }
  float BandRight() const { return Val(bandRight_); }

  // --- packing runs into blocks
  [[nodiscard]] bool AcceptsRun(const CGRDXTextRun& run, const CTextStartMap& starts) const;
  void TakeRun(const CTextRunPtr& run, CTextStartMap& starts);
  void FinishRuns(const CTextStartMap& starts);

  // --- lines and cell assignment
  // Once per block: the runs go into the lines, the block keeps its first.
  void BuildLines(const CRulingList& rulings, bool headerMode);
  void SplitAtRulings(const CRulingList& rulings, CellMap& cells);
  void MarkCellEdges(const CRulingList& rulings, const CellMap& cells);
  // Ranges over the characters of the block, in run positions.
  static std::vector<RunRange> FindDateRanges(const std::vector<CharEntry>& chars);
  static std::vector<RunRange> FindParenthesisRanges(const std::vector<CharEntry>& chars);
  // flag 1: the group lies after the block (rule below), 0: before it.
  void MarkRules(const CGRDXLineGroup& group, int flag);
  [[nodiscard]] bool HasRuleInside(const CGRDXGraphic& graphic) const;
  // With a cache, the blanks put between merged lines share their styles.
  void MergeAdjacentLines(CBlankStyleCache* blankStyles = nullptr);
  // Merges line i and the line after it (nothing when there is none).
  void JoinLines(size_t i, CBlankStyleCache* blankStyles = nullptr);
  // cellFills: the page's filled rectangles, when known; lines of a ruled
  // row that one of them holds together stay one text (see below).
  void JoinMarkedLines(CBlankStyleCache* blankStyles = nullptr,
                       const std::vector<const CGRDXFilledRect*>* cellFills = nullptr);
  // Fills a writer drawing as a text box holding the runs of the blocks (one
  // entry of the list of vertical text).
  static void FillTextBox(const CTextBlockList& blocks, IXWCpp::CXWDrawing& drawing, const CGRDXFont& fonts);

 private:
  // Whether a filled rectangle holds both lines, and another line of the
  // block lies outside it: the shaded cell of a row, not the row's band.
  [[nodiscard]] bool OneFilledCell(const CGRDXTextLine& a, const CGRDXTextLine& b,
                                   const std::vector<const CGRDXFilledRect*>& fills) const;

  CTextRunList runs_;
  CTextLineList lines_;
  float baseline_ = 0.0f;
  float largest_ = 0.0f;
  float smallest_ = 50.0f;
  int number_ = 0;
  uint8_t bandFlag_ = 0;
  CFuzzyFloat bandLeft_{0.0f};
  CFuzzyFloat bandRight_{0.0f};
};

