// What runs, lines and blocks of vertical text write into the spreadsheet
// writer's records: cell texts with their fonts, and text boxes.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>

#include "3_analysis/CGRDXTextBlock.h"
#include "3_analysis/CGRDXTextLine.h"
#include "3_analysis/CGRDXTextRun.h"
#include "2_gate/CGRDXFont.h"
#include "sheetwright/writer_records.h"

using IXWCpp::CXWCellText;
using IXWCpp::CXWDrawing;
using IXWCpp::CXWField;
using IXWCpp::CXWFont;

namespace {

void WriteText(CXWField& field, const std::u16string& text, IXWCpp::CXWRecordStore* store) {
  const bool written = store != nullptr ? store->SetText(field, text.c_str(), text.size())
                                        : IXWCpp::SetFieldText(field, text.c_str(), text.size());
  if (!written) throw std::bad_alloc();
}

// For the texts most cells repeat, font names and the text marks: one copy
// in the store serves them all.
void WriteRepeatedText(CXWField& field, const std::u16string& text, IXWCpp::CXWRecordStore* store) {
  const bool written = store != nullptr ? store->SetSharedText(field, text.c_str(), text.size())
                                        : IXWCpp::SetFieldText(field, text.c_str(), text.size());
  if (!written) throw std::bad_alloc();
}

double SnapDouble(float v) { return static_cast<double>(Snap(v)); }

// The whole-number part of a digit string, or false when it exceeds 32 bits.
bool WholeValue(const std::string& digits, long long& value) {
  value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > INT_MAX) return false;
  }
  return true;
}

// A new, cleared cell text in the next slot of a pointer array.
CXWCellText& AppendCellText(CXWField& field) {
  auto* text = new CXWCellText();
  if (!IXWCpp::AppendSlot(field, text)) {
    delete text;
    throw std::bad_alloc();
  }
  return *text;
}

}  // namespace

void CGRDXTextRun::FillCellText(CXWCellText& record, int kind, const CGRDXFont& fonts,
                                IXWCpp::CXWRecordStore* store) const {
  if (kind != kNumKindNumber && kind != kNumKindCurrency) {
    // Kind 1, and a line of one empty run (kind 0), which is no number.
    WriteText(record.value, Text(), store);
    WriteRepeatedText(record.secondText, value_.GetSecondText(), store);
  } else {
    WriteText(record.value, value_.BuildFormat(), store);
    const int flags = value_.Flags();
    const int sign = (flags & (kNumRed | kNumMinus | kNumParens)) != 0 ? -1 : 1;
    const int divisor = (flags & kNumPercent) != 0 ? 100 : 1;
    long long whole = 0;
    // The integer path only for values that fit in 32 bits.
    const bool real = value_.NeedsRealValue() || !WholeValue(value_.Digits(), whole);
    record.realFlag = real ? 1 : 0;
    if (real) {
      record.realValue = std::atof(value_.Digits().c_str()) * sign / divisor;
    } else {
      record.intValue = static_cast<int32_t>(whole * sign / divisor);
    }
  }
  FillWriterFont(record.font, fonts, store);
}

void CGRDXTextRun::FillWriterFont(CXWFont& font, const CGRDXFont& fonts, IXWCpp::CXWRecordStore* store) const {
  static const CGRDXTextStyle defaults;
  const CGRDXTextStyle& st = style_.get() ? *style_ : defaults;
  // The mapper's name is read where it is kept: most names are too long
  // for a string's own buffer, and a copy would cost an allocation per run.
  static const std::u16string noName;
  const std::u16string* name = &st.displayFontName;
  if (st.fontIndex != -1) {
    const auto& names = fonts.OutputNames();
    const bool known = st.fontIndex >= 0 && static_cast<size_t>(st.fontIndex) < names.size();
    name = known ? names[static_cast<size_t>(st.fontIndex)].get() : &noName;
  }
  WriteRepeatedText(font.name, *name, store);
  font.size = SnapDouble(st.size);
  font.color.red = st.fillColor.red;
  font.color.green = st.fillColor.green;
  font.color.blue = st.fillColor.blue;
  font.bold = (st.styleBits == 1 || st.styleBits == 3) ? 1 : 0;
  font.italic = (st.styleBits == 2 || st.styleBits == 3) ? 1 : 0;
}

int CGRDXTextLine::FillCellTexts(CXWField& field, const CGRDXFont& fonts, IXWCpp::CXWRecordStore* store) const {
  if (runs_.empty()) return 0;
  CXWCellText** slots = store != nullptr ? store->Slots<CXWCellText>(field, runs_.size())
                                         : IXWCpp::AllocateSlots<CXWCellText>(field, runs_.size());
  if (slots == nullptr) throw std::bad_alloc();
  for (size_t i = 0; i < runs_.size(); ++i) {
    // In the field first, so the caller frees it on a throw.
    slots[i] = store != nullptr ? store->New<CXWCellText>() : new CXWCellText();
    if (slots[i] == nullptr) throw std::bad_alloc();
    runs_[i]->FillCellText(*slots[i], kind_, fonts, store);
  }
  return static_cast<int>(runs_.size());
}

void CGRDXTextBlock::FillTextBox(const CTextBlockList& blocks, CXWDrawing& drawing, const CGRDXFont& fonts) {
  drawing.kind = IXWCpp::XW_DRAWING_TEXT_BOX;
  drawing.textBox.layout[0] = 1;
  drawing.textBox.layout[1] = 3;
  drawing.textBox.layout[2] = 0;
  float firstBaseline = 0.0f;
  float lastBaseline = 0.0f;
  bool first = true;
  float leastStart = 65535.0f;
  float greatestEnd = 0.0f;
  float leastBaseline = 65535.0f;
  float greatestBottom = 0.0f;
  for (const CTextBlockPtr& block : blocks) {
    if (block->runs_.empty()) continue;
    if (first) firstBaseline = Snap(block->baseline_);
    first = false;
    lastBaseline = Snap(block->baseline_);
    // Turned text is held top down in reverse: it is written from the
    // bottom up.
    const bool upward = block->runs_.front()->ReadsUpward();
    const size_t n = block->runs_.size();
    for (size_t i = 0; i < n; ++i) {
      const CTextRunPtr& run = block->runs_[i];
      if (upward) {
        std::u16string text = block->runs_[n - 1 - i]->Text();
        std::reverse(text.begin(), text.end());
        run->CopyWithText(std::move(text))->FillCellText(AppendCellText(drawing.textBox.texts), kNumKindText, fonts);
      } else {
        run->FillCellText(AppendCellText(drawing.textBox.texts), kNumKindText, fonts);
      }
      leastStart = std::min(leastStart, Snap(run->GetStart()));
      greatestEnd = std::max(greatestEnd, Snap(run->GetEnd()));
      leastBaseline = std::min(leastBaseline, Snap(run->GetBaseline()));
      greatestBottom = std::max(greatestBottom, Snap(run->GetBaseline() + run->GetFontSize()));
    }
  }
  const double spacing = blocks.size() <= 1
                             ? (static_cast<double>(greatestBottom) - leastBaseline) * 1.2
                             : std::fabs(static_cast<double>(lastBaseline) - firstBaseline) /
                                   static_cast<double>(blocks.size() - 1);
  drawing.textBox.lineSpacing = std::fabs(spacing) < 0.01 ? 0.0 : spacing;
  // The box's own rectangle; the sheet writer places the drawing.
  drawing.textBox.left = SnapDouble(leastBaseline - 5.0f);
  drawing.textBox.top = SnapDouble(leastStart);
  drawing.textBox.right = SnapDouble(greatestBottom);
  drawing.textBox.bottom = SnapDouble(greatestEnd + 30.0f);
}
