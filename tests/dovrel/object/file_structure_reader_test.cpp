/*
 * Exercises the reader that works directly on a byte stream while the file's structure is being
 * loaded. ReadToken and the small helpers split the text, CPdfInputStream adds the header check
 * and the cross-reference map, and CStreamObject and CStringObject parse their bodies on top of
 * both. A stream object depends on its steps: ReadLength supplies the length that Parse consumes,
 * and ParseFilter fills the chain that DecodeData runs. Many cases read one more token afterwards,
 * because the position a parser leaves behind is part of its contract.
 */
#include "object/file_structure_reader.h"

#include <gtest/gtest.h>

#include <dovrel/pdf_result.h>

#include <sstream>
#include <string>
#include <vector>

#include "decode/codec_dispatch.h"
#include "support/pdf_builder.h"

namespace {

// Collects tokens until ReadToken reports that none is left.
std::vector<std::string> Tokens(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  std::string token;
  while (ReadToken(in, token)) out.push_back(token);
  return out;
}

// A reader stream over text, with the given references in its map.
struct ReaderOver {
  // The stream is built over source, so source has to be the earlier member.
  explicit ReaderOver(const std::string& text) : source(text), stream(source) {}
  // Enters an object of generation 0 as in use at the given offset, which spares the tests a real
  // cross-reference table.
  void Put(int32_t number, int32_t offset) {
    XrefReaderEntryTD e;
    e.offset = offset;
    e.type = XREF_READER_IN_USE;
    stream.xref.map[{number, 0}] = e;
  }
  std::istringstream source;
  CPdfInputStream stream;
};

TEST(FileStructureTokens, SplitsDelimitersNamesAndComments) {
  EXPECT_EQ(Tokens("/W [1 2 1]"), (std::vector<std::string>{"/W", "[", "1", "2", "1", "]"}));
  EXPECT_EQ(Tokens("<</Type/XRef"), (std::vector<std::string>{"<<", "/Type", "/XRef"}));
  // A hex string is not put together here: its delimiters and digits are separate tokens, and a
  // single < is kept apart from <<.
  EXPECT_EQ(Tokens("<4F2A>"), (std::vector<std::string>{"<", "4F2A", ">"}));
  // Pairs are taken first, from the left, so three closing signs split into >> and >.
  EXPECT_EQ(Tokens(">>>"), (std::vector<std::string>{">>", ">"}));
  // '%' is an ordinary character; NUL and FF are whitespace; "/" alone is a token.
  EXPECT_EQ(Tokens("%\n%abc x"), (std::vector<std::string>{"%", "%abc", "x"}));
  // The length 9 is given explicitly because the literal contains a zero byte, at which it would
  // otherwise be cut off.
  EXPECT_EQ(Tokens(std::string("a\0b\fc / d", 9)), (std::vector<std::string>{"a", "b", "c", "/", "d"}));
}

// A last token that runs into the end of the data still counts as read; only the next call fails,
// and it empties the token. Two blanks are skipped, and with the two digits four bytes are used in
// all.
TEST(FileStructureTokens, TokenAtEndOfDataIsDeliveredAndCounted) {
  std::istringstream in("  12");
  std::string token;
  int64_t skipped = 0;
  int64_t used = 0;
  EXPECT_TRUE(ReadToken(in, token, &skipped, &used));
  EXPECT_EQ(token, "12");
  EXPECT_EQ(skipped, 2);
  EXPECT_EQ(used, 4);
  EXPECT_FALSE(ReadToken(in, token));
  EXPECT_TRUE(token.empty());
}

TEST(FileStructureTokens, SmallReaders) {
  // An empty string passes as digits, so a caller that needs a number has to test for emptiness
  // itself.
  EXPECT_TRUE(IsDigits(""));
  EXPECT_TRUE(IsDigits("0123"));
  EXPECT_FALSE(IsDigits("-1"));

  // Comments and blanks before the value are skipped. A single < opens a hex string and not a
  // dictionary, so c is refused.
  std::istringstream a("% note\n  << /A"), b("[1]"), c("<4F>");
  EXPECT_TRUE(IsArrayOrDictStart(a));
  EXPECT_TRUE(IsArrayOrDictStart(b));
  EXPECT_FALSE(IsArrayOrDictStart(c));
  std::string token;
  ReadToken(c, token);
  EXPECT_EQ(token, "<");  // put back

  // The header check also steps over a comment after obj. ReadToken alone would return the percent
  // sign as a token, yet the next token here is <<.
  std::istringstream h("12 0 obj % c\n<<"), bad("12 x obj");
  EXPECT_TRUE(CheckObjectHeader(h));
  ReadToken(h, token);
  EXPECT_EQ(token, "<<");
  EXPECT_FALSE(CheckObjectHeader(bad));

  int32_t v = 0;
  // The first number is above the 32-bit maximum of 2147483647 and is refused, not wrapped. The
  // second stops at the x and keeps its sign.
  std::istringstream big("99999999999"), neg(" -42x");
  EXPECT_FALSE(ReadInteger(big, &v));
  EXPECT_TRUE(ReadInteger(neg, &v));
  EXPECT_EQ(v, -42);
}

// A field of width 0 succeeds, gives 0 and uses no bytes. The three bytes 01 02 03 then combine to
// 0x010203, most significant first, and leave pos at 3. A failed read must not move pos, so that a
// caller can tell how far the data were good.
TEST(FileStructureTokens, BigEndianFieldsStayInsideTheData) {
  const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05};
  size_t pos = 0;
  uint32_t value = 99;
  EXPECT_TRUE(ReadBigEndian(bytes, 5, &pos, 0, &value));
  EXPECT_EQ(value, 0u);
  EXPECT_TRUE(ReadBigEndian(bytes, 5, &pos, 3, &value));
  EXPECT_EQ(value, 0x010203u);
  EXPECT_FALSE(ReadBigEndian(bytes, 5, &pos, 3, &value));  // only two left
  EXPECT_EQ(pos, 3u);
  pos = 0;
  EXPECT_FALSE(ReadBigEndian(bytes, 5, &pos, 5, &value));  // wider than 32 bits
}

// CheckHeader has two ways to fail: it throws when there is no usable header, and returns false
// when the header is fine but no cross-reference follows. The short texts here have none, so false
// is the good outcome for the header itself.
TEST(FileStructureHeader, FindsSupportedHeaderWithinElevenLines) {
  {
    std::istringstream in(std::string(700, 'x') + "%PDF-1.7\n1 0 obj\n");
    CPdfInputStream s(in);
    EXPECT_FALSE(s.CheckHeader());  // header fine, no cross-reference
    // Everything before %PDF is counted, so 700 bytes of junk give an offset of 700.
    EXPECT_EQ(s.headerOffset, 700);
  }
  {
    std::istringstream in("%PDF-2.0\n1 0 obj\n");
    CPdfInputStream s(in);
    EXPECT_FALSE(s.CheckHeader());  // 2.0 is read as its 1.7 syntax
  }
  {
    std::istringstream in("%PDF-2.1\n");
    CPdfInputStream s(in);
    EXPECT_THROW(s.CheckHeader(), VELLUM::CFileError);
  }
  {
    std::string text;
    // Eleven junk lines use up the whole search, which puts the header on the twelfth line, one
    // too late.
    for (int i = 0; i < 11; ++i) text += "junk\n";
    std::istringstream in(text + "%PDF-1.4\n");
    CPdfInputStream s(in);
    EXPECT_THROW(s.CheckHeader(), VELLUM::CFileError);
  }
  {
    // A line longer than the buffer: only its start is searched.
    std::istringstream in(std::string(1100, 'x') + "%PDF-1.4\n");
    CPdfInputStream s(in);
    EXPECT_THROW(s.CheckHeader(), VELLUM::CFileError);
  }
}

// Both streams work on one buffer and so have one position: after the seek to 4, reading a
// character from the source takes the 4, and the next one read through s is the 5.
TEST(FileStructureHeader, SharesThePositionWithTheSourceStream) {
  std::istringstream in("0123456789");
  CPdfInputStream s(in);
  s.seekg(4);
  EXPECT_EQ(in.tellg(), std::streampos(4));
  char c = 0;
  in.get(c);
  EXPECT_EQ(s.get(), '5');
}

struct StreamBodyCase {
  const char* name;
  std::string text;  // after "stream"
  int32_t length;
  bool ok;
  std::string data;
};

// Exactly one line end after the keyword is dropped, be it CR LF, LF or CR alone. Another LF
// behind it is data, as the fourth case shows. Anything else before the line end refuses the body.
TEST(FileStructureStreamBody, OneEndOfLineThenExactlyLengthBytes) {
  const StreamBodyCase cases[] = {
      {"crlf", "\r\nABCDEFGHIJ\nendstream", 10, true, "ABCDEFGHIJ"},
      {"lf", "\nABC", 3, true, "ABC"},
      {"cr", "\rABC\n", 3, true, "ABC"},
      {"lf data starting with lf", "\n\nAB", 3, true, "\nAB"},
      {"space before lf", " \nABC", 3, false, ""},
      {"length past the end of the file", "\nABC", 2000000000, false, "ABC"},
      {"negative length", "\nABC", -5, false, ""},
      {"zero length", "\n", 0, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.text);
    CStreamObject obj;
    obj.length = c.length;
    EXPECT_EQ(obj.Parse(in), c.ok);
    // After a refusal the data are compared only for positive lengths; for the negative one only
    // the refusal counts.
    if (c.ok || c.length > 0) {
      EXPECT_EQ(obj.data, c.data);
    }
    // The body has to be read without skipping whitespace, but the flag must be on again
    // afterwards, also after a failure, because later reads from the same stream rely on it.
    EXPECT_TRUE(in.flags() & std::ios::skipws);
  }
  // Load turns a refused body into the reader's exception.
  std::istringstream in(" x");
  CStreamObject obj;
  EXPECT_THROW(obj.Load(in), VELLUM::CFileError);
}

TEST(FileStructureLength, DirectAndIndirectLengths) {
  {
    // A number may be a length or the start of a reference, so the reader has to look at what
    // follows. As /Filter shows that 345 is direct, the stream must then stand right behind the
    // number.
    ReaderOver r("345 /Filter");
    CStreamObject obj;
    EXPECT_TRUE(obj.ReadLength(r.stream));
    EXPECT_EQ(obj.length, 345);
    std::string token;
    ReadToken(r.stream, token);
    EXPECT_EQ(token, "/Filter");
  }
  {
    //            0         1         2
    //            0123456789012345678901234
    ReaderOver r("12 0 R /Next\n12 0 obj\n345\nendobj\n");
    // The first line with its line end is 13 characters long, so object 12 starts at offset 13.
    r.Put(12, 13);
    CStreamObject obj;
    EXPECT_TRUE(obj.ReadLength(r.stream));
    EXPECT_EQ(obj.length, 345);
    std::string token;
    ReadToken(r.stream, token);
    EXPECT_EQ(token, "/Next");  // the stream stands after the 'R'
  }
  {
    ReaderOver r("12 0 R /Next\n");  // not in the map
    CStreamObject obj;
    EXPECT_FALSE(obj.ReadLength(r.stream));
  }
  {
    // Two numbers without an R are neither a length nor a reference, and the position goes back to
    // the first of them.
    ReaderOver r("12 0 /Next");
    CStreamObject obj;
    EXPECT_FALSE(obj.ReadLength(r.stream));
    std::string token;
    ReadToken(r.stream, token);
    EXPECT_EQ(token, "12");  // back where the value began
  }
}

// Indirect lengths may point at each other in a damaged file. The reader has to notice this and
// fail, as following the references would go on without end.
TEST(FileStructureLength, ReferenceLoopsEnd) {
  {
    // Object 12's value is a reference to itself.
    ReaderOver r("12 0 R\n12 0 obj\n12 0 R\nendobj\n");
    r.Put(12, 7);
    CStreamObject obj;
    EXPECT_FALSE(obj.ReadLength(r.stream));
  }
  {
    // 12 -> 13 -> 12.
    const std::string text = "12 0 R\n12 0 obj 13 0 R endobj\n13 0 obj 12 0 R endobj\n";
    ReaderOver r(text);
    // Searching for the full "12 0 obj" finds the object itself and passes over the references,
    // which read "12 0 R".
    r.Put(12, static_cast<int32_t>(text.find("12 0 obj")));
    r.Put(13, static_cast<int32_t>(text.find("13 0 obj")));
    CStreamObject obj;
    EXPECT_FALSE(obj.ReadLength(r.stream));
  }
}

struct StringCase {
  const char* name;
  std::string body;  // after the opening delimiter
  bool hex;
  std::string bytes;
};

TEST(FileStructureStrings, LiteralAndHexBodies) {
  // Octal 101 is 65, an A, while \5 ends at the b and gives the byte 5. Octal 777 is 511 and keeps
  // its low eight bits, FF. \1234 takes three digits, 123 for S, and leaves the 4 as text. In hex,
  // blanks and other characters are skipped and an odd last digit is filled up with a 0, so 4 1 4
  // gives 41 40.
  const StringCase cases[] = {
      {"octal and short octal", "a\\101\\5b)", false, std::string("aA\x05" "b", 4)},
      {"line continuation", "x\\\r\ny)", false, "xy"},
      {"parentheses are not counted", "a(b)c)", false, "a(b"},
      {"escape table", "\\n\\r\\t\\b\\f\\\\\\(\\)\\q)", false, "\n\r\t\b\f\\()q"},
      {"octal wraps", "\\777)", false, "\xFF"},
      {"octal stops after three", "\\1234)", false, "S4"},
      {"hex with blanks and junk", "4 1 4>", true, std::string("\x41\x40", 2)},
      {"hex mixed case", "4f\r\n2A zz>", true, "O*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.body + " rest");
    CStringObject s;
    // The body starts after its opening delimiter, so the object cannot tell the two kinds apart
    // by itself; hex has to be set before Parse.
    s.hex = c.hex ? 1 : 0;
    EXPECT_TRUE(s.Parse(in));
    EXPECT_EQ(s.bytes, c.bytes);
    EXPECT_EQ(s.count, static_cast<int32_t>(c.bytes.size()));
  }
  std::istringstream open("abc");
  CStringObject s;
  EXPECT_FALSE(s.Parse(open));  // the data end before ')'
}

TEST(FileStructureFilters, NamesArraysAndDecodeParms) {
  EXPECT_EQ(FilterKindFromName("/ASCIIHexDecode"), FILTER_ASCIIHEX);
  // The abbreviated names, as writers put them in streams too.
  for (const auto& [name, kind] : {std::pair{"/Fl", FILTER_FLATE}, std::pair{"/LZW", FILTER_LZW},
                                   std::pair{"/AHx", FILTER_ASCIIHEX}, std::pair{"/A85", FILTER_ASCII85},
                                   std::pair{"/RL", FILTER_RUNLENGTH}, std::pair{"/CCF", FILTER_CCITTFAX},
                                   std::pair{"/DCT", FILTER_DCT}}) {
    EXPECT_EQ(FilterKindFromName(name), kind) << name;
  }
  // Filter names are matched with their case, so /fl is not the abbreviation /Fl. Unknown names
  // give FILTER_OTHER rather than an error, and the refusal comes later, in ParseFilter.
  EXPECT_EQ(FilterKindFromName("/fl"), FILTER_OTHER);
  EXPECT_EQ(FilterKindFromName("/JBIG2Decode"), FILTER_OTHER);
  EXPECT_FALSE(IsSupportedFilter(FILTER_JBIG2));
  {
    std::istringstream in("/ASCIIHexDecode /Length 5");
    CStreamObject obj;
    // The second argument is the position of a /DecodeParms that came before the filter; 0 says
    // that none was seen.
    EXPECT_TRUE(obj.ParseFilter(in, 0));
    ASSERT_EQ(obj.filters.size(), 1u);
    EXPECT_EQ(obj.filters[0].kind, FILTER_ASCIIHEX);
    std::string token;
    ReadToken(in, token);
    EXPECT_EQ(token, "/Length");  // back after the name
  }
  {
    std::istringstream in("/JBIG2Decode");
    CStreamObject obj;
    EXPECT_FALSE(obj.ParseFilter(in, 0));
  }
  {
    std::istringstream in("[/FlateDecode /DCTDecode]");
    CStreamObject obj;
    EXPECT_TRUE(obj.ParseFilter(in, 0));
    ASSERT_EQ(obj.filters.size(), 2u);
    EXPECT_EQ(obj.filters[0].kind, FILTER_FLATE);
    EXPECT_EQ(obj.filters[1].kind, FILTER_DCT);
  }
  {
    // Inside the array each name has to be a filter. A key in that place is an unsupported name,
    // so the whole entry is refused and the flate filter in front of it does not save it.
    std::istringstream in("[/FlateDecode /DecodeParms]");
    CStreamObject obj;
    EXPECT_FALSE(obj.ParseFilter(in, 0));
  }
  // Parameters after the filter, and before it (the caller gives their position).
  {
    std::istringstream in("/FlateDecode /DecodeParms << /Predictor 12 /Columns 5 >> stream");
    CStreamObject obj;
    EXPECT_TRUE(obj.ParseFilter(in, 0));
    EXPECT_EQ(obj.filters[0].predictor, 12);
    EXPECT_EQ(obj.filters[0].columns, 5);
  }
  {
    const std::string text = "<< /DecodeParms << /Columns 5 /Predictor 12 >> /Filter /FlateDecode >>";
    std::istringstream in(text);
    // The stream is put at the value of /Filter, where the caller would stand, while the
    // parameters lie behind it. They can be reached only through the position passed in.
    in.seekg(static_cast<std::streamoff>(text.find("/FlateDecode")));
    CStreamObject obj;
    EXPECT_TRUE(obj.ParseFilter(in, static_cast<int64_t>(text.find("/DecodeParms"))));
    EXPECT_EQ(obj.filters[0].predictor, 12);
    EXPECT_EQ(obj.filters[0].columns, 5);
  }
  {
    // Parameters given by reference are refused, not ignored: decoding without them would yield
    // wrong bytes.
    std::istringstream in("/FlateDecode /DecodeParms 7 0 R stream");
    CStreamObject obj;
    EXPECT_FALSE(obj.ParseFilter(in, 0));
  }
  // LZW codes grow early (EarlyChange 1) unless the parameters say 0,
  // whether the filter stands alone or in an array.
  for (const auto& [text, earlyChange] :
       {std::pair{"/LZWDecode stream", 1}, std::pair{"[/LZWDecode] stream", 1},
        std::pair{"[/FlateDecode /LZW] stream", 1}, std::pair{"/LZW /DecodeParms << /EarlyChange 0 >> stream", 0}}) {
    SCOPED_TRACE(text);
    std::istringstream in(text);
    CStreamObject obj;
    EXPECT_TRUE(obj.ParseFilter(in, 0));
    ASSERT_FALSE(obj.filters.empty());
    // Filters are keyed by their place in the chain, so the last key belongs to the last filter.
    // That is the LZW entry in each of these texts, alone or after flate.
    EXPECT_EQ(obj.filters.rbegin()->second.kind, FILTER_LZW);
    EXPECT_EQ(obj.filters.rbegin()->second.earlyChange, earlyChange);
  }
  // A null /Filter is no filter; null /DecodeParms are no parameters.
  {
    std::istringstream in("null /DecodeParms null stream");
    CStreamObject obj;
    EXPECT_TRUE(obj.ParseFilter(in, 0));
    EXPECT_TRUE(obj.filters.empty());
  }
  {
    std::istringstream in("/Fl /DecodeParms null stream");
    CStreamObject obj;
    EXPECT_TRUE(obj.ParseFilter(in, 0));
    ASSERT_EQ(obj.filters.size(), 1u);
    EXPECT_EQ(obj.filters[0].kind, FILTER_FLATE);
    EXPECT_EQ(obj.filters[0].predictor, 0);
  }
}

// Filters run in the order of their keys, each on the output of the one before. DecodeData
// replaces both the data and the length.
TEST(FileStructureFilters, DecodeDataRunsTheChain) {
  {
    CStreamObject obj;
    FilterParamsTD hex;
    hex.kind = FILTER_ASCIIHEX;
    obj.filters[0] = hex;
    FilterParamsTD flate;
    flate.kind = FILTER_FLATE;
    obj.filters[1] = flate;
    std::string data = testkit::HexOf(testkit::Deflate("Hello, rows")) + ">garbage";
    // The length leaves off the seven characters of "garbage" and ends just after the > that
    // closes the hex data, so it is smaller than the string holding them.
    int32_t length = static_cast<int32_t>(data.size()) - 7;
    EXPECT_EQ(obj.DecodeData(&data, &length), Status::kOk);
    EXPECT_EQ(data, "Hello, rows");
    EXPECT_EQ(length, 11);
  }
  {
    // A predictor without /Columns fails in the predictor: malformed data.
    CStreamObject obj;
    FilterParamsTD flate;
    flate.kind = FILTER_FLATE;
    flate.predictor = 12;
    obj.filters[0] = flate;
    std::string data = testkit::Deflate(std::string("\x02\x01\x02", 3));
    int32_t length = static_cast<int32_t>(data.size());
    EXPECT_EQ(obj.DecodeData(&data, &length), Status::kSyntax);
  }
  {
    CStreamObject obj;
    std::string data = "raw";
    int32_t length = 3;
    EXPECT_EQ(obj.DecodeData(&data, &length), Status::kOk);  // no filters
    EXPECT_EQ(data, "raw");
  }
}

// A type derived straight from CPdfObject reports a failed Parse by returning false from Load,
// whereas CStringObject turns the same failure into an exception. CPlainObject succeeds even on
// empty input. Callers must therefore check the result or expect the exception, depending on the
// type.
TEST(FileStructureObjects, LoadThrowsOnlyBelowCPdfObject) {
  struct Refusing : CPdfObject {
    bool Parse(std::istream&) override { return false; }
  };
  // With no data at all, the string body ends before its closing parenthesis, which is the failure
  // the throwing case needs.
  std::istringstream in("");
  Refusing plain;
  EXPECT_FALSE(plain.Load(in));
  CStringObject str;
  EXPECT_THROW(str.Load(in), VELLUM::CFileError);
  CPlainObject p;
  EXPECT_TRUE(p.Load(in));
}

}  // namespace
