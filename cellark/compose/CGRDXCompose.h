#pragma once
// The page composer: turns what the page reader collected for one page into
// the material the grid composer builds the worksheet model from: merged,
// snapped and numbered rulings, slanted rulings and filled rectangles by
// their end points, EMF pictures of the drawings and user regions, the
// images, the text blocks laid out in lines, and the line groups that with
// the blocks give the page's vertical order.

#include <map>
#include <string>
#include <vector>

#include "analysis/CGRDXLineGroup.h"
#include "analysis/CGRDXLineStore.h"
#include "analysis/CGRDXTextBlock.h"
#include "analysis/CGRDXTextCollector.h"
#include "compose/CGRDXPicture.h"
#include "compose/CGRDXSheet.h"
#include "compose/HeaderSpan.h"
#include "compose/RulingMap.h"
#include "frontend/CGRDXHeaderDef.h"
#include "frontend/CGRDXImage.h"
#include "frontend/CPageRegion.h"

class CGRDXCompose {
 public:
  using ToleranceMap = std::map<CToleranceKey, CGRDXLinePtr>;

  // The key of the element map: a page y, keys within 0.01 being one.
  struct ElementKey {
    CFuzzyFloat y;
    int32_t zero = 0;
    bool operator<(const ElementKey& other) const { return y < other.y; }
  };
  using ElementMap = std::map<ElementKey, CGRDXMeta*>;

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
  void StoreSlantedRulings(const std::vector<CGRDXLinePtr>& lines);
  void StoreRectangles(const std::vector<CGRDXFilledRectPtr>& rectangles);

  // ---- the vertical order ----
  void MarkBlockRules(const CTextBlockList& list);
  void BuildLineGroups(CLineGroupList& out) const;
  static void BuildElementMap(const CTextBlockList& list, const CLineGroupList& groups, ElementMap& map);

  // ---- pictures ----
  void ComposePictures(const CGRDXLineStore& lineStore, const std::vector<CPageRegionPtr>& regions);
  void ClusterDrawings(const std::vector<CCountedPtr<CRegionPath>>& exportList);
  void DrawRegionPictures(const std::vector<CPageRegionPtr>& regions);
  // Renders paths and texts into a new temporary EMF file; records a
  // picture when the drawing succeeds.
  void RenderPicture(const std::vector<CCountedPtr<CRegionPath>>& paths,
                     const std::vector<CCountedPtr<TxtTD>>& texts);

  // ---- text blocks ----
  void ComposeTextBlocks(CGRDXTextCollector& collector,
                         const std::map<CGRDXGroupKey, CGRDXPathGroupPtr>& pathGroups);
  void MarkWideBands(const std::map<CGRDXGroupKey, CGRDXPathGroupPtr>& pathGroups);
  void JoinBlockLines(const std::map<CGRDXGroupKey, CGRDXPathGroupPtr>& pathGroups);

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
