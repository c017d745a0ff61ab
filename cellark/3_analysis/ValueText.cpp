#include "3_analysis/ValueText.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "3_analysis/CGRDXNumberFormat.h"

namespace {

// A text longer than any value is not read at all: a line of many runs asks
// after its growing last run at every step.
constexpr size_t kLongestValue = 40;
// A note mark holds a digit or letter or two between its brackets.
constexpr size_t kLongestNoteMark = 2;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLatinLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsEdgeBlank(char16_t c) { return c == u' ' || c == u'\t' || c == 0x00A0; }
bool IsMinus(char16_t c) { return c == u'-' || c == 0x2212; }
bool IsRangeDash(char16_t c) { return c == u'-' || c == 0x2013 || c == 0x2014; }

// The text without the blanks at its edges, as a view: the line's tests
// ask after its growing last run at every join, and most answers need no
// copy.
std::u16string_view Trimmed(const std::u16string& text) {
  size_t first = 0;
  while (first < text.size() && IsEdgeBlank(text[first])) ++first;
  size_t end = text.size();
  while (end > first && IsEdgeBlank(text[end - 1])) --end;
  return std::u16string_view(text).substr(first, end - first);
}

// A bracket alone, of either kind given.
bool IsLoneBracket(const std::u16string& text, char16_t round, char16_t square) {
  // It starts with the bracket or a blank: the lines ask after every join,
  // and most texts are answered by their first character.
  if (text.empty() || !(text[0] == round || text[0] == square || IsEdgeBlank(text[0]))) return false;
  const std::u16string_view t = Trimmed(text);
  return t.size() == 1 && (t[0] == round || t[0] == square);
}

// Digit groups of one to four parted by one separator used throughout:
// "31/12/2020", "2020-01-31", "31.12.2020".
bool IsDateText(const std::u16string& t) {
  const size_t at = t.find_first_of(u"/-.");
  if (at == std::u16string::npos) return false;
  const char16_t separator = t[at];
  int groups = 0;
  size_t length = 0;
  for (char16_t c : t) {
    if (c == separator) {
      if (length == 0) return false;
      ++groups;
      length = 0;
    } else if (IsDigit(c) && ++length <= 4) {
      continue;
    } else {
      return false;
    }
  }
  return length > 0 && groups == 2;
}

bool ReadsAsNumber(std::u16string t) {
  CGRDXNumberFormat value(std::move(t));
  const int kind = value.ParseNumberText();
  return kind == kNumKindNumber || kind == kNumKindCurrency;
}

// A number as the reader takes it, a date, a code of digits, or a number in
// brackets (the reader keeps "(21.9)" as text, taking it for a code).
bool IsPlainValue(const std::u16string& t) {
  if (t.empty()) return false;
  if (std::all_of(t.begin(), t.end(), IsDigit)) return true;
  if (IsLatinLetter(t.front())) return false;
  if (ReadsAsNumber(t) || IsDateText(t)) return true;
  if (t.size() < 3 || t.front() != u'(' || t.back() != u')') return false;
  return ReadsAsNumber(t.substr(1, t.size() - 2));
}

// A plain value behind a sign or before a percent sign: "+3.4", "−0.5",
// "-1.2%", "56.7 %". The reader types none of them (a negative zero and a
// percentage stay text) but each is one value of a column.
bool IsSignedValue(std::u16string t) {
  bool marked = false;
  if (!t.empty() && t.back() == u'%') {
    t.pop_back();
    while (!t.empty() && IsEdgeBlank(t.back())) t.pop_back();
    marked = true;
  }
  if (!t.empty() && (t.front() == u'+' || IsMinus(t.front()) || t.front() == 0x00B1)) {
    t.erase(0, 1);
    marked = true;
  }
  return marked && IsPlainValue(t);
}

bool IsSingleValue(const std::u16string& t) { return IsPlainValue(t) || IsSignedValue(t); }

// A dash alone: the value of a column that has none.
bool IsNoneMark(const std::u16string& t) { return t.size() == 1 && IsRangeDash(t[0]); }

// A number of digits grouped by brackets, dashes, points and single spaces,
// as telephone numbers and reference codes are written: "(405) 680-3701".
bool IsCodeText(const std::u16string& t) {
  constexpr int kFewestDigits = 3;
  int digits = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    const char16_t c = t[i];
    if (IsDigit(c)) {
      ++digits;
    } else if (c == u' ') {
      if (i == 0 || t[i - 1] == u' ') return false;
    } else if (c != u'(' && c != u')' && c != u'-' && c != u'.' && c != u'/') {
      return false;
    }
  }
  return digits >= kFewestDigits && (IsDigit(t.front()) || t.front() == u'(') && IsDigit(t.back());
}

}  // namespace

bool IsValueText(const std::u16string& text) {
  const std::u16string_view view = Trimmed(text);
  if (view.empty() || view.size() > kLongestValue) return false;
  // A letter first makes none: the reader stops at it, and a date or a code
  // holds only digits, separators and brackets.
  if (IsLatinLetter(view.front())) return false;
  std::u16string t(view);
  if (IsSingleValue(t) || IsNoneMark(t) || IsCodeText(t)) return true;
  // Brackets, whole or one of a pair, belong to the value inside: "(12.0",
  // "14.5)", "(12.0–14.5)".
  const bool opens = t.front() == u'(';
  const bool closes = t.back() == u')';
  if (closes) t.pop_back();
  if (opens && !t.empty()) t.erase(0, 1);
  if (t.empty()) return false;
  if ((opens || closes) && IsSingleValue(t)) return true;
  // A range of two values: "12.0–14.5", "25-34". A leading minus is a sign.
  for (size_t i = 1; i + 1 < t.size(); ++i) {
    if (!IsRangeDash(t[i])) continue;
    if (IsSingleValue(t.substr(0, i)) && IsSingleValue(t.substr(i + 1))) return true;
  }
  return false;
}

bool IsNoteMark(const std::u16string& text) {
  std::u16string_view t = Trimmed(text);
  if (t.size() < 2 || (t.front() != u'(' && t.front() != u'[')) return false;
  // The closing bracket may come as a run of its own: "(1" then ")".
  const char16_t close = t.front() == u'(' ? u')' : u']';
  if (t.back() == close) t.remove_suffix(1);
  if (t.size() < 2 || t.size() > kLongestNoteMark + 1) return false;
  return std::all_of(t.begin() + 1, t.end(), [](char16_t c) { return IsDigit(c) || IsLatinLetter(c); });
}

bool EndsWithLeader(const std::u16string& text) {
  constexpr int kFewestLeaderDots = 3;
  size_t i = text.size();
  while (i > 0 && IsEdgeBlank(text[i - 1])) --i;
  int dots = 0;
  while (i > 0 && text[i - 1] == u'.' && dots < kFewestLeaderDots) {
    ++dots;
    --i;
    // A spaced leader sets one space between its points.
    if (i > 1 && text[i - 1] == u' ' && text[i - 2] == u'.') --i;
  }
  return dots >= kFewestLeaderDots;
}

bool IsGroupedNumber(const std::u16string& text) {
  constexpr size_t kGroupDigits = 3;
  const std::u16string_view t = Trimmed(text);
  if (t.empty() || t.size() > kLongestValue) return false;
  size_t i = 0;
  const size_t n = t.size() - (t.back() == u')' || t.back() == u'%' ? 1 : 0);
  if (t[0] == u'(' || t[0] == u'+' || IsMinus(t[0])) ++i;
  size_t lead = 0;
  while (i < n && IsDigit(t[i])) ++i, ++lead;
  if (lead == 0 || lead > kGroupDigits) return false;
  int groups = 0;
  while (i < n && t[i] == u',') {
    size_t digits = 0;
    for (++i; i < n && IsDigit(t[i]); ++i) ++digits;
    if (digits != kGroupDigits) return false;
    ++groups;
  }
  if (i < n && t[i] == u'.') {
    size_t digits = 0;
    for (++i; i < n && IsDigit(t[i]); ++i) ++digits;
    if (digits == 0) return false;
  }
  return groups > 0 && i == n;
}

bool IsOpeningBracket(const std::u16string& text) { return IsLoneBracket(text, u'(', u'['); }

bool IsClosingBracket(const std::u16string& text) { return IsLoneBracket(text, u')', u']'); }

bool IsOrdinalSuffix(char16_t first, char16_t second) {
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  const char16_t a = lower(first);
  const char16_t b = lower(second);
  return (a == u's' && b == u't') || (a == u'n' && b == u'd') || (a == u'r' && b == u'd') || (a == u't' && b == u'h');
}

bool IsOrdinalText(const std::u16string& text) {
  constexpr size_t kSuffix = 2;
  constexpr size_t kLongestNumber = 4;
  const std::u16string_view t = Trimmed(text);
  if (t.size() < kSuffix + 1 || t.size() > kSuffix + kLongestNumber) return false;
  if (!std::all_of(t.begin(), t.end() - kSuffix, IsDigit)) return false;
  return IsOrdinalSuffix(t[t.size() - 2], t[t.size() - 1]);
}

bool IsSideValue(const std::u16string& text) { return IsValueText(text) || IsOrdinalText(text); }
