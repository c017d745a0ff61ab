// Appearance streams of widgets and annotations: the AP dictionary and
// appearance-state readers, what an appearance keeps of a stream that
// cannot be drawn, text spacing, the shared budget, the page being read
// left exactly as it was, and the ownership of the items' buffers.

#include <cstdint>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_annotation.h>
#include <dovrel/pdf_api.h>

#include "dovrel/document/page_test_util.h"
#include "state/graphics_state.h"
#include "content/path_interpreter.h"
#include "document/doc_context.h"
#include "document/document_records.h"
#include "interactive/appearance_stream.h"
#include "navigation_test_util.h"
#include "object/pdf_value.h"
#include "support/pdf_builder.h"

namespace {

using pagetest::OpenPage;

// The first text and path sit inside q/Q under a translation by 5 5. The clip that follows is set
// outside any q, so it stays in force to the end of the content and gives an appearance read
// something to disturb.
constexpr const char* kPageContent =
    "q 1 0 0 1 5 5 cm BT /F1 12 Tf 10 10 Td (Page) Tj ET 0 0 m 50 50 l S Q "
    "0 0 100 100 re W n 1 1 m 2 2 l S BT /F1 9 Tf 30 30 Td (More) Tj ET";

// Objects 20 and up are appearances and AP dictionaries; 10 is the font,
// 30 a one-sample image.
std::string AppearanceDocument() {
  // Objects 21, 22 and 23 draw one, two and three paths. The tests tell from the path count alone
  // which stream was read.
  testkit::PdfBuilder b;
  testkit::AddDocument(b, {{.content = kPageContent, .resources = "<< /Font << /F1 10 0 R >> >>"}});
  b.Object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  b.Stream("<< /Type /XObject /Subtype /Form /BBox [0 0 40 20] /Matrix [1 0 0 1 5 6] "
           "/Resources << /Font << /F1 10 0 R >> /XObject << /Im1 30 0 R >> >> >>",
           "BT /F1 10 Tf 2 3 Td (Ap) Tj ET 0 0 m 5 5 l S 0 0 4 4 re W n q 4 0 0 4 0 0 cm /Im1 Do Q",
           testkit::StreamOpts{.num = 20});
  // The one Flate-encoded appearance here: its single path comes out only if the data passes
  // through the filter.
  b.Stream("<< /BBox [0 0 1 1] >>", "0 0 m 1 1 l S", testkit::StreamOpts{.encoding = testkit::Flate, .num = 21});
  b.Stream("<< /BBox [0 0 2 2] /Matrix [2 0 0 2 0 0] >>", "0 0 m 2 2 l S 1 1 m 2 2 l S",
           testkit::StreamOpts{.num = 22});
  b.Stream("<< >>", "0 0 m 3 3 l S 1 0 m 3 0 l S 2 0 m 3 0 l S", testkit::StreamOpts{.num = 23});
  b.Stream("<< /BBox [0 0 1 1] >>", "0 0 m 1 1 l S", testkit::StreamOpts{.filter = "/NoSuchDecode", .num = 24});
  b.Stream("<< /BBox [0 0 1 1] >>", "0 0 m 1 1 l S", testkit::StreamOpts{.writeLength = false, .num = 25});
  b.Stream("<< /Subtype /Image /BBox [0 0 1 1] >>", "0 0 m 1 1 l S", testkit::StreamOpts{.num = 26});
  // The three cases vary the text matrix and Tz while Tc stays 1. In the last one a is 0 and c is
  // -3, a quarter turn, so a scale taken from a alone would be 0.
  const char* spacing[] = {"1 Tc 2 0 0 2 0 0 Tm 50 Tz", "1 Tc 2 0 0 2 0 0 Tm", "1 Tc 0 3 -3 0 0 0 Tm"};
  for (int i = 0; i < 3; ++i) {
    // The loop index gives object numbers 27, 28 and 29, the ones AppearanceText looks up.
    b.Stream("<< /Resources << /Font << /F1 10 0 R >> >> >>",
             std::string("BT /F1 10 Tf ") + spacing[i] + " (Hi) Tj ET", testkit::StreamOpts{.num = 27 + i});
  }
  b.Stream("<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
           std::string(1, '\x80'), testkit::StreamOpts{.num = 30});
  // A form that draws itself.
  b.Stream("<< /Subtype /Form /Resources << /XObject << /Me 31 0 R >> >> >>", "/Me Do 0 0 m 1 1 l S",
           testkit::StreamOpts{.num = 31});
  b.Object(40, "<< /N 21 0 R /D 22 0 R /R 23 0 R >>");
  b.Object(41, "<< /Yes 21 0 R /Off 22 0 R >>");
  // /N is a plain dictionary written in place where a stream is expected, next to a /D that can be
  // read, so one bad entry can be seen not to spoil the other.
  b.Object(42, "<< /N << /BBox [0 0 1 1] >> /D 21 0 R >>");
  // A state name of 1024 characters, which CheckBoxStates expects to be refused.
  b.Object(43, "<< /" + std::string(1024, 'x') + " 21 0 R >>");
  // No object 99 is written, so this reference leads nowhere.
  b.Object(44, "<< /N 99 0 R >>");
  return b.Build();
}

PdfValue Ref(int32_t number) { return PdfValue::Ref(ObjRefTD{number, 0}); }

// Kinds in drawing order, so a comparison checks the sequence as well as the count.
std::vector<int32_t> KindsOf(const APInfoTD& ap) {
  std::vector<int32_t> kinds;
  for (const ContentItemTD& item : *ap.items) kinds.push_back(item.kind);
  return kinds;
}

// An appearance read alone, its buffers released with it.
struct ReadAp {
  APInfoTD ap;
  int result = -1;
  // Runs the annotation or the widget reader on a reference to the object, which lets one test put
  // both through the same checks. The outcome is kept in result instead of being asserted here,
  // since a constructor cannot use the fatal ASSERT macros.
  ReadAp(DocContextTD* ctx, int32_t object, bool annotation) {
    const PdfValue value = Ref(object);
    const InteractiveReadTD reading = InteractiveReadOf(ctx);
    result = ToPdfResult(annotation ? ReadAnnotAppearanceStream(&reading, value, &ap)
                                    : ReadAppearanceStream(&reading, value, nullptr, &ap));
  }
  // Copies of ap share its buffers, so a test that keeps a copy past this point must first empty
  // these items, as PageUnchangedAfterAppearances does.
  ~ReadAp() { FreeAppearanceItems(ap.items); }
};

// Owner of the three lists a dictionary read fills. The pointers in lists refer to this object's
// own vectors, so it has to be used in place: a copy would still point into the original. The
// order of the pointers is N, R, D, not the N, D, R of the test table.
struct ApLists {
  std::vector<APInfoTD> n, r, d;
  AppearanceListsTD lists{&n, &r, &d};
  ~ApLists() {
    for (auto* list : {&n, &r, &d})
      for (APInfoTD& ap : *list) FreeAppearanceItems(ap.items);
  }
};

class AppearanceStreams : public ::testing::Test {
 protected:
  DocContextTD* ctx() { return page.ctx(); }
  // Builds a new reading from the context on every call and stores it in the fixture, so the
  // pointer outlasts the expression it is passed in. The next call replaces the object behind it.
  const InteractiveReadTD* reading() { return &reading_.emplace(InteractiveReadOf(page.ctx())); }
  OpenPage page{AppearanceDocument()};
  std::optional<InteractiveReadTD> reading_;
};

TEST_F(AppearanceStreams, WidgetDictionaryFillsEachList) {
  ApLists lists;
  ASSERT_EQ(ToPdfResult(ReadWidgetAppearanceDict(reading(), Ref(40), nullptr, lists.lists)), PDF_OK);
  struct Case {
    const char* key;
    std::vector<APInfoTD>* list;
    std::vector<float> bbox, matrix;
    size_t paths;
  };
  // The expected path counts 1, 2 and 3 belong to objects 21, 22 and 23, so a stream filed under
  // the wrong key fails even where the boxes would agree.
  const Case cases[] = {
      {"N", &lists.n, {0, 0, 1, 1}, {1, 0, 0, 1, 0, 0}, 1},  // decoded through its filter
      {"D", &lists.d, {0, 0, 2, 2}, {2, 0, 0, 2, 0, 0}, 2},
      {"R", &lists.r, {0, 0, 0, 0}, {1, 0, 0, 1, 0, 0}, 3},  // no BBox, no Matrix: the defaults
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_EQ(c.list->size(), 1u);
    const APInfoTD& ap = c.list->front();
    EXPECT_EQ(ap.offState, 0);
    EXPECT_EQ(std::vector<float>(ap.bbox, ap.bbox + 4), c.bbox);
    EXPECT_EQ(std::vector<float>(ap.matrix, ap.matrix + 6), c.matrix);
    EXPECT_EQ(KindsOf(ap), std::vector<int32_t>(c.paths, CONTENT_PATH));
    for (const ContentItemTD& item : *ap.items) {
      // Items carry a page record whose media box follows the appearance's BBox, not the 612 x 792
      // style box of a page. For D the upper right x is 2, and for R, which has no BBox, it is 0.
      EXPECT_EQ(item.page.mediaBox.urx, c.bbox[2]);
      EXPECT_EQ(item.page.rotation, 0);
    }
  }
}

// Reads object 41 with a Yes and an Off state. Off is marked by offState and adds nothing to the
// names, which therefore hold the four bytes of "/Yes". Later reads use the same list and buffer,
// so the counts below build on one another.
TEST_F(AppearanceStreams, CheckBoxStates) {
  std::vector<APInfoTD> list;
  ByteBufferTD names{};
  ASSERT_EQ(ToPdfResult(ReadAppearanceStates(reading(), Ref(41), nullptr, &list, &names)), PDF_OK);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].offState, 0);
  EXPECT_EQ(list[1].offState, 1);
  EXPECT_EQ(KindsOf(list[0]).size(), 1u);
  EXPECT_EQ(KindsOf(list[1]).size(), 2u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(names.data), static_cast<size_t>(names.length)), "/Yes");

  // One stream for every state: one entry, no name.
  ASSERT_EQ(ToPdfResult(ReadAppearanceStates(reading(), Ref(23), nullptr, &list, &names)), PDF_OK);
  // The reader appends: two entries from the dictionary plus one from the single stream make
  // three.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2].offState, 0);
  // Still the length of "/Yes", since a lone stream has no state name to add.
  EXPECT_EQ(names.length, 4);

  // A state name over the limit ends the reading.
  EXPECT_EQ(ToPdfResult(ReadAppearanceStates(reading(), Ref(43), nullptr, &list, &names)), 1);
  // The refused state left no half-filled entry behind.
  EXPECT_EQ(list.size(), 3u);
  // This list is a plain vector with no ApLists around it, so its item buffers and the name buffer
  // are released by hand.
  for (APInfoTD& ap : list) FreeAppearanceItems(ap.items);
  FreeByteBuffer(&names);
}

// A stream that cannot be drawn still counts as a successful read with an empty item list, for
// widgets and annotations alike. Failure is reported when the reference in the dictionary cannot
// be resolved, as with object 44.
TEST_F(AppearanceStreams, StreamsThatDrawNothing) {
  struct Case {
    int32_t object;
    const char* why;
  };
  const Case cases[] = {
      {24, "a filter that cannot be decoded"},
      {25, "no Length"},
      {26, "a Subtype other than Form"},
      {10, "no stream"},
  };
  for (bool annotation : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.why) + (annotation ? " (annotation)" : " (widget)"));
      ReadAp read(ctx(), c.object, annotation);
      EXPECT_EQ(read.result, PDF_OK);
      EXPECT_TRUE(read.ap.items->empty());
    }
  }
  // N written in place: one appearance without items; D read as usual.
  ApLists lists;
  ASSERT_EQ(ToPdfResult(ReadAnnotAppearanceDict(reading(), Ref(42), lists.lists)), PDF_OK);
  ASSERT_EQ(lists.n.size(), 1u);
  EXPECT_TRUE(lists.n[0].items->empty());
  ASSERT_EQ(lists.d.size(), 1u);
  EXPECT_EQ(lists.d[0].items->size(), 1u);
  // An appearance that cannot be reached is the dictionary's failure.
  ApLists missing;
  EXPECT_NE(ToPdfResult(ReadAnnotAppearanceDict(reading(), Ref(44), missing.lists)), PDF_OK);
  EXPECT_TRUE(missing.n.empty());
}

TEST_F(AppearanceStreams, InterpretationFailureCostsOnlyItsItems) {
  // The page has used up the segments a page and its appearances share:
  // the appearance's first path fails its interpretation.
  const int64_t used = ctx()->page.pageSegmentCount;
  // Setting the counter to its limit stands in for a page that really drew that many segments, so
  // the next path has no room left.
  ctx()->page.pageSegmentCount = kMaxPageSegments;
  for (bool annotation : {false, true}) {
    ReadAp read(ctx(), 22, annotation);
    EXPECT_EQ(read.result, PDF_OK);
    EXPECT_TRUE(read.ap.items->empty());
    // The BBox survives although the content failed, so a caller still gets the geometry of an
    // appearance without items.
    EXPECT_EQ(std::vector<float>(read.ap.bbox, read.ap.bbox + 4), (std::vector<float>{0, 0, 2, 2}));
  }
  // With the count put back, the same object gives both its paths: the earlier failure leaves no
  // lasting mark on the context.
  ctx()->page.pageSegmentCount = used;
  ReadAp read(ctx(), 22, false);
  EXPECT_EQ(read.ap.items->size(), 2u);
}

// Object 20 brings its own font and image names. While it is read they must resolve in its
// resources, and afterwards the current page and the size of the XObject map must be what they
// were, or later page content would look names up in the wrong scope.
TEST_F(AppearanceStreams, ResourceScopeIsPutBack) {
  const int32_t page = ctx()->doc.currentPage;
  const size_t names = ctx()->resources.xobjectMap.size();
  const int32_t object = ctx()->reading.objectNumber;
  // The second value sits one below the largest int32_t, where adding more than 1 to form a scope
  // number would overflow.
  for (int32_t current : {object, INT32_MAX - 1}) {
    // The scope number of an annotation far up saturates instead of wrapping.
    ctx()->reading.objectNumber = current;
    for (bool annotation : {false, true}) {
      SCOPED_TRACE(annotation ? "annotation" : "widget");
      ReadAp read(ctx(), 20, annotation);
      ASSERT_EQ(read.result, PDF_OK);
      // Text in the appearance's font, a path, the clip, the image.
      EXPECT_EQ(KindsOf(read.ap), (std::vector<int32_t>{CONTENT_TEXT, CONTENT_PATH, CONTENT_CLIP, CONTENT_IMAGE}));
      const TxtTD& text = read.ap.items->front().text;
      EXPECT_EQ(navtest::TextOf(text.text), "Ap");
      // A font index of 0 or more shows that /F1 was found through the appearance's own resources.
      EXPECT_GE(text.item.fontIndex, 0);
      EXPECT_EQ(ctx()->doc.currentPage, page);
      EXPECT_EQ(ctx()->resources.xobjectMap.size(), names);
    }
  }
  // The object number was overwritten for the loop, so it is put back before the next read.
  ctx()->reading.objectNumber = object;
  // A form that draws itself is drawn once.
  ReadAp self(ctx(), 31, true);
  // Object 31 invokes itself before it draws its path. The inner call adds nothing, so one path
  // remains, not one per level of nesting.
  EXPECT_EQ(KindsOf(self.ap), std::vector<int32_t>{CONTENT_PATH});
}

// Object 27 gives 1 x 2 x 50 / 100 = 1, object 28 gives 1 x 2 = 2, and object 29 gives 1 x max(0,
// 3) = 3. With the recording options the value stays the Tc of 1 as written, whatever the matrix
// and Tz are.
TEST(AppearanceText, SpacingInPageUnits) {
  struct Case {
    int32_t object;
    float normal;     // Tc x max(|a|, |c|) x Tz / 100
    float recording;  // as written
  };
  const Case cases[] = {{27, 1.0f, 1.0f}, {28, 2.0f, 1.0f}, {29, 3.0f, 1.0f}};
  for (uint32_t options : {0u, pagetest::kRecording}) {
    // The options are fixed when the page is opened, so this test opens its own pages instead of
    // using the fixture's.
    OpenPage page(AppearanceDocument(), 1, 0, options);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.object) + (options != 0 ? " recording" : ""));
      ReadAp read(page.ctx(), c.object, true);
      ASSERT_EQ(KindsOf(read.ap), std::vector<int32_t>{CONTENT_TEXT});
      const TxtTD& text = read.ap.items->front().text;
      EXPECT_FLOAT_EQ(text.item.charSpacing, options != 0 ? c.recording : c.normal);
      EXPECT_EQ(navtest::TextOf(text.text), "Hi");
    }
  }
}

// Object 23 has three paths in 41 bytes of content. With 10 decoded bytes left nothing is drawn,
// with 100 left everything is. With two items left the first two paths are kept. Running out still
// returns PDF_OK, so a short list is the sole sign of it.
TEST_F(AppearanceStreams, BudgetSharedUntilReset) {
  AppearanceBudgetTD& budget = ctx()->interactive.appearanceBudget;
  struct Case {
    int64_t decoded, items;
    size_t expected;
  };
  const Case cases[] = {
      {0, 0, 3},
      {0, kAppearanceItemBudget - 2, 2},           // the budget ends inside the appearance
      {0, kAppearanceItemBudget, 0},
      {kAppearanceDecodedBudget - 10, 0, 0},       // these bytes go past it
      {kAppearanceDecodedBudget - 100, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.decoded << " " << c.items);
    // The read at the end of the previous case spent some of the budget, so both counters are
    // cleared before this case sets its own.
    ResetAppearanceBudget(&budget);
    budget.decodedBytes = c.decoded;
    budget.items = c.items;
    ReadAp read(ctx(), 23, true);
    EXPECT_EQ(read.result, PDF_OK);
    EXPECT_EQ(read.ap.items->size(), c.expected);
  }
  ResetAppearanceBudget(&budget);
  EXPECT_EQ(budget.items, 0);
  EXPECT_EQ(budget.decodedBytes, 0);
}

// Everything of the open page that an appearance could disturb, as text.
std::string PageState(DocContextTD* ctx) {
  // Buffer addresses are printed along with their contents, so a run or path that was copied or
  // reallocated shows up even when its values are equal. Two such strings can be compared just
  // within one open page, since addresses differ between documents.
  std::ostringstream out;
  const PageTD& p = ctx->page;
  out << "seq " << p.sequenceCounter << " bt " << p.textObjectCount << " segs " << p.pageSegmentCount << "\n";
  for (const auto& [number, entry] : p.orderMap) out << number << ":" << entry.kind << "/" << entry.index << " ";
  out << "\nnested " << p.nestedOrderMap.size() << " pattern " << p.patternOrderMap.size() << "\n";
  for (const PageRunTD* run : p.textRuns) {
    TxtTD t;
    // Runs are stored in a compact form, so the text record is assembled first to get at the
    // string, font and origin.
    p.runStore.Assemble(*run, &t);
    out << "run " << static_cast<const void*>(run) << " " << navtest::TextOf(t.text) << " "
        << static_cast<const void*>(t.text.data) << " font " << t.item.fontIndex << " size " << t.item.fontSize
        << " at " << t.item.originX << "," << t.item.originY << "\n";
  }
  for (const GraphicGroupTD& g : p.pathList) {
    out << "path " << static_cast<const void*>(g.segments) << " " << g.segmentCount << " " << g.clipCount << " "
        << g.paintCode;
    for (int32_t i = 0; i < g.segmentCount; ++i) out << " " << g.segments[i].x0 << "," << g.segments[i].y0;
    out << "\n";
  }
  out << "images " << p.images.size() << " cache " << p.imageCache.size() << " matrices " << p.matrixItems.size()
      << "\n";
  const GraphicsStateStackTD& stack = ctx->interp.graphicsStack;
  // Both the index and the number of stored states are printed, so a state left above the current
  // one is noticed too.
  out << "stack " << stack.index << "/" << stack.states.size() << " extra " << stack.extraDepth;
  for (const GraphicsStateTD& s : stack.states)
    out << " [" << s.ctm.a << " " << s.ctm.e << " " << s.ctm.f << " font " << s.fontIndex << " clips "
        << s.clipIndices.size() << "]";
  out << "\ndepth " << ctx->interp.nestingDepth << " page " << ctx->doc.currentPage << " forms "
      << ctx->interp.formPath.size() << " length " << ctx->reading.streamLength << "\n";
  return out.str();
}

// Adds the segment count to each path, so a path that lost or gained segments is caught though the
// sequence of kinds is unchanged.
std::string WalkText(OpenPage& page) {
  std::string out;
  for (const ContentItemTD& item : page.Walk()) {
    out += std::to_string(item.kind);
    if (item.kind == CONTENT_TEXT) out += ":" + navtest::TextOf(item.text.text);
    if (item.kind == CONTENT_PATH) out += ":" + std::to_string(item.path.segmentCount);
    out += " ";
  }
  return out;
}

TEST(AppearancePage, PageUnchangedAfterAppearances) {
  for (uint32_t options : {0u, pagetest::kRecording}) {
    SCOPED_TRACE(options);
    OpenPage plain(AppearanceDocument(), 1, 0, options);
    const std::string expectedWalk = WalkText(plain);

    OpenPage page(AppearanceDocument(), 1, 0, options);
    ASSERT_EQ(page.beginResult, PDF_OK);
    // The page inside a saved state of its own, as between two operators.
    GraphicsStateStackTD& stack = page.ctx()->interp.graphicsStack;
    // States above the current one are dropped first, so that the copy pushed next lands exactly
    // at the index raised below.
    stack.states.resize(static_cast<size_t>(stack.index) + 1);
    stack.states.push_back(stack.states.back());
    stack.index += 1;
    // Values the page content does not produce at this point: if a read reset the state instead of
    // restoring it, the 7 and the 3 would be missing from the second PageState.
    stack.states.back().ctm.e = 7.0f;
    stack.states.back().fontIndex = 3;
    const std::string before = PageState(page.ctx());
    const int64_t segments = page.ctx()->page.pageSegmentCount;
    std::vector<APInfoTD> kept;
    // Between them these three cover text, a path, a clip, an image and scaled text, each of which
    // touches different lists and state.
    for (int32_t object : {20, 22, 27}) {
      ReadAp read(page.ctx(), object, true);
      EXPECT_FALSE(read.ap.items->empty());
      // The copy has an item vector of its own but the same buffers. Emptying the original's
      // vector leaves the ReadAp destructor nothing to free, and kept becomes the owner.
      kept.push_back(read.ap);
      read.ap.items->clear();  // the buffers go with the copy
    }
    // Segments keep counting across the page and its appearances.
    EXPECT_GT(page.ctx()->page.pageSegmentCount, segments);
    // PageState prints this count, and it is meant to grow, so it is set back before the
    // comparison.
    page.ctx()->page.pageSegmentCount = segments;
    EXPECT_EQ(PageState(page.ctx()), before);
    // The extra state is removed before the walk, which would otherwise carry on from the 7 and
    // the font index 3.
    stack.states.pop_back();
    stack.index -= 1;
    EXPECT_EQ(WalkText(page), expectedWalk);

    // The items outlive the page's lists.
    EXPECT_EQ(page.End(), PDF_OK);
    ASSERT_EQ(KindsOf(kept[0]).front(), CONTENT_TEXT);
    EXPECT_EQ(navtest::TextOf(kept[0].items->front().text.text), "Ap");
    // kept[1] is object 22, whose last path is "1 1 m 2 2 l": segment 0 is the move to 1, segment
    // 1 the line to 2. Reading it after page end shows that the segments do not live in the page's
    // storage.
    EXPECT_EQ(kept[1].items->back().path.segments[1].x0, 2.0f);
    for (APInfoTD& ap : kept) FreeAppearanceItems(ap.items);
  }
}

TEST_F(AppearanceStreams, CopiesShareBuffersFreedOnce) {
  ReadAp read(ctx(), 20, true);
  ASSERT_EQ(read.ap.items->size(), 4u);
  // Set to a value other than the 0 a read gives here, so that a copy which dropped the field
  // would be noticed.
  read.ap.offState = 1;
  APInfoTD copied(read.ap);
  APInfoTD assigned;
  assigned = read.ap;
  assigned = assigned;  // self-assignment keeps the items
  for (const APInfoTD* copy : {&copied, &assigned}) {
    EXPECT_EQ(copy->offState, 1);
    EXPECT_EQ(std::vector<float>(copy->bbox, copy->bbox + 4), (std::vector<float>{0, 0, 40, 20}));
    EXPECT_EQ(std::vector<float>(copy->matrix, copy->matrix + 6), (std::vector<float>{1, 0, 0, 1, 5, 6}));
    // The vectors are separate while the buffers inside are shared, so clearing one copy's items
    // leaves the others' lists intact.
    ASSERT_NE(copy->items, read.ap.items);
    ASSERT_EQ(copy->items->size(), 4u);
    const std::vector<ContentItemTD>& a = *read.ap.items;
    const std::vector<ContentItemTD>& b = *copy->items;
    EXPECT_EQ(b[0].text.text.data, a[0].text.text.data);
    EXPECT_EQ(b[1].path.segments, a[1].path.segments);
    EXPECT_EQ(b[2].recordedClip.segments, a[2].recordedClip.segments);
    EXPECT_EQ(b[3].image.data.data, a[3].image.data.data);
    // Rules out that the image pointers above matched merely because both were null.
    EXPECT_NE(a[3].image.data.data, nullptr);
  }
  // Each buffer once: a second release of the same items frees nothing.
  FreeAppearanceItems(read.ap.items);
  // The first release sets the pointers in these items to null, which makes this call and the one
  // in the ReadAp destructor harmless. The copies keep the old addresses, so they must be neither
  // read nor released from here on.
  FreeAppearanceItems(read.ap.items);
  EXPECT_EQ(read.ap.items->front().text.text.data, nullptr);
  FreeAppearanceItems(nullptr);
}

}  // namespace
