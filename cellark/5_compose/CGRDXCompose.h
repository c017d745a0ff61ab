#pragma once
// The page composer: turns what the page reader collected for one page into
// the material the grid composer builds the worksheet model from: merged,
// snapped and numbered rulings, slanted rulings and filled rectangles by
// their end points, EMF pictures of the drawings and user regions, the
// images, the text blocks laid out in lines, and the line groups that with
// the blocks give the page's vertical order.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "3_analysis/CGRDXLineGroup.h"
#include "3_analysis/CGRDXLineStore.h"
#include "3_analysis/CGRDXTextBlock.h"
#include "3_analysis/CGRDXTextCollector.h"
#include "5_compose/CGRDXPicture.h"
#include "5_compose/CGRDXSheet.h"
#include "5_compose/HeaderSpan.h"
#include "5_compose/RulingMap.h"
#include "2_gate/CGRDXHeaderDef.h"
#include "2_gate/CGRDXImage.h"
#include "1_model/CPageRegion.h"

class CGRDXCompose {
 public:
  using ToleranceMap = std::map<CToleranceKey, CGRDXLinePtr>;

  // The key of the element map: a page y, keys within 0.01 being one.
  struct ElementKey {
    CFuzzyFloat y;
    int32_t zero = 0;
    bool operator<(const ElementKey& other) const { return y < other.y; }
  };
  // Sorted by key, no two keys within 0.01: built once a page, then walked.
  using ElementMap = std::vector<std::pair<ElementKey, CGRDXMeta*>>;

  CGRDXCompose() = default;
  // Deletes the files of the pictures still listed.
  virtual ~CGRDXCompose();
  CGRDXCompose(const CGRDXCompose&) = delete;
  CGRDXCompose& operator=(const CGRDXCompose&) = delete;

  // Composes one page; the page size must be set.
  void ComposePage(CGRDXLineStore& lineStore, const std::vector<CGRDXImagePtr>& imageStore,
                   CGRDXTextCollector& collector, const std::vector<CPageRegionPtr>& regions);
  // Builds the page's worksheet model; the base throws CErrException 5.
  virtual CGRDXSheetPtr BuildSheet();
  // Empties the page's material.
  virtual void Clear();

  // ---- the ruling steps ----
  void ComposeRulings(const CGRDXLineStore& lineStore);
  void MergeRulingList(const std::vector<CGRDXLinePtr>& lines);
  static void SnapPositions(ToleranceMap& map);
  static void MergeNeighbours(ToleranceMap& map);
  void TrimFillRulings(ToleranceMap& fill, ToleranceMap& stroked);
  void StoreRulings(const ToleranceMap& stroked, const std::vector<CGRDXLinePtr>& kept);
  void StoreSlantedRulings(const std::vector<CGRDXRulingPtr>& lines);
  void StoreRectangles(const std::vector<CGRDXFilledRectPtr>& rectangles);

  // ---- the vertical order ----
  void MarkBlockRules(const CTextBlockList& list);
  void BuildLineGroups(CLineGroupList& out) const;
  static void BuildElementMap(const CTextBlockList& list, const CLineGroupList& groups, ElementMap& map);

  // ---- pictures ----
  void ComposePictures(const CGRDXLineStore& lineStore, const std::vector<CPageRegionPtr>& regions);
  void ClusterDrawings(const std::vector<std::shared_ptr<CRegionPath>>& exportList);
  void DrawRegionPictures(const std::vector<CPageRegionPtr>& regions);
  // Renders paths and texts into a new temporary EMF file; records a
  // picture when the drawing succeeds.
  void RenderPicture(const std::vector<std::shared_ptr<CRegionPath>>& paths,
                     const std::vector<std::shared_ptr<TxtTD>>& texts);

  // ---- text blocks ----
  void ComposeTextBlocks(CGRDXTextCollector& collector,
                         const std::map<CGRDXGroupKey, CGRDXPathGroupPtr>& pathGroups);
  void MarkWideBands(const std::map<CGRDXGroupKey, CGRDXPathGroupPtr>& pathGroups);
  void JoinBlockLines(const std::map<CGRDXGroupKey, CGRDXPathGroupPtr>& pathGroups);

  // ---- header mode: the page against its table-header definition ----
  // The definition's columns as vertical rulings over the header band.
  void AddColumnRulings();
  void ApplyHeaderDefinition();
  // Whether the block's first run lies in the header band; out = 1 above it,
  // 0 below it (unchanged when the band is unused).
  [[nodiscard]] bool LocateBlock(const CGRDXTextBlock& block, uint8_t& out) const;
  // Whether the gap after character i of the run lies in the band's x range.
  [[nodiscard]] bool IsBreakInDefRange(const CGRDXTextRun* run, size_t i) const;
  static void StripNumbering(CGRDXTextBlock& block);
  // Erases a leading page number such as "(3)", "- 12 -" or "1/3" and what
  // stands before it.
  [[nodiscard]] static bool FindNumbering(std::u16string& s);
  [[nodiscard]] static bool MatchNumbering(const std::u16string& s, size_t& cursor);
  static void AddSectionCode(CGRDXTextBlock& block, int alignment);
  static void AddPageNumber(CGRDXTextBlock& block, int alignment);
  static void AppendBlockText(const CGRDXTextBlock& block, std::u16string& target);

  uint8_t noPictures = 0;
  uint8_t textBoxes = 0;
  CRulingList verticalRulings;
  CRulingList horizontalRulings;
  RulingMap slantedRulings;
  RulingMap rectangles;
  std::vector<CGRDXPicturePtr> pictures;
  std::vector<CGRDXImagePtr> images;
  std::vector<CTextBlockList> textBoxList;
  CTextBlockList blocks;
  CLineGroupList lineGroups;
  ElementMap elements;
  CFuzzyFloat pageWidth;
  CFuzzyFloat pageHeight;
  CGRDXHeaderDef definition;
  uint8_t headerMode = 0;
  std::u16string headerText;
  std::u16string footerText;
  uint8_t sameDefinition = 0;
  std::vector<CHeaderSpan> headerSpans;
  std::map<int, CLineGroupList> headerLines;
};
