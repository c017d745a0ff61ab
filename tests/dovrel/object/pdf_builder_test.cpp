// Checks the test kit's PDF builder against the bytes it writes: every offset
// it writes or records is verified by reading the file independently, and
// the library's tokenizer reads a built file.
#include "support/pdf_builder.h"
#include "support/pdf_damage.h"

#include <gtest/gtest.h>

#include <charconv>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "object/tokenizer.h"

namespace {

using testkit::PdfBuilder;
using testkit::PdfFile;
using testkit::Ref;

// Reads the decimal at pos and stops at the first character that is not part of it, so a padded
// row field "0000000017" gives 17 and "-7" gives -7. from_chars skips no blanks and leaves v alone
// on failure, so a pos past the end or on a non-digit gives -1.
int64_t NumAt(std::string_view s, size_t pos) {
  int64_t v = -1;
  if (pos < s.size()) std::from_chars(s.data() + pos, s.data() + s.size(), v);
  return v;
}

// Integer after "/Key " in a dictionary text; -1 when absent.
int64_t DictNum(std::string_view dict, std::string_view key) {
  // The slash and the trailing blank are part of the search text, so asking for "Length" cannot
  // stop at a longer key such as /Length1. The first match wins, and a value that is not a number,
  // such as an array, also gives -1.
  std::string k = "/" + std::string(key) + " ";
  size_t at = dict.find(k);
  return at == std::string_view::npos ? -1 : NumAt(dict, at + k.size());
}

// Numbers of "/Key [a b c]"; empty when absent.
std::vector<int64_t> DictArray(std::string_view dict, std::string_view key) {
  std::string k = "/" + std::string(key) + " [";
  size_t at = dict.find(k);
  std::vector<int64_t> out;
  if (at == std::string_view::npos) return out;
  size_t p = at + k.size();
  while (p < dict.size() && dict[p] != ']') {
    // Blanks are stepped over here because from_chars does not skip them.
    if (dict[p] == ' ') {
      ++p;
      continue;
    }
    int64_t v = 0;
    auto r = std::from_chars(dict.data() + p, dict.data() + dict.size(), v);
    out.push_back(v);
    p = static_cast<size_t>(r.ptr - dict.data());
  }
  return out;
}

// The number after the last "startxref".
int64_t LastStartxref(const std::string& bytes) {
  // Searching from the end picks the newest section of an updated file, since each update writes
  // its own startxref after the earlier ones. The 10 added below is the length of "startxref\n".
  size_t at = bytes.rfind("startxref\n");
  return at == std::string::npos ? -1 : NumAt(bytes, at + 10);
}

// One cross-reference row from either form of table. For an object in use f2 is the offset and f3
// the generation; for a compressed member f2 is the object stream's number and f3 the index within
// it.
struct Row {
  int64_t f2 = 0;
  int64_t f3 = 0;
  int type = 0;  // classic: the letter
};

// Reads a classic table at pos by hand; *trailer gets the dictionary text.
std::map<int, Row> ParseClassic(const std::string& bytes, int64_t pos, std::string* trailer) {
  // pos is a position in bytes, so callers add the length of any prefix that the written offsets
  // leave out. The EXPECTs below record a failure but do not stop the walk.
  std::map<int, Row> rows;
  std::string_view s(bytes);
  EXPECT_EQ(s.substr(pos, 5), "xref\n");
  size_t p = static_cast<size_t>(pos) + 5;
  // Each pass takes one subsection: a line "first count", then count rows. After the rows p stands
  // on the next subsection line or on "trailer", which ends the loop.
  while (p < s.size() && s.substr(p, 7) != "trailer") {
    size_t eol = s.find('\n', p);
    if (eol == std::string_view::npos) break;
    int64_t first = NumAt(s, p);
    int64_t count = NumAt(s, s.find(' ', p) + 1);
    p = eol + 1;
    // A row is exactly 20 bytes: ten digits, a blank, five digits, a blank, the letter and a
    // two-byte line end. That is why the fields are read at p, p + 11 and p + 17, and why a row of
    // any other width would throw off all the rows after it.
    for (int64_t i = 0; i < count; ++i, p += 20) {
      EXPECT_EQ(s[p + 10], ' ');
      EXPECT_EQ(s[p + 16], ' ');
      rows[static_cast<int>(first + i)] = Row{NumAt(s, p), NumAt(s, p + 11), s[p + 17]};
    }
  }
  if (trailer) {
    size_t open = s.find("<<", p);
    // The newline in the search text makes this the end of the dictionary line. The hex strings of
    // /ID contain "><" and ">]", which do not match.
    size_t close = s.find(">>\n", open);
    *trailer = std::string(s.substr(open, close + 2 - open));
  }
  return rows;
}

// A decoded cross-reference stream. When the dictionary has no /Index, index holds the default
// pair (0, Size), so tests that care about its absence look in dict instead.
struct XrefStreamRows {
  std::string dict;
  std::vector<int64_t> w, index;
  std::map<int, Row> rows;  // type in Row::type
};

// Decodes the xref stream whose "N 0 obj" stands at pos, by hand and zlib.
XrefStreamRows DecodeXrefStream(const std::string& bytes, int64_t pos) {
  XrefStreamRows x;
  size_t open = bytes.find("<<", static_cast<size_t>(pos));
  // The search text is 10 bytes long, so the data begins at kw + 10, while kw + 2 keeps the
  // closing ">>" in dict.
  size_t kw = bytes.find(">>\nstream\n", open);
  x.dict = bytes.substr(open, kw + 2 - open);
  int64_t length = DictNum(x.dict, "Length");
  std::string data = bytes.substr(kw + 10, static_cast<size_t>(length));
  // Finding the end keyword right after length bytes shows that the written /Length is exact, not
  // merely long enough to inflate.
  EXPECT_EQ(bytes.substr(kw + 10 + length, 10), "\nendstream");
  bool ok = false;
  std::string decoded = testkit::Inflate(data, &ok);
  EXPECT_TRUE(ok);
  x.w = DictArray(x.dict, "W");
  x.index = DictArray(x.dict, "Index");
  if (x.index.empty()) x.index = {0, DictNum(x.dict, "Size")};
  const int cols = static_cast<int>(x.w[0] + x.w[1] + x.w[2]);
  // With the predictor each row is stored as a filter byte 2 followed by cols bytes, each the
  // difference from the byte above it. The first row is taken against zeros. The cast back to char
  // makes the sum wrap modulo 256, as the PNG filter requires.
  if (x.dict.find("/Predictor 12") != std::string::npos) {  // undo PNG Up rows
    std::string plain, prev(cols, '\0');
    for (size_t r = 0; r + cols < decoded.size() + 1 && r < decoded.size(); r += cols + 1) {
      EXPECT_EQ(decoded[r], 2);
      std::string row = decoded.substr(r + 1, cols);
      for (int c = 0; c < cols; ++c) row[c] = static_cast<char>(row[c] + prev[c]);
      plain += row;
      prev = row;
    }
    decoded = plain;
  }
  size_t at = 0;
  auto field = [&](int64_t width) {
    int64_t v = 0;
    // Fields are big-endian: a two-byte field 01 2C becomes 1 * 256 + 44 = 300. A width of 0 reads
    // nothing and gives 0. The shared cursor at moves on, so the three calls for a row must stay
    // in column order.
    for (int64_t i = 0; i < width; ++i) v = (v << 8) | static_cast<unsigned char>(decoded[at++]);
    return v;
  };
  for (size_t i = 0; i + 1 < x.index.size(); i += 2) {
    // index holds pairs of first number and count. The second condition ends the run when no whole
    // row is left, so a stream holding fewer rows than /Index promises does not read past the
    // data.
    for (int64_t j = 0; j < x.index[i + 1] && at + cols <= decoded.size(); ++j) {
      Row r;
      // A type column of width 0 means type 1, an object in use, as the PDF format defines.
      r.type = static_cast<int>(x.w[0] ? field(x.w[0]) : 1);
      r.f2 = field(x.w[1]);
      r.f3 = field(x.w[2]);
      x.rows[static_cast<int>(x.index[i] + j)] = r;
    }
  }
  // Catches left-over bytes: widths or an /Index that cover less than the data would otherwise go
  // unnoticed.
  EXPECT_EQ(at, decoded.size()) << "rows and data disagree";
  return x;
}

// The header line exactly as the builder writes it, so that a match also proves the generation.
std::string Header(int num, int gen) { return std::to_string(num) + " " + std::to_string(gen) + " obj\n"; }

// A small document with a stream, a generation-3 object and an object stream.
PdfBuilder SampleBuilder() {
  // Numbers are handed out in call order, and the tests hard-code them, for example /Info 9 0 R
  // and a table /Size of 10. Adding or moving a call here changes those expectations.
  PdfBuilder b;
  testkit::AddDocument(b, {{.content = "BT /F1 12 Tf (Hi) Tj ET", .encoding = testkit::Flate}});  // 1-4
  Ref os = b.ObjStm();                           // 5
  b.Compressed(os, "<< /Kind /First >>");        // 6
  b.Compressed(os, "[1 2 3]");                   // 7
  // A chosen number also moves the counter, which is why the next object becomes 9.
  b.Object(8, "(chosen number)", 3);             // 8 3 obj
  b.Info(b.Object("<< /Title (T) >>"));          // 9
  // The trailer shows these as hex strings: "ab" is <6162> and "cd" is <6364>.
  b.Id("ab", "cd");
  return b;
}

// ------------------------------------------------------------ classic tables

TEST(PdfBuilderClassic, RowsAndStartxrefPointAtHeadersWithAnyPrefix) {
  // prefixCounts tells whether the written offsets include the bytes before "%PDF-". The 1000-byte
  // case counts them and the "JUNK JUNK\n" case does not.
  struct Case {
    std::string prefix;
    bool prefixCounts;
  };
  for (const Case& c : {Case{"", false}, Case{"JUNK JUNK\n", false}, Case{std::string(1000, 'x'), true}}) {
    SCOPED_TRACE(c.prefix.size());
    PdfBuilder b = SampleBuilder();
    b.Prefix(c.prefix, c.prefixCounts);
    PdfFile f = b.BuildFile(testkit::XrefTable);
    // base is what must be added to a written offset to get a position in f.bytes: 10 for "JUNK
    // JUNK\n", and 0 when the prefix is already counted. The positions recorded in PdfFile are
    // always compared without it.
    const int64_t base = c.prefixCounts ? 0 : static_cast<int64_t>(c.prefix.size());
    EXPECT_EQ(f.headerOffset, static_cast<int64_t>(c.prefix.size()));
    EXPECT_TRUE(f.HasAt(f.headerOffset, "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"));

    ASSERT_EQ(f.sections.size(), 1u);
    const int64_t xref = LastStartxref(f.bytes) + base;
    EXPECT_EQ(xref, f.Last().xref);
    std::string trailer;
    auto rows = ParseClassic(f.bytes, xref, &trailer);
    // 0 free head; 1-4 document; 5 object stream (6, 7 compressed: no rows); 8 gen 3; 9 info
    std::vector<int> expected{0, 1, 2, 3, 4, 5, 8, 9};
    // The map iterates in number order, so this can be compared directly with the sorted list.
    std::vector<int> listed;
    for (const auto& [num, r] : rows) listed.push_back(num);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(rows[0].f2, 0);
    EXPECT_EQ(rows[0].f3, 65535);
    EXPECT_EQ(rows[0].type, 'f');
    for (const auto& [num, r] : rows) {
      if (num == 0) continue;
      EXPECT_EQ(r.type, 'n');
      EXPECT_EQ(r.f2 + base, f.Obj(num).offset) << num;
      EXPECT_TRUE(f.HasAt(r.f2 + base, Header(num, static_cast<int>(r.f3)))) << num;
      // rows.at(num) is the position of the row's own text, so the number read there must be the
      // offset as written, without base. The damage functions are tested on such rows further
      // down.
      EXPECT_EQ(NumAt(f.bytes, f.Last().rows.at(num)), r.f2) << num;
    }
    EXPECT_EQ(rows[8].f3, 3);
    // /Size is the highest object number plus one, here 9 + 1.
    EXPECT_EQ(DictNum(trailer, "Size"), 10);
    EXPECT_NE(trailer.find("/Root 1 0 R /Info 9 0 R /ID [<6162><6364>]"), std::string::npos) << trailer;
    EXPECT_EQ(trailer.find("/Prev"), std::string::npos);
    EXPECT_TRUE(f.HasAt(f.Last().trailer, "trailer\n<<"));
    EXPECT_TRUE(f.HasAt(f.Last().startxref, "startxref\n"));
    EXPECT_TRUE(f.HasAt(f.Last().eof, "%%EOF\n"));
    // "%%EOF\n" is 6 bytes, so this shows that nothing follows it.
    EXPECT_EQ(f.Last().eof + 6, static_cast<int64_t>(f.size()));
    EXPECT_EQ(f.Text(3).substr(0, 8), "3 0 obj\n");
    EXPECT_EQ(f.Text(3).substr(f.Text(3).size() - 8), "\nendobj\n");
  }
}

// Covers rows that do not mirror the objects: one left out, one whose header disagrees, and two
// written by hand. Numbering goes on from the highest number used, so the unnumbered objects after
// 4 become 5 and 6.
TEST(PdfBuilderClassic, TableOptionsShapeTheRows) {
  PdfBuilder b;
  b.Object("(one)");                                          // 1
  b.Object(4, "(four)");                                      // 4
  b.Object("(hidden)", {.inXref = false});                    // 5, no row
  b.Object("(mismatch)", {.header = "12 5 obj"});             // 6, header says 12 5
  b.Entry(8, 2, 1234, 'x');
  b.Free(9, 1);
  // A "\r\n" row end replaces the usual blank and newline, so the rows stay 20 bytes and
  // ParseClassic can still step through them.
  b.Xref({.entryEol = "\r\n", .freeHeadAt1 = true, .beforeTrailer = "%comment\n"});
  PdfFile f = b.BuildFile();
  std::string trailer;
  auto rows = ParseClassic(f.bytes, f.Last().xref, &trailer);
  // freeHeadAt1 starts the subsection at 1 while its first row is still the free head. The count
  // of 2 covers the head and the row of object 1, so a reader taking the numbers literally sees
  // each of them one too high.
  EXPECT_NE(f.bytes.find("xref\n1 2\n0000000000 65535 f\r\n"), std::string::npos);
  EXPECT_NE(f.bytes.find("\n4 1\n"), std::string::npos);
  EXPECT_NE(f.bytes.find("\n6 1\n"), std::string::npos);
  EXPECT_NE(f.bytes.find("\n8 2\n0000001234 00002 x\r\n0000000000 00001 f\r\n%comment\ntrailer\n"),
            std::string::npos);
  // Object 5 is missing only from the table; its body is still in the file and its place is still
  // recorded. Object 6 keeps its row under 6 although the header in the file says 12 5.
  EXPECT_FALSE(rows.count(5));
  EXPECT_TRUE(f.HasAt(f.Obj(5).offset, "5 0 obj\n(hidden)"));
  EXPECT_TRUE(f.HasAt(f.Obj(6).offset, "12 5 obj\n(mismatch)"));
  EXPECT_EQ(DictNum(trailer, "Size"), 10);

  // fillGaps: one subsection, gaps as free rows
  PdfBuilder g;
  g.Object("(a)");
  g.Object(3, "(c)");
  g.Xref({.fillGaps = true});
  std::string bytes = g.Build();
  // The single subsection runs from 0 to 3, so the unused number 2 gets a free row of its own,
  // right after the row in use for object 1.
  EXPECT_NE(bytes.find("xref\n0 4\n0000000000 65535 f \n"), std::string::npos);
  EXPECT_NE(bytes.find(" n \n0000000000 00000 f \n"), std::string::npos);
}

// ------------------------------------------------------------ xref streams

TEST(PdfBuilderXrefStream, RowsDecodeToObjectsAndMembers) {
  // Widths of {0, 0, 0} leave the choice to the builder, which the check on x.w below expects to
  // be {1, 2, 1}. The {1, 4, 2} case must be written as given.
  struct Case {
    bool predictor;
    std::array<int, 3> w;
    std::string prefix;  // offsets in the file count from "%PDF-"
  };
  for (const Case& c : {Case{false, {0, 0, 0}, ""}, Case{true, {0, 0, 0}, ""}, Case{false, {1, 4, 2}, "JUNK\n"}}) {
    SCOPED_TRACE(c.predictor);
    PdfBuilder b = SampleBuilder();
    b.Prefix(c.prefix);
    b.Xref({.w = c.w, .predictor = c.predictor});
    PdfFile f = b.BuildFile(testkit::XrefStream);
    const int64_t base = static_cast<int64_t>(c.prefix.size());
    const auto& sec = f.Last();
    EXPECT_EQ(sec.xrefStreamNum, 10);  // after every object of the file
    EXPECT_EQ(LastStartxref(f.bytes) + base, sec.xref);
    EXPECT_TRUE(f.HasAt(sec.xref, "10 0 obj\n<< /Type /XRef"));
    // The newline matters: "startxref" ends in "xref" too and is present in the file.
    EXPECT_EQ(f.bytes.find("\nxref"), std::string::npos);
    EXPECT_EQ(f.bytes.find("trailer"), std::string::npos);

    XrefStreamRows x = DecodeXrefStream(f.bytes, sec.xref);
    std::vector<int64_t> w(sec.w.begin(), sec.w.end());
    EXPECT_EQ(x.w, w);
    EXPECT_EQ(x.w, c.w[0] ? (std::vector<int64_t>{1, 4, 2}) : (std::vector<int64_t>{1, 2, 1}));
    // One more than in the classic table, because the cross-reference stream is itself object 10
    // and has a row, which gives the 11 rows from 0 to 10.
    EXPECT_EQ(DictNum(x.dict, "Size"), 11);
    EXPECT_TRUE(sec.index.empty());  // one run from 0: no /Index
    EXPECT_EQ(x.dict.find("/Index"), std::string::npos);
    EXPECT_NE(x.dict.find("/Root 1 0 R /Info 9 0 R /ID [<6162><6364>]"), std::string::npos);
    ASSERT_EQ(x.rows.size(), 11u);
    EXPECT_EQ(x.rows[0].type, 0);
    for (int num : {1, 2, 3, 4, 5, 8, 9, 10}) {
      EXPECT_EQ(x.rows[num].type, 1) << num;
      EXPECT_EQ(x.rows[num].f2 + base, f.Obj(num).offset) << num;
      EXPECT_TRUE(f.HasAt(x.rows[num].f2 + base, Header(num, static_cast<int>(x.rows[num].f3)))) << num;
    }
    EXPECT_EQ(x.rows[8].f3, 3);
    // The two members belong to object stream 5, so their rows read (2, 5, 0) for object 6 and (2,
    // 5, 1) for object 7.
    for (int num : {6, 7}) {
      EXPECT_EQ(x.rows[num].type, 2);
      EXPECT_EQ(x.rows[num].f2, 5);
      EXPECT_EQ(x.rows[num].f3, num - 6);
      EXPECT_EQ(f.Obj(num).objStm, 5);
    }
  }
}

// The damage here is put in while the file is being written, so the places recorded in PdfFile
// stay true and only the rows are wrong.
TEST(PdfBuilderXrefStream, IndexWidthsAndBuildTimeDamage) {
  PdfBuilder b;
  b.Object("(a)");
  b.Object(5, "(b)");
  // The two shifts add up: object 5 is off by 100 + 7 = 107, the others by 100. The stream's own
  // row is shifted as well.
  b.Xref({.freeHead = false, .streamNum = 20, .shift = {{5, 7}}, .shiftAll = 100});
  PdfFile f = b.BuildFile(testkit::XrefStream);
  XrefStreamRows x = DecodeXrefStream(f.bytes, f.Last().xref);
  // Without a free head the numbers 1, 5 and 20 are three separate runs, each written as a first
  // number and a count of 1.
  EXPECT_EQ(x.index, (std::vector<int64_t>{1, 1, 5, 1, 20, 1}));
  EXPECT_EQ(x.rows[1].f2, f.Obj(1).offset + 100);
  EXPECT_EQ(x.rows[5].f2, f.Obj(5).offset + 107);
  EXPECT_EQ(x.rows[20].f2, f.Obj(20).offset + 100);
  EXPECT_EQ(DictNum(x.dict, "Size"), 21);

  // Chosen /Index and /W, fewer rows than promised, uncompressed.
  PdfBuilder t;
  t.Object("(a)");
  // /Index promises four rows, 0 to 3, but only two are stored. With the type column at width 0 a
  // row takes 2 + 1 = 3 bytes, and Raw keeps them readable in the file.
  t.Xref({.w = {0, 2, 1}, .index = std::vector<int>{0, 4}, .encoding = testkit::Raw, .truncateRows = 2});
  PdfFile g = t.BuildFile(testkit::XrefStream);
  const int64_t dataAt = g.Obj(2).data;
  EXPECT_EQ(g.Obj(2).dataLength, 6);  // 2 rows of 3 bytes
  EXPECT_NE(g.Text(2).find("/W [0 2 1] /Index [0 4]"), std::string::npos);
  // Byte 3 starts the second row, the one for object 1, and its offset is stored high byte first.
  EXPECT_EQ(static_cast<unsigned char>(g.bytes[dataAt + 3]), g.Obj(1).offset >> 8);
  EXPECT_EQ(static_cast<unsigned char>(g.bytes[dataAt + 4]), g.Obj(1).offset & 0xFF);
}

// ------------------------------------------------------------ object streams

TEST(PdfBuilderObjStm, MembersSitAtTheirFirstRelativeOffsets) {
  // n and first in the options change only the numbers written in the dictionary. The data stays
  // correct, so the true offsets are checked in every case.
  struct Case {
    testkit::ObjStmOpts opts;
    int64_t n, first;  // expected written values (-1: the true ones)
  };
  for (const Case& c : {Case{{}, -1, -1}, Case{{.encoding = testkit::Raw, .extra = "/Extends 1 0 R"}, -1, -1},
                        Case{{.n = 5, .first = 2}, 5, 2}}) {
    PdfBuilder b;
    b.Object("(plain)");
    Ref os = b.ObjStm(c.opts);
    std::vector<std::string> bodies{"<< /A 1 >>", "(second)", "42"};
    for (const auto& body : bodies) b.Compressed(os, body);
    PdfFile f = b.BuildFile(testkit::XrefStream);
    const testkit::ObjPlace& p = f.Obj(os.num);
    std::string dict = f.bytes.substr(p.body, f.bytes.find("\nstream\n", p.body) - p.body);
    std::string data = f.bytes.substr(p.data, p.dataLength);
    EXPECT_EQ(DictNum(dict, "Length"), p.dataLength);
    bool flate = dict.find("/Filter /FlateDecode") != std::string::npos;
    EXPECT_EQ(flate, c.opts.encoding == testkit::Flate);
    std::string decoded = flate ? testkit::Inflate(data) : data;
    EXPECT_NE(dict.find(c.opts.extra), std::string::npos);
    // The table of number and offset pairs is a single line, so the first member starts just after
    // the first newline. This is the true /First, whatever the dictionary says.
    const int64_t first = decoded.find('\n') + 1;
    EXPECT_EQ(DictNum(dict, "N"), c.n >= 0 ? c.n : 3);
    EXPECT_EQ(DictNum(dict, "First"), c.first >= 0 ? c.first : first);
    std::istringstream pairs(decoded.substr(0, first));
    for (int i = 0; i < 3; ++i) {
      int num = 0;
      int64_t off = 0;
      pairs >> num >> off;
      // Members take the numbers right after their object stream and appear in the order they were
      // added.
      EXPECT_EQ(num, os.num + 1 + i);
      EXPECT_EQ(off, f.Obj(num).offsetInObjStm);
      // Offsets in the pairs count from first, not from the start of the data. Including the
      // newline in the comparison shows that the member ends where it should.
      EXPECT_EQ(decoded.substr(first + off, bodies[i].size() + 1), bodies[i] + "\n");
    }
  }
}

// ------------------------------------------------------------ streams

TEST(PdfBuilderStream, LengthFilterAndDataBytes) {
  // The text is 26 bytes, so the case with a delta of -3 writes 23 and the one with +40 writes 66,
  // while the stored data stays the same.
  const std::string text = "BT /F1 12 Tf (Hello) Tj ET";
  struct Case {
    const char* name;
    testkit::StreamOpts opts;
    std::string data;             // given to the builder
    int64_t expectedLength;       // written /Length
    std::string filter;           // expected /Filter text or ""
  };
  const int64_t n = static_cast<int64_t>(text.size());
  // The compressed size is computed with the kit's own Deflate rather than fixed, so it does not
  // depend on how well zlib compresses.
  const int64_t deflated = static_cast<int64_t>(testkit::Deflate(text).size());
  std::vector<Case> cases{
      {"raw", {}, text, n, ""},
      {"flate", {.encoding = testkit::Flate}, text, deflated, "/Filter /FlateDecode"},
      {"custom filter", {.filter = "[/ASCIIHexDecode]", .decodeParms = "[null]"}, "48656C6C6F>", 11,
       "/Filter [/ASCIIHexDecode] /DecodeParms [null]"},
      {"flate + abbreviation", {.encoding = testkit::Flate, .filter = "/Fl"}, text, deflated, "/Filter /Fl"},
      {"too short", {.lengthDelta = -3}, text, n - 3, ""},
      {"too long", {.lengthDelta = 40}, text, n + 40, ""},
      {"negative", {.length = -7}, text, -7, ""},
      {"indirect", {.indirectLength = true}, text, n, ""},
      {"crlf", {.afterKeyword = "\r\n", .beforeEnd = "\r\n"}, text, n, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PdfBuilder b;
    Ref s = b.Stream("<< /Type /XObject >>", c.data, c.opts);
    PdfFile f = b.BuildFile();
    const testkit::ObjPlace& p = f.Obj(s.num);
    // lengthValue is the position of the digits themselves. With an indirect length that lies
    // inside the separate length object, so one check serves both forms.
    EXPECT_EQ(NumAt(f.bytes, p.lengthValue), c.expectedLength);
    // The search stops before the line end after "stream", because the crlf case has "\r\n" there.
    std::string dict = f.bytes.substr(p.body, f.bytes.find("\nstream", p.body) - p.body);
    // These 19 characters end with the slash of the next key, which shows that the builder adds
    // its keys after those given and inside the same dictionary.
    EXPECT_EQ(dict.substr(0, 19), "<< /Type /XObject /");
    if (c.opts.indirectLength) {
      // The stream is object 1, so its length object takes the next number. It must have a row in
      // the table too, or a reader could not resolve the reference.
      EXPECT_EQ(p.lengthNum, 2);
      EXPECT_NE(dict.find("/Length 2 0 R"), std::string::npos);
      EXPECT_TRUE(f.HasAt(f.Obj(2).offset, "2 0 obj\n" + std::to_string(n) + "\nendobj\n"));
      EXPECT_EQ(f.Obj(2).body, p.lengthValue);
      EXPECT_EQ(ParseClassic(f.bytes, f.Last().xref, nullptr).count(2), 1u);
    } else {
      EXPECT_EQ(DictNum(dict, "Length"), c.expectedLength);
    }
    EXPECT_EQ(dict.find("/Filter") != std::string::npos, !c.filter.empty());
    EXPECT_NE(dict.find(c.filter), std::string::npos);
    // "stream" is 6 bytes and its line end comes between it and the data, so stepping back over
    // both lands on the keyword.
    EXPECT_TRUE(f.HasAt(p.data - 6 - static_cast<int64_t>(c.opts.afterKeyword.size()),
                        "stream" + c.opts.afterKeyword));
    // dataLength counts the bytes really stored, so this holds even in the cases where the written
    // /Length is wrong.
    std::string stored = f.bytes.substr(p.data, p.dataLength);
    EXPECT_EQ(c.opts.encoding == testkit::Flate ? testkit::Inflate(stored) : stored, c.data);
    EXPECT_TRUE(f.HasAt(p.data + p.dataLength, c.opts.beforeEnd + "endstream\nendobj\n"));
  }

  // Without /Length written by the builder the dictionary stays as given.
  PdfBuilder b;
  b.Stream("<< /Length 99 >>", "x", {.writeLength = false});
  EXPECT_NE(b.Build().find("1 0 obj\n<< /Length 99 >>\nstream\nx\nendstream"), std::string::npos);
}

// ------------------------------------------------------------ updates

TEST(PdfBuilderUpdate, SecondSectionLinksBackWithPrev) {
  // The update replaces object 3 and adds object stream 5 with member 6. Each kind of table must
  // list just these changes and point back to the first section.
  for (auto kind : {testkit::XrefTable, testkit::XrefStream, testkit::XrefHybrid}) {
    SCOPED_TRACE(kind);
    PdfBuilder b;
    auto doc = testkit::AddDocument(b, {{.content = "q Q"}});
    b.Update();
    b.Object(doc.page[0].num, "<< /Type /Page /Parent 2 0 R /Rotate 90 >>");
    Ref os = b.ObjStm();
    Ref member = b.Compressed(os, "(new)");
    b.Root(doc.catalog);
    PdfFile f = b.BuildFile(kind);
    ASSERT_EQ(f.sections.size(), 2u);
    const auto& s0 = f.sections[0];
    const auto& s1 = f.sections[1];
    EXPECT_EQ(s1.start, s0.end);
    EXPECT_EQ(s1.prev, s0.xref);
    EXPECT_EQ(NumAt(f.bytes, s1.prevValue), s0.xref);
    EXPECT_EQ(s0.prev, -1);
    EXPECT_EQ(LastStartxref(f.bytes), s1.xref);
    EXPECT_TRUE(f.HasAt(s0.eof, "%%EOF\n"));
    // After an update Obj gives the newest copy of a number. The first copy of object 3 is still
    // in the file, in section 0.
    EXPECT_EQ(f.Obj(3).section, 1);
    EXPECT_LT(f.Obj(3).offset, s1.xref);
    EXPECT_EQ(f.Obj(3).offset, s1.start);  // first in the update

    if (kind == testkit::XrefTable) {
      std::string trailer;
      auto rows = ParseClassic(f.bytes, s1.xref, &trailer);
      EXPECT_EQ(rows.size(), 2u);  // 3 and the object stream; no free head
      EXPECT_EQ(rows[3].f2, f.Obj(3).offset);
      EXPECT_EQ(DictNum(trailer, "Prev"), s0.xref);
      // /Size covers the whole file, not just the rows of this section: 6 is the highest number,
      // although this table has no row for it.
      EXPECT_EQ(DictNum(trailer, "Size"), 7);
    } else if (kind == testkit::XrefStream) {
      XrefStreamRows x = DecodeXrefStream(f.bytes, s1.xref);
      // Both stream numbers lie above the objects of all sections, including those added later, so
      // the first section's stream is 7 and not 5.
      EXPECT_EQ(s0.xrefStreamNum, 7);  // after 1..6, then one more per section
      EXPECT_EQ(s1.xrefStreamNum, 8);
      // Three runs: object 3, then 5 and 6 together, then the stream itself as 8.
      EXPECT_EQ(x.index, (std::vector<int64_t>{3, 1, 5, 2, 8, 1}));
      EXPECT_EQ(x.rows[6].type, 2);
      EXPECT_EQ(DictNum(x.dict, "Prev"), s0.xref);
      EXPECT_EQ(DictNum(x.dict, "Size"), 9);
    } else {
      std::string trailer;
      auto rows = ParseClassic(f.bytes, s1.xref, &trailer);
      // In a hybrid section the members have rows only in the extra stream, and the classic table
      // lists that stream as an ordinary object. A reader that ignores /XRefStm therefore does not
      // see object 6.
      EXPECT_EQ(DictNum(trailer, "XRefStm"), s1.xrefStm);
      EXPECT_EQ(rows[s1.xrefStreamNum].f2, s1.xrefStm);
      XrefStreamRows x = DecodeXrefStream(f.bytes, s1.xrefStm);
      EXPECT_EQ(x.index, (std::vector<int64_t>{member.num, 1}));
      EXPECT_EQ(x.rows[member.num].type, 2);
      EXPECT_EQ(x.rows[member.num].f2, os.num);
      EXPECT_FALSE(rows.count(member.num));
      EXPECT_EQ(s0.xrefStm, -1);  // nothing compressed there: a plain table
    }
  }
}

// prevSection is an index into the sections, counted from 0, and may name a later section or the
// same one. The first two sections point at each other and the third at itself.
TEST(PdfBuilderUpdate, PrevOverridesMakeLoopsAndForwardLinks) {
  PdfBuilder b;
  b.Object("(a)");
  b.Xref({.prevSection = 1});  // the oldest section names the newest: a loop of two
  b.Update();
  b.Object("(b)");
  b.Update();
  b.Object("(c)");
  b.Xref({.prevSection = 2});  // names itself
  PdfFile f = b.BuildFile();
  ASSERT_EQ(f.sections.size(), 3u);
  EXPECT_EQ(f.sections[0].prev, f.sections[1].xref);
  EXPECT_EQ(NumAt(f.bytes, f.sections[0].prevValue), f.sections[1].xref);
  EXPECT_EQ(f.sections[1].prev, f.sections[0].xref);
  EXPECT_EQ(NumAt(f.bytes, f.sections[2].prevValue), f.sections[2].xref);

  PdfBuilder c;
  c.Object("(a)");
  // An explicit prev is written as it is, with no section at that place. With noPrev the key is
  // left out, and prevValue stays at -1.
  c.Update().Xref({.prev = 123456});
  PdfFile g = c.BuildFile(testkit::XrefStream);
  EXPECT_EQ(NumAt(g.bytes, g.Last().prevValue), 123456);
  PdfBuilder d;
  d.Object("(a)");
  d.Update().Xref({.noPrev = true});
  EXPECT_EQ(d.BuildFile().Last().prevValue, -1);
}

// ------------------------------------------------------------ header

TEST(PdfBuilderHeader, VersionCommentAndHeaderLine) {
  PdfBuilder b;
  b.Version("1.4").BinaryComment("");
  b.Object("(x)");
  // 9 bytes of version line and 8 of object header: an empty binary comment leaves out its whole
  // line rather than writing a blank one.
  EXPECT_EQ(b.Build().substr(0, 17), "%PDF-1.4\n1 0 obj\n");
  // A builder can be changed and built again. HeaderLine replaces the complete version line, so
  // the "1.4" set above no longer shows.
  b.HeaderLine("%PDF-2.0 junk").BinaryComment("%\x80\x81");
  EXPECT_EQ(b.Build().substr(0, 18), "%PDF-2.0 junk\n%\x80\x81\n");
  // NoXref stops after the last object, with no table, trailer, startxref or end marker.
  EXPECT_EQ(b.Build(testkit::NoXref), "%PDF-2.0 junk\n%\x80\x81\n1 0 obj\n(x)\nendobj\n");
}

// ------------------------------------------------------------ damage

TEST(PdfBuilderDamage, CutsAndByteEdits) {
  PdfFile f = SampleBuilder().BuildFile();
  const std::string whole = f.bytes;
  // Each damage works on a copy, so f and whole stay intact for comparison.
  PdfFile t = f;
  testkit::Truncate(t, 100);
  EXPECT_EQ(t.bytes, whole.substr(0, 100));
  t = f;
  testkit::DropTail(t, 7);
  EXPECT_EQ(t.bytes, whole.substr(0, whole.size() - 7));

  // An insertion moves later positions with the bytes; the rows stay as written.
  PdfFile m = f;
  const int64_t at = f.Obj(3).offset;
  // The inserted text is 7 bytes long. Recorded places at or after the insertion point move by 7
  // and those before it stay, while the numbers written in the table do not change, so the row of
  // object 3 now points at the junk.
  testkit::Insert(m, at, "% junk\n");
  EXPECT_EQ(m.Obj(2).offset, f.Obj(2).offset);
  EXPECT_EQ(m.Obj(3).offset, at + 7);
  EXPECT_TRUE(m.HasAt(m.Obj(3).offset, "3 0 obj\n"));
  EXPECT_TRUE(m.HasAt(m.Last().xref, "xref\n"));
  EXPECT_EQ(ParseClassic(m.bytes, m.Last().xref, nullptr)[3].f2, at);
  testkit::Erase(m, at, 7);
  EXPECT_EQ(m.bytes, whole);
  EXPECT_EQ(m.Obj(3).offset, at);
  testkit::Append(m, "garbage");
  EXPECT_EQ(m.bytes, whole + "garbage");
}

// Every edit changes the file's text and must keep the recorded places in step with it, since
// later edits and checks use those places.
TEST(PdfBuilderDamage, XrefRowsAndStartxref) {
  PdfFile f = SampleBuilder().BuildFile();
  const auto good = ParseClassic(f.bytes, f.Last().xref, nullptr);

  PdfFile one = f;
  testkit::ShiftXrefEntry(one, 4, 10);
  testkit::ShiftXrefEntry(one, 3, -5);
  auto rows = ParseClassic(one.bytes, one.Last().xref, nullptr);
  // Rows have a fixed width, so a changed offset is written over the old digits and nothing moves.
  EXPECT_EQ(one.size(), f.size());
  EXPECT_EQ(rows[4].f2, good.at(4).f2 + 10);
  EXPECT_EQ(rows[3].f2, good.at(3).f2 - 5);
  EXPECT_EQ(rows[1].f2, good.at(1).f2);

  PdfFile all = f;
  testkit::ShiftAllXrefEntries(all, 3);
  // The free head is left alone: its first field is not an object's offset.
  for (const auto& [num, r] : ParseClassic(all.bytes, all.Last().xref, nullptr))
    EXPECT_EQ(r.f2, num == 0 ? 0 : good.at(num).f2 + 3) << num;

  PdfFile sx = f;
  testkit::SetStartxref(sx, 5);
  EXPECT_EQ(LastStartxref(sx.bytes), 5);
  EXPECT_TRUE(sx.HasAt(sx.Last().eof, "%%EOF\n"));
  // Writing "5" over a longer number shortens the file, so the recorded end marker has to move
  // with it.
  EXPECT_EQ(sx.Last().eof + 6, static_cast<int64_t>(sx.size()));

  PdfFile none = f;
  testkit::RemoveStartxref(none);
  EXPECT_EQ(none.bytes.find("startxref"), std::string::npos);
  // Both the keyword and its number are gone, leaving the end marker right after the trailer
  // dictionary. The 9 bytes are 3 for ">>\n" and 6 for the marker.
  EXPECT_EQ(none.bytes.substr(none.size() - 9), ">>\n%%EOF\n");

  PdfFile del = f;
  testkit::DeleteXrefTable(del);
  // The search includes "\n0 " because the startxref keyword is still there and also ends in
  // "xref".
  EXPECT_EQ(del.bytes.find("xref\n0 "), std::string::npos);
  EXPECT_NE(del.bytes.find("endobj\ntrailer\n<<"), std::string::npos);
  EXPECT_EQ(LastStartxref(del.bytes), f.Last().xref);  // now points at "trailer"
  EXPECT_TRUE(del.HasAt(f.Last().xref, "trailer"));

  PdfFile ds = SampleBuilder().BuildFile(testkit::XrefStream);
  const int64_t streamAt = ds.Last().xref;
  testkit::DeleteXrefTable(ds);
  EXPECT_EQ(ds.bytes.find("/Type /XRef"), std::string::npos);
  // The whole stream object is removed, so startxref now begins where the object stood.
  EXPECT_TRUE(ds.HasAt(streamAt, "startxref\n"));
}

TEST(PdfBuilderDamage, PrevAndLength) {
  for (auto kind : {testkit::XrefTable, testkit::XrefStream}) {
    SCOPED_TRACE(kind);
    PdfBuilder b;
    b.Object("(a)");
    b.Update();
    b.Object("(b)");
    PdfFile f = b.BuildFile(kind);
    testkit::MakePrevLoop(f);
    // The section's /Prev names its own start. If the edit changes the length of the file before
    // that point, both numbers would be off, so startxref is checked as well.
    EXPECT_EQ(NumAt(f.bytes, f.Last().prevValue), f.Last().xref);
    EXPECT_EQ(f.Last().prev, f.Last().xref);
    EXPECT_EQ(LastStartxref(f.bytes), f.Last().xref);
    // The decoder's own checks do the work here: the edit must stay inside the dictionary and
    // leave /Length, the data and the rows in agreement.
    if (kind == testkit::XrefStream) DecodeXrefStream(f.bytes, f.Last().xref);  // still decodes

    // A single section has no /Prev: one is added.
    PdfBuilder s;
    s.Object("(a)");
    PdfFile g = s.BuildFile(kind);
    EXPECT_EQ(g.Last().prevValue, -1);
    testkit::MakePrevLoop(g);
    EXPECT_EQ(NumAt(g.bytes, g.Last().prevValue), g.Last().xref);
    // " /Prev " is 7 bytes and prevValue marks the first digit after it.
    EXPECT_TRUE(g.HasAt(g.Last().prevValue - 7, " /Prev "));
  }

  PdfBuilder b;
  Ref direct = b.Stream("<< >>", "0123456789");
  Ref indirect = b.Stream("<< >>", "abc", {.indirectLength = true});
  PdfFile f = b.BuildFile();
  // Only the number changes, never the data. For the indirect stream the edit goes to the length
  // object, so its dictionary keeps the reference.
  testkit::SetLength(f, direct.num, 1000);
  testkit::SetLength(f, indirect.num, -1);
  EXPECT_TRUE(f.HasAt(f.Obj(direct.num).body, "<< /Length 1000 >>\nstream\n0123456789\n"));
  EXPECT_TRUE(f.HasAt(f.Obj(f.Obj(indirect.num).lengthNum).body, "-1\nendobj"));
}

// ------------------------------------------------------------ documents

TEST(PdfBuilderDocument, PagesCarryBoxesRotationAndContents) {
  // Each page is followed by its content stream, if it has one. The second page has none, so the
  // numbers run 3 and 4, then 5, then 6 and 7, and its content reference is {0, 0}.
  PdfBuilder b;
  auto d = testkit::AddDocument(
      b,
      {{.content = "0 0 m 10 10 l S", .resources = "<< /ProcSet [/PDF] >>"},
       {.content = "", .mediaBox = "[0 0 200 100]", .cropBox = "[10 10 190 90]", .rotate = 90},
       {.content = "BT ET", .mediaBox = "", .extra = "/UserUnit 2", .encoding = testkit::Flate}},
      {.catalogExtra = "/PageMode /UseNone", .pagesExtra = "/MediaBox [0 0 300 300]"});
  PdfFile f = b.BuildFile();
  EXPECT_EQ(d.catalog, (Ref{1, 0}));
  EXPECT_EQ(d.pages, (Ref{2, 0}));
  EXPECT_EQ(d.page, (std::vector<Ref>{{3, 0}, {5, 0}, {6, 0}}));
  EXPECT_EQ(d.content, (std::vector<Ref>{{4, 0}, {0, 0}, {7, 0}}));
  EXPECT_EQ(f.Text(1), "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /PageMode /UseNone >>\nendobj\n");
  EXPECT_EQ(f.Text(2),
            "2 0 obj\n<< /Type /Pages /Kids [3 0 R 5 0 R 6 0 R] /Count 3 /MediaBox [0 0 300 300] >>\nendobj\n");
  EXPECT_EQ(f.Text(3),
            "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /ProcSet [/PDF] >> "
            "/Contents 4 0 R >>\nendobj\n");
  EXPECT_EQ(f.Text(5),
            "5 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /CropBox [10 10 190 90] /Rotate 90 "
            ">>\nendobj\n");
  // An empty mediaBox leaves the key out, so this page inherits the 300 by 300 box given to the
  // page tree node.
  EXPECT_EQ(f.Text(6), "6 0 obj\n<< /Type /Page /Parent 2 0 R /Contents 7 0 R /UserUnit 2 >>\nendobj\n");
  EXPECT_EQ(f.Text(4), "4 0 obj\n<< /Length 15 >>\nstream\n0 0 m 10 10 l S\nendstream\nendobj\n");
  EXPECT_EQ(testkit::Inflate(f.bytes.substr(f.Obj(7).data, f.Obj(7).dataLength)), "BT ET");
  std::string trailer;
  ParseClassic(f.bytes, f.Last().xref, &trailer);
  EXPECT_EQ(trailer, "<< /Size 8 /Root 1 0 R >>");

  Ref font = testkit::AddStandardFont(b, "Helvetica", "WinAnsiEncoding");
  // The font was added after the first build, so it becomes object 8, and building again includes
  // it.
  EXPECT_EQ(b.BuildFile().Text(font.num),
            "8 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>\nendobj\n");

  for (auto kind : {testkit::XrefTable, testkit::XrefStream, testkit::XrefHybrid}) {
    std::string pdf = testkit::MinimalPdf(2, kind);
    EXPECT_EQ(pdf.substr(0, 8), "%PDF-1.7");
    int64_t xref = LastStartxref(pdf);
    // The two-page document ends with object 7. The classic and hybrid kinds therefore start at
    // "xref", and the stream kind at its own object, number 8.
    EXPECT_TRUE(pdf.compare(xref, 4, "xref") == 0 || pdf.compare(xref, 8, "8 0 obj\n") == 0) << kind;
    EXPECT_NE(pdf.find("/Font << /F1 7 0 R >>"), std::string::npos);
    EXPECT_NE(pdf.find("7 0 obj\n<< /Type /Font"), std::string::npos);
  }
}

// ------------------------------------------------------------ library tokenizer

std::vector<std::string> Tokens(std::istream& in, int count, bool raw = false) {
  // Reading starts wherever the stream stands and leaves it after the last token, so calls can be
  // chained. The first result other than 0 ends the loop, and a short list then fails the caller's
  // comparison.
  std::vector<std::string> out;
  std::string token;
  for (int i = 0; i < count; ++i) {
    int rc = ToPdfResult(raw ? ReadRawToken(&in, token) : ReadStreamToken(&in, token));
    if (rc != 0) break;
    out.push_back(token);
  }
  return out;
}

TEST(PdfBuilderTokenizer, LibraryTokenizerReadsBuiltFile) {
  PdfBuilder b = SampleBuilder();
  PdfFile f = b.BuildFile(testkit::XrefTable);
  std::istringstream in(f.bytes);

  SeekStream(&in, f.Obj(3).offset, 0);
  EXPECT_EQ(Tokens(in, 19), (std::vector<std::string>{"3", "0", "obj", "<<", "Type", "Page", "Parent", "2", "0",
                                                     "R", "MediaBox", "[", "0", "0", "612", "792", "]",
                                                     "Contents", "4"}));
  // Carries on from the 19 tokens above, with no seek in between: the reference "4 0 R" is split
  // across the two calls.
  EXPECT_EQ(Tokens(in, 4), (std::vector<std::string>{"0", "R", ">>", "endobj"}));

  SeekStream(&in, f.Obj(8).offset, 0);
  // This tokenizer gives the opening parenthesis as a token of its own and splits the string's
  // text at the blank, so "chosen" comes without "number".
  EXPECT_EQ(Tokens(in, 5), (std::vector<std::string>{"8", "3", "obj", "(", "chosen"}));

  // startxref -> "xref", its first subsection and row
  SeekStream(&in, f.Last().startxrefValue, 0);
  std::string token;
  ASSERT_EQ(ReadStreamToken(&in, token), Status::kOk);
  SeekStream(&in, std::stoll(token), 0);
  // The first subsection holds 0 to 5, six rows. It stops there because 6 and 7 are compressed and
  // have no row in a classic table.
  EXPECT_EQ(Tokens(in, 5), (std::vector<std::string>{"xref", "0", "6", "0000000000", "65535"}));

  PdfFile s = b.BuildFile(testkit::XrefStream);
  std::istringstream xs(s.bytes);
  SeekStream(&xs, s.Last().xref, 0);
  // Raw tokens keep the slash of a name, which ReadStreamToken drops, as "Type" shows above.
  EXPECT_EQ(Tokens(xs, 6, true), (std::vector<std::string>{"10", "0", "obj", "<<", "/Type", "/XRef"}));
}

}  // namespace
