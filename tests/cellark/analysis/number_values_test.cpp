// The value and format a number cell is written with, against the text it
// came from: a cell shows the digits its text shows, whatever convention of
// separators the text follows.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <list>
#include <random>
#include <string>
#include <vector>

#include "3_analysis/CGRDXTextLine.h"
#include "2_gate/CGRDXFont.h"
#include "sheetwright/writer_records.h"
#include "text_test_util.h"

namespace {

using namespace texttest;
using IXWCpp::CXWCellText;

std::u16string FieldText(const IXWCpp::CXWField& f) { return f.Text() ? std::u16string(f.Text()) : u""; }

// What the writer receives for a cell of one run holding the text.
struct Written {
  bool number = false;
  double value = 0.0;
  std::u16string format;
};

class NumberValues : public ::testing::Test {
 protected:
  NumberValues() { fonts.LoadUserFonts(0, nullptr); }

  Written Write(const std::u16string& text) {
    CGRDXTextLine line(MakeRun(text, 0, 100, 10, 5));
    line.Finish();
    CXWCellText record;
    const int kind = line.DetectKind();
    line.Runs()[0]->FillCellText(record, kind, fonts);
    Written out;
    out.number = kind == 2 || kind == 3;
    if (out.number) {
      out.value = record.realFlag != 0 ? record.realValue : static_cast<double>(record.intValue);
      out.format = FieldText(record.value);
    }
    IXWCpp::FreeWriterCellText(record);
    return out;
  }

  CGRDXFont fonts;
};

// ---- a number shown through a format, as a spreadsheet shows it ----

std::vector<std::u16string> Sections(const std::u16string& format) {
  std::vector<std::u16string> out(1);
  bool quoted = false;
  for (size_t i = 0; i < format.size(); ++i) {
    const char16_t c = format[i];
    if (c == u'\\' && i + 1 < format.size()) {
      out.back() += format.substr(i, 2);
      ++i;
    } else if (c == u'"') {
      quoted = !quoted;
      out.back() += c;
    } else if (c == u';' && !quoted) {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// One section: literals before and after the digit placeholders, the
// placeholders' decimals, grouping and percent.
std::u16string ShowSection(const std::u16string& section, double magnitude) {
  std::u16string before, after;
  int decimals = 0;
  int leastWhole = 0;
  bool grouping = false, percent = false, point = false, seenDigit = false;
  for (size_t i = 0; i < section.size(); ++i) {
    const char16_t c = section[i];
    std::u16string literal;
    if (c == u'\\' && i + 1 < section.size()) {
      literal = section.substr(++i, 1);
    } else if (c == u'"') {
      const size_t end = section.find(u'"', i + 1);
      literal = section.substr(i + 1, end - i - 1);
      i = end;
    } else if (c == u'[') {
      i = section.find(u']', i);
      continue;
    } else if (c == u'_' && i + 1 < section.size()) {
      ++i;
      literal = u" ";
    } else if (c == u'#' || c == u'0') {
      seenDigit = true;
      if (point) ++decimals;
      else if (c == u'0') ++leastWhole;
      continue;
    } else if (c == u',' && seenDigit && !point) {
      grouping = true;
      continue;
    } else if (c == u'.' && seenDigit) {
      point = true;
      continue;
    } else {
      if (c == u'%') percent = true;
      literal.assign(1, c);
    }
    (seenDigit ? after : before) += literal;
  }
  if (percent) magnitude *= 100.0;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, magnitude);
  std::string shown = buffer;
  const size_t dot = shown.find('.');
  std::string whole = shown.substr(0, dot);
  const std::string fraction = dot == std::string::npos ? "" : shown.substr(dot);
  if (whole == "0" && leastWhole == 0) whole.clear();
  if (grouping)
    for (long k = static_cast<long>(whole.size()) - 3; k > 0; k -= 3) whole.insert(static_cast<size_t>(k), ",");
  return before + Widen(whole + (point ? (fraction.empty() ? "." : fraction) : "")) + after;
}

std::u16string Show(const std::u16string& format, double value) {
  if (format == u"General") {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return Widen(buffer);
  }
  const std::vector<std::u16string> sections = Sections(format);
  if (value < 0.0 && sections.size() >= 2) return ShowSection(sections[1], -value);
  if (value < 0.0) return u"-" + ShowSection(sections[0], -value);
  return ShowSection(sections[0], value);
}

// ---- what a text says as a number ----

// A decimal figure read from a text: its digits with the point p places from
// the right, so its value is digits x 10^-p; shown decimals as written.
struct Figure {
  std::string digits;
  int point = 0;
  int decimals = 0;
  bool negative = false;
  bool percent = false;
};

// The text's own reading: with both separators the later one is the decimal
// one; a single point is decimal; commas and repeated points group.
Figure Read(const std::u16string& text) {
  Figure f;
  size_t points = 0;
  long lastPoint = -1, lastComma = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'.') ++points, lastPoint = static_cast<long>(i);
    if (c == u',') lastComma = static_cast<long>(i);
    if (c == u'-' || c == u'(' || c == 0x25B2 || c == 0x25B3) f.negative = true;
    if (c == u'%') f.percent = true;
  }
  long decimal = -1;
  if (lastPoint >= 0 && lastComma >= 0) decimal = std::max(lastPoint, lastComma);
  else if (points == 1) decimal = lastPoint;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= u'0' && text[i] <= u'9') {
      f.digits += static_cast<char>(text[i]);
      if (decimal >= 0 && static_cast<long>(i) > decimal) ++f.decimals;
    }
  }
  f.point = f.decimals + (f.percent ? 2 : 0);
  return f;
}

// The same value whatever the zeros: leading zeros and trailing zeros off.
std::string Canonical(const Figure& f) {
  std::string d = f.digits;
  int p = f.point;
  while (!d.empty() && d.back() == '0') d.pop_back(), --p;
  size_t lead = 0;
  while (lead < d.size() && d[lead] == '0') ++lead;
  d.erase(0, lead);
  if (d.empty()) return "0";
  return d + "e" + std::to_string(-p);
}

// Why the cell written for the text does not show the text's number; empty
// when it does.
std::string Mismatch(const std::u16string& text, const Written& w) {
  const std::u16string shown = Show(w.format, w.value);
  const Figure want = Read(text);
  const Figure got = Read(shown);
  std::string why;
  if (Canonical(want) != Canonical(got)) why = "value";
  else if (w.value != 0.0 && want.negative != got.negative) why = "sign";
  else if (w.format != u"General" && want.decimals != got.decimals) why = "decimals";
  if (!why.empty()) why += " (" + Narrow(w.format) + " shows " + Narrow(shown) + ")";
  return why;
}

// Texts shaped as numbers: digits grouped in either convention or not at
// all, with or without decimals, signs, parentheses, percent and currency.
std::u16string NumberShapedText(std::mt19937& random) {
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::string whole;
  const int wholeDigits = 1 + pick(9);
  for (int i = 0; i < wholeDigits; ++i) whole += static_cast<char>('0' + (i == 0 && pick(8) != 0 ? 1 + pick(9) : pick(10)));
  const int convention = pick(3);  // 0 none, 1 thousands commas, 2 thousands points
  const char group = convention == 2 ? '.' : ',';
  const char decimal = convention == 2 ? ',' : '.';
  if (convention != 0)
    for (long k = static_cast<long>(whole.size()) - 3; k > 0; k -= 3) whole.insert(static_cast<size_t>(k), 1, group);
  std::string body = whole;
  const int decimals = pick(4);
  if (decimals > 0) {
    body += decimal;
    for (int i = 0; i < decimals; ++i) body += static_cast<char>('0' + pick(10));
  }
  static const char* const kLeads[] = {"", "", "", "-", "$", "$-"};
  std::string text = kLeads[pick(6)] + body;
  if (pick(5) == 0) text += "%";
  std::u16string out = Widen(text);
  switch (pick(8)) {
    case 0: out = u"(" + out + u")"; break;
    case 1: out = u"\u25B2" + out; break;
    default: break;
  }
  return out;
}

// Anything over the characters numbers are written with.
std::u16string LooseText(std::mt19937& random) {
  static const char16_t kAlphabet[] = u"0123456789012345.,.,-()%$\u25B2";
  const size_t letters = sizeof kAlphabet / sizeof kAlphabet[0] - 1;
  std::u16string out;
  const unsigned length = 1 + random() % 8;
  for (unsigned i = 0; i < length; ++i) out += kAlphabet[random() % letters];
  return out;
}

TEST_F(NumberValues, TextsWithADecimalCommaKeepTheirValue) {
  struct {
    const char16_t* text;
    double value;
    const char* format;
  } cases[] = {
      {u"1.393,4", 1393.4, "#,##0.0"},
      {u"12.345.678,90", 12345678.9, "#,##0.00"},
      {u"-1.393,40", -1393.4, "#,##0.00"},
      {u"(2.500,5)", -2500.5, "#,##0.0_);(#,##0.0)"},
      // Either reading fits: the writer's convention holds.
      {u"1.234", 1.234, "###0.000"},
      {u"1,234", 1234, "##,##0"},
  };
  for (const auto& c : cases) {
    const Written w = Write(c.text);
    ASSERT_TRUE(w.number) << Narrow(c.text);
    EXPECT_DOUBLE_EQ(w.value, c.value) << Narrow(c.text);
    EXPECT_EQ(Narrow(w.format), c.format) << Narrow(c.text);
  }
  // Mixed separators of neither convention are no number.
  for (const char16_t* text : {u"1.2,345", u"1.234,567", u"12,5", u"1.23,4"}) {
    EXPECT_FALSE(Write(text).number) << Narrow(text);
  }
}

TEST_F(NumberValues, EveryNumberCellShowsTheDigitsOfItsText) {
  std::mt19937 random(20240611u);
  std::vector<std::string> faults;
  int numbers = 0;
  for (int i = 0; i < 60000; ++i) {
    const std::u16string text = i % 2 == 0 ? NumberShapedText(random) : LooseText(random);
    const Written w = Write(text);
    if (!w.number) continue;
    ++numbers;
    const std::string why = Mismatch(text, w);
    if (!why.empty() && faults.size() < 20) faults.push_back(Narrow(text) + ": " + why);
  }
  EXPECT_GT(numbers, 10000);  // the texts reach the number paths
  std::string list;
  for (const std::string& f : faults) list += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << list;
}

}  // namespace
