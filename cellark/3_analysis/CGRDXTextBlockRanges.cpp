// Runs that must join whatever their gaps: dates (Western and era dates)
// and parenthesised numbers spread over several runs.
#include "3_analysis/CGRDXTextBlock.h"


namespace {

bool IsDigitUnit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= 0xFF10 && c <= 0xFF19); }
// Besides control characters and the space, every unit from U+007F to U+00FF counts as blank,
// accented Latin letters among them, so both scans pass over these inside a number.
bool IsBlankUnit(char16_t c) { return c <= 0x0020 || (c >= 0x007F && c <= 0x00FF); }

constexpr char16_t kEraHei = 0x5E73;    // first of the Heisei era name
constexpr char16_t kEraSei = 0x6210;    // its second
constexpr char16_t kEraSho = 0x662D;    // first of the Showa era name
constexpr char16_t kEraWa = 0x548C;     // its second
constexpr char16_t kYearMark = 0x5E74;
constexpr char16_t kMonthMark = 0x6708;
constexpr char16_t kDayMark = 0x65E5;
constexpr char16_t kIdeographicStop = 0x3002;

// Number reads the digits of one group. A blank leads there too, from the initial state or after a
// separator or sign, so spaces may stand before a group. AfterH and AfterS wait for the second
// character of an era name.
enum class DateState { Initial, Number, AfterH, AfterS, AfterEra, AfterSeparator, AfterYear, AfterMonth };

struct DateScan {
  const std::vector<CGRDXTextBlock::CharEntry>& chars;
  std::vector<std::pair<long, long>> found;  // character positions
  DateState state = DateState::Initial;
  // n counts the digits of the current group and s the separators so far; t is the position of the
  // last separator and e that of the candidate's first character.
  long n = 0, s = 0, t = 0, e = -1;
  bool year = false, month = false, day = false, eraH = false, eraS = false, dot = false;

  void Record(long first, long last) {
    if (first >= 0 && last >= first) found.emplace_back(first, last);
  }

  // A gap wider than a word space ends a date of digits and separators: its
  // parts touch or stand a space apart ("1" "4.5" "3.5" a column apart are
  // three values). A date marked with year, month and day signs may spread.
  void Gap(long b) {
    if (state == DateState::Initial || year || month || eraH || eraS) return;
    // Two separators and a digit counted after them make a whole date, kept up to the character
    // before the gap; anything less is dropped.
    if (state == DateState::Number && s == 2 && n > 0) Record(e, b - 1);
    state = DateState::Initial;
  }

  // Reads the character at b; answers false when it must be read again
  // in the initial state, and sets stop to end the scan.
  bool Step(long b, bool& stop) {
    const char16_t c = chars[static_cast<size_t>(b)].unit;
    const bool atRule = chars[static_cast<size_t>(b)].endsAtRule;
    const bool digit = IsDigitUnit(c);
    const bool blank = IsBlankUnit(c);
    switch (state) {
      case DateState::Initial:
        n = s = t = 0;
        year = month = day = eraH = eraS = dot = false;
        e = b;
        if (blank) {
          // A blank can open a candidate with no digit counted yet, so a range may begin at the
          // blank before its date.
          state = DateState::Number;
        } else if (digit) {
          n = 1;
          state = DateState::Number;
        } else if (c == kEraHei) {
          eraH = true;
          state = DateState::AfterH;
        } else if (c == kEraSho) {
          eraS = true;
          state = DateState::AfterS;
        } else {
          e = -1;
        }
        return true;

      case DateState::Number:
        if (blank) return true;
        if (c == u'.' || c == kIdeographicStop) {
          if (s > 1 && n > 2) {
            state = DateState::Initial;
          } else {
            n = 0;
            dot = true;
            ++s;
            t = b;
            state = DateState::AfterSeparator;
          }
          return true;
        }
        if (digit) {
          const long old = n;
          n = old + 1;
          // The second digit of a third group completes the date at once, whatever follows: "1.2.
          // 34" is recorded on reading the 4.
          if (s == 2 && old + 1 == 2) {
            Record(e, b);
            state = DateState::Initial;
          } else if (atRule) {
            // A digit that ends at a ruling closes the text: with two separators the date is
            // whole, with fewer it is dropped rather than carried past the ruling.
            if (s == 2) {
              Record(e, b);
              state = DateState::Initial;
            } else if (s < 2) {
              state = DateState::Initial;
            }
          } else if (old + 1 > 4 || (old >= 2 && (s == 1 || ((year || month) && !(month && day))))) {
            // One digit too many: a fifth, or a third after one separator or after a year or month
            // sign. Answering false makes this digit the first of a new candidate, as the 5 in
            // "12345".
            state = DateState::Initial;
            return false;
          }
          return true;
        }
        if (c == kYearMark) {
          if (n == 4 || (n == 2 && !year)) {
            n = 0;
            year = true;
            state = DateState::AfterYear;
          } else {
            n = 0;
            state = DateState::Initial;
          }
          return true;
        }
        if (c == kDayMark) {
          if (year && month && !day && n <= 2) {
            // The range takes in the day sign. Heisei, "30", year sign, "4", month sign, "1", day
            // sign stand at positions 0 to 8 and give (0, 8).
            Record(e, b);
            day = true;
          } else {
            n = 0;
          }
          state = DateState::Initial;
          return true;
        }
        if (c == kMonthMark) {
          const long old = n;
          n = 0;
          if (year && old <= 2 && !month) {
            month = true;
            state = DateState::AfterMonth;
          } else {
            state = DateState::Initial;
          }
          return true;
        }
        // Any other character ends the candidate; a date with two separators keeps its range up to
        // the character before this one.
        if (s == 2 && n > 0) Record(e, b - 1);
        n = 0;
        state = DateState::Initial;
        return true;

      case DateState::AfterH:
      case DateState::AfterS:
        if (c != (state == DateState::AfterH ? kEraSei : kEraWa)) {
          state = DateState::Initial;
          // The character that breaks the era name may itself open a candidate, so it is read
          // again.
          return false;
        }
        state = DateState::AfterEra;
        return true;

      case DateState::AfterEra:
        if (b != e + 2) {
          state = DateState::Initial;
          return false;
        }
        [[fallthrough]];
      case DateState::AfterSeparator:
      case DateState::AfterYear:
      case DateState::AfterMonth: {
        const bool separator = state == DateState::AfterSeparator;
        // A group must begin within two positions of its separator, and dates with separators do
        // not mix with era names or year, month and day signs.
        if (separator && (b - t < 1 || b - t > 2 || year || month || day || eraH || eraS)) {
          state = DateState::Initial;
          return true;
        }
        if (blank) {
          state = DateState::Number;
          return true;
        }
        if (digit) {
          if (separator && s == 2) {
            // Right after the second separator a digit completes the date only at the end of the
            // list or at a ruling; otherwise the state stays for one more digit. With "9.1.25" as
            // the whole list, the 2 at position 4 waits and the 5 at position 5 records (0, 5).
            if (static_cast<size_t>(b) + 1 == chars.size()) {
              Record(e, b);
              stop = true;
              return true;
            }
            n = 0;
            if (atRule) {
              Record(e, b);
              state = DateState::Initial;
            }
            return true;
          }
          if (s == 1 && atRule) {
            n = 0;
            state = DateState::Initial;
          } else {
            ++n;
            state = DateState::Number;
          }
          return true;
        }
        n = 0;
        state = DateState::Initial;
        return true;
      }
    }
    return true;
  }
};

std::vector<CGRDXTextBlock::RunRange> ToRunRanges(const std::vector<CGRDXTextBlock::CharEntry>& chars,
                                                  const std::vector<std::pair<long, long>>& found) {
  std::vector<CGRDXTextBlock::RunRange> ranges;
  // Both ends are inclusive, so a date inside a single run gives a range whose two ends are that
  // run.
  for (const auto& [first, last] : found)
    ranges.push_back({chars[static_cast<size_t>(first)].run, chars[static_cast<size_t>(last)].run});
  return ranges;
}

}  // namespace

std::vector<CGRDXTextBlock::RunRange> CGRDXTextBlock::FindDateRanges(const std::vector<CharEntry>& chars) {
  DateScan scan{chars, {}};
  bool stop = false;
  const long count = static_cast<long>(chars.size());
  for (long b = 0; b < count && !stop; ++b) {
    // The gap lies before b, so the old candidate must be closed before Step reads b, or b would
    // be added to it.
    if (chars[static_cast<size_t>(b)].gapBefore) scan.Gap(b);
    // A character is read again at most once, in the initial state.
    if (!scan.Step(b, stop)) (void)scan.Step(b, stop);
  }
  return ToRunRanges(chars, scan.found);
}

std::vector<CGRDXTextBlock::RunRange> CGRDXTextBlock::FindParenthesisRanges(const std::vector<CharEntry>& chars) {
  std::vector<std::pair<long, long>> found;
  bool open = false;
  long start = 0;
  int commas = 0;
  int digits = 0;  // since the parenthesis or the last comma
  for (long b = 0; b < static_cast<long>(chars.size()); ++b) {
    const char16_t c = chars[static_cast<size_t>(b)].unit;
    if (!open) {
      if (c == u'(' || c == 0xFF08) {
        open = true;
        start = b;
        commas = 0;
        digits = 0;
      }
      continue;
    }
    if (IsBlankUnit(c)) continue;
    if (IsDigitUnit(c)) {
      ++digits;
      continue;
    }
    if (c == u',' || c == 0xFF0C) {
      // The first comma may follow any number of digits, a later one exactly three: "(1,234,567)"
      // passes, while "(1,23,456)" is given up at its second comma.
      if (commas == 0 || digits == 3) {
        ++commas;
        digits = 0;
      } else {
        open = false;
      }
      continue;
    }
    if (c == u'.') {
      digits = 0;
      continue;
    }
    // Digits are counted only at commas, so "()" gives a range too. Any other character, a second
    // opening parenthesis included, abandons the candidate.
    if (c == u')' || c == 0xFF09) found.emplace_back(start, b);
    open = false;
  }
  return ToRunRanges(chars, found);
}

