#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "object/value_parser.h"
#include "object_test_doc.h"
#include "support/value_entries.h"

namespace {

using objtest::TestDoc;

// A compact text of a value: names with '/', strings in (), hex strings in
// <>, dictionaries as <<key value ...>>, streams with their keyword end.
std::string Dump(const PdfValue& v) {
  switch (v.kind()) {
    case ValueKind::kNull: return "null";
    case ValueKind::kBool: return v.AsBool() ? "true" : "false";
    case ValueKind::kInt: return std::to_string(v.AsInt64());
    case ValueKind::kReal: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", v.AsReal());
      return buf;
    }
    case ValueKind::kString: return v.IsHexString() ? "<" + v.Text() + ">" : "(" + v.Text() + ")";
    case ValueKind::kName: return "/" + v.Text();
    case ValueKind::kRef: return std::to_string(v.AsRef().objectNumber) + " " + std::to_string(v.AsRef().generation) + " R";
    case ValueKind::kArray: {
      std::string s = "[";
      for (size_t i = 0; i < v.size(); ++i) s += (i ? " " : "") + Dump(v[i]);
      return s + "]";
    }
    case ValueKind::kDict:
    case ValueKind::kStream: {
      std::string s = "<<";
      for (size_t i = 0; i < v.size(); ++i) s += (i ? " /" : "/") + v.KeyAt(i) + " " + Dump(v[i]);
      s += ">>";
      if (v.IsStream()) s += " stream@" + std::to_string(v.StreamPlace().keywordEnd);
      return s;
    }
  }
  return "?";
}

struct Parsed {
  Status status;
  PdfValue value;
  ParseNotesTD notes;
};

Parsed ParseBody(TestDoc& doc, const ObjRefTD& id = {1, 0}) {
  Parsed p;
  p.status = ParseObjectBody(&doc.ctx, id, &p.value, &p.notes);
  return p;
}

Parsed Parse(const std::string& body) {
  TestDoc doc("1 0 obj\n" + body);
  doc.After("obj");
  return ParseBody(doc);
}

struct Case {
  const char* body;
  const char* expected;
  bool cutShort;
};

TEST(ValueParser, SoundAndDamagedBodies) {
  const Case cases[] = {
      {"<< /Type /Page /Count 3 /R 2.5 /F false >>\nendobj", "<</Type /Page /Count 3 /R 2.5 /F false>>", false},
      {"<< /Kids [3 0 R 4 0 R] /Parent 2 0 R /N null >> endobj", "<</Kids [3 0 R 4 0 R] /Parent 2 0 R /N null>>", false},
      {"<< /A 1 /A 2 >> endobj", "<</A 1 /A 2>>", false},  // repeated keys kept in order
      {"<</A<</B[1 2]>>>>endobj", "<</A <</B [1 2]>>>>", false},
      {"42 endobj", "42", false},
      {"7 0 R endobj", "7 0 R", false},
      {"-.5 endobj", "-0.5", false},
      {"(a\\nb\\051) endobj", "(a\nb))", false},
      {"<48 65 6C6c 6F> endobj", "<Hello>", false},
      {"<414> endobj", "<A>", false},  // an odd last digit is dropped
      {"/A#20B endobj", "/A#20B", false},  // names as written
      {"[ 1 (x) /N [ ] << >> true ] endobj", "[1 (x) /N [] <<>> true]", false},
      // Damage: cut short by the keywords that end an object, or by the data.
      {"<< /A [1 2 endobj", "<</A [1 2]>>", true},
      {"<< /A 1 /B [5 6 7 0 obj\n", "<</A 1 /B [5 6]>>", true},
      {"<< /A (abc", "<</A null>>", true},
      {"<< /A\n", "<</A null>>", true},
      {"[1 2\n", "[1 2]", true},
      {"[1 2", "[1]", true},  // a token cut by the end of the data is lost, as the tokenizer reads it
      // Keys that are not names are passed over; a key without value is kept.
      {"<< 1 /A 2 (x) /B 3 [4] /C >> endobj", "<</A 2 /B 3 /C null>>", false},
      {"<< /A 1 2 /B 3 >> endobj", "<</A 1 /B 3>>", false},
      // A closing bracket closes what is open inside it; a stray one is passed over.
      {"<< /A [1 2 >> endobj", "<</A [1 2]>>", false},
      {"<< /A 1 ] /B 2 >> endobj", "<</A 1 /B 2>>", false},
      {"<< /A 1 % comment >> here\n /B 2 >> endobj", "<</A 1 /B 2>>", false},
      {"<< /A foo /B 0 R >> endobj", "<</A null /B 0>>", false},
      {"endobj\n", "null", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const Parsed p = Parse(c.body);
    EXPECT_EQ(p.status, Status::kOk);
    EXPECT_EQ(Dump(p.value), c.expected);
    EXPECT_EQ(p.notes.cutShort, c.cutShort);
  }
}

TEST(ValueParser, EmptyDataIsAReadFailure) {
  const Parsed p = Parse("");
  EXPECT_EQ(p.status, Status::kRead);
  EXPECT_TRUE(p.value.IsNull());
}

TEST(ValueParser, DictionaryBeforeStreamKeywordIsAStream) {
  for (const char* body : {"<< /Length 5 >>\nstream\nabcde\nendstream", "<< /Length 5 stream\nabcde"}) {
    SCOPED_TRACE(body);
    TestDoc doc("1 0 obj\n" + std::string(body));
    doc.After("obj");
    const Parsed p = ParseBody(doc);
    ASSERT_TRUE(p.value.IsStream());
    EXPECT_TRUE(p.value.IsDict());
    EXPECT_EQ(testkit::FirstEntry(p.value, "Length")->AsInt32(), 5);
    // Where the token reader leaves the keyword (its line end's first byte
    // read), as the stream-data reader takes it.
    const int64_t keywordEnd = static_cast<int64_t>(doc.bytes().find("stream") + 7);
    EXPECT_EQ(p.value.StreamPlace().keywordEnd, keywordEnd);
    EXPECT_EQ(p.value.StreamPlace().object.objectNumber, 1);
    EXPECT_EQ(doc.Tell(), keywordEnd);
  }
}

TEST(ValueParser, LookupAndConversions) {
  const Parsed p = Parse("<< /A 1 /B 3.7 /A 2 /C -3.7 /D 99999999999 /E 123456789012345678901234 >> endobj");
  const PdfValue& d = p.value;
  EXPECT_EQ(testkit::FirstEntry(d, "A")->AsInt32(), 1);
  EXPECT_EQ(testkit::LastEntry(d, "A")->AsInt32(), 2);
  EXPECT_EQ(testkit::FirstEntry(d, "Z"), nullptr);
  EXPECT_TRUE(d["no such index"[0]].IsNull());
  EXPECT_EQ(testkit::FirstEntry(d, "B")->AsInt32(), 3);  // as atoi read the token
  EXPECT_FLOAT_EQ(testkit::FirstEntry(d, "B")->AsFloat(), 3.7f);
  EXPECT_EQ(testkit::FirstEntry(d, "C")->AsInt32(), -3);
  EXPECT_EQ(testkit::FirstEntry(d, "D")->AsInt32(), INT32_MAX);  // saturated
  EXPECT_EQ(testkit::FirstEntry(d, "D")->AsInt64(), 99999999999);
  EXPECT_EQ(testkit::FirstEntry(d, "E")->kind(), ValueKind::kReal);  // beyond 64 bits
  EXPECT_EQ(testkit::FirstEntry(d, "E")->AsInt32(), INT32_MAX);

  // The entry walk meets every entry in file order, repeats included.
  std::string walked;
  for (const auto& entry : d.Entries()) walked += entry.key + "=" + std::to_string(entry.value.AsInt32()) + " ";
  EXPECT_EQ(walked, "A=1 B=3 A=2 C=-3 D=2147483647 E=2147483647 ");
  EXPECT_EQ(testkit::FirstEntry(d, "A")->Entries().begin() != testkit::FirstEntry(d, "A")->Entries().end(), false);  // no entries in a number
}

TEST(ValueParser, NestedEntryIsTheFirstMetDepthFirst) {
  // Each case: body, keys sought, whether an entry is found and its text.
  const struct {
    const char* body;
    std::initializer_list<std::string_view> keys;
    bool present;
    const char* text;
  } cases[] = {
      {"<< /A << /F (inner) >> /F (outer) >> endobj", {"F"}, true, "inner"},  // a value before later entries
      {"<< /UF (u) /F (f) >> endobj", {"F", "UF"}, true, "u"},                // file order, not the keys' order
      {"[ 1 << /F (in array) >> ] endobj", {"F"}, true, "in array"},
      {"<< /F 3 /F (second) >> endobj", {"F"}, true, ""},                     // the first, even when no string
      {"<< /A [ << /B 1 >> ] >> endobj", {"F"}, false, ""},
      {"(F) endobj", {"F"}, false, ""},
  };
  for (const auto& c : cases) {
    const Parsed p = Parse(c.body);
    const PdfValue* found = FindNestedEntry(p.value, c.keys);
    ASSERT_EQ(found != nullptr, c.present) << c.body;
    EXPECT_EQ(found != nullptr ? found->Text() : std::string(), c.text) << c.body;
  }
}

TEST(ValueParser, NestingBeyondTheLimitIsPassedOver) {
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "[";
  deep += "(x)";
  for (int i = 0; i < 5000; ++i) deep += "]";
  const Parsed p = Parse("<< /Deep " + deep + " /After 1 >> endobj");
  EXPECT_TRUE(p.notes.depthCut);
  EXPECT_EQ(testkit::FirstEntry(p.value, "After")->AsInt32(), 1);
  // The levels within the limit are kept: the dictionary, then arrays.
  const PdfValue* v = testkit::FirstEntry(p.value, "Deep");
  int32_t levels = 1;
  while (v != nullptr && v->IsArray()) {
    ++levels;
    v = v->size() > 0 ? &(*v)[0] : nullptr;
  }
  EXPECT_EQ(levels, kMaxValueDepth);

  // Cut short inside the passed-over part: the body still ends.
  const Parsed cut = Parse("<< /Deep " + deep.substr(0, 3000) + " endobj");
  EXPECT_TRUE(cut.notes.depthCut);
  EXPECT_TRUE(cut.notes.cutShort);
  EXPECT_TRUE(cut.value.IsDict());
}

TEST(ValueParser, ElementCountIsBounded) {
  std::string body = "[";
  body.reserve(3 * (kMaxValueElements + 10));
  for (size_t i = 0; i < kMaxValueElements + 10; ++i) body += "1 ";
  const Parsed p = Parse(body + "] endobj");
  EXPECT_TRUE(p.notes.elementsCut);
  EXPECT_EQ(p.value.size(), kMaxValueElements - 1);  // the array itself is counted
}

TEST(ValueParser, LongStringsAreCutByTheReadersLimits) {
  const Parsed p = Parse("(" + std::string(70000, 'a') + ") endobj");
  ASSERT_TRUE(p.value.IsString());
  EXPECT_EQ(p.value.Text().size(), 65534u);
}

// Names are read whole past the raw token's limit, up to their own bound.
TEST(ValueParser, LongNamesAreReadWhole) {
  const std::string name(300, 'E');
  const Parsed p = Parse("<< /Encoding /" + name + " /Next 1 >> endobj");
  ASSERT_TRUE(p.value.IsDict());
  EXPECT_EQ(testkit::FirstEntry(p.value, "Encoding")->Text(), name);
  EXPECT_EQ(testkit::FirstEntry(p.value, "Next")->AsInt64(), 1);
  const Parsed huge = Parse("/" + std::string(70000, 'n') + " endobj");
  ASSERT_TRUE(huge.value.IsName());
  EXPECT_EQ(huge.value.Text().size(), 65535u);
}

// Strings of an encrypted document are decrypted with their object's key.
TEST(ValueParser, EncryptedStringsUseTheObjectsKey) {
  testkit::PdfBuilder b;
  b.Object(12, "<< /H <" + testkit::HexOf(objtest::SealForObject("Hello", 12)) + "> /E () >>");
  TestDoc doc(b.BuildFile(testkit::NoXref));
  objtest::SetUpRc4Block(&doc.ctx.security.encryptInfo);
  doc.ctx.security.encryptState = ENCRYPT_OPEN;
  doc.After("12 0 obj");
  const Parsed p = ParseBody(doc, ObjRefTD{12, 0});
  EXPECT_EQ(Dump(p.value), "<</H <Hello> /E ()>>");
  EXPECT_FALSE(p.notes.decryptFailed);

  // The Identity string filter leaves strings as written.
  std::snprintf(doc.ctx.security.encryptInfo.StrF, sizeof doc.ctx.security.encryptInfo.StrF, "Identity");
  doc.After("12 0 obj");
  EXPECT_EQ(testkit::FirstEntry(ParseBody(doc, ObjRefTD{12, 0}).value, "H")->Text(), objtest::SealForObject("Hello", 12));
}

}  // namespace
