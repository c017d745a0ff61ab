/*
 * Checks the repair of a cross-reference that does not serve as it stands. RebuildCrossReference
 * lets a second reader, CPdfFile, go through the file and judge its chain, then brings the entries
 * found, including members of object streams, into the context's table and finishes the load.
 * Tests ask that reader alone through Verify, or run the whole repair through Doc, in some cases
 * after LoadCrossReference on the same context, whose entries the repair then builds on. A context
 * takes one rebuild: xrefRebuildRan stays set and a second call answers kRead. The verdict is left
 * in xrefRebuildMode.
 */
#include "object/xref_rebuild.h"

#include <gtest/gtest.h>

#include <dovrel/pdf_result.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "document/doc_context.h"
#include "object/xref_loader.h"
#include "support/pdf_builder.h"
#include "support/pdf_damage.h"
#include "support/prerequisite.h"
#include "support/cpu_limited_child.h"
#include "support/test_paths.h"

namespace {

using testkit::PdfBuilder;
using testkit::PdfFile;

// A document context over an in-memory file, as the open sets it up.
struct Doc {
  explicit Doc(const std::string& bytes, int64_t headerOffset = 0)
      : in(bytes), ctx(std::make_unique<DocContextTD>()) {
    ctx->reading.input = &in;
    ctx->file.streamStack[0] = StreamEntryTD{&in, nullptr};
    ctx->file.headerOffset = static_cast<int32_t>(headerOffset);
  }
  // The caller decides what a sound verdict means: from a seek, a table that gains nothing answers
  // kRead, while at the open a sound chain answers kOk.
  Status Rebuild(int32_t caller = REBUILD_FROM_SEEK) { return RebuildCrossReference(ctx.get(), &in, caller); }
  const XrefEntryTD* Entry(int num, int gen = 0) { return FindXrefEntry(&ctx->file.xrefTable, num, gen); }
  size_t EntryCount() const {
    size_t n = 0;
    for (const auto& m : ctx->file.xrefTable) n += m.size();
    return n;
  }
  // Declared before ctx so that it is built first and destroyed last; the context points to it.
  std::istringstream in;
  std::unique_ptr<DocContextTD> ctx;
};

// Open result and verdict of the second reader alone.
Status Verify(const std::string& bytes, int32_t* mode) {
  std::istringstream in(bytes);
  CPdfFile file(&in);
  *mode = -1;
  return file.Open(mode);
}

// A small document: 1 catalog, 2 pages, 3 page, 4 content.
void AddDoc(PdfBuilder& b) { testkit::AddDocument(b, {testkit::PageSpec{"BT (x) Tj ET"}}); }

PdfFile Built(testkit::XrefKind kind, const std::function<void(PdfBuilder&)>& more = nullptr) {
  PdfBuilder b;
  AddDoc(b);
  if (more) more(b);
  return b.BuildFile(kind);
}

// Two separate answers. A damaged file can still open with kOk and a verdict that names the
// damage, while kRead means the reader has nothing to work from, and then mode is not looked at.
struct VerdictCase {
  const char* name;
  // A function and not the bytes, so the file is made while its case runs and a failure in
  // building shows under that case's name.
  std::function<std::string()> file;
  Status open;  // CPdfFile::Open
  int mode;  // when open is kOk
};

// The verdict judges the rows that were read, not whether all are there: a stream whose rows are
// cut short counts as sound. A loop through /Prev does not spoil it either.
TEST(XrefVerify, VerdictOfTheSecondReader) {
  const VerdictCase cases[] = {
      {"sound table", [] { return Built(testkit::XrefTable).bytes; }, Status::kOk, XREF_VERIFY_SOUND},
      {"sound stream", [] { return Built(testkit::XrefStream).bytes; }, Status::kOk, XREF_VERIFY_SOUND},
      {"sound hybrid", [] { return Built(testkit::XrefHybrid).bytes; }, Status::kOk, XREF_VERIFY_SOUND},
      {"one offset 10 bytes off",
       [] {
         PdfFile f = Built(testkit::XrefTable);
         // The table can still be read in full, so one row that misses its object gives the bad
         // offset verdict and not the unreadable one.
         testkit::ShiftXrefEntry(f, 3, 10);
         return f.bytes;
       },
       Status::kOk, XREF_VERIFY_BAD_OFFSET},
      {"startxref 0 without a later one",
       [] {
         PdfFile f = Built(testkit::XrefTable);
         testkit::SetStartxref(f, 0);
         return f.bytes;
       },
       Status::kOk, XREF_VERIFY_UNREADABLE},
      {"startxref far from the end",
       [] {
         PdfFile f = Built(testkit::XrefTable);
         // The blanks push startxref more than 400 bytes away from the end, so the reader has to
         // search further back than the last few lines.
         testkit::Append(f, std::string(400, ' ') + "\n");
         return f.bytes;
       },
       Status::kOk, XREF_VERIFY_SOUND},
      {"lone % line before trailer",
       [] {
         PdfBuilder b;
         AddDoc(b);
         b.Xref({.beforeTrailer = "%\n"});
         return b.Build(testkit::XrefTable);
       },
       Status::kOk, XREF_VERIFY_SOUND},
      {"% with text before trailer",
       [] {
         PdfBuilder b;
         AddDoc(b);
         // A line with a lone % is passed over in the case before; with text behind the % the
         // chain counts as unreadable, which sends a rebuild to the scan.
         b.Xref({.beforeTrailer = "%comment\n"});
         return b.Build(testkit::XrefTable);
       },
       Status::kOk, XREF_VERIFY_UNREADABLE},
      {"/Prev to itself",
       [] {
         PdfFile f = Built(testkit::XrefTable);
         testkit::MakePrevLoop(f);
         return f.bytes;
       },
       Status::kOk, XREF_VERIFY_SOUND},
      {"/Prev to itself, stream",
       [] {
         PdfBuilder b;
         AddDoc(b);
         // Section 0 is the one being written here, so its /Prev names itself.
         b.Xref({.prevSection = 0});
         return b.Build(testkit::XrefStream);
       },
       Status::kOk, XREF_VERIFY_SOUND},
      {"stream rows cut short",
       [] {
         PdfBuilder b;
         AddDoc(b);
         b.Xref({.truncateRows = 2});
         return b.Build(testkit::XrefStream);
       },
       Status::kOk, XREF_VERIFY_SOUND},
      {"unreadable xref stream",
       [] {
         PdfFile f = Built(testkit::XrefStream);
         const auto& s = f.Last();
         // The search starts at the section, since the page content is a stream too and comes
         // earlier. The 7 skips the word stream and its line break, so the overwriting begins at
         // the first byte of data.
         const int64_t data = static_cast<int64_t>(f.bytes.find("stream\n", static_cast<size_t>(s.xref))) + 7;
         testkit::Overwrite(f, data, "garbage!");
         return f.bytes;
       },
       Status::kRead, 0},
      {"xref stream field wider than 4 bytes",
       [] {
         PdfBuilder b;
         AddDoc(b);
         b.Xref({.w = {1, 5, 1}});
         return b.Build(testkit::XrefStream);
       },
       Status::kRead, 0},
      {"no trailer and no table", [] { return Built(testkit::NoXref).bytes; }, Status::kRead, 0},
      {"two different roots",
       [] {
         PdfBuilder b;
         AddDoc(b);
         b.Update();
         b.Object("<< /Type /Catalog /Pages 2 0 R >>", {.num = 9});
         b.Root({9, 0});
         PdfFile f = b.BuildFile(testkit::XrefTable);
         // Without a usable startxref the reader is left with two trailers, one naming root 1 and
         // the other root 9, and opens neither. Two trailers that agree on the root are no
         // obstacle, as the scan of object 7 below shows.
         testkit::SetStartxref(f, 0);
         return f.bytes;
       },
       Status::kRead, 0},
      {"unsupported header", [] { return std::string("%PDF-2.1\n1 0 obj\n<<>>\nendobj\ntrailer\n<</Root 1 0 R>>\n"); },
       Status::kRead, 0},
      {"empty file", [] { return std::string(); }, Status::kRead, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t mode = -1;
    EXPECT_EQ(Verify(c.file(), &mode), c.open);
    if (Ok(c.open)) {
      EXPECT_EQ(mode, c.mode);
    }
  }
}

// The true place has to reach the offset index as well as the entry: end offsets are taken from
// the index, so a place missing there would give a neighbouring object the wrong end.
TEST(XrefRebuild, WrongOffsetIsRepairedInTableAndIndex) {
  PdfFile f = Built(testkit::XrefTable);
  testkit::ShiftXrefEntry(f, 3, 10);
  Doc d(f.bytes);
  ASSERT_EQ(d.Rebuild(), Status::kOk);
  EXPECT_EQ(d.ctx->file.xrefRebuildMode, XREF_VERIFY_BAD_OFFSET);
  const int64_t real = f.Obj(3).offset;
  const XrefEntryTD* e = d.Entry(3);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->offset, real);
  EXPECT_EQ(e->inUse, 1);
  auto it = d.ctx->file.offsetIndex.find(static_cast<int32_t>(real));
  ASSERT_NE(it, d.ctx->file.offsetIndex.end());
  EXPECT_EQ(it->second.objectNumber, 3);
  for (int num : {1, 2, 4}) {
    ASSERT_NE(d.Entry(num), nullptr);
    EXPECT_EQ(d.Entry(num)->offset, f.Obj(num).offset);
  }
  EXPECT_EQ(d.ctx->file.rootRef.objectNumber, 1);  // taken from the trailer
}

// Object 7 is written in both sections. With no chain to say which is current, its place in the
// file decides, and the later header stands as it would after an update.
TEST(XrefRebuild, UnreadableChainIsScannedAndTheLaterHeaderWins) {
  PdfBuilder b;
  AddDoc(b);
  b.Object("(old seven)", {.num = 7});
  b.Update();
  b.Object("(new seven)", {.num = 7});
  PdfFile f = b.BuildFile(testkit::XrefTable);
  testkit::SetStartxref(f, 0);
  Doc d(f.bytes);
  ASSERT_EQ(d.Rebuild(), Status::kOk);
  EXPECT_EQ(d.ctx->file.xrefRebuildMode, XREF_VERIFY_UNREADABLE);
  ASSERT_NE(d.Entry(7), nullptr);
  EXPECT_EQ(d.Entry(7)->offset, f.Obj(7).offset);  // the newest object 7
  // Looks up the first writing by its section, since f.Obj gives the newest. The two checks after
  // the loop make sure the file really holds object 7 in two places; otherwise the comparison
  // above would prove nothing.
  int64_t older = -1;
  for (const auto& o : f.objects) {
    if (o.num == 7 && o.section == 0) older = o.offset;
  }
  EXPECT_GT(older, 0);
  EXPECT_NE(older, f.Obj(7).offset);
  EXPECT_EQ(d.ctx->file.rootRef.objectNumber, 1);
}

// The string in object 5 names two objects behind an escaped and a nested parenthesis, and taking
// them for headers would enter 9 and 10. In stream data a parenthesis has no meaning, so the three
// open ones must not swallow object 7. The string in object 8 is not closed, yet the trailer after
// it has to be found.
TEST(XrefRebuild, ScanPassesOverStringsButNotStreamData) {
  PdfBuilder b;
  AddDoc(b);
  b.Object(5, "(names 9 0 obj inside \\) a string (and 10 0 obj) too)");
  b.Stream("<< >>", "((( not closed in stream data");
  b.Object(7, "(after the stream)");
  b.Object(8, "<< /T (never closed >>");
  PdfFile f = b.BuildFile(testkit::XrefTable);
  testkit::SetStartxref(f, 0);
  Doc d(f.bytes);
  ASSERT_EQ(d.Rebuild(), Status::kOk);
  EXPECT_EQ(d.ctx->file.xrefRebuildMode, XREF_VERIFY_UNREADABLE);
  EXPECT_EQ(d.Entry(9), nullptr);
  EXPECT_EQ(d.Entry(10), nullptr);
  for (int num : {5, 6, 7, 8}) {
    SCOPED_TRACE(num);
    ASSERT_NE(d.Entry(num), nullptr);
    EXPECT_EQ(d.Entry(num)->offset, f.Obj(num).offset);
  }
  EXPECT_EQ(d.ctx->file.rootRef.objectNumber, 1);  // the trailer after the open string
}

// A file of parentheses that nothing closes: the scan reads past each one
// to the end only a few files' worth, not once per parenthesis (its size
// squared: minutes for these 400 KB).
TEST(XrefRebuild, UnclosedParenthesesCostTheScanLinearly) {
  // Object 2 and the trailer come after the parentheses, so the scan cannot simply give up at the
  // first one. Reading to the end for each of the 400,000 would take some 80 billion steps.
  const std::string bytes = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n" + std::string(400000, '(') +
                            "\n2 0 obj\n(two)\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
  // The work runs in a child process with a limit of 10 on its CPU time, so a slow scan ends the
  // child and not the test run. The lambda's result comes back as the exit code, 0 when both
  // objects were found.
  const testkit::ChildOutcome o = testkit::RunCpuLimited(10, [&] {
    Doc doc(bytes);
    doc.Rebuild();
    return doc.Entry(1) != nullptr && doc.Entry(2) != nullptr ? 0 : 1;
  });
  EXPECT_TRUE(o.exited) << o.Describe();
  EXPECT_EQ(o.code, 0) << o.Describe();
}

// A rebuild that fails must not leave half a repair behind: table, index and root are still as
// empty as in the new context.
TEST(XrefRebuild, FailuresAnswer1002AndChangeNothing) {
  const std::function<std::string()> files[] = {
      [] { return Built(testkit::NoXref).bytes; },
      [] {
        PdfFile f = Built(testkit::XrefStream);
        testkit::Overwrite(f, static_cast<int64_t>(f.bytes.find("stream\n", static_cast<size_t>(f.Last().xref))) + 7,
                           "garbage!");
        return f.bytes;
      },
      [] {
        PdfBuilder b;
        AddDoc(b);
        b.Update();
        b.Object("<< /Type /Catalog /Pages 2 0 R >>", {.num = 9});
        b.Root({9, 0});
        PdfFile f = b.BuildFile(testkit::XrefTable);
        testkit::SetStartxref(f, 0);
        return f.bytes;
      },
  };
  for (const auto& file : files) {
    Doc d(file());
    EXPECT_EQ(d.Rebuild(REBUILD_AT_OPEN), Status::kRead);
    EXPECT_EQ(d.EntryCount(), 0u);
    EXPECT_TRUE(d.ctx->file.offsetIndex.empty());
    EXPECT_EQ(d.ctx->file.rootRef.objectNumber, 0);
  }
}

// The shifted row gives the rebuild something to repair. The root is not known beforehand and has
// to come from the trailer, where a name now takes the place of the reference. Both texts are 11
// characters long, so nothing after them moves.
TEST(XrefRebuild, TrailerRootThatIsNoReferenceAnswers1002) {
  PdfBuilder b;
  AddDoc(b);
  PdfFile f = b.BuildFile(testkit::XrefTable);
  testkit::ShiftXrefEntry(f, 3, 10);
  const size_t root = f.bytes.find("/Root 1 0 R");
  ASSERT_NE(root, std::string::npos);
  f.bytes.replace(root, 11, "/Root /None");
  Doc d(f.bytes);
  EXPECT_EQ(d.Rebuild(), Status::kRead);
}

TEST(XrefRebuild, RunsOncePerOpen) {
  PdfFile f = Built(testkit::XrefTable);
  testkit::ShiftXrefEntry(f, 3, 10);
  Doc d(f.bytes);
  EXPECT_EQ(d.Rebuild(), Status::kOk);
  EXPECT_TRUE(d.ctx->file.xrefRebuildRan);
  // Gives the second call something it could repair; the entry must stay missing, which shows that
  // the call did no work.
  d.ctx->file.xrefTable[0].erase(3);
  EXPECT_EQ(d.Rebuild(), Status::kRead);  // no second scan
  EXPECT_EQ(d.Entry(3), nullptr);

  Doc failed(Built(testkit::NoXref).bytes);
  EXPECT_EQ(failed.Rebuild(), Status::kRead);
  // No verdict is recorded when the reader cannot open the file. Asking again, this time as the
  // open does, still gets kRead.
  EXPECT_EQ(failed.ctx->file.xrefRebuildMode, XREF_VERIFY_NOT_RUN);
  EXPECT_EQ(failed.Rebuild(REBUILD_AT_OPEN), Status::kRead);
}

// Loader and second reader agree, so there is nothing to add, and kRead tells the seek that its
// object will not turn up. The merge must leave the table as it was, object 0 included.
TEST(XrefRebuild, SoundCompleteTableIsNothingToRepairFromSeekObject) {
  // A stream's row 0 enters the table as object 0.
  Doc d(Built(testkit::XrefStream).bytes);
  ASSERT_EQ(LoadCrossReference(d.ctx.get()), Status::kOk);
  ASSERT_EQ(d.ctx->file.xrefTable[0].count(0), 1u);
  const XrefTableTD loaded = d.ctx->file.xrefTable;
  EXPECT_EQ(d.Rebuild(REBUILD_FROM_SEEK), Status::kRead);
  EXPECT_EQ(d.ctx->file.xrefRebuildMode, XREF_VERIFY_SOUND);
  ASSERT_EQ(d.ctx->file.xrefTable.size(), loaded.size());
  for (size_t g = 0; g < loaded.size(); ++g) {
    // The sizes are compared first because the lookups below use operator[], which would add a
    // missing number to the map.
    ASSERT_EQ(d.ctx->file.xrefTable[g].size(), loaded[g].size());
    for (const auto& [num, e] : loaded[g]) {
      EXPECT_EQ(d.ctx->file.xrefTable[g][num].offset, e.offset) << num;
      EXPECT_EQ(d.ctx->file.xrefTable[g][num].objectNumber, e.objectNumber) << num;
    }
  }
}

// Here the file is sound and the table is not. The verdict is the same as in the test before, but
// the merge now changes something, so the seek gets kOk and can try again.
TEST(XrefRebuild, SoundChainFromSeekObjectAddsWhatTheTableLacks) {
  PdfFile f = Built(testkit::XrefTable);
  Doc d(f.bytes);
  ASSERT_EQ(LoadCrossReference(d.ctx.get()), Status::kOk);
  // The table lost object 2 and holds a wrong place for object 3.
  d.ctx->file.xrefTable[0].erase(2);
  d.ctx->file.xrefTable[0][3].offset = static_cast<int32_t>(f.Obj(4).offset);
  ASSERT_EQ(d.Rebuild(REBUILD_FROM_SEEK), Status::kOk);
  EXPECT_EQ(d.ctx->file.xrefRebuildMode, XREF_VERIFY_SOUND);
  for (int num : {1, 2, 3, 4}) {
    ASSERT_NE(d.Entry(num), nullptr) << num;
    EXPECT_EQ(d.Entry(num)->offset, f.Obj(num).offset) << num;
    EXPECT_EQ(d.Entry(num)->inUse, 1) << num;
  }
  EXPECT_EQ(d.ctx->file.offsetIndex.count(static_cast<int32_t>(f.Obj(2).offset)), 1u);
}

// The load reports a failure although the chain is good. At the open a sound verdict therefore has
// to answer kOk, or a file with a usable table would be turned away.
TEST(XrefRebuild, SoundTableAtOpenKeepsTheTableAndOpens) {
  // The loader stops at a trailer /ID that is no string; the table is good.
  PdfBuilder b;
  AddDoc(b);
  b.Trailer("/ID [/x]");
  PdfFile f = b.BuildFile(testkit::XrefTable);
  Doc d(f.bytes);
  const Status loaded = LoadCrossReference(d.ctx.get());
  EXPECT_NE(loaded, Status::kOk);
  // What the loader read stays; a marker shows the table is kept, not rebuilt.
  d.ctx->file.xrefTable[0][1].endOffset = 4242;
  ASSERT_EQ(d.Rebuild(REBUILD_AT_OPEN), Status::kOk);
  EXPECT_EQ(d.ctx->file.xrefRebuildMode, XREF_VERIFY_SOUND);
  EXPECT_EQ(d.ctx->file.rootRef.objectNumber, 1);
  for (int num : {1, 2, 3, 4}) {
    ASSERT_NE(d.Entry(num), nullptr) << num;
    EXPECT_EQ(d.Entry(num)->offset, f.Obj(num).offset);
    EXPECT_EQ(d.Entry(num)->inUse, 1);
  }

  // Without the loader's entries the reader's are added.
  Doc fresh(f.bytes);
  ASSERT_EQ(fresh.Rebuild(REBUILD_AT_OPEN), Status::kOk);
  ASSERT_NE(fresh.Entry(4), nullptr);
  EXPECT_EQ(fresh.Entry(4)->offset, f.Obj(4).offset);
}

TEST(XrefRebuild, EntryWhoseHeaderIsNowhereIsMarkedNotInUse) {
  PdfBuilder b;
  AddDoc(b);
  // Object 8's row points at a header that reads 99 0 obj. Number 8 has no header anywhere, so its
  // entry stays but gets offset -1 and is no longer in use, while the scan enters 99 at that
  // place.
  b.Object("(lost)", {.num = 8, .header = "99 0 obj"});
  PdfFile f = b.BuildFile(testkit::XrefTable);
  Doc d(f.bytes);
  XrefEntryTD loaded;
  loaded.offset = static_cast<int32_t>(f.Obj(8).offset);
  loaded.objectNumber = 8;
  loaded.inUse = 1;
  d.ctx->file.xrefTable[0][8] = loaded;  // as the loader read the row
  // A default entry in the place of object 0, with object number -1, which the repair has to leave
  // as it is.
  d.ctx->file.xrefTable[0][0] = XrefEntryTD{};
  ASSERT_EQ(d.Rebuild(), Status::kOk);
  EXPECT_EQ(d.ctx->file.xrefRebuildMode, XREF_VERIFY_BAD_OFFSET);
  ASSERT_NE(d.Entry(8), nullptr);
  EXPECT_EQ(d.Entry(8)->offset, -1);
  EXPECT_EQ(d.Entry(8)->inUse, 0);
  ASSERT_NE(d.Entry(99), nullptr);  // the header the scan found
  EXPECT_EQ(d.Entry(99)->offset, f.Obj(8).offset);
  EXPECT_EQ(d.Entry(0)->objectNumber, -1);  // the head of the free list
}

TEST(XrefRebuild, KnownRootAndInfoSkipTheTrailerButFinishTheLoad) {
  PdfFile f = Built(testkit::XrefTable);
  testkit::ShiftXrefEntry(f, 3, 10);
  const size_t root = f.bytes.find("/Root 1 0 R");
  ASSERT_NE(root, std::string::npos);
  f.bytes.replace(root, 11, "/Root /None");
  Doc d(f.bytes);
  // With both references already set, the trailer is not needed and its /Root, now a name, does no
  // harm. The same change to the file fails the rebuild above, where neither is set.
  d.ctx->file.rootRef = ObjRefTD{1, 0};
  d.ctx->file.infoRef = ObjRefTD{2, 0};
  ASSERT_EQ(d.Rebuild(), Status::kOk);
  EXPECT_EQ(d.ctx->file.rootRef.objectNumber, 1);
  ASSERT_NE(d.Entry(3), nullptr);
  // Leaving out the trailer must not leave out the last step, which fills in where each object
  // ends.
  EXPECT_NE(d.Entry(3)->endOffset, 0);  // end offsets were computed
}

TEST(XrefRebuild, CompressedAndFreeRowsMergeByTheirType) {
  PdfBuilder b;
  AddDoc(b);
  auto stm = b.ObjStm();
  auto member = b.Compressed(stm, "(member)");
  b.Free(20, 1, 0);
  // Moving the row of object 3 gives the bad offset verdict, so the stream's rows go through the
  // repair. For a type 2 row the offset is an object number, so it must not be checked or
  // corrected as a position in the file.
  b.Xref({.shift = {{3, 10}}});
  PdfFile f = b.BuildFile(testkit::XrefStream);
  Doc d(f.bytes);
  ASSERT_EQ(d.Rebuild(), Status::kOk);
  EXPECT_EQ(d.ctx->file.xrefRebuildMode, XREF_VERIFY_BAD_OFFSET);
  const XrefEntryTD* e = d.Entry(member.num);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->type, 2);
  EXPECT_EQ(e->offset, stm.num);
  EXPECT_EQ(e->index, f.Obj(member.num).index);
  EXPECT_EQ(e->inUse, 1);
  EXPECT_EQ(d.Entry(20), nullptr);  // a free row is no object
  EXPECT_EQ(d.Entry(3)->offset, f.Obj(3).offset);
}

// The prefix is 37 signs and a line break, so the header starts at 38 and offsets in the file
// count from there. After the repair they count from the first byte and the header offset is 0, as
// after an ordinary load.
TEST(XrefRebuild, OffsetsCountFromTheFileStartAfterTheLoadFinishes) {
  PdfBuilder b;
  b.Prefix(std::string(37, '#') + "\n");
  AddDoc(b);
  PdfFile f = b.BuildFile(testkit::XrefTable);
  testkit::ShiftXrefEntry(f, 3, 10);
  ASSERT_GT(f.headerOffset, 0);
  Doc d(f.bytes, f.headerOffset);
  ASSERT_EQ(d.Rebuild(), Status::kOk);
  EXPECT_EQ(d.ctx->file.headerOffset, 0);
  for (int num : {1, 2, 3, 4}) {
    ASSERT_NE(d.Entry(num), nullptr);
    EXPECT_EQ(d.Entry(num)->offset, f.Obj(num).offset) << num;
  }
}

TEST(XrefRebuild, EveryDamagedCorpusFileEndsCleanly) {
  const std::filesystem::path dir = testkit::CorpusFile("robustness/damaged");
  TESTKIT_REQUIRE(testkit::ExistingPath(dir));
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    for (int32_t caller : {REBUILD_AT_OPEN, REBUILD_FROM_SEEK}) {
      // The stream and context are new for each caller: a context takes one rebuild, and reading
      // leaves the stream's position and error flags changed.
      std::ifstream in(entry.path(), std::ios::binary);
      auto ctx = std::make_unique<DocContextTD>();
      ctx->reading.input = &in;
      ctx->file.streamStack[0] = StreamEntryTD{&in, nullptr};
      const Status r = RebuildCrossReference(ctx.get(), &in, caller);
      EXPECT_TRUE(ctx->file.xrefRebuildRan);
      // No status is expected, as it depends on the damage. What must hold is that the call
      // returns and is marked as run, and that a success comes with a verdict.
      if (Ok(r)) {
        EXPECT_NE(ctx->file.xrefRebuildMode, XREF_VERIFY_NOT_RUN);
      }
    }
  }
  // An empty directory would otherwise pass without a single file having been tried.
  EXPECT_GT(files, 0);
}

}  // namespace

// Objects that live only in an object stream have no header for the scan;
// the rebuild reads the streams' offset tables. Where a number is written
// twice, the later writing stands, as in an update.
TEST(XrefRebuild, ObjectStreamMembersJoinTheTable) {
  struct Expect {
    int num;
    int objStm;  // 0: the plain object of that number
    int index;
  };
  struct Case {
    const char* name;
    std::function<void(PdfBuilder&)> build;
    // True sets startxref to 0, so that the file is scanned; false keeps the chain sound and loads
    // it first.
    bool unreadableChain;
    std::vector<Expect> expected;
    // Numbers that must get no entry. With /First at 6 the pair for 11 is whole and the one for 12
    // is cut, so 11 enters and 12 does not; with /First past the data no pair is taken. An
    // oversized /N is harmless: reading ends with the pairs that exist.
    std::vector<int> absent;
  };
  // Writes one object stream holding the given numbers in order, so the place in the list is the
  // expected index: {7, 11} puts 11 at index 1. The options are copied because the stream's own
  // number has to be set in them.
  auto members = [](PdfBuilder& b, int stm, std::vector<int> nums, const testkit::ObjStmOpts& opts = {}) {
    testkit::ObjStmOpts o = opts;
    o.num = stm;
    const testkit::Ref s = b.ObjStm(o);
    for (int n : nums) b.Compressed(s, "(member " + std::to_string(n) + ")", n);
  };
  // When the file is scanned, the later writing of object 7 stands, be it plain or in a stream.
  // When the chain is verified, its plain row for 7 stands even against a stream written later,
  // and that stream just adds 11, which the chain does not list.
  const Case cases[] = {
      {"unreadable chain", [&](PdfBuilder& b) { members(b, 10, {11, 12}); }, true, {{11, 10, 0}, {12, 10, 1}}, {}},
      {"sound chain that does not list them", [&](PdfBuilder& b) { members(b, 10, {11, 12}); }, false,
       {{11, 10, 0}, {12, 10, 1}}, {}},
      {"plain object written after the stream",
       [&](PdfBuilder& b) {
         members(b, 10, {7, 11});
         b.Update();
         b.Object("(plain)", {.num = 7});
       },
       true, {{7, 0, 0}, {11, 10, 1}}, {}},
      {"stream written after the plain object",
       [&](PdfBuilder& b) {
         b.Object("(plain)", {.num = 7});
         b.Update();
         members(b, 10, {7});
       },
       true, {{7, 10, 0}}, {}},
      {"verified chain keeps its plain object",
       [&](PdfBuilder& b) {
         b.Object("(plain)", {.num = 7});
         b.Update();
         members(b, 10, {7, 11});
       },
       false, {{7, 0, 0}, {11, 10, 1}}, {}},
      {"two streams, the later stands",
       [&](PdfBuilder& b) {
         members(b, 10, {7, 11});
         b.Update();
         members(b, 20, {7});
       },
       true, {{7, 20, 0}, {11, 10, 1}}, {}},
      {"/N beyond its pairs", [&](PdfBuilder& b) { members(b, 10, {11, 12}, {.n = 2000000000}); }, true,
       {{11, 10, 0}, {12, 10, 1}}, {}},
      {"/First cutting the pairs short", [&](PdfBuilder& b) { members(b, 10, {11, 12}, {.first = 6}); }, true,
       {{11, 10, 0}}, {12}},
      {"/First past the data", [&](PdfBuilder& b) { members(b, 10, {11}, {.first = 100000}); }, true, {}, {11}},
      {"a stream of another type", [&](PdfBuilder& b) { b.Stream("<< /Type /XObject /N 1 /First 5 >>", "11 0 (x)", {.num = 10}); },
       true, {}, {11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PdfBuilder b;
    AddDoc(b);
    c.build(b);
    PdfFile f = b.BuildFile(testkit::XrefTable);  // a classic table lists no member
    if (c.unreadableChain) testkit::SetStartxref(f, 0);
    Doc d(f.bytes);
    if (!c.unreadableChain) {
      // After this load the table has the plain objects but no members, so the rebuild from a seek
      // has something to add and can answer kOk.
      ASSERT_EQ(LoadCrossReference(d.ctx.get()), Status::kOk);
    }
    ASSERT_EQ(d.Rebuild(), Status::kOk);
    for (const Expect& e : c.expected) {
      SCOPED_TRACE(e.num);
      const XrefEntryTD* entry = d.Entry(e.num);
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->inUse, 1);
      if (e.objStm == 0) {
        int64_t plain = -1;  // the object written with its header
        for (const auto& o : f.objects) {
          // There is no break, so the last match stays, which is the newest writing. Records
          // without a position of their own are passed over.
          if (o.num == e.num && o.offset >= 0) plain = o.offset;
        }
        // Plain objects have type 0 from a classic row and 1 from a stream row; either is
        // accepted.
        EXPECT_LT(entry->type, 2);
        EXPECT_EQ(entry->offset, plain);
      } else {
        EXPECT_EQ(entry->type, 2);
        EXPECT_EQ(entry->offset, e.objStm);
        EXPECT_EQ(entry->index, e.index);
      }
    }
    for (int num : c.absent) EXPECT_EQ(d.Entry(num), nullptr) << num;
    EXPECT_EQ(d.ctx->file.rootRef.objectNumber, 1);
  }
}

namespace {

// A chain of cross-reference streams, each inflating through two Flate
// filters to `bytes`: rows for objects 0-2, then zeros.
std::string XrefStreamBombChain(int streams, size_t bytes) {
  // The streams are numbered from 3 and share one block of data; each but the first names the one
  // before it through /Prev. Long runs of zeros deflate well and the second pass shrinks the
  // result again, so a small file decodes to many bytes.
  std::string f = "%PDF-1.7\n";
  const size_t catalog = f.size();
  f += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  const size_t pages = f.size();
  f += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
  // Seven bytes to match /W [1 4 2]: the type, four bytes of offset and two of generation, high
  // byte first.
  auto row = [](int type, size_t field, int gen) {
    const char r[7] = {static_cast<char>(type), static_cast<char>(field >> 24), static_cast<char>(field >> 16),
                       static_cast<char>(field >> 8), static_cast<char>(field), static_cast<char>(gen >> 8),
                       static_cast<char>(gen)};
    return std::string(r, sizeof(r));
  };
  std::string rows = row(0, 0, 65535) + row(1, catalog, 0) + row(1, pages, 0);
  // The three rows take 21 bytes, so the length asked for must not be smaller. What follows is
  // padding that still has to be inflated and counted.
  rows.resize(bytes, '\0');
  const std::string data = testkit::Deflate(testkit::Deflate(rows));
  size_t previous = 0;
  for (int i = 0; i < streams; ++i) {
    const size_t at = f.size();
    f += std::to_string(3 + i) + " 0 obj\n<< /Type /XRef /Size 3 /W [1 4 2] /Root 1 0 R" +
         (i > 0 ? " /Prev " + std::to_string(previous) : std::string()) +
         " /Filter [/FlateDecode /FlateDecode] /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream\nendobj\n";
    previous = at;
  }
  return f + "startxref\n" + std::to_string(previous) + "\n%%EOF\n";
}

// The charge hook is a free function and reports through these globals, so a case has to clear the
// charges and set the limit before its rebuild.
std::vector<int64_t> g_charges;
int64_t g_allowed = INT64_MAX;
// Notes the charge before deciding, so a refused one is in the list too and weighs on the calls
// after it. With a limit of -1 even a charge of 0 is refused.
bool ChargeWithin(FileContextTD*, int64_t bytes) {
  g_charges.push_back(bytes);
  int64_t total = 0;
  for (int64_t b : g_charges) total += b;
  return total <= g_allowed;
}

// The second reader decodes the chain's cross-reference streams again: it
// counts them against the document's work as the load does, and a refusal
// ends the rebuild at once, with no scan of the file; work spent before
// (by the load) leaves nothing decoded.
TEST(XrefRebuild, ChainStreamsCountAgainstTheDocumentsWork) {
  // Each stream decodes to 1,048,576 bytes. One and a half times that lets the first stream
  // through and refuses the second at 2,097,152; both were decoded and noted, hence 2. With -1
  // nothing may be decoded at all.
  constexpr int64_t kDecoded = int64_t{1} << 20;
  const std::string bytes = XrefStreamBombChain(4, kDecoded);
  struct Case {
    int64_t allowed;
    Status rebuilt;
    int decoded;  // streams decoded and counted
  } cases[] = {
      {INT64_MAX, Status::kOk, 4},
      {kDecoded + kDecoded / 2, Status::kRead, 2},
      {-1, Status::kRead, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allowed);
    Doc d(bytes);
    g_charges.clear();
    g_allowed = c.allowed;
    d.ctx->services.chargeDecodedBytes = &ChargeWithin;
    EXPECT_EQ(d.Rebuild(REBUILD_AT_OPEN), c.rebuilt);
    // Counts the charges of exactly one decoded stream, so that charges of other sizes do not
    // disturb the result.
    EXPECT_EQ(std::count(g_charges.begin(), g_charges.end(), kDecoded), c.decoded);
    // Every stream of the chain has a row for object 2, so its absence shows that a refused
    // rebuild entered nothing, not even from the streams already decoded.
    EXPECT_EQ(d.Entry(2) != nullptr, Ok(c.rebuilt));
  }
}

}  // namespace
