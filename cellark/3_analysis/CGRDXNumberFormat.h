#pragma once
// The text value of a text run and what it says as a number: the parser
// that recognises plain, parenthesised, percent, triangle-signed and currency
// numbers, and the spreadsheet number format built from what it met.

#include <memory>
#include <string>

// Number flags.
enum : int {
  kNumRed = 1,          // negative in red (no parser rule sets it)
  kNumMinus = 2,        // leading "-" or a triangle mark
  kNumPoint = 4,        // decimal point
  kNumParens = 8,       // parentheses
  kNumThousands = 16,   // thousands separator
  kNumPercent = 32,     // percent sign
  kNumBlackTri = 64,    // U+25B2
  kNumWhiteTri = 128,   // U+25B3
  kNumPlus = 256,       // leading "+"
  kNumMinusSign = 512,  // leading U+2212 (together with 2)
};

// Number kinds answered by the parser.
enum : int {
  kNumKindText = 1,
  kNumKindNumber = 2,
  kNumKindCurrency = 3,
};

// The number behind a currency sign.
struct CGRDXCurrency {
  std::string digits;
  int decimals = 0;
  int flags = 0;
  std::u16string prefix;  // the format's currency prefix

  // Recognises "$", "\" and U+00A5 and sets the prefix.
  [[nodiscard]] bool ReadCurrencySign(char16_t c);
  [[nodiscard]] static bool IsCurrencySign(char16_t c) { return c == u'$' || c == u'\\' || c == u'\u00A5'; }
};

class CGRDXNumberFormat {
 public:
  CGRDXNumberFormat() = default;
  explicit CGRDXNumberFormat(std::u16string text) : text_(std::move(text)) {}
  CGRDXNumberFormat(const CGRDXNumberFormat& other);
  CGRDXNumberFormat& operator=(const CGRDXNumberFormat& other);
  CGRDXNumberFormat(CGRDXNumberFormat&&) noexcept = default;
  CGRDXNumberFormat& operator=(CGRDXNumberFormat&&) noexcept = default;
  ~CGRDXNumberFormat() = default;

  const std::u16string& Text() const { return text_; }
  std::u16string& MutableText() { return text_; }
  void SetText(std::u16string text) { text_ = std::move(text); }

  const std::string& Digits() const { return digits_; }
  int Decimals() const { return decimals_; }
  int Flags() const { return flags_; }
  int Kind() const { return kind_; }
  // Empty fields unless a currency sign was read.
  const CGRDXCurrency& Currency() const;

  // Recognises the text and answers its kind, 0 for an empty text. Expects a
  // fresh value: it adds to the digit strings and flags without resetting.
  int ParseNumberText();
  // The spreadsheet number format of what was recognised.
  [[nodiscard]] std::u16string BuildFormat() const;
  // Whether the value is written as a floating value rather than an int.
  [[nodiscard]] bool NeedsRealValue() const;
  [[nodiscard]] bool HasTriangleSign() const;
  // "@" for a text kept as text on purpose (a code in brackets), else empty.
  [[nodiscard]] const std::u16string& GetSecondText() const;

  // True when the text does not have the shape of a number.
  [[nodiscard]] static bool FailsNumberShape(const std::u16string& text);
  // The format strings by the exact flag word; z decimals after the point.
  // A flag word the table does not name gets a format put together from its
  // marks, so that the value shows as printed; with a red or triangle mark,
  // or a sign within brackets, "General".
  [[nodiscard]] static std::u16string BuildNumberFormat(int flags, int decimals);
  [[nodiscard]] static std::u16string BuildCurrencyFormat(int flags, int decimals,
                                                          const std::u16string& prefix);

 private:
  // The parser proper, over the text in the writer's convention.
  int ParseText(const std::u16string& text);
  // Whether the format built for the recognised number shows its decimals
  // and its percent sign.
  [[nodiscard]] bool FormatShowsAll() const;

  std::u16string text_;
  std::string digits_;
  int decimals_ = 0;
  int flags_ = 0;
  // Made when a currency sign is read: most values have none, and every
  // text run of a page carries a value.
  std::unique_ptr<CGRDXCurrency> currency_;
  int kind_ = kNumKindText;
  // A text kept as text on purpose (a code in brackets): a flag, not a
  // string, as a large table holds a million of these values.
  bool textFormat_ = false;
};
