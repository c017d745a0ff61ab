#pragma once
// A text line: the runs of one baseline band that belong together, normally
// one table cell's text on one row.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "3_analysis/CGRDXTextRun.h"
#include "3_analysis/CTextRunKey.h"
#include "3_analysis/text_rulings.h"


namespace IXWCpp {
struct CXWField;
class CXWRecordStore;
}  // namespace IXWCpp

class CBlankStyleCache;
class CGRDXTextLine;
using CTextLinePtr = std::shared_ptr<CGRDXTextLine>;
using CTextLineList = std::vector<CTextLinePtr>;

class CGRDXTextLine final : public CGRDXMeta {
 public:
  // Kinds: 0 empty, 1 several runs, else the number kind of the single run.
  CGRDXTextLine() = default;
  explicit CGRDXTextLine(const CTextRunPtr& first);
  // A line of the first run, its block from the pool the run's came from.
  [[nodiscard]] static CTextLinePtr Make(const CTextRunPtr& first);
  CGRDXTextLine(const CGRDXTextLine&) = delete;
  CGRDXTextLine& operator=(const CGRDXTextLine&) = delete;

  int GetIndex() override { return index_; }
  int GetKind() override { return GRDX_KIND_TEXTLINE; }

  float GetStart() const { return runs_.empty() ? 0.0f : runs_.front()->GetStart(); }
  float GetEnd() const { return runs_.empty() ? 0.0f : runs_.back()->GetEnd(); }
  const CTextRunList& Runs() const { return runs_; }
  bool InCharacterMode() const { return characterMode_ != 0; }
  int LeftRule() const { return leftRule_; }
  int RightRule() const { return rightRule_; }
  int RuleAbove() const { return ruleAbove_; }
  int RuleBelow() const { return ruleBelow_; }
  int Kind() const { return kind_; }
  bool JoinedNumber() const { return joinedNumber_ != 0; }
  // The line's first run starts a column of the rows around: no join puts
  // it after the line before it.
  bool StartsColumn() const { return startsColumn_ != 0; }
  void SetJoinedNumber() { joinedNumber_ = 1; }
  void SetIndex(int index) { index_ = index; }

  // Whether the right run starts beyond a word space after the left's end,
  // both written one way: the gap past which two texts are two words or two
  // values, and which no date or bracketed number spans.
  [[nodiscard]] static bool BeyondWordSpace(const CGRDXTextRun& left, const CGRDXTextRun& right);
  // Whether the next run may go on this line at all (cell marks).
  [[nodiscard]] bool MayContinue(const CGRDXTextRun& next) const;
  // Whether the next run is near enough to join; may set the joined-number
  // flag. The follower, the run after the next, is read with a lone
  // opening bracket it touches.
  [[nodiscard]] bool CanAppend(const CGRDXTextRun& next, bool headerMode, const CGRDXTextRun* follower = nullptr);
  [[nodiscard]] bool StartsFarRight(const CGRDXTextRun& next) const;
  [[nodiscard]] bool SameColumns(const CGRDXTextRun& last, const CGRDXTextRun& next,
                                 const CRulingList& rulings) const;
  // The follower, the run after the next, shows the letter spacing of a
  // word drawn a character at a time.
  void AddRun(const CTextRunPtr& next, bool headerMode, const CRulingList& rulings,
              const CGRDXTextRun* follower = nullptr);
  void Finish();
  void SetRuleAbove(int rule) { ruleAbove_ = rule; }
  // The vertical rulings at the sides of the cell the line was given to.
  void SetSideRules(int left, int right) {
    leftRule_ = left;
    rightRule_ = right;
  }
  void SetRuleBelow(int rule) { ruleBelow_ = rule; }
  [[nodiscard]] CTextRunPtr MakeBlankRun(float width) const;
  bool InsertBlankRun(float width, size_t position);
  // Appends the other line's runs, with a blank run between where a gap
  // was; with a cache, the blank shares its style with blanks alike in font.
  void Merge(const CGRDXTextLine& other, CBlankStyleCache* blankStyles = nullptr);
  [[nodiscard]] bool CanMergeLines(const CGRDXTextLine& next) const;
  // Whether the next line starts at most the given number of font sizes
  // (the larger of the two lines' meeting runs) after this one ends.
  [[nodiscard]] bool StartsWithin(const CGRDXTextLine& next, float sizes) const;
  // Whether both lines stand between one rule above and one rule below, as
  // the columns of a table row ruled above and below do, and the next line
  // starts too far away to continue this one's text.
  [[nodiscard]] bool KeptApartInRow(const CGRDXTextLine& next) const;
  [[nodiscard]] bool CanJoinRuled(const CGRDXTextLine& next) const;
  // Whether the next run and the line's last are two values of a table row:
  // numbers side by side, or (unless only numbers count) a number beside a
  // word, too far apart for one text.
  // A lone opening bracket as the next run is read with the follower it
  // touches.
  [[nodiscard]] bool StandsApartFrom(const CGRDXTextRun& next, bool numbersOnly = false,
                                     const CGRDXTextRun* follower = nullptr) const;
  // Whether the meeting runs of this line and the next are two values of a
  // table row, which no join may put into one line.
  [[nodiscard]] bool KeepsValuesApart(const CGRDXTextLine& next) const;
  // Whether the next line would merge with this one but for a value beside
  // a word set further apart than the words of one text ("2" "Quantifying",
  // "Página" "1"): whether they are one text is for the rows around to say.
  [[nodiscard]] bool PartsValueFromWord(const CGRDXTextLine& next) const;
  // A line of text turned a quarter anticlockwise holds its runs top down
  // and their characters in reverse: the runs keep their places and take
  // the text of the line read from the bottom up. Once per line, before
  // its kind is detected.
  void TurnUpwardText();
  int DetectKind();
  [[nodiscard]] bool HasTriangleSign() const;
  [[nodiscard]] std::u16string GetText() const;
  // One new cell text per run in the field's pointer array, filled with the
  // line's kind; answers the number written. With a store, the array, the
  // texts and their strings are placed in it.
  int FillCellTexts(IXWCpp::CXWField& field, const CGRDXFont& fonts, IXWCpp::CXWRecordStore* store = nullptr) const;

 private:
  const CGRDXTextRun& LastRun() const;
  // The last run's text, with the run before it when it is a lone closing
  // bracket: the bracket is read with the value it closes (then built in
  // `joined`, else the run's own text is answered without a copy).
  [[nodiscard]] const std::u16string& ClosedValueText(std::u16string& joined) const;
  void EnterCharacter(const CTextRunPtr& character);
  // The spacing of the letters around a join of the next run: the gap
  // before the last run and after the next where those hold a character or
  // two, the smaller; 0 where none is seen.
  [[nodiscard]] float LetterSpacing(const CGRDXTextRun& next, const CGRDXTextRun* follower) const;
  void NoteJoin(const CGRDXTextRun& next, float gap);

  using CharacterMap = std::map<CTextRunKey, CTextRunPtr>;

  // Narrow fields together: a page of a large table holds a line for each
  // of its million values.
  CTextRunList runs_;
  // Made for a line in character mode only: a large table holds a million
  // lines, each of one run.
  std::unique_ptr<CharacterMap> characters_;
  // The tail run AddRun last joined into, how far its text was searched for
  // a space and its length then (a run's text stays far below 2^32 units).
  CTextRunPtr spaceScan_;
  uint32_t spaceScanned_ = 0;
  uint32_t spaceScanSize_ = 0;
  // The gap before the last run joined when it holds a character or two,
  // else below zero.
  float letterGap_ = -1.0f;
  int leftRule_ = 0;
  int rightRule_ = 0;
  int ruleAbove_ = 0;
  int ruleBelow_ = 0;
  int index_ = 0;
  uint8_t kind_ = 0;  // a number kind, 0 to 3
  uint8_t characterMode_ = 0;
  uint8_t headerMode_ = 0;
  uint8_t joinedNumber_ = 0;
  uint8_t turned_ = 0;
  uint8_t startsColumn_ = 0;
};

