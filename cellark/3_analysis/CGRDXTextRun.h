#pragma once
// A text run: one piece of text on one baseline, made from one text item of
// the page, with the end of every character along the writing direction.

#include <cstdint>
#include <string>
#include <vector>

#include <dovrel/pdf_content.h>

#include "3_analysis/CGRDXTextStyle.h"
#include "3_analysis/CGlyphEndList.h"
#include "3_analysis/text_tolerance.h"
#include "3_analysis/CGRDXNumberFormat.h"


namespace IXWCpp {
struct CXWCellText;
struct CXWFont;
class CXWRecordStore;
}  // namespace IXWCpp
class CGRDXFont;
class CTextRunPool;
class CTextStyleCache;

class CGRDXTextRun;
using CTextRunPtr = std::shared_ptr<CGRDXTextRun>;
using CTextRunList = std::vector<CTextRunPtr>;

class CGRDXTextRun final : public CGRDXMeta {
 public:
  // A blank run holds no more spaces than this.
  static constexpr int kMaxBlankSpaces = 4096;

  CGRDXTextRun() = default;
  CGRDXTextRun(const CGRDXTextRun&) = delete;
  // A run in the default state, its block taken from pool when one is given.
  [[nodiscard]] static CTextRunPtr Make(CTextRunPool* pool);
  // A run in the default state, its block from the pool this run's came from.
  [[nodiscard]] CTextRunPtr MakeLike() const { return Make(pool_); }
  // The pool the run's block came from, null for none.
  CTextRunPool* Pool() const { return pool_; }
  // Copies sequence, style (shared), width, space count, text and
  // position; rotation, marks, index and glyph ends stay the target's.
  CGRDXTextRun& operator=(const CGRDXTextRun& other);

  int GetIndex() override { return index_; }
  int Index() const { return index_; }
  int GetKind() override { return GRDX_KIND_TEXTRUN; }

  // --- accessors
  bool IsVertical() const { return style_.get() != nullptr && style_->vertical == 1; }
  // Text turned a quarter anticlockwise, held top down with its characters
  // in reverse (see CutVertical).
  bool ReadsUpward() const { return IsVertical() && style_->readsUpward; }
  float GetBaseline() const { return IsVertical() ? Val(x) : Val(y); }
  float GetStart() const { return IsVertical() ? Val(y) : Val(x); }
  float GetEnd() const { return GetStart() + Val(width_); }
  float GetWidth() const { return Val(width_); }
  float GetFontSize() const { return style_.get() ? style_->size : 0.0f; }
  float GetCharSpacing() const { return style_.get() ? style_->charSpacing : 0.0f; }
  // Start of character i: the run's start for 0, the end of character i - 1
  // while that exists, else 0.
  float GetGlyphPosition(size_t i) const;
  // The width of a word space in the run's font: the advance of a space the
  // run shows, else a part of its size; 0 for a run without a size.
  [[nodiscard]] float WordSpace() const;
  // The same for a run whose first *scanned characters are known to hold
  // no space with an advance; *scanned moves on to where the search ended,
  // so a run that only grows at its end is searched once in all.
  [[nodiscard]] float WordSpace(size_t* scanned) const;

  const std::u16string& Text() const { return value_.Text(); }
  CGRDXNumberFormat& Value() { return value_; }
  const CGRDXNumberFormat& Value() const { return value_; }
  // For reading: changes go through MutableStyle.
  const std::shared_ptr<CGRDXTextStyle>& Style() const { return style_; }
  // The style to change (the run must have one). A style the run holds
  // shared with runs of other items is copied first, so the change stays
  // with this run and the pieces split from it afterwards.
  CGRDXTextStyle& MutableStyle();
  // Copies a style held shared with runs of other items: pieces split from
  // the run then share one style that is the run's own, as a change through
  // any of them is meant for all.
  void OwnStyle();
  // Sets the writing direction of the run's style, if it has one.
  void SetVerticalWriting(int vertical);
  const CGlyphEndList& GlyphEnds() const { return glyphEnds_; }
  int Sequence() const { return sequence_; }
  int SpaceCount() const { return spaceCount_; }
  int Rotation() const { return rotation_; }
  int LeftMark() const { return leftMark_; }
  int RightMark() const { return rightMark_; }
  // The run starts a column the rows around show: no line joins it to the
  // run before it.
  bool StartsColumn() const { return startsColumn_ != 0; }
  void SetStartsColumn() { startsColumn_ = 1; }
  // The run was cut from the text before it at a gap set in spaces, while
  // the page's rulings were not yet known.
  bool CutAtSpaces() const { return cutAtSpaces_ != 0; }
  // The column rule found the cut at spaces inside one drawn cell: the run
  // goes on the line of the text before it.
  bool HeldInCell() const { return heldInCell_ != 0; }
  void SetHeldInCell() { heldInCell_ = 1; }
  float X() const { return Val(x); }
  float Y() const { return Val(y); }

  void SetRotation(int degrees) { rotation_ = degrees; }
  void SetIndex(int index) { index_ = index; }
  void SetLeftMark(int mark) { leftMark_ = mark; }
  void SetRightMark(int mark) { rightMark_ = mark; }
  void SetPosition(float px, float py) {
    x = px;
    y = py;
  }
  void SetWidth(float w) { width_ = CFuzzyFloat(w); }
  void SetText(std::u16string text) { value_.SetText(std::move(text)); }
  void SetGlyphEnds(CGlyphEndList ends) { glyphEnds_ = std::move(ends); }
  // The run takes the style as its own: who else holds it is the caller's.
  void SetStyle(const std::shared_ptr<CGRDXTextStyle>& style) {
    style_ = style;
    sharedStyle_ = false;
  }
  // The run holds the style shared with runs of other items.
  void SetSharedStyle(const std::shared_ptr<CGRDXTextStyle>& style) {
    style_ = style;
    sharedStyle_ = true;
  }
  void SetSpaceCount(int n) { spaceCount_ = n; }
  // Sets y of a vertical run, x otherwise.
  void SetStart(float start);
  // Moves a vertical run's glyph ends from its x to its y.
  void MoveGlyphEndsToStart();
  // Puts the run on a baseline: x of a vertical run, y of a horizontal one.
  void SetBaseline(float baseline);

  // --- building from a text item
  // The caller presets the rotation (page rotation plus the item's word).
  // With a cache, the style is shared with earlier runs of items alike in
  // style.
  void LoadFromTextRecord(const TxtTD& record, CTextStyleCache* styles = nullptr);
  // The writing angle of a text matrix in whole degrees (-180..180).
  static int ComputeDirectionAngle(float a, float b);
  // True when the region strictly contains the run's box.
  [[nodiscard]] bool LiesInRegion(float left, float top, float right, float bottom) const;
  [[nodiscard]] bool HasWideSpacing() const;
  [[nodiscard]] bool HasIdeographicSpaces() const;
  [[nodiscard]] CTextRunList SplitSpacedRun() const;
  [[nodiscard]] CTextRunList SplitAtIdeographicSpaces() const;
  // A run that sets two values two spaces or more apart is a table row set
  // in spaces: the pieces of its columns, parted at such gaps and at single
  // spaces between two values; empty for any other run.
  [[nodiscard]] CTextRunList SplitAtValueGaps() const;
  // Writes the run into a copy of its text item; the copy then owns a new
  // text buffer (n + 1 units) and glyph-end array (n floats), both from
  // malloc, which ReleaseTextRecord frees.
  void FillTextRecord(TxtTD& record) const;
  static void ReleaseTextRecord(TxtTD& record);

  // --- operations of lines, cells and writer records
  [[nodiscard]] bool CanJoin(const CGRDXTextRun& next) const;
  CGRDXTextRun& Append(const CGRDXTextRun& next);
  // A run drawn over this one: the same text makes this bold, another text
  // is appended (only with the flag and equal styles). Answers empty.
  CTextRunPtr AbsorbDuplicate(const CGRDXTextRun& other, bool flag);
  // Splits a horizontal run at p and answers the right part (empty, for
  // every p and with the run left as it was, when the run has fewer than
  // two characters or glyph ends).
  CTextRunPtr SplitAt(float p);
  [[nodiscard]] CTextRunList SplitIntoCharacters() const;
  // Leading and trailing say which edge loses its space.
  [[nodiscard]] CTextRunPtr CopyWithoutEdgeSpaces(bool leading = true, bool trailing = true) const;
  // Makes the run what CopyWithoutEdgeSpaces would answer, in place, for a
  // run no one else holds: its storage is kept instead of copied.
  void DropEdgeSpaces(bool leading = true, bool trailing = true);
  // Drops one trailing space and keeps every other field, the places of
  // the characters left among them: a run joined to more text goes on
  // being read by where its characters stand.
  void DropTrailingSpace();
  // A copy in every field but the text, which becomes the one given.
  [[nodiscard]] CTextRunPtr CopyWithText(std::u16string text) const;
  // Writes the source's text over this run's spaces at the source's place;
  // the source's text becomes empty.
  void OverlayText(CGRDXTextRun& source);
  // Makes the run trunc(w / 2.35) spaces (at least one) in a default style;
  // answers the count, 0 (nothing changed) for a negative width.
  int MakeBlank(float w);
  // Fills a writer cell text: the text (kind 1 and anything that is not a
  // number), or a number (kinds 2 and 3) with its format and value. With a
  // store, the strings are placed in it, else each field gets its own block.
  void FillCellText(IXWCpp::CXWCellText& record, int kind, const CGRDXFont& fonts,
                    IXWCpp::CXWRecordStore* store = nullptr) const;
  void FillWriterFont(IXWCpp::CXWFont& font, const CGRDXFont& fonts, IXWCpp::CXWRecordStore* store = nullptr) const;

 private:
  struct ItemText;
  // Widens the trimmed range [first, end) by one ASCII space at each edge
  // for text that is not numeric.
  static void KeepEdgeSpaces(const ItemText& s, size_t& first, size_t& end);
  // operator= without the text.
  void CopyFieldsFrom(const CGRDXTextRun& other);
  void FoldFullWidth(std::u16string& text);
  void CutHorizontal(const ItemText& item, float ox, float oy, size_t start, size_t end);
  void CutVertical(const ItemText& item, float ox, float oy, size_t start, size_t end);
  void CutDownward(const ItemText& item, float ox, float oy, size_t start, size_t end);
  // End of character i, the run's end where the run holds no glyph end for it.
  float EndOf(size_t i) const;
  float StartOf(size_t i) const { return i == 0 ? GetStart() : EndOf(i - 1); }
  CTextRunPtr MakePiece(size_t first, size_t last, float start, float pieceWidth,
                        CGlyphEndList ends) const;

  // Widest fields first, the narrow ones together: a page holds a run per
  // value, a million on a page of a large table.
  CGRDXNumberFormat value_;
  std::shared_ptr<CGRDXTextStyle> style_;
  CGlyphEndList glyphEnds_;
  CTextRunPool* pool_ = nullptr;  // where the run's block came from; stays the run's own
  int sequence_ = 0;
  int spaceCount_ = 0;
  CFuzzyFloat width_{0.0f};
  int rotation_ = 0;
  int leftMark_ = 0;
  int rightMark_ = 0;
  int index_ = 0;
  // style_ came from a style cache and is shared with runs of other items.
  bool sharedStyle_ = false;
  uint8_t startsColumn_ = 0;
  uint8_t cutAtSpaces_ = 0;
  uint8_t heldInCell_ = 0;
};

