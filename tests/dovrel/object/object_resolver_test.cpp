#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "object/object_resolver.h"
#include "object/object_walk_guard.h"
#include "object/value_parser.h"
#include "object_test_doc.h"
#include "support/value_entries.h"

namespace {

using objtest::TestDoc;

// References in chains and loops, a missing object, object-stream members.
struct ResolverFile {
  testkit::PdfFile file;
  ResolverFile() {
    testkit::PdfBuilder b;
    b.Object(1, "<< /Next 2 0 R /Self 1 0 R /Gone 99 0 R >>");
    b.Object(2, "3 0 R");
    b.Object(3, "<< /End true >>");
    b.Object(5, "6 0 R");
    b.Object(6, "5 0 R");
    b.Object(7, "7 0 R");
    b.Object(30, "<< /Dict 1 0 R /Arr 22 0 R /Num 31 0 R /Name /N /Str 32 0 R /Loop 5 0 R /Gone 99 0 R"
                 " /Direct [4 31 0 R] /Chain 2 0 R /Rep /Early /Rep 31 0 R >>");
    b.Object(31, "12.5");
    b.Stream("<< /Kind /Data >>", "data", testkit::StreamOpts{.num = 32});
    testkit::Ref stm = b.ObjStm({.num = 20});
    b.Compressed(stm, "<< /Member (twenty-one) /Peer 22 0 R >>", 21);
    b.Compressed(stm, "[1 2 3]", 22);
    file = b.BuildFile(testkit::NoXref);
  }
};

class ObjectResolverTest : public ::testing::Test {
 protected:
  ObjectResolverTest() : doc(rf.file) {}
  ResolverFile rf;
  TestDoc doc;
};

TEST_F(ObjectResolverTest, ChainsAreFollowedAndEachObjectParsedOnce) {
  const ResolvedValue top = ResolveReference(&doc.ctx, {1, 0});
  ASSERT_TRUE(top->IsDict());
  const ResolvedValue next = top.Get("Next");
  EXPECT_TRUE(testkit::FirstEntry(*next, "End")->AsBool());
  EXPECT_EQ(next.object().objectNumber, 3);  // the object at the end of the chain
  // Parsed once: a second resolution hands out the kept value.
  EXPECT_EQ(&ResolveReference(&doc.ctx, {3, 0}).get(), &next.get());
  EXPECT_EQ(LoadObject(&doc.ctx, {3, 0}).get(), &next.get());
  // A direct entry keeps its object's identity.
  EXPECT_EQ(Resolve(&doc.ctx, *testkit::FirstEntry(*top, "Self"), top).object().objectNumber, 1);
}

TEST_F(ObjectResolverTest, LoopsAndMissingObjectsResolveToNull) {
  for (int num : {5, 6, 7, 99, 0, -3}) {
    SCOPED_TRACE(num);
    EXPECT_TRUE(ResolveReference(&doc.ctx, {num, 0})->IsNull());
  }
  // Object 0 heads the free list: a reference to it (or below) is null
  // without a failure, as a freed object is; a missing object is unreached.
  EXPECT_FALSE(ResolveReference(&doc.ctx, {0, 0}).unreached());
  EXPECT_FALSE(ResolveReference(&doc.ctx, {-3, 0}).unreached());
  EXPECT_TRUE(ResolveReference(&doc.ctx, {99, 0}).unreached());
  const ResolvedValue top = ResolveReference(&doc.ctx, {1, 0});
  EXPECT_TRUE(top.Get("Gone")->IsNull());
  EXPECT_TRUE(top.Get("NoSuchKey")->IsNull());
}

// A resolved value follows its own references: typed lookups by key and
// elements of arrays, one chain rule for all of them.
TEST_F(ObjectResolverTest, ValuesFollowTheirOwnReferences) {
  const ResolvedValue v = ResolveReference(&doc.ctx, {30, 0});
  ASSERT_TRUE(v->IsDict());
  EXPECT_EQ(v.context(), &doc.ctx);
  EXPECT_EQ(v.reference().objectNumber, 30);
  const ResolvedValue dict = v.GetDict("Dict");
  ASSERT_TRUE(dict->IsDict());
  EXPECT_EQ(dict.GetDict("Next").GetName("End"), std::nullopt);  // a boolean is no name
  EXPECT_TRUE(testkit::FirstEntry(*dict.GetDict("Next"), "End")->AsBool());       // 1 -> 2 -> 3
  EXPECT_EQ(v.GetDict("Chain").reference().objectNumber, 3);
  EXPECT_EQ(v.GetArray("Arr")->size(), 3u);  // a member of an object stream
  EXPECT_EQ(v.GetNumber("Num"), 12.5);
  EXPECT_EQ(v.GetName("Name"), "N");
  const ResolvedValue stream = v.GetStream("Str");
  ASSERT_TRUE(stream->IsStream());
  EXPECT_EQ(stream.GetName("Kind"), "Data");
  EXPECT_EQ(stream.reference().objectNumber, 32);
  // Elements: direct ones stay in their object, references are followed.
  const ResolvedValue direct = v.Get("Direct");
  EXPECT_EQ(direct.At(0)->AsInt64(), 4);
  EXPECT_EQ(direct.At(0).object().objectNumber, 30);
  EXPECT_EQ(direct.At(0).reference().objectNumber, 0);
  EXPECT_EQ(direct.At(1)->AsReal(), 12.5);
  EXPECT_TRUE(direct.At(2)->IsNull());
  // A lookup of the wrong kind, a loop and an absent key are null; a
  // reference to an object that cannot be reached says so.
  EXPECT_TRUE(v.GetDict("Num")->IsNull());
  EXPECT_EQ(v.GetNumber("Name"), std::nullopt);
  EXPECT_EQ(v.GetNumber("Dict"), std::nullopt);
  EXPECT_TRUE(v.GetStream("Dict")->IsNull());
  EXPECT_TRUE(v.Get("Loop")->IsNull());
  EXPECT_FALSE(v.Get("Loop").unreached());
  EXPECT_TRUE(v.Get("NoSuchKey")->IsNull());
  EXPECT_TRUE(v.Get("Gone")->IsNull());
  EXPECT_TRUE(v.Get("Gone").unreached());
  EXPECT_FALSE(v.Get("Num").unreached());
  // A typed lookup that finds nothing keeps why: an unreachable reference
  // is told apart from a value of another kind.
  EXPECT_TRUE(v.GetDict("Gone").unreached());
  EXPECT_FALSE(v.GetDict("Num").unreached());
  EXPECT_TRUE(v.Has("Gone"));
  EXPECT_FALSE(v.Has("NoSuchKey"));
  // A repeated key yields its last value, of whatever kind; Written gives
  // it as written, its reference not followed.
  EXPECT_EQ(v.GetNumber("Rep"), 12.5);
  EXPECT_EQ(v.GetName("Rep"), std::nullopt);
  EXPECT_TRUE(v.Written("Gone").IsRef());
  EXPECT_TRUE(v.Written("NoSuchKey").IsNull());
  EXPECT_EQ(dict.GetDict("Next").GetBool("End"), true);
  EXPECT_EQ(v.GetBool("Num"), std::nullopt);
}

TEST_F(ObjectResolverTest, ObjectStreamMembersResolve) {
  const ResolvedValue member = ResolveReference(&doc.ctx, {21, 0});
  ASSERT_TRUE(member->IsDict());
  EXPECT_EQ(testkit::FirstEntry(*member, "Member")->Text(), "twenty-one");
  const ResolvedValue peer = member.Get("Peer");
  ASSERT_TRUE(peer->IsArray());
  EXPECT_EQ(peer->size(), 3u);
  EXPECT_EQ(doc.ctx.file.streamStack.size(), 1u);
}

TEST_F(ObjectResolverTest, ReaderStateIsKeptAcrossAResolution) {
  doc.After("/Next");
  doc.ctx.reading.objectNumber = 1;
  const int64_t before = doc.Tell();
  EXPECT_TRUE(ResolveReference(&doc.ctx, {21, 0})->IsDict());
  EXPECT_TRUE(ResolveReference(&doc.ctx, {99, 0})->IsNull());
  EXPECT_EQ(doc.Tell(), before);
  EXPECT_EQ(doc.ctx.reading.objectNumber, 1);
  EXPECT_EQ(doc.ctx.file.streamStack.size(), 1u);
  EXPECT_EQ(doc.NextToken(), "2");
}

TEST_F(ObjectResolverTest, AValueOutlivesItsEvictionFromTheCache) {
  const ResolvedValue kept = ResolveReference(&doc.ctx, {21, 0});
  doc.ctx.file.objectCache.Clear();
  EXPECT_EQ(testkit::FirstEntry(*kept, "Member")->Text(), "twenty-one");
}

TEST_F(ObjectResolverTest, AForgottenObjectIsParsedAgainAndOthersStay) {
  CObjectCache& cache = doc.ctx.file.objectCache;
  const ResolvedValue forgotten = ResolveReference(&doc.ctx, {21, 0});
  const auto other = LoadObject(&doc.ctx, {3, 0});
  const size_t count = cache.count();
  const size_t bytes = cache.heldBytes();
  cache.Forget({21, 0});
  EXPECT_EQ(cache.count(), count - 1);
  EXPECT_LT(cache.heldBytes(), bytes);
  EXPECT_EQ(cache.Find({21, 0}), nullptr);
  EXPECT_EQ(LoadObject(&doc.ctx, {3, 0}), other);
  // The value handed out lives on; a new load parses a fresh equal one.
  EXPECT_EQ(testkit::FirstEntry(*forgotten, "Member")->Text(), "twenty-one");
  const ResolvedValue again = ResolveReference(&doc.ctx, {21, 0});
  EXPECT_NE(&again.get(), &forgotten.get());
  EXPECT_EQ(testkit::FirstEntry(*again, "Member")->Text(), "twenty-one");
  // Forgetting what is not kept changes nothing.
  const size_t held = cache.heldBytes();
  cache.Forget({99, 0});
  cache.Forget({3, 7});
  EXPECT_EQ(cache.heldBytes(), held);
  EXPECT_EQ(LoadObject(&doc.ctx, {3, 0}), other);
}

TEST(ObjectCacheBound, ManyObjectsStayWithinTheByteBound) {
  testkit::PdfBuilder b;
  constexpr int kObjects = 3000;
  for (int i = 1; i <= kObjects; ++i) {
    b.Object(i, "<< /I " + std::to_string(i) + " /Pad (" + std::string(200, 'x') + ") /K [1 2 3] >>");
  }
  TestDoc doc(b.BuildFile(testkit::NoXref));
  constexpr size_t kBound = 64 * 1024;
  doc.ctx.file.objectCache.SetMaxBytes(kBound);
  for (int round = 0; round < 2; ++round) {
    for (int i = 1; i <= kObjects; ++i) {
      const ResolvedValue v = ResolveReference(&doc.ctx, {i, 0});
      ASSERT_EQ(testkit::FirstEntry(*v, "I")->AsInt32(), i);
      ASSERT_LE(doc.ctx.file.objectCache.heldBytes(), kBound);
    }
  }
  EXPECT_GT(doc.ctx.file.objectCache.count(), 10u);
  EXPECT_LT(doc.ctx.file.objectCache.count(), static_cast<size_t>(kObjects));
  // The most recent objects are the ones kept.
  const auto last = LoadObject(&doc.ctx, {kObjects, 0});
  EXPECT_EQ(LoadObject(&doc.ctx, {kObjects, 0}), last);
  EXPECT_EQ(doc.ctx.file.objectCache.Find({1, 0}), nullptr);
}

// Strings are decrypted when an object is parsed, with its own key; a new
// key (a password given later) makes the kept values stale.
TEST(ObjectResolverEncryption, StringsAreDecryptedWithTheObjectsKey) {
  testkit::PdfBuilder b;
  b.Object(12, "<< /T <" + testkit::HexOf(objtest::SealForObject("Hello", 12)) + "> >>");
  TestDoc doc(b.BuildFile(testkit::NoXref));
  objtest::SetUpRc4Block(&doc.ctx.security.encryptInfo);
  doc.ctx.security.encryptState = ENCRYPT_OPEN;
  EXPECT_EQ(testkit::FirstEntry(*ResolveReference(&doc.ctx, {12, 0}), "T")->Text(), "Hello");

  doc.ctx.security.encryptState = ENCRYPT_NONE;
  EXPECT_EQ(testkit::FirstEntry(*ResolveReference(&doc.ctx, {12, 0}), "T")->Text(), objtest::SealForObject("Hello", 12));
}

TEST(ObjectWalkGuard, NamesTheDamageItStops) {
  ObjectWalkGuard guard(/*maxDepth=*/3, /*maxNodes=*/3);
  EXPECT_EQ(guard.Admit({1, 0}, 0), WalkDamage::kNone);
  EXPECT_EQ(guard.firstDamage(), WalkDamage::kNone);
  EXPECT_EQ(guard.Admit({1, 0}, 1), WalkDamage::kRevisit);
  EXPECT_EQ(guard.Admit({2, 0}, 4), WalkDamage::kTooDeep);
  EXPECT_EQ(guard.Admit({0, 0}, 1), WalkDamage::kNoObject);
  EXPECT_EQ(guard.Admit({1, 1}, 1), WalkDamage::kNone);  // another generation is another object
  EXPECT_EQ(guard.Admit({2, 0}, 2), WalkDamage::kNone);
  EXPECT_EQ(guard.Admit({3, 0}, 2), WalkDamage::kTooMany);
  EXPECT_EQ(guard.firstDamage(), WalkDamage::kRevisit);
}

}  // namespace

// Values larger than the cache's bound are kept apart, under a bound of
// their own: each is parsed once while it fits there, and the least
// recently used goes when another needs its room.
TEST(ObjectCacheBound, ValuesPastTheBoundAreKeptUnderABoundOfTheirOwn) {
  testkit::PdfBuilder b;
  std::string refs;
  for (int i = 0; i < 2000; ++i) refs += "9 0 R ";
  for (int num = 1; num <= 3; ++num) b.Object(num, "[" + refs + "]");
  b.Object(9, "<< /Leaf true >>");
  TestDoc doc(b.BuildFile(testkit::NoXref));
  CObjectCache& cache = doc.ctx.file.objectCache;
  cache.SetMaxBytes(4096);
  const auto first = LoadObject(&doc.ctx, {1, 0});
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->size(), 2000u);
  ASSERT_GT(first->ByteSize(), cache.maxBytes());
  const uint64_t parsed = doc.ctx.file.valuesParsed;
  for (int i = 0; i < 50; ++i) ASSERT_EQ(LoadObject(&doc.ctx, {1, 0}), first);
  EXPECT_EQ(doc.ctx.file.valuesParsed, parsed);
  EXPECT_EQ(cache.largeHeldBytes(), first->ByteSize());
  EXPECT_LE(cache.heldBytes(), cache.maxBytes());

  // Room for two: a third evicts the one used least recently (2).
  cache.SetLargeMaxBytes(2 * first->ByteSize() + 100);
  const auto second = LoadObject(&doc.ctx, {2, 0});
  EXPECT_EQ(LoadObject(&doc.ctx, {1, 0}), first);
  (void)LoadObject(&doc.ctx, {3, 0});
  EXPECT_LE(cache.largeHeldBytes(), 2 * first->ByteSize() + 100);
  EXPECT_EQ(LoadObject(&doc.ctx, {1, 0}), first);
  EXPECT_NE(LoadObject(&doc.ctx, {2, 0}), second);  // parsed anew
  cache.Clear();
  EXPECT_EQ(cache.largeHeldBytes(), 0u);
}

// A dictionary of many entries keeps its later keys; one past the parse's
// element bound is refused whole, with its reason, and stays refused.
TEST(ObjectResolverBounds, AHugeDictionaryKeepsItsLastKeyOrIsRefused) {
  struct Case {
    size_t entries;
    bool kept;
  };
  for (const Case c : {Case{700000, true}, Case{kMaxValueElements + 1, false}}) {
    SCOPED_TRACE(c.entries);
    std::string body = "<< ";
    body.reserve(c.entries * 10 + 32);
    for (size_t i = 0; i < c.entries; ++i) body += "/F0 9 0 R ";
    testkit::PdfBuilder b;
    b.Object(1, body + "/F1 9 0 R >>");
    b.Object(9, "<< /Leaf true >>");
    TestDoc doc(b.BuildFile(testkit::NoXref));
    Status reached = Status::kOk;
    const auto value = LoadObject(&doc.ctx, {1, 0}, &reached);
    if (c.kept) {
      ASSERT_TRUE(Ok(reached));
      ASSERT_NE(value, nullptr);
      const ResolvedValue dict(value, value.get(), {1, 0}, &doc.ctx);
      EXPECT_EQ(dict.GetDict("F1").object().objectNumber, 9);
    } else {
      EXPECT_EQ(value, nullptr);
      EXPECT_EQ(reached, Status::kTooManyValues);
      const uint64_t parsed = doc.ctx.file.valuesParsed;
      EXPECT_TRUE(ResolveReference(&doc.ctx, {1, 0}).unreached());
      EXPECT_EQ(doc.ctx.file.valuesParsed, parsed);
    }
  }
}
