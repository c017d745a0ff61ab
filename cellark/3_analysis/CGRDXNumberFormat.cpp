#include "3_analysis/CGRDXNumberFormat.h"

#include <cstdlib>
#include <initializer_list>
#include <string_view>

namespace {

constexpr size_t kMaxDigits = 15;  // beyond this a spreadsheet loses precision

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Whether a parsed digit string holds a digit: it also keeps the decimal
// point, and a point alone is no number.
bool HoldsDigit(const std::string& digits) { return digits.find_first_not_of('.') != std::string::npos; }

// Whether a digit string (digits and a point) reads as zero; read without
// converting, so long strings cannot overflow.
bool IsZero(const std::string& digits) { return digits.find_first_not_of("0.") == std::string::npos; }

// The marks that may stand before a currency sign: a sign or "(".
bool IsLeadingMark(char16_t c) { return c == u'-' || c == u'(' || c == u'\u25B2' || c == u'\u25B3'; }

// Whether the digits of a text follow the other convention beyond doubt:
// thousands points between groups of three digits and a decimal comma before
// the last one or two digits ("1.393,4", "12.345.678,90"). A text that could
// be read either way ("1.234", "1,234") is not one.
bool UsesDecimalComma(const std::u16string& text) {
  // Scanned by IsDigit: find_first_of tries each of ten digits per unit.
  size_t first = 0;
  while (first < text.size() && !IsDigit(text[first])) ++first;
  if (first == text.size()) return false;
  size_t last = text.size() - 1;
  while (!IsDigit(text[last])) --last;
  const std::u16string_view core(text.data() + first, last - first + 1);
  size_t i = 0;
  if (core[0] == u'0') return false;
  while (i < core.size() && i < 3 && IsDigit(core[i])) ++i;
  if (i == core.size() || core[i] != u'.') return false;
  size_t groups = 0;
  while (i + 3 < core.size() && core[i] == u'.' && IsDigit(core[i + 1]) && IsDigit(core[i + 2]) &&
         IsDigit(core[i + 3])) {
    i += 4;
    ++groups;
  }
  if (groups == 0 || i >= core.size() || core[i] != u',') return false;
  const size_t decimals = core.size() - i - 1;
  if (decimals < 1 || decimals > 2) return false;
  for (size_t k = i + 1; k < core.size(); ++k)
    if (!IsDigit(core[k])) return false;
  return true;
}

// The text with its points and commas exchanged.
std::u16string SwapSeparators(std::u16string text) {
  for (char16_t& c : text) {
    if (c == u'.') c = u',';
    else if (c == u',') c = u'.';
  }
  return text;
}

// Joins the pieces of a format string.
std::u16string Cat(std::initializer_list<std::u16string_view> parts) {
  std::u16string out;
  for (std::u16string_view part : parts) out.append(part);
  return out;
}

// The format of a flag word the table does not name, put together from its
// marks so that the value shows as printed: "(4,952.71)" by
// "#,##0.00_);(#,##0.00)", "+1.8" by "+0.0;-0.0", "1,234%" by "#,##0%", and
// a U+2212 minus by a negative part that shows that very sign. The "_)"
// keeps a positive value in line with the bracketed ones, as the table's
// "#,##0_);(#,##0)" does.
std::u16string ComposedNumberFormat(int flags, const std::u16string& z) {
  if ((flags & (kNumRed | kNumBlackTri | kNumWhiteTri)) != 0) return u"General";
  const bool parens = (flags & kNumParens) != 0;
  if (parens && (flags & (kNumMinus | kNumPlus)) != 0) return u"General";
  const std::u16string body = Cat({(flags & kNumThousands) != 0 ? u"#,##0" : u"0", z.empty() ? u"" : u".", z,
                                   (flags & kNumPercent) != 0 ? u"%" : u""});
  if (parens) return Cat({body, u"_);(", body, u")"});
  if ((flags & kNumPlus) != 0) return Cat({u"+", body, u";-", body});
  if ((flags & kNumMinusSign) != 0) return Cat({body, u";\\\u2212", body});
  return body;
}

}  // namespace

bool CGRDXCurrency::ReadCurrencySign(char16_t c) {
  if (c == u'$') {
    prefix = u"\\$";
    return true;
  }
  if (c == u'\\' || c == u'\u00A5') {
    prefix = u"\\\u00A5";
    return true;
  }
  return false;
}

CGRDXNumberFormat::CGRDXNumberFormat(const CGRDXNumberFormat& other)
    : text_(other.text_), digits_(other.digits_), decimals_(other.decimals_), flags_(other.flags_),
      currency_(other.currency_ ? std::make_unique<CGRDXCurrency>(*other.currency_) : nullptr), kind_(other.kind_),
      textFormat_(other.textFormat_) {}

CGRDXNumberFormat& CGRDXNumberFormat::operator=(const CGRDXNumberFormat& other) {
  if (this != &other) *this = CGRDXNumberFormat(other);
  return *this;
}

const CGRDXCurrency& CGRDXNumberFormat::Currency() const {
  static const CGRDXCurrency none;
  return currency_ ? *currency_ : none;
}

const std::u16string& CGRDXNumberFormat::GetSecondText() const {
  static const std::u16string textFormat(1, u'@');
  static const std::u16string none;
  return textFormat_ ? textFormat : none;
}

int CGRDXNumberFormat::ParseNumberText() {
  if (text_.empty()) return 0;
  // Read in the writer's convention, so the digits and the format agree
  // with the value: read as written, "1.393,4" would be 1.3934. The run
  // keeps the text as the page shows it.
  if (UsesDecimalComma(text_)) return ParseText(SwapSeparators(text_));
  return ParseText(text_);
}

int CGRDXNumberFormat::ParseText(const std::u16string& text) {
  const size_t n = text.size();
  textFormat_ = false;
  bool currencySeen = false;
  bool stopped = false;

  for (size_t i = 0; i < n && !stopped; ++i) {
    const char16_t c = text[i];
    // A sign may lead the text, or follow a leading currency sign.
    const bool signPosition = i == 0 || (i == 1 && currencySeen);
    if (CGRDXCurrency::IsCurrencySign(c)) {
      if (!currency_) currency_ = std::make_unique<CGRDXCurrency>();
      (void)currency_->ReadCurrencySign(c);
      // Only in front of the number, or behind a leading sign or "(".
      if (i > 1 || (i == 1 && !IsLeadingMark(text[0]))) stopped = true;
      currencySeen = true;
    } else if (c == u',') {
      // A comma behind the decimal point groups nothing.
      if ((flags_ & kNumPoint) != 0) stopped = true;
      flags_ |= kNumThousands;
    } else if (c == u'.') {
      if (decimals_ != 0) {
        stopped = true;
      } else {
        flags_ |= kNumPoint;
        decimals_ = static_cast<int>(n - i - 1);
        digits_ += '.';
      }
    } else if (c == u'(' || c == u')') {
      if (text[n - 1] == u')') {
        // "(" followed only by digits, points and minus signs up to the
        // closing ")" is a code, not a negative number: keep it as text.
        const long last = static_cast<long>(n) - 2;
        long count = 0;
        for (long k = static_cast<long>(i) + 1; k <= last; ++k) {
          const char16_t d = text[static_cast<size_t>(k)];
          if (!IsDigit(d) && d != u'.' && d != u'-') break;
          ++count;
        }
        if (count == last) {
          kind_ = kNumKindText;
          textFormat_ = true;
          stopped = true;
          continue;
        }
      }
      // Parentheses enclose the whole number, or it is none: "59)9" is no
      // negative 599.
      const bool opens = c == u'(' && (flags_ & kNumParens) == 0 && (i == 0 || (i == 1 && currencySeen)) &&
                         text[n - 1] == u')';
      const bool closes = c == u')' && (flags_ & kNumParens) != 0 && i + 1 == n;
      if (!opens && !closes) {
        stopped = true;
        continue;
      }
      flags_ |= kNumParens;
      if (c == u')' && decimals_ != 0) --decimals_;
    } else if (c == u'-') {
      if (signPosition) flags_ |= kNumMinus;
      else stopped = true;
    } else if (c == u'+' || c == u'\u2212') {
      // Only first: behind a currency sign the format could not show it.
      if (i == 0) flags_ |= c == u'+' ? kNumPlus : kNumMinus | kNumMinusSign;
      else stopped = true;
    } else if (c == u'\u25B2') {
      if (signPosition) flags_ |= kNumMinus | kNumBlackTri;
      else stopped = true;
    } else if (c == u'\u25B3') {
      if (signPosition) flags_ |= kNumMinus | kNumWhiteTri;
      else stopped = true;
    } else if (c == u'%') {
      // Last, or before the closing bracket: "1%2" is no percentage.
      if ((flags_ & kNumPercent) != 0 || !(i + 1 == n || (i + 2 == n && text[n - 1] == u')'))) {
        stopped = true;
        continue;
      }
      flags_ |= kNumPercent;
      if (decimals_ != 0) --decimals_;
    } else if (IsDigit(c)) {
      digits_ += static_cast<char>(c);
    } else {
      stopped = true;
    }
  }
  if (stopped) return kind_;

  if (currencySeen && n != 1) {
    kind_ = kNumKindCurrency;
    // The currency formats show no "+" or U+2212.
    if ((flags_ & (kNumPlus | kNumMinusSign)) != 0) {
      kind_ = kNumKindText;
      return kind_;
    }
    currency_->digits = digits_;
    currency_->decimals = decimals_;
    currency_->flags = flags_;
    if (digits_.size() > kMaxDigits || !HoldsDigit(digits_) || !FormatShowsAll()) kind_ = kNumKindText;
    return kind_;
  }

  if (!HoldsDigit(digits_) || FailsNumberShape(text)) {
    kind_ = kNumKindText;
    return kind_;
  }
  kind_ = kNumKindNumber;
  if (digits_.size() > kMaxDigits) kind_ = kNumKindText;
  // A negative zero ("-0", "-0.00") stays as written: its value shows no
  // sign. A fraction below one ("-0.5") is a value like any other.
  if ((flags_ & kNumMinus) != 0 && IsZero(digits_)) kind_ = kNumKindText;
  if (!FormatShowsAll()) kind_ = kNumKindText;
  return kind_;
}

bool CGRDXNumberFormat::FormatShowsAll() const {
  // A number whose format would round off its decimals or drop its percent
  // sign would show other digits than its text: such a text stays text.
  // "General" shows the value itself.
  const std::u16string format = BuildFormat();
  if (format == u"General") return true;
  const int flags = kind_ == kNumKindCurrency ? Currency().flags : flags_;
  const int decimals = kind_ == kNumKindCurrency ? Currency().decimals : decimals_;
  if ((flags & kNumPercent) != 0 && format.find(u'%') == std::u16string::npos) return false;
  if (decimals > 0 && format.find(u"." + std::u16string(static_cast<size_t>(decimals), u'0')) == std::u16string::npos)
    return false;
  return true;
}

bool CGRDXNumberFormat::FailsNumberShape(const std::u16string& printed) {
  // A closing percent sign is no digit of the number's shape: "12.5%" is
  // judged as "12.5", "(1,23%)" as "(1,23)".
  std::u16string_view text(printed);
  std::u16string withoutPercent;
  const size_t percentAt = printed.size() >= 2 && printed.back() == u')' ? printed.size() - 2 : printed.size() - 1;
  if (printed.size() > 1 && printed[percentAt] == u'%') {
    withoutPercent = printed;
    withoutPercent.erase(percentAt, 1);
    text = withoutPercent;
  }
  const size_t n = text.size();
  if (n <= 1) return false;

  // Thousands separators stand four apart up to the point or ")".
  size_t stop = 0;
  long lastComma = -1;
  for (; stop < n; ++stop) {
    const char16_t c = text[stop];
    if (c == u'.' || c == u')') break;
    if (c == u',') {
      if (lastComma >= 0 && static_cast<long>(stop) - lastComma != 4) return true;
      lastComma = static_cast<long>(stop);
    }
  }

  // Nothing may follow the closing parenthesis of a leading "(".
  if (text[0] == u'(') {
    const size_t p = text.find(u')');
    if (p != std::u16string::npos && p > 0 && p < n - 1 && text[p + 1] > u' ') return true;
  }

  // The last group after a separator holds three digits.
  if (lastComma >= 0 && stop > 0 && IsDigit(text[stop - 1])) {
    if (static_cast<long>(stop) - lastComma - 1 != 3) return true;
  }

  const char16_t first = text[0];
  if (first == u'0' || first == u'\uFF10') {
    return text.find(u'.') == std::u16string::npos && text.find(u'\\') == std::u16string::npos;
  }
  if (first == u'(' && text[n - 1] == u')') return false;
  const bool sign = first == u'-' || first == u'+' || first == u'\u2212';
  if ((first >= u'1' && first <= u'9') || sign) return !IsDigit(text[n - 1]);
  return true;
}

bool CGRDXNumberFormat::NeedsRealValue() const {
  if (decimals_ != 0) return true;
  if ((flags_ & kNumPercent) == 0) {
    const double value = std::atof(digits_.c_str());
    return value > 536870912.0 || value < -536870912.0;
  }
  const size_t n = digits_.size();
  if (n < 2) return true;
  if (digits_[n - 1] != '0') return true;
  return digits_[n - 2] != '0';
}

bool CGRDXNumberFormat::HasTriangleSign() const {
  return kind_ == kNumKindNumber && (flags_ & (kNumBlackTri | kNumWhiteTri)) != 0;
}

std::u16string CGRDXNumberFormat::BuildFormat() const {
  return kind_ == kNumKindCurrency
             ? BuildCurrencyFormat(Currency().flags, Currency().decimals, Currency().prefix)
             : BuildNumberFormat(flags_, decimals_);
}

std::u16string CGRDXNumberFormat::BuildNumberFormat(int flags, int decimals) {
  const std::u16string z(static_cast<size_t>(decimals > 0 ? decimals : 0), u'0');
  switch (flags) {
    case 0:
    case 2: return u"0";
    case 3: return u"###0;[Red]\\-###0";
    case 4:
    case 6: return Cat({u"###0.", z});
    case 7: return Cat({u"###0.", z, u";[Red]\\-###0.", z});
    case 8: return u"###0;(###0)";
    case 9: return u"(###0);[Red](###0)";
    case 11: return Cat({u"###0.", z, u";[Red]###0.", z});
    case 12: return Cat({u"(###0.", z, u");(###0.", z, u")"});
    case 13: return Cat({u"(###0.", z, u");[Red](###0.", z, u")"});
    case 16:
    case 18: return u"##,##0";
    case 20:
    case 22: return Cat({u"#,##0.", z});
    case 24: return u"#,##0_);(#,##0)";
    case 32:
    case 34: return u"0%";
    case 36:
    case 38: return Cat({u"#,##0.", z, u"%"});
    case 37: return Cat({u"#,##0.", z, u"%;[Red]#,##0.", z, u"%"});
    case 66: return u"###0;\u25B2###0";
    case 82: return u"#,##0;\u25B2#,##0";
    case 130: return u"###0;\u25B3###0";
    case 146: return u"#,##0;\u25B3#,##0";
    default: return ComposedNumberFormat(flags, z);
  }
}

std::u16string CGRDXNumberFormat::BuildCurrencyFormat(int flags, int decimals, const std::u16string& p) {
  const std::u16string z(static_cast<size_t>(decimals > 0 ? decimals : 0), u'0');
  switch (flags) {
    case 0: return Cat({p, u"###0;", p, u"###0"});
    case 4: return Cat({p, u"###0.", z, u";", p, u"###0.", z});
    case 8: return Cat({u"(", p, u"###0);(", p, u"###0)"});
    case 9: return Cat({u"(", p, u"###0);[Red](", p, u"###0)"});
    case 12: return Cat({u"(", p, u"###0.", z, u");(", p, u"###0.", z, u")"});
    case 13: return Cat({u"(", p, u"###0.", z, u");[Red](", p, u"###0.", z, u")"});
    case 16: return Cat({p, u"#,##0;", p, u"\\#,##0"});
    case 17: return Cat({p, u"#,###0", u";[Red]", p, u"#,##0"});
    case 20: return Cat({p, u"#,##0.", z, u";", p, u"#,##0.", z});
    case 21: return Cat({p, u"#,##0.", z, u";[Red]", p, u"#,##0.", z});
    case 24: return Cat({u"(", p, u"#,##0);(", p, u"#,##0)"});
    case 25: return Cat({u"(", p, u"#,##0);[Red](", p, u"#,##0)"});
    case 28: return Cat({u"(", p, u"#,##0.", z, u");(", p, u"#,##0.", z, u")"});
    case 29: return Cat({u"(", p, u"#,##0.", z, u");[Red](", p, u"#,##0.", z, u")"});
    default: return Cat({p, u"###0;", p, u"\\-###0"});
  }
}
