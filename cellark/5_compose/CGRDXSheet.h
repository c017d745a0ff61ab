#pragma once
// The model of one output worksheet: the rows, columns and cells of one
// table, the pictures, images and text boxes that go with it, its paper and
// margins, and what lets the table continue over pages.

#include <cfloat>
#include <map>
#include <string>
#include <vector>

#include "5_compose/CGRDXPicture.h"
#include "5_compose/CGRDXSheetRow.h"
#include "5_compose/HeaderAreaPlan.h"
#include "5_compose/HeaderSpan.h"
#include "2_gate/CGRDXImage.h"

namespace IXWCpp {
struct CXWSheet;
struct CXWDrawing;
struct CXWColumn;
struct CXWRow;
struct CXWCell;
}  // namespace IXWCpp
class CGRDXFont;

// The page size handed to ChoosePaperSize; landscape is answered.
struct PageSize {
  int width = 0;
  int height = 0;
  int reserved = 0;
  int landscape = 0;
};

// The filler rows the header pass puts around one row.
struct CHeaderRowRecord {
  CSheetRowList before;
  CSheetRowList after;
};

// The header area whose filler rows are still to come.
struct COpenHeaderArea {
  float endY = 0.0f;
  int rows = 0;
  int planned = 0;
};

struct PaperEntry {
  int index;
  float width;
  float height;
};

class CGRDXSheet {
 public:
  static constexpr int kMaxColumns = 255;
  static constexpr float kLargest = FLT_MAX;
  static const PaperEntry kPaperTable[5];
  static constexpr float kFillerRowHeight = 13.0f;
  // Header-band marks of a row; a band of one row carries both.
  static constexpr int kBandFirst = 1;
  static constexpr int kBandLast = 2;

  void SetRows(const CSheetRowList& list, bool useHeaderDefinition, const CGRDXHeaderDef& definition);
  void SetColumns(const CColumnBoundaryMap& boundaries);
  void MarkFullCells();
  void ApplyRulings(const RulingMap& slanted, const RulingMap& rectangles);
  void MergeNarrowColumns();
  // After the merge: takes out the empty cells of removed narrow columns
  // that now share their place with a cell holding text.
  static void DropAbsorbedEmptyCells(CGRDXSheetRow& row, const std::vector<bool>& absorbed);
  // A ruled cell whose side rules run down through several rows while the
  // rules between them stop at its edges becomes one cell merged over those
  // rows; a row that held only its text goes. Not for header definitions.
  void MergeRuledRowSpans();
  void CollectRowTexts(int bandTop, int bandBottom, std::vector<std::u16string>& out) const;
  void CollectPictures(std::vector<std::string>& out) const;
  void ChoosePaperSize(PageSize& page);
  void MeasureContentHeight();
  void MeasureContentWidth();
  void AppendSheet(const CGRDXSheet& next);
  [[nodiscard]] bool HasSameColumns(const CGRDXSheet& next) const;

  // ---- writing (CGRDXSheetWriter.cpp) ----
  // The last pass before writing: lays out the header areas of a sheet
  // with a header definition. False (nothing changed) for every other sheet.
  bool FinishSheet();
  // Forgets the state of the header pass; the keys of its maps stay.
  void ResetHeaderPass();
  // The header pass's steps (CGRDXSheetHeaderPass.cpp).
  [[nodiscard]] bool LayOutHeaderRow(size_t index);
  [[nodiscard]] CSheetRowList MakeFillerRows(const CGRDXSheetRow& row, int count, CFuzzyFloat top, bool takeBottom) const;
  void ReassembleRows();
  void EqualiseHeaderBands();
  void NumberCellRows();

  // Fills the record but for its name, page header and footer and breaks.
  // Raises the top offset for drawings above the table.
  void FillWriterSheet(IXWCpp::CXWSheet& record, const CGRDXFont& fonts);
  // count rows from first of those not streamed yet, after the leading
  // blank rows when they are the sheet's first.
  void FillWriterRows(IXWCpp::CXWSheet& record, const CGRDXFont& fonts, size_t first, size_t count) const;
  void FillWriterDrawings(IXWCpp::CXWSheet& record);
  void FillWriterTextBoxes(IXWCpp::CXWSheet& record, const CGRDXFont& fonts);
  [[nodiscard]] CFuzzyFloat FindDrawingTop() const;
  void PlaceDrawing(IXWCpp::CXWDrawing& drawing, CFuzzyFloat top);
  // The leading blank rows the top offset asks for.
  [[nodiscard]] int LeadingBlankRows() const;

  // Six content minima.
  CFuzzyFloat minRowTop, minColumnLeft, minImageTop, minImageLeft, minPictureTop, minPictureLeft;
  uint8_t noPictures = 0;
  uint8_t textBoxesFlag = 0;
  CSheetRowList rows;
  CSheetColumnList columns;
  uint8_t written = 0;
  CFuzzyFloat heightOffset;
  std::vector<CGRDXPicturePtr> pictures;
  std::vector<CGRDXImagePtr> images;
  CTextBlockList textBoxes;
  int paperSize = 2;
  CFuzzyFloat leftMargin, secondMargin, topMargin, fourthMargin;
  int landscape = 0;
  CFuzzyFloat contentHeight;
  CFuzzyFloat contentWidth;
  CFuzzyFloat topOffset;
  uint8_t headerDefinitionFlag = 0;
  std::shared_ptr<CGRDXHeaderDef> headerDefinition;
  std::u16string pageHeaderText;
  std::u16string pageFooterText;
  std::vector<CHeaderSpan> headerSpans;
  // State of the header pass of the writing.
  CPendingAreaMap pendingAreas;
  float fillerRowHeight = kFillerRowHeight;
  COpenHeaderArea openArea;
  float runningShift = 0.0f;
  uint8_t areaOpen = 0;
  uint8_t fillerHeights = 0;  // an area had rows enough: rows after it are filler high too
  CRulingList verticalRulings;
  // Filler rows by the number of the row they go with.
  std::map<int, CHeaderRowRecord> headerRows;
  std::map<int, CLineGroupList> headerLines;
  int appendedRows = 0;
  // Rows already handed to the writer and let go (see CGRDXExport).
  int streamedRows = 0;
  uint8_t cellLayout = 0;
  uint8_t writerLayout = 0;
  int largestHeaderBand = 0;
  std::vector<std::pair<int, int>> headerBands;
  std::vector<int> removedColumns;
};

using CGRDXSheetPtr = std::shared_ptr<CGRDXSheet>;
