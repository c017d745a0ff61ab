/*
 * Turns a composed sheet into the records the spreadsheet writer takes: columns, rows with their
 * cells, page settings and drawings. FillWriterSheet drives it, and its order matters: placing
 * drawings and text boxes can raise topOffset, from which the rows then derive how many blank rows
 * lead the sheet and how far their indices shift. Text boxes go into drawing slots already set
 * aside by the picture step, unless pictures are off.
 */
#include "5_compose/CGRDXSheetWriter.h"

#include <algorithm>
#include <cmath>

#include <sheetwright/writer_records.h>

#include "1_model/CGRDXMeta.h"

using namespace IXWCpp;

namespace {

constexpr const char* kUnit = "CGRDXSheet";

void NoMemory() { GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_INTERNAL, kUnit); }

// A count of 0 allocates nothing and gives null, so callers may use the result only inside a loop
// over that count.
template <typename Record>
Record** Slots(CXWField& field, size_t count, CXWRecordStore* store = nullptr) {
  if (count == 0) return nullptr;
  Record** slots = store != nullptr ? store->Slots<Record>(field, count) : AllocateSlots<Record>(field, count);
  if (slots == nullptr) NoMemory();
  return slots;
}

// Plain new reports failure by throwing, so only the store's result needs the null test.
template <typename Record>
Record* NewRecord(CXWRecordStore* store) {
  if (store == nullptr) return new Record();
  Record* record = store->New<Record>();
  if (record == nullptr) NoMemory();
  return record;
}

CXWColor ToColor(const CGRDXCellColor& color) { return CXWColor{color.red, color.green, color.blue}; }

}  // namespace

// Values within 0.01 of zero become exactly 0, so both 0.004 and -0.004 are written as 0.
double WriterValue(CFuzzyFloat value) {
  const double v = value.Value();
  return std::fabs(v) < 0.01 ? 0.0 : v;
}

void FillWriterColumn(CGRDXSheetColumn& column, CXWColumn& out, bool writerLayout) {
  if (!writerLayout) column.pad = 1;
  const double w = WriterValue(column.GetWidth());
  // Widths of 4 or less, and NaN, become 4 without padding. A width of 60 is written as 64 with
  // padding and as 60 without.
  if (!(w > 4.0)) out.width = 4.0;
  else out.width = column.pad != 0 ? w + 4.0 : w;
}

void FillWriterRow(const CGRDXSheetRow& row, CXWRow& out, const CGRDXFont& fonts, int rowOffset, bool writerLayout,
                   CXWRecordStore* store) {
  // A negative cellCount counts as 0, and cells beyond cellCount are not written.
  const size_t count = std::min(static_cast<size_t>(std::max(row.cellCount, 0)), row.cells.size());
  CXWCell** slots = Slots<CXWCell>(out.cells, count, store);
  for (size_t i = 0; i < count; ++i) {
    slots[i] = NewRecord<CXWCell>(store);  // in the field first, so the caller frees it on a throw
    if (row.cells[i]) FillWriterCell(*row.cells[i], *slots[i], fonts, rowOffset, store);
  }
  out.height = WriterValue(row.height) - (writerLayout ? 2.0 : 0.0);
}

void FillWriterCell(const CGRDXSheetCell& cell, CXWCell& out, const CGRDXFont& fonts, int rowOffset,
                    CXWRecordStore* store) {
  // The texts must be filled before the content type is chosen at the end, which looks at the
  // first of them.
  if (cell.textLine) cell.textLine->FillCellTexts(out.texts, fonts, store);
  const CGRDXCellFormat& f = cell.format;
  out.fillFlag = f.fillFlag;
  out.fillColor = ToColor(f.fillColor);
  for (int k = 0; k < XW_LINE_COUNT; ++k) {
    out.lines[k].width = WriterValue(f.lines[k].width);
    out.lines[k].color = ToColor(f.lines[k].color);
    out.lines[k].present = f.lines[k].present;
  }
  out.content = f.kind == 1 ? XW_CONTENT_TEXT : XW_CONTENT_EMPTY;
  // Alignments 0 and 2 to 5 pass unchanged; any other value, such as 6, becomes 1.
  switch (f.horizontalAlign) {
    case 0: case 2: case 3: case 4: case 5: out.horizontalAlign = f.horizontalAlign; break;
    default: out.horizontalAlign = 1; break;
  }
  out.verticalAlign = f.verticalAlign == 1 ? 0 : f.verticalAlign == 2 ? 2 : 1;
  out.thirdAlign = (f.reserved == 1 || f.reserved == 2) ? f.reserved : 0;
  out.firstColumn = std::max(f.firstColumn, 0);
  // Counts the columns beyond the first: columns 2 to 4 give 2, a single column 0.
  out.columnSpan = std::max(f.lastColumn - f.firstColumn, 0);
  out.firstRow = rowOffset + f.firstRow;
  out.rowSpan = f.lastRow - f.firstRow;
  if (f.fontRun >= 0 && cell.textLine) {
    const auto& runs = cell.textLine->Runs();
    if (static_cast<size_t>(f.fontRun) < runs.size()) runs[f.fontRun]->FillWriterFont(out.font, fonts, store);
  }
  // Numeric kinds were set to empty content above and become real or integer by the flag of their
  // first text. Without a text they stay empty.
  if ((f.kind == 2 || f.kind == 3) && out.texts.SlotCount<CXWCellText>() > 0) {
    out.content = out.texts.Slots<CXWCellText>()[0]->realFlag != 0 ? XW_CONTENT_REAL : XW_CONTENT_INTEGER;
  }
}

int CGRDXSheet::LeadingBlankRows() const {
  // An offset of 45 gives 2 whole rows of 20 and so 3 blank rows; below 20 there are none. The
  // negated test also sends NaN to 0.
  const double quotient = std::trunc(static_cast<double>(topOffset.Value()) / 20.0);
  if (!(quotient >= 1.0)) return 0;
  // A drawing can only push the table so far down; rows are bounded anyway.
  return static_cast<int>(std::min(quotient, 1.0e6)) + 1;
}

void CGRDXSheet::FillWriterSheet(CXWSheet& record, const CGRDXFont& fonts) {
  if (noPictures == 0) FillWriterDrawings(record);
  if (textBoxesFlag != 0) FillWriterTextBoxes(record, fonts);
  CXWColumn** columnSlots = Slots<CXWColumn>(record.columns, columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    columnSlots[i] = new CXWColumn();
    FillWriterColumn(*columns[i], *columnSlots[i], writerLayout != 0);
  }
  FillWriterRows(record, fonts, 0, rows.size());
  // A paper size outside 0 to 4 leaves the record's own value in place.
  if (paperSize >= 0 && paperSize <= 4) record.paperSize = paperSize;
  record.landscape = landscape != 0 ? 1 : 0;
  record.leftMargin = WriterValue(leftMargin);
  record.rightMargin = WriterValue(secondMargin);
  record.topMargin = WriterValue(topMargin);
  record.bottomMargin = WriterValue(fourthMargin);
}

void CGRDXSheet::FillWriterRows(CXWSheet& record, const CGRDXFont& fonts, size_t first, size_t count) const {
  // The shift applies to the cells of each batch, even one that writes no blank rows itself,
  // because their indices count from the top of the sheet.
  const int k = LeadingBlankRows();
  // Clamping first before count keeps the subtraction below from wrapping around.
  first = std::min(first, rows.size());
  count = std::min(count, rows.size() - first);
  // The blank rows lead the sheet's first rows only.
  const int blank = streamedRows == 0 && first == 0 ? k : 0;
  // The rows and everything in them go to the sheet record's store, to be
  // released with it in one step.
  CXWRecordStore* store = &record.store;
  CXWRow** rowSlots = Slots<CXWRow>(record.rows, count + static_cast<size_t>(blank), store);
  for (int i = 0; i < blank; ++i) {
    rowSlots[i] = NewRecord<CXWRow>(store);
    rowSlots[i]->height = 20.0;
  }
  for (size_t j = 0; j < count; ++j) {
    rowSlots[blank + j] = NewRecord<CXWRow>(store);
    FillWriterRow(*rows[first + j], *rowSlots[blank + j], fonts, k, writerLayout != 0, store);
  }
}

// The smallest top among the first row, images and pictures serves as the zero line for drawings.
// Text boxes are left out, so one may start above it.
CFuzzyFloat CGRDXSheet::FindDrawingTop() const {
  if (rows.empty()) return CFuzzyFloat(0.0f);
  CFuzzyFloat top = rows.front()->top;
  for (const CGRDXImagePtr& image : images) top = FuzzyMin(top, CFuzzyFloat(image->top));
  for (const CGRDXPicturePtr& picture : pictures) top = FuzzyMin(top, picture->top);
  return top;
}

void CGRDXSheet::FillWriterDrawings(CXWSheet& record) {
  // Slots for the text boxes are reserved here but left for FillWriterTextBoxes, which starts
  // after the pictures and images.
  const size_t count = pictures.size() + textBoxes.size() + images.size();
  CXWDrawing** slots = Slots<CXWDrawing>(record.drawings, count);
  const CFuzzyFloat top = FindDrawingTop();
  for (size_t i = 0; i < pictures.size(); ++i) {
    slots[i] = new CXWDrawing();
    pictures[i]->FillWriterPicture(*slots[i]);
    PlaceDrawing(*slots[i], top);
  }
  for (size_t j = 0; j < images.size(); ++j) {
    CXWDrawing*& slot = slots[pictures.size() + j];
    slot = new CXWDrawing();
    images[j]->FillSheetImage(*slot);
    PlaceDrawing(*slot, top);
  }
}

void CGRDXSheet::FillWriterTextBoxes(CXWSheet& record, const CGRDXFont& fonts) {
  const CFuzzyFloat top = FindDrawingTop();
  size_t first = pictures.size() + images.size();
  // With pictures off no slots exist yet, so the boxes get a field of their own starting at 0.
  // Otherwise 2 pictures and 1 image put the first box at slot 3.
  if (noPictures != 0) {
    Slots<CXWDrawing>(record.drawings, textBoxes.size());
    first = 0;
  }
  if (textBoxes.empty()) return;
  CXWDrawing** slots = record.drawings.Slots<CXWDrawing>();
  if (slots == nullptr || record.drawings.SlotCount<CXWDrawing>() < first + textBoxes.size()) NoMemory();
  for (size_t i = 0; i < textBoxes.size(); ++i) {
    CXWDrawing*& slot = slots[first + i];
    slot = new CXWDrawing();
    CGRDXTextBlock::FillTextBox(CTextBlockList{textBoxes[i]}, *slot, fonts);
    PlaceDrawing(*slot, top);
  }
}

void CGRDXSheet::PlaceDrawing(CXWDrawing& d, CFuzzyFloat topValue) {
  if (columns.empty() || rows.empty()) return;
  double y0 = WriterValue(rows.front()->top);
  const double t = WriterValue(topValue);
  // A drawing that starts below the first row's top is only shifted to the zero line and never
  // moves the table.
  if (y0 < d.top) {
    d.top -= t;
    d.bottom -= t;
    return;
  }
  // A drawing centred above the first row pushes the table down to its bottom edge; topOffset only
  // grows here. With rows from 100, a zero line of 20 and a drawing from 20 to 80, it becomes 60,
  // which makes 4 blank rows.
  if (y0 - (d.top + d.bottom) / 2.0 > 0.01 && topOffset.Value() < d.bottom - t - 0.01) {
    topOffset = CFuzzyFloat(static_cast<float>(d.bottom - t));
  }
  if (d.top - t < 0.0) {
    // The bottom is reduced before the top is cleared, which keeps the height: with a zero line of
    // 20, a box from 10 to 30 becomes 0 to 20.
    d.bottom -= d.top;
    d.top = 0.0;
  } else {
    d.top -= t;
    d.bottom -= t;
  }
}
