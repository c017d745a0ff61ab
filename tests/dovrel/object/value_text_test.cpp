// A parsed value written back as text.

#include <string>

#include <gtest/gtest.h>

#include "object/pdf_value.h"
#include "bytes/status.h"
#include "object/value_parser.h"
#include "object/value_text.h"

namespace {

TEST(ValueText, WritesEachKindBackAsPdfSyntax) {
  struct Case {
    const char* written;
    const char* text;
  };
  // Where the two texts differ, the writer has normalised the value: runs of blanks shrink to one,
  // numbers lose trailing zeros (100.50 gives 100.5 and 3.0 gives 3) and hex digits turn to upper
  // case. A name keeps #20 escaped, since a bare blank would end it.
  const Case cases[] = {
      {"[3 0 R /XYZ 0 792 0]", "[3 0 R /XYZ 0 792 0]"},
      {"[ 3  0 R/FitH   100.50 ]", "[3 0 R /FitH 100.5]"},
      {"<</D[1 0 R/Fit]/N null/B true>>", "<</D [1 0 R /Fit] /N null /B true>>"},
      {"(a\\(b\\)c\\\\)", "(a\\(b\\)c\\\\)"},
      {"<4142ff>", "<4142FF>"},
      {"[/A#20B]", "[/A#20B]"},
      {"[-0.25 3.0 [] <<>>]", "[-0.25 3 [] <<>>]"},
  };
  for (const Case& c : cases) {
    PdfValue value;
    const std::string bytes = c.written;
    ASSERT_TRUE(Ok(ParseValueBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &value))) << c.written;
    EXPECT_EQ(ValueText(value), c.text) << c.written;
  }
}

}  // namespace
