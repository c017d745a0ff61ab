#include "object/object_locator.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <dovrel/pdf_result.h>

#include "bytes/memory_stream.h"
#include "object/object_resolver.h"
#include "object/resolved_value.h"
#include "object_test_doc.h"
#include "support/cpu_limited_child.h"

namespace {

using objtest::ObjStmData;
using objtest::TestDoc;

// Reads the rest of the current stream.
std::string Rest(DocContextTD* ctx) {
  std::string out;
  char c;
  while (Ok(ReadStreamChar(ctx->reading.input, &c))) out.push_back(c);
  ctx->reading.input->clear();
  return out;
}

// Plain objects 1 and 2; object stream 3 with members 5, 6 and 10; object
// stream 8 (member 7) whose /Length is the plain object after it; object
// stream 14 (member 11) whose /Length is member 10 of object stream 3.
struct LocatorFile {
  testkit::PdfFile file;
  LocatorFile() {
    testkit::PdfBuilder b;
    b.Object(1, "<< /Next 2 0 R >>");
    b.Object(2, "(plain two)");
    testkit::Ref stm = b.ObjStm({.num = 3});
    b.Compressed(stm, "<< /Member 11 0 R >>", 5);
    b.Compressed(stm, "(last member)", 6);

    int first = 0;
    const std::string data8 = ObjStmData({{7, "(in eight)"}}, &first);
    b.Stream("<< /Type /ObjStm /N 1 /First " + std::to_string(first) + " >>", data8,
             {.encoding = testkit::Flate, .indirectLength = true, .num = 8});

    const std::string data9 = ObjStmData({{11, "(in nine)"}}, &first);
    const std::string packed9 = testkit::Deflate(data9);
    b.Compressed(stm, std::to_string(packed9.size()), 10);
    b.Stream("<< /Type /ObjStm /N 1 /First " + std::to_string(first) +
                 " /Length 10 0 R /Filter /FlateDecode >>",
             packed9, {.writeLength = false, .num = 14});
    b.Object("<< >>", {.num = 12, .header = "12 5 obj"});
    b.Object(15, "<< /A 5 0 R /B 11 0 R /C 7 0 R /D 2 0 R /End 1 >>");
    file = b.BuildFile(testkit::NoXref);
  }
};

class ObjectLocatorTest : public ::testing::Test {
 protected:
  ObjectLocatorTest() : doc(lf.file) {
    doc.Compressed(7, 8);
    doc.Compressed(11, 14);
  }
  void ExpectAtRest(int64_t position) {
    EXPECT_EQ(doc.ctx.file.streamStack.size(), 1u);
    EXPECT_EQ(doc.ctx.reading.input, doc.file());
    EXPECT_EQ(doc.Tell(), position);
  }
  LocatorFile lf;
  TestDoc doc;
};

TEST_F(ObjectLocatorTest, PlainObjectIsEnteredAfterObjAndLeftToTheSavedPosition) {
  doc.At("%PDF");
  const int64_t saved = doc.Tell() + 3;
  SeekStream(doc.ctx.reading.input, saved, 0);
  ASSERT_EQ(SeekObject(&doc.ctx, 1, 0), Status::kOk);
  EXPECT_EQ(doc.ctx.file.streamStack.size(), 2u);
  EXPECT_EQ(doc.ctx.reading.objectNumber, 1);
  EXPECT_EQ(doc.NextToken(), "<<");
  EXPECT_EQ(doc.NextToken(), "Next");
  LeaveObject(&doc.ctx, saved);
  ExpectAtRest(saved);
}

TEST_F(ObjectLocatorTest, CompressedObjectHoldsItsBytesThenEndobj) {
  ASSERT_EQ(SeekObject(&doc.ctx, 5, 0), Status::kOk);
  ASSERT_EQ(doc.ctx.file.streamStack.size(), 2u);
  EXPECT_NE(doc.ctx.file.streamStack.rbegin()->second.objectBody, nullptr);
  // The line end after it in the data is white space, none of the object.
  EXPECT_EQ(Rest(&doc.ctx), "<< /Member 11 0 R >>\r\nendobj ");
  LeaveObject(&doc.ctx, 0);

  // The last member runs to the end of the decoded data, and "endobj" ends
  // it as a token with result 0.
  ASSERT_EQ(SeekObject(&doc.ctx, 10, 0), Status::kOk);
  doc.NextToken();
  EXPECT_EQ(doc.NextToken(), "endobj");
  LeaveObject(&doc.ctx, 0);
  EXPECT_EQ(doc.ctx.file.streamStack.size(), 1u);
}

TEST_F(ObjectLocatorTest, NestedVisitsReturnToTheirOwnStreams) {
  doc.At("%PDF");
  const int64_t filePos = doc.Tell() + 1;
  SeekStream(doc.ctx.reading.input, filePos, 0);

  // A compressed object, then an object stream with an indirect /Length (in
  // the file), then one whose /Length lies in another object stream.
  ASSERT_EQ(SeekObject(&doc.ctx, 5, 0), Status::kOk);
  std::istream* outer = doc.ctx.reading.input;
  EXPECT_EQ(doc.NextToken(), "<<");
  const int64_t outerPos = doc.Tell();

  ASSERT_EQ(SeekObject(&doc.ctx, 7, 0), Status::kOk);
  EXPECT_EQ(doc.NextToken(), "(");
  LeaveObject(&doc.ctx, outerPos);
  EXPECT_EQ(doc.ctx.reading.input, outer);
  EXPECT_EQ(doc.NextToken(), "Member");

  ASSERT_EQ(SeekObject(&doc.ctx, 11, 0), Status::kOk);
  EXPECT_EQ(doc.ctx.file.streamStack.size(), 3u);
  EXPECT_EQ(Rest(&doc.ctx), "(in nine)\r\nendobj ");
  ASSERT_EQ(SeekObject(&doc.ctx, 2, 0), Status::kOk);  // a plain one on top
  EXPECT_EQ(doc.NextToken(), "(");
  LeaveObject(&doc.ctx, 0);
  LeaveObject(&doc.ctx, outerPos);
  EXPECT_EQ(doc.ctx.reading.input, outer);
  EXPECT_EQ(doc.NextToken(), "Member");
  LeaveObject(&doc.ctx, filePos);
  ExpectAtRest(filePos);
}

// What a callback saw inside a referenced object.
struct Visit {
  int32_t objectNumber = 0;
  size_t stackSize = 0;
  int32_t innerObjectNumber = 0;
  std::string innerFirst;
  std::string afterInner;
};

// Records the identity; inside object 5 also follows its /Member 11 0 R
// (object stream 14, whose /Length is in object stream 3, the stream that
// holds object 5 itself).
Status RecordVisit(FileContextTD* ctx, void* arg) {
  auto* v = static_cast<Visit*>(arg);
  v->objectNumber = ctx->reading.objectNumber;
  v->stackSize = ctx->file.streamStack.size();
  if (ctx->reading.objectNumber != 5) return Status::kOk;
  std::string t;
  ReadStreamToken(ctx->reading.input, t);  // "<<"
  ReadStreamToken(ctx->reading.input, t);  // "Member"
  const Status r = ReadResolvedValueWith(ctx, v, [](FileContextTD* c, void* a) {
    auto* inner = static_cast<Visit*>(a);
    inner->innerObjectNumber = c->reading.objectNumber;
    return ReadStreamToken(c->reading.input, inner->innerFirst);
  });
  ReadStreamToken(ctx->reading.input, v->afterInner);
  v->objectNumber = ctx->reading.objectNumber;  // back to 5 after the inner visit
  return r;
}

TEST_F(ObjectLocatorTest, BracketsRestoreTheIdentityThroughObjectStreams) {
  struct Case {
    const char* key;
    int32_t inside;
    const char* next;
  };
  const Case cases[] = {{"/A", 5, "B"}, {"/B", 11, "C"}, {"/C", 7, "D"}, {"/D", 2, "End"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    doc.ctx.reading.objectNumber = 15;
    doc.ctx.reading.objectGeneration = 0;
    doc.After(c.key, "15 0 obj");
    Visit v;
    EXPECT_EQ(ReadResolvedValueWith(&doc.ctx, &v, RecordVisit), Status::kOk);
    EXPECT_EQ(v.objectNumber, c.inside);
    EXPECT_EQ(v.stackSize, 2u);
    if (c.inside == 5) {
      EXPECT_EQ(v.innerObjectNumber, 11);
      EXPECT_EQ(v.innerFirst, "(");
      EXPECT_EQ(v.afterInner, ">>");
    }
    EXPECT_EQ(doc.NextToken(), c.next);
    EXPECT_EQ(doc.ctx.reading.objectNumber, 15);
    EXPECT_EQ(doc.ctx.reading.objectGeneration, 0);
    EXPECT_EQ(doc.ctx.file.streamStack.size(), 1u);
    EXPECT_EQ(doc.ctx.reading.input, doc.file());
  }
}

TEST_F(ObjectLocatorTest, GenerationInTheHeaderIsNotCompared) {
  ASSERT_EQ(SeekObject(&doc.ctx, 12, 0), Status::kOk);
  EXPECT_EQ(doc.NextToken(), "<<");
  LeaveObject(&doc.ctx, 0);
}

TEST_F(ObjectLocatorTest, LeaveWithOnlyTheFileStreamOnlyRepositions) {
  LeaveObject(&doc.ctx, 7);
  ExpectAtRest(7);
  LeaveObject(&doc.ctx, 0);
  ExpectAtRest(7);
}

TEST_F(ObjectLocatorTest, DepthOfOpenVisitsIsBounded) {
  int opened = 0;
  while (opened < 100 && SeekObject(&doc.ctx, 2, 0) == Status::kOk) ++opened;
  EXPECT_EQ(opened, kMaxObjectDepth);
  for (int i = 0; i < opened; ++i) LeaveObject(&doc.ctx, 0);
  EXPECT_EQ(doc.ctx.file.streamStack.size(), 1u);
}

// Failing lookups leave the stack, the current stream and the identity as
// they were.
TEST_F(ObjectLocatorTest, FailedLookupsChangeNothing) {
  // Object stream 20 with /N larger than its table, 21 with /First beyond
  // the data, 22 with an offset beyond the data, 23 listing another object,
  // 24 compressed itself (its number is not an offset).
  struct Case {
    const char* what;
    int objectNumber;
    int generation;
    Status result;
  };
  testkit::PdfBuilder b;
  int first = 0;
  const std::string data = ObjStmData({{30, "(thirty)"}}, &first);
  const std::string f = std::to_string(first);
  b.Stream("<< /Type /ObjStm /N 2 /First " + f + " >>", "30 0 31", {.num = 20});
  b.Stream("<< /Type /ObjStm /N 1 /First 999 >>", data, {.num = 21});
  b.Stream("<< /Type /ObjStm /N 1 /First " + f + " >>", "32 500 (x)", {.num = 22});
  b.Stream("<< /Type /ObjStm /N 1 /First " + f + " >>", data, {.num = 23});
  b.Stream("<< /Type /XObject /N 1 /First " + f + " >>", data, {.num = 25});
  TestDoc d(b.BuildFile(testkit::NoXref));
  d.Compressed(31, 20);
  d.Compressed(33, 21);
  d.Compressed(32, 22);
  d.Compressed(34, 23);
  d.Compressed(24, 24);
  d.Compressed(35, 24);
  d.Compressed(36, 25);
  d.Compressed(37, 99);

  const Case cases[] = {
      {"generation outside the table", 30, 99, Status::kRead},
      {"generation with no entries", 30, 3, Status::kRead},
      {"object not in the table", 19, 0, Status::kRead},
      {"/N beyond the offset table", 31, 0, Status::kSyntax},
      {"/First beyond the data", 33, 0, Status::kSyntax},
      {"offset beyond the data", 32, 0, Status::kSyntax},
      {"object not listed in its stream", 34, 0, Status::kRead},
      {"object stream entry itself compressed", 35, 0, Status::kRead},
      {"stream without /Type /ObjStm", 36, 0, Status::kSyntax},
      {"object stream not in the table", 37, 0, Status::kRead},
  };
  d.ctx.reading.objectNumber = 77;
  d.ctx.reading.objectGeneration = 7;
  d.ctx.reading.streamLength = 1234;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SeekStream(d.ctx.reading.input, 5, 0);
    EXPECT_EQ(SeekObject(&d.ctx, c.objectNumber, c.generation), c.result);
    EXPECT_EQ(d.ctx.file.streamStack.size(), 1u);
    EXPECT_EQ(d.ctx.reading.input, d.file());
    EXPECT_EQ(d.ctx.reading.objectNumber, 77);
    EXPECT_EQ(d.ctx.reading.objectGeneration, 7);
    EXPECT_EQ(d.ctx.reading.streamLength, 1234);
  }
}

// The object stream's dictionary is read as a value: what a string holds
// is no key and no end of the dictionary, and its chain is built as any
// stream's (a filter named by reference included).
TEST(ObjectLocatorDictionaryTest, MembersOfStreamsWithUnusualDictionaries) {
  struct Case {
    const char* what;
    std::string entries;
    std::string filter;  // written instead of /FlateDecode
  };
  const Case cases[] = {
      {"a string holding '>>' and a key", "/Note (>> /N 0)", ""},
      {"a string holding 'stream'", "/Note (stream endobj)", ""},
      {"the filter named by reference", "", "60 0 R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::PdfBuilder b;
    int first = 0;
    const std::string data = ObjStmData({{51, "(fifty-one)"}}, &first);
    b.Stream("<< /Type /ObjStm " + c.entries + " /N 1 /First " + std::to_string(first) + " >>", data,
             {.encoding = testkit::Flate, .filter = c.filter, .num = 50});
    b.Object(60, "/FlateDecode");
    TestDoc d(b.BuildFile(testkit::NoXref));
    d.Compressed(51, 50);
    const auto member = LoadObject(&d.ctx, ObjRefTD{51, 0});
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->Text(), "fifty-one");
    EXPECT_EQ(d.ctx.file.streamStack.size(), 1u);
  }
}

// An object stream whose /Length is one of its own members can never be
// opened: the lookup fails instead of recursing.
TEST(ObjectLocatorLoopTest, LengthInsideItsOwnObjectStreamFails) {
  testkit::PdfBuilder b;
  int first = 0;
  const std::string data = ObjStmData({{41, "99"}, {42, "(x)"}}, &first);
  b.Stream("<< /Type /ObjStm /N 2 /First " + std::to_string(first) + " /Length 41 0 R >>", data,
           {.writeLength = false, .num = 40});
  TestDoc d(b.BuildFile(testkit::NoXref));
  d.Compressed(41, 40);
  d.Compressed(42, 40);
  EXPECT_NE(SeekObject(&d.ctx, 42, 0), Status::kOk);
  EXPECT_EQ(d.ctx.file.streamStack.size(), 1u);
  EXPECT_EQ(d.ctx.reading.input, d.file());
}

// In an encrypted document an object stream opened while another compressed
// object is open is still decrypted (it is read from the file).
TEST(ObjectLocatorEncryptedTest, NestedObjectStreamIsDecrypted) {
  testkit::PdfBuilder b;
  int first3 = 0;
  int first4 = 0;
  const std::string data3 = ObjStmData({{5, "(five)"}}, &first3);
  const std::string data4 = ObjStmData({{6, "(six)"}}, &first4);
  b.Stream("<< /Type /ObjStm /N 1 /First " + std::to_string(first3) + " >>",
           objtest::SealForObject(data3, 3), {.num = 3});
  b.Stream("<< /Type /ObjStm /N 1 /First " + std::to_string(first4) + " >>",
           objtest::SealForObject(data4, 4), {.num = 4});
  TestDoc d(b.BuildFile(testkit::NoXref));
  d.Compressed(5, 3);
  d.Compressed(6, 4);
  objtest::SetUpRc4Block(&d.ctx.security.encryptInfo);
  d.ctx.security.encryptState = ENCRYPT_OPEN;

  ASSERT_EQ(SeekObject(&d.ctx, 5, 0), Status::kOk);
  ASSERT_EQ(SeekObject(&d.ctx, 6, 0), Status::kOk);
  EXPECT_EQ(Rest(&d.ctx), "(six)\r\nendobj ");
  LeaveObject(&d.ctx, 0);
  EXPECT_EQ(Rest(&d.ctx), "(five)\r\nendobj ");
  LeaveObject(&d.ctx, 0);
}

// A wrong offset makes the header mismatch; the rebuild is asked once and
// whatever it answers, the stack stays consistent.
TEST(ObjectLocatorRebuildTest, WrongOffsetRebuildsAtMostOnceAndStaysConsistent) {
  testkit::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog >>");
  b.Object(2, "(two)");
  b.Root({1, 0});
  testkit::PdfFile f = b.BuildFile(testkit::XrefTable);
  TestDoc d(f);
  d.Plain(2, 0, f.Obj(2).offset + 3);
  const Status r = SeekObject(&d.ctx, 2, 0);
  if (Ok(r)) {
    EXPECT_EQ(d.ctx.file.streamStack.size(), 2u);
    EXPECT_EQ(d.NextToken(), "(");
    LeaveObject(&d.ctx, 0);
  }
  EXPECT_EQ(d.ctx.file.streamStack.size(), 1u);
  EXPECT_EQ(d.ctx.reading.input, d.file());
}

// Flate data that decode to `plain` and then fail: a block of the kind no
// writer makes follows the flushed data.
std::string DeflateThenDamage(const std::string& plain) {
  z_stream zs{};
  EXPECT_EQ(deflateInit(&zs, Z_DEFAULT_COMPRESSION), Z_OK);
  std::string out(deflateBound(&zs, static_cast<uLong>(plain.size())) + 16, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  zs.avail_in = static_cast<uInt>(plain.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_SYNC_FLUSH), Z_OK);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out + "\x07";  // last block, of the reserved type
}

// Object stream 40 decodes past its first prefix and is damaged after it,
// its table naming members beyond the prefix; 41 is damaged before its
// first prefix ends and lists 2,000 members. Each is decoded once: the
// members that the first holds are served, every other lookup is refused
// without decoding again.
TEST(ObjectLocatorDamageTest, DamagedObjectStreamsAreDecodedOnceAndKeepTheirFirstMembers) {
  constexpr int kMembers = 2000;
  const std::string padding((size_t{3} << 20) / 2, ' ');
  const std::string bodies = "(first)\n(second)\n" + padding + "(third)\n";
  const std::string table =
      "10 0 11 8 12 " + std::to_string(bodies.size() - 8) + " 13 " + std::to_string(3 << 20) + " ";
  std::string many;
  for (int i = 0; i < kMembers; ++i) many += std::to_string(100 + i) + " " + std::to_string(i) + " ";
  const std::string manyFirst = std::to_string(many.size());
  testkit::PdfBuilder b;
  b.Stream("<< /Type /ObjStm /N 4 /First " + std::to_string(table.size()) + " /Filter /FlateDecode >>",
           DeflateThenDamage(table + bodies), {.num = 40});
  b.Stream("<< /Type /ObjStm /N " + std::to_string(kMembers) + " /First " + manyFirst + " /Filter /FlateDecode >>",
           DeflateThenDamage(many + std::string(900 * 1024, ' ')), {.num = 41});
  TestDoc d(b.BuildFile(testkit::NoXref));
  for (int n : {10, 11, 12, 13}) d.Compressed(n, 40);
  for (int i = 0; i < kMembers; ++i) d.Compressed(100 + i, 41);

  const bool ended = testkit::EndsWithinCpuSeconds(4, [&d] {
    for (int round = 0; round < 100; ++round) {
      ASSERT_EQ(SeekObject(&d.ctx, 10, 0), Status::kOk);
      EXPECT_EQ(d.NextToken(), "(");
      LeaveObject(&d.ctx, 0);
    }
    // The second ends where the third starts, past the damage: like every
    // member after it, it is not held whole.
    for (int n : {11, 12, 13}) EXPECT_EQ(SeekObject(&d.ctx, n, 0), Status::kSyntax) << n;
    for (int i = 0; i < kMembers; ++i) ASSERT_EQ(SeekObject(&d.ctx, 100 + i, 0), Status::kSyntax) << i;
    EXPECT_EQ(d.ctx.file.streamStack.size(), 1u);
  });
  EXPECT_TRUE(ended);
}

}  // namespace
