#include "object/object_stream_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "decode/codec_buffer.h"
#include "object/object_locator.h"
#include "object/value_parser.h"
#include "object_test_doc.h"
#include "support/cpu_limited_child.h"

namespace {

using objtest::TestDoc;

std::shared_ptr<const CDecodedObjectStream> Decoded(const std::string& bytes, int32_t first, int32_t count) {
  OwnedByteBuffer data;
  EXPECT_EQ(AppendByteBuffer(data.get(), bytes.data(), static_cast<int32_t>(bytes.size())), Status::kOk);
  return std::make_shared<const CDecodedObjectStream>(std::move(data), first, count);
}

// The object's bytes as Locate finds them, or the failure's code.
std::string Body(const CDecodedObjectStream& stream, int32_t number) {
  const uint8_t* body = nullptr;
  int32_t size = 0;
  const Status r = stream.Locate(number, &body, &size);
  if (!Ok(r)) return "#" + std::to_string(static_cast<int>(r));
  return std::string(reinterpret_cast<const char*>(body), static_cast<size_t>(size));
}

// The table read once answers every object as the walk from its start did:
// the first pair naming an object wins, the next pair ends it, the last
// runs to the data's end, and a broken pair spoils only what depends on it.
TEST(DecodedObjectStream, LocatesAsTheTableSays) {
  struct Case {
    const char* data;
    int32_t first, count, number;
    const char* expected;
  } cases[] = {
      {"5 0 6 3 (a)(b)", 8, 2, 5, "(a)"},
      {"5 0 6 3 (a)(b)", 8, 2, 6, "(b)"},              // the last runs to the end
      {"5 0 5 3 (a)(b)", 8, 2, 5, "(a)"},              // the first pair of a number wins
      {"5 0 6 3 (a)(b)", 8, 2, 7, "#1002"},            // not listed
      {"5 0 6 x (a)(b)", 8, 2, 5, "#1000"},            // its end lies in a broken pair
      {"5 0 6 x 7 0 (a)(b)", 12, 3, 7, "#1000"},       // listed only after a broken pair
      {"5 0 6 3 7 1 (a)(b)", 12, 3, 5, "(a)"},         // before a pair that is fine
      {"5 0 6 3 (a)(b)", 8, 3, 5, "(a)"},              // /N past the table: what precedes stands
      {"5 0 6 3 (a)(b)", 8, 3, 6, "#1000"},            // but the pair the count expects is missing
      {"5 0 6 9 (a)(b)", 8, 2, 5, "#1000"},            // an end past the data
      {"5 4 6 3 (a)(b)", 8, 2, 5, "#1000"},            // a start past its end
      {"5 0 (a)", 4, 0, 5, "#1000"},                   // no count
      {"5 0 (a)", 40, 1, 5, "#1000"},                  // /First past the data
      {"5 000000000000000000000000000000000000 (a)", 39, 1, 5, "#1000"},  // a token too long to be a number
      // White space before an object's end holds none of it.
      {"5 0 6 6 (a) \r\n(b)\t \n  ", 8, 2, 5, "(a)"},
      {"5 0 6 6 (a) \r\n(b)\t \n  ", 8, 2, 6, "(b)"},
      {"5 0 6 3 (a)   \n", 8, 2, 6, ""},            // an object of white space only
      {"5 0 6 3 (a)\f  ", 8, 2, 6, "\f"},            // form feed is no token white space
      // Entries ending inside one run of white space (a table may list its
      // offsets in any order).
      {"5 0 6 4 7 0 8 5 (a)    (b)", 16, 4, 5, "(a)"},
      {"5 0 6 4 7 0 8 5 (a)    (b)", 16, 4, 7, "(a)"},
      {"5 0 6 4 7 0 8 5 (a)    (b)", 16, 4, 8, "  (b)"},
      {"5 0 6 4 7 0 8 5 (a)    (b)", 16, 4, 6, "#1000"},
  };
  for (const Case& c : cases) {
    const auto stream = Decoded(c.data, c.first, c.count);
    EXPECT_EQ(Body(*stream, c.number), c.expected) << c.data << " / " << c.number;
  }
}

// Kept by bytes: the least recently used goes first, one larger than the
// whole bound is not kept, and a new decryption forgets everything.
TEST(ObjectStreamCache, KeepsWithinItsBytes) {
  const auto small = Decoded(std::string(1000, ' '), 0, 0);
  const size_t each = small->HeldBytes();
  CObjectStreamCache cache(2 * each + each / 2);
  cache.Store(1, 10, small);
  cache.Store(2, 20, Decoded(std::string(1000, ' '), 0, 0));
  EXPECT_NE(cache.Find(1, 10), nullptr);  // now 2 is the least recently used
  cache.Store(3, 30, Decoded(std::string(1000, ' '), 0, 0));
  EXPECT_NE(cache.Find(1, 10), nullptr);
  EXPECT_EQ(cache.Find(2, 20), nullptr);
  EXPECT_NE(cache.Find(3, 30), nullptr);
  EXPECT_EQ(cache.Find(3, 31), nullptr);  // the same number elsewhere in the file is another stream
  cache.Store(4, 40, Decoded(std::string(4000, ' '), 0, 0));
  EXPECT_EQ(cache.Find(4, 40), nullptr);
  EXPECT_LE(cache.heldBytes(), 2 * each + each / 2);
  cache.Validate(1);
  EXPECT_EQ(cache.Find(1, 10), nullptr);
}

// One object stream of many members, each object read through the locator.
std::string ManyMembers(int count, testkit::PdfFile* file) {
  testkit::PdfBuilder b;
  const testkit::Ref stm = b.ObjStm({.num = 1});
  for (int i = 0; i < count; ++i) {
    b.Compressed(stm, "<< /Index " + std::to_string(i) + " /Pad (" + std::string(40, 'p') + ") >>", 2 + i);
  }
  *file = b.BuildFile(testkit::NoXref);
  return file->bytes;
}

std::vector<int64_t> g_charges;
bool CountCharge(FileContextTD*, int64_t bytes) {
  g_charges.push_back(bytes);
  return true;
}
bool RefuseCharge(FileContextTD*, int64_t) { return false; }
// Counts like CountCharge and refuses once more than g_allowed were asked for.
int64_t g_allowed = 0;
bool ChargeWithin(FileContextTD* ctx, int64_t bytes) {
  CountCharge(ctx, bytes);
  int64_t total = 0;
  for (int64_t b : g_charges) total += b;
  return total <= g_allowed;
}
// Charges of at least `bytes` (decodings) and of fewer (objects read).
int ChargesOfAtLeast(int64_t bytes) {
  return static_cast<int>(std::count_if(g_charges.begin(), g_charges.end(), [&](int64_t b) { return b >= bytes; }));
}

// Reads every member; 0 when each reads as written.
int ReadAll(TestDoc& doc, int count) {
  for (int i = 0; i < count; ++i) {
    if (!Ok(SeekObject(&doc.ctx, 2 + i, 0))) return 1;
    doc.NextToken();
    doc.NextToken();
    if (doc.NextToken() != std::to_string(i)) return 2;
    LeaveObject(&doc.ctx, 0);
  }
  return 0;
}

// Objects of one stream cost it once: twenty thousand members read one by
// one decode it and read its table once, where each read decoded, copied
// and walked it again (quadratic: minutes under the sanitizers).
TEST(ObjectStreamCache, ManyObjectsOfOneStreamCostItOnce) {
  constexpr int kMembers = 20000;
  testkit::PdfFile file;
  ManyMembers(kMembers, &file);
  const testkit::ChildOutcome o = testkit::RunCpuLimited(10, [&] {
    TestDoc doc(file);
    return ReadAll(doc, kMembers);
  });
  EXPECT_TRUE(o.exited) << o.Describe();
  EXPECT_EQ(o.code, 0) << o.Describe();
}

// The decoded bytes are counted once against the document's work, and
// each object read counts its own bytes; when that is spent the object is
// not read (and nothing is kept).
TEST(ObjectStreamCache, DecodingIsCountedOnceAndRefusedPastTheBound) {
  constexpr int64_t kMemberBytes = 60;  // "<< /Index N /Pad (...) >>"
  testkit::PdfFile file;
  ManyMembers(50, &file);
  {
    TestDoc doc(file);
    g_charges.clear();
    doc.ctx.services.chargeDecodedBytes = &CountCharge;
    EXPECT_EQ(ReadAll(doc, 50), 0);
    EXPECT_EQ(ChargesOfAtLeast(50 * 40), 1);
    EXPECT_EQ(g_charges.size(), 51u);
    EXPECT_EQ(ChargesOfAtLeast(kMemberBytes + 10), 1);
  }
  TestDoc doc(file);
  doc.ctx.services.chargeDecodedBytes = &RefuseCharge;
  EXPECT_EQ(SeekObject(&doc.ctx, 2, 0), Status::kNoMemory);
  EXPECT_EQ(doc.ctx.file.streamStack.size(), 1u);
  EXPECT_EQ(doc.ctx.file.objectStreams.heldBytes(), 0u);
  doc.ctx.services.chargeDecodedBytes = &CountCharge;
  g_charges.clear();
  EXPECT_EQ(ReadAll(doc, 50), 0);
  EXPECT_EQ(ChargesOfAtLeast(50 * 40), 1);
}

// Parses object num as every reader does; 0 when it is a dictionary.
int ParseMember(TestDoc& doc, int num) {
  if (!Ok(SeekObject(&doc.ctx, num, 0))) return 1;
  PdfValue value;
  const Status parsed = ParseObjectBody(&doc.ctx, ObjRefTD{num, 0}, &value);
  LeaveObject(&doc.ctx, 0);
  return Ok(parsed) && value.IsDict() ? 0 : 2;
}

// A stream padded with 16 MiB of white space after its last object: each
// read of that object stops at its value, where it walked the padding to
// the "endobj" after it (a second per read under the sanitizers).
TEST(ObjectStreamCache, PaddingAfterTheLastObjectIsNotWalked) {
  std::string padding(size_t{16} << 20, ' ');
  for (size_t i = 0; i < padding.size(); i += 4096) padding.replace(i, 3, "\r\n\t");
  testkit::PdfBuilder b;
  const testkit::Ref stm = b.ObjStm({.num = 1});
  b.Compressed(stm, "<< /Index 0 >>", 2);
  b.Compressed(stm, "<< /Index 1 >>" + padding, 3);
  padding = std::string();
  const testkit::PdfFile file = b.BuildFile(testkit::NoXref);
  const testkit::ChildOutcome o = testkit::RunCpuLimited(10, [&] {
    TestDoc doc(file);
    for (int i = 0; i < 400; ++i) {
      if (const int r = ParseMember(doc, 2 + i % 2); r != 0) return r;
    }
    // Only the objects' bytes are kept.
    return doc.ctx.file.objectStreams.heldBytes() < (size_t{1} << 20) ? 0 : 3;
  });
  EXPECT_TRUE(o.exited) << o.Describe();
  EXPECT_EQ(o.code, 0) << o.Describe();
}

// An object whose bytes are mostly a comment before its value is walked
// whole on each read: the reads count those bytes and stop once the
// document's work is spent.
TEST(ObjectStreamCache, EachReadCountsTheObjectsBytes) {
  testkit::PdfBuilder b;
  const testkit::Ref stm = b.ObjStm({.num = 1});
  b.Compressed(stm, "% " + std::string(1 << 20, 'c') + "\n<< /Index 0 >>", 2);
  const testkit::PdfFile file = b.BuildFile(testkit::NoXref);
  TestDoc doc(file);
  g_charges.clear();
  g_allowed = int64_t{16} << 20;
  doc.ctx.services.chargeDecodedBytes = &ChargeWithin;
  int read = 0;
  while (read < 100 && ParseMember(doc, 2) == 0) ++read;
  EXPECT_GT(read, 10);
  EXPECT_LT(read, 16);
  EXPECT_EQ(doc.ctx.file.streamStack.size(), 1u);
}

}  // namespace

namespace {

// Reads members 2.. of a stream as dictionaries; 0 when all are.
int ParseMembers(TestDoc& doc, int from, int to) {
  for (int num = from; num <= to; ++num) {
    if (const int r = ParseMember(doc, num); r != 0) return 10 * num + r;
  }
  return 0;
}

// Restores the codecs' output limit on every way out.
struct OutputLimitScope {
  int32_t saved;
  explicit OutputLimitScope(int32_t limit) : saved(SetCodecOutputLimit(limit)) {}
  ~OutputLimitScope() { SetCodecOutputLimit(saved); }
};

// Members that end in the stream's first bytes, then data running far past
// the decoding bound: the members are read, and the decoding stops near
// them (its charge tells how far it went), where the whole stream was
// decoded and refused past the bound, losing every member.
TEST(ObjectStreamCache, DecodingStopsWhereTheMembersEnd) {
  constexpr int32_t kLimit = 4 << 20;
  const OutputLimitScope limit(kLimit);
  testkit::PdfBuilder b;
  const testkit::Ref stm = b.ObjStm({.num = 1});
  b.Compressed(stm, "<< /Index 0 >>", 2);
  b.Compressed(stm, "<< /Index 1 /Name (a string) /Kids [3 0 R 4 0 R] >>", 3);
  b.Compressed(stm, "<< /Index 2 >>" + std::string(size_t{16} << 20, '\0'), 4);
  const testkit::PdfFile file = b.BuildFile(testkit::NoXref);
  TestDoc doc(file);
  g_charges.clear();
  doc.ctx.services.chargeDecodedBytes = &CountCharge;
  EXPECT_EQ(ParseMembers(doc, 2, 4), 0);
  // The decoding and the reads of the last member, whose bytes run to the
  // end of what was decoded.
  int64_t charged = 0;
  for (const int64_t bytes : g_charges) charged += bytes;
  EXPECT_LT(charged, kLimit);
}

// A last member that itself runs past the bound is cut there; the members
// before it keep their bytes.
TEST(ObjectStreamCache, CutByTheBoundKeepsTheMembersBeforeIt) {
  const OutputLimitScope limit(4 << 20);
  testkit::PdfBuilder b;
  const testkit::Ref stm = b.ObjStm({.num = 1});
  b.Compressed(stm, "<< /Index 0 >>", 2);
  b.Compressed(stm, "<< /Index 1 >>", 3);
  b.Compressed(stm, "<< /Long (" + std::string(size_t{8} << 20, 'x') + ") >>", 4);
  const testkit::PdfFile file = b.BuildFile(testkit::NoXref);
  TestDoc doc(file);
  EXPECT_EQ(ParseMembers(doc, 2, 3), 0);
}

}  // namespace
