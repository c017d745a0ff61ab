// Underline and StrikeOut annotations marking the page's text runs, and the
// order of a page's annotations. The runs are a real page's; the annotation
// records are made here, as the annotation readers would fill them.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_annotation.h>

#include "bytes/byte_buffer.h"
#include "dovrel/document/page_test_util.h"
#include "document/text_decoration.h"
#include "support/pdf_builder.h"

namespace {

// Text in the output encoding the test documents ask for (UTF-16, host order).
std::string Utf16(const std::string& ascii) {
  // Each char is widened to one 16-bit unit, which is right for ASCII only. The result holds raw
  // bytes without a terminator: "Hi" becomes 4 bytes.
  std::u16string units(ascii.begin(), ascii.end());
  return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}

// Each run alone in its text object: "Hello" at size 10, "World" at 13,
// "Turn" turned a quarter, "Hi" at 10.
std::string RunsPage() {
  testkit::PdfBuilder b;
  const testkit::Ref font = testkit::AddStandardFont(b, "Helvetica");
  testkit::PageSpec page;
  // The order of these text objects fixes the run indices kHello to kHi. The matrix 0 1 -1 0 turns
  // the third run a quarter, which gives it a c of -1.
  page.content =
      "BT /F1 10 Tf 1 0 0 1 100 700 Tm (Hello) Tj ET "
      "BT /F1 13 Tf 1 0 0 1 100 600 Tm (World) Tj ET "
      "BT /F1 10 Tf 0 1 -1 0 300 300 Tm (Turn) Tj ET "
      "BT /F1 10 Tf 1 0 0 1 100 500 Tm (Hi) Tj ET";
  page.resources = "<< /Font << /F1 " + font.R() + " >> >>";
  testkit::AddDocument(b, {page});
  return b.Build();
}

// A line of two segments (or one) in the appearance, stroked in a colour.
struct LineTD {
  // The defaults make a full line; TheDeliveredRunCarriesItsDecoration relies on the green of 0.5.
  int segments = 2;
  ColorValueTD color{0.25f, 0.5f, 0.75f, CS_DEVICERGB};
};

// One Underline or StrikeOut annotation and what its record owns.
class MarkupEntry {
 public:
  // Builds the record and lets entry point at it. Tests push a copy of entry into the page's list,
  // and that copy still points at this object's record, so the MarkupEntry has to outlive any use
  // of the list. With withAppearance false the lines are ignored.
  MarkupEntry(int32_t subtype, const std::string& contents, const float rect[4], const std::vector<LineTD>& lines,
              bool withAppearance = true)
      : record_(new MarkupAnnotTD()) {
    entry.subtype = subtype;
    entry.markup = record_.get();
    for (int k = 0; k < 4; ++k) record_->common.rect[k] = rect[k];
    if (!contents.empty()) {
      // The buffer allocated here belongs to the record and is released in the destructor.
      EXPECT_EQ(AppendByteBuffer(&record_->common.contents, contents.data(), static_cast<int32_t>(contents.size())),
                Status::kOk);
    }
    // Leaves common.normal empty, which is how an annotation without an appearance looks. An empty
    // lines argument differs from that: the appearance then exists but holds no paths.
    if (!withAppearance) return;
    record_->common.normal.emplace_back();
    for (const LineTD& line : lines) {
      ContentItemTD item{};
      item.kind = CONTENT_PATH;
      item.path.segmentCount = line.segments;
      // All paths share the one array of two zeroed segments, so LineTD::segments must not go
      // above 2.
      item.path.segments = segments_;
      item.path.paint.strokeColor = line.color;
      record_->common.normal.front().items->push_back(item);
    }
  }
  ~MarkupEntry() { FreeByteBuffer(&record_->common.contents); }
  // The path items point into segments_ of this very object and the destructor frees the contents,
  // so a copy could not stand on its own.
  MarkupEntry(const MarkupEntry&) = delete;
  MarkupEntry& operator=(const MarkupEntry&) = delete;

  AnnotEntryTD entry;

 private:
  std::unique_ptr<MarkupAnnotTD> record_;
  PathSegmentTD segments_[2] = {};
};

// The page begun with the annotation flag; entries added by a test leave
// the page's list before the page ends (their records are the test's).
class DecoratedPage : public ::testing::Test {
 protected:
  // Page 1 of RunsPage is begun here, so each test starts with its text runs in place and
  // unmarked.
  DecoratedPage() : page_(RunsPage(), 1, PAGEOPT_ANNOTATIONS) {}
  ~DecoratedPage() override { ctx()->page.annotations.clear(); }

  DocContextTD* ctx() { return page_.ctx(); }

  // Assembles the run as it stands at the time of the call; a mark made later shows only in a new
  // call. A wrong index fails the test and returns a run that was never filled, instead of reading
  // past the list.
  TxtTD Run(size_t index) {
    TxtTD run;
    EXPECT_LT(index, ctx()->page.textRuns.size());
    if (index < ctx()->page.textRuns.size()) ctx()->page.runStore.Assemble(*ctx()->page.textRuns[index], &run);
    return run;
  }

  // A Rect at the run's origin, `widthOverAdvance` times its advance wide.
  void RectOver(size_t index, float widthOverAdvance, float height, float rect[4]) {
    // The bottom lies 2 below the baseline, so a height of 12 puts the top 10 above it. The width
    // follows the real advance, which lets a case state a ratio without knowing the font's widths:
    // 100/95 makes the run cover 95 % of the Rect.
    const TxtTD run = Run(index);
    rect[0] = run.item.originX;
    rect[1] = run.item.originY - 2.0f;
    rect[2] = rect[0] + run.item.advance * widthOverAdvance;
    rect[3] = rect[1] + height;
  }

  pagetest::OpenPage page_;
};

// Places in page.textRuns, in the order in which RunsPage writes the text.
constexpr size_t kHello = 0, kWorld = 1, kTurn = 2, kHi = 3;

// Checks the ground the other tests stand on. The advance must be positive because RectOver
// multiplies by it, and decoration must be 0 so that a later mark can only come from the
// annotations.
TEST_F(DecoratedPage, TheFourRunsStandInTextObjects) {
  ASSERT_EQ(ctx()->page.textRuns.size(), 4u);
  const char* texts[] = {"Hello", "World", "Turn", "Hi"};
  for (size_t i = 0; i < 4; ++i) {
    const TxtTD run = Run(i);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(run.text.data), static_cast<size_t>(run.text.length)),
              Utf16(texts[i]));
    EXPECT_EQ(run.trailingWord, 1);
    EXPECT_GT(run.item.advance, 0.0f);
    EXPECT_EQ(run.item.decoration, 0);
  }
}

// One annotation laid over one run. In decoration, 1 stands for an underline and 2 for a
// strike-out.
struct MarkCaseTD {
  const char* name;
  int32_t subtype;
  size_t run;
  const char* contents;
  float widthOverAdvance;  // the Rect's width over the run's advance
  float height;
  std::vector<LineTD> lines;
  bool withAppearance;
  uint8_t decoration;      // what the run gets; 0 not marked
};

TEST_F(DecoratedPage, MarksTheRunThatAnUnderlineOrStrikeOutCovers) {
  // dot has a single segment and so does not count as a line. Alone it marks nothing; followed by
  // blue, the run is marked in blue.
  const LineTD red{2, {1.0f, 0.0f, 0.0f, CS_DEVICERGB}};
  const LineTD blue{2, {0.0f, 0.0f, 1.0f, CS_DEVICERGB}};
  const LineTD dot{1, {0.0f, 1.0f, 0.0f, CS_DEVICERGB}};
  // The width cases close in on a limit: a run filling 89 % of the Rect is not marked, one filling
  // 91 % is. For height, size 13 fails under 12 and passes under 13, while the turned run passes
  // under a height of 1. The text has to match as a whole: "Hi" is refused for "Hello" and also
  // for "Him", although it is a prefix of that.
  const MarkCaseTD cases[] = {
      {"95 wide under 100 x 12", ANNOT_UNDERLINE, kHello, "Hello", 100.0f / 95.0f, 12.0f, {red}, true, 1},
      {"strike-out", ANNOT_STRIKEOUT, kHello, "Hello", 100.0f / 95.0f, 12.0f, {red}, true, 2},
      {"89 wide under 100", ANNOT_UNDERLINE, kHello, "Hello", 100.0f / 89.0f, 12.0f, {red}, true, 0},
      {"91 wide under 100", ANNOT_UNDERLINE, kHello, "Hello", 100.0f / 91.0f, 12.0f, {red}, true, 1},
      {"size 13 under 12 high", ANNOT_UNDERLINE, kWorld, "World", 1.0f, 12.0f, {red}, true, 0},
      {"size 13 under 13 high", ANNOT_UNDERLINE, kWorld, "World", 1.0f, 13.0f, {red}, true, 1},
      {"turned a quarter: c = -1", ANNOT_UNDERLINE, kTurn, "Turn", 1.0f, 1.0f, {red}, true, 1},
      {"no Contents", ANNOT_UNDERLINE, kHello, "", 1.0f, 12.0f, {red}, true, 0},
      {"no appearance", ANNOT_UNDERLINE, kHello, "Hello", 1.0f, 12.0f, {red}, false, 0},
      {"single-segment paths", ANNOT_UNDERLINE, kHello, "Hello", 1.0f, 12.0f, {dot, dot}, true, 0},
      {"a dot, then a line", ANNOT_UNDERLINE, kHello, "Hello", 1.0f, 12.0f, {dot, blue}, true, 1},
      {"only the first character shared", ANNOT_UNDERLINE, kHi, "Hello", 1.0f, 12.0f, {red}, true, 0},
      {"the run's text a prefix of Contents", ANNOT_UNDERLINE, kHi, "Him", 1.0f, 12.0f, {red}, true, 0},
      {"another subtype", ANNOT_HIGHLIGHT, kHello, "Hello", 1.0f, 12.0f, {red}, true, 0},
  };
  ASSERT_EQ(ctx()->page.textRuns.size(), 4u);
  for (const MarkCaseTD& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case on a page begun afresh: marks stay on the runs.
    ASSERT_EQ(page_.Begin(1, PAGEOPT_ANNOTATIONS), PDF_OK);
    // Taken after Begin and before the marking, so it shows the look of the run on this very page.
    const TxtTD before = Run(c.run);
    float rect[4];
    RectOver(c.run, c.widthOverAdvance, c.height, rect);
    MarkupEntry markup(c.subtype, c.contents[0] != '\0' ? Utf16(c.contents) : std::string(), rect, c.lines,
                       c.withAppearance);
    ctx()->page.annotations.push_back(markup.entry);
    ASSERT_EQ(MarkDecoratedText(&ctx()->page), Status::kOk);
    // The list must let go of the entry before markup is destroyed at the end of this round.
    ctx()->page.annotations.clear();
    for (size_t i = 0; i < ctx()->page.textRuns.size(); ++i) {
      const TxtTD run = Run(i);
      // Runs other than the one aimed at must stay clean in every case, and so must the target
      // itself where 0 is expected.
      if (i != c.run || c.decoration == 0) {
        EXPECT_EQ(run.item.decoration, 0) << "run " << i;
        continue;
      }
      EXPECT_EQ(run.item.decoration, c.decoration);
      // The colour comes from the last line of the case, which for a dot followed by a line is the
      // line.
      const ColorValueTD& line = c.lines.back().color;
      EXPECT_EQ(run.item.decorationColor.red, line.red);
      EXPECT_EQ(run.item.decorationColor.green, line.green);
      EXPECT_EQ(run.item.decorationColor.blue, line.blue);
      // The rest of the run's look stays.
      EXPECT_EQ(std::memcmp(run.item.baseFontName, before.item.baseFontName, sizeof run.item.baseFontName), 0);
      EXPECT_EQ(run.item.fillColor.red, before.item.fillColor.red);
      EXPECT_EQ(run.item.fontSize, before.item.fontSize);
    }
  }
}

TEST_F(DecoratedPage, MarksAddUpAndTheLastLineGivesTheColour) {
  float rect[4];
  RectOver(kHello, 1.0f, 12.0f, rect);
  MarkupEntry under(ANNOT_UNDERLINE, Utf16("Hello"), rect, {LineTD{2, {1.0f, 0.0f, 0.0f, CS_DEVICERGB}}});
  MarkupEntry strike(ANNOT_STRIKEOUT, Utf16("Hello"), rect, {LineTD{2, {0.0f, 0.0f, 1.0f, CS_DEVICERGB}}});
  // The order of these two decides the colour: the strike-out comes second, so its blue replaces
  // the red. The marks themselves combine, 1 and 2 giving 3.
  ctx()->page.annotations.push_back(under.entry);
  ctx()->page.annotations.push_back(strike.entry);
  ASSERT_EQ(MarkDecoratedText(&ctx()->page), Status::kOk);
  const TxtTD run = Run(kHello);
  EXPECT_EQ(run.item.decoration, 3);
  EXPECT_EQ(run.item.decorationColor.blue, 1.0f);
  EXPECT_EQ(run.item.decorationColor.red, 0.0f);
  EXPECT_EQ(Run(kHi).item.decoration, 0);
}

// The mark is what the page hands out.
TEST_F(DecoratedPage, TheDeliveredRunCarriesItsDecoration) {
  float rect[4];
  RectOver(kHi, 1.0f, 12.0f, rect);
  MarkupEntry markup(ANNOT_UNDERLINE, Utf16("Hi"), rect, {LineTD{}});
  ctx()->page.annotations.push_back(markup.entry);
  ASSERT_EQ(MarkDecoratedText(&ctx()->page), Status::kOk);
  // The marks already sit on the runs, so the made entry can go before the walk, which then does
  // not deliver it as an annotation.
  ctx()->page.annotations.clear();
  int decorated = 0;
  for (const ContentItemTD& item : page_.Walk()) {
    if (item.kind != CONTENT_TEXT) continue;
    // "Hi" is two UTF-16 units, hence 4 bytes. The length is tested first so that memcmp reads no
    // further than the run's text.
    const bool hi = item.text.text.length == 4 &&
                    std::memcmp(item.text.text.data, Utf16("Hi").data(), 4) == 0;
    EXPECT_EQ(item.text.item.decoration, hi ? 1 : 0);
    if (hi) {
      ++decorated;
      EXPECT_EQ(item.text.item.decorationColor.green, 0.5f);
    }
  }
  // Without this count the loop would also pass if the "Hi" run were never delivered.
  EXPECT_EQ(decorated, 1);
}

TEST_F(DecoratedPage, OneLineMarksTheRunsItCovers) {
  float rect[4];
  RectOver(kHello, 1.0f, 12.0f, rect);
  // No lines are given, because this test passes the line to MarkRunsForLine itself; the record
  // supplies the Rect and the Contents.
  MarkupEntry markup(ANNOT_UNDERLINE, Utf16("Hello"), rect, {});
  GraphicGroupTD line;
  line.segmentCount = 2;
  line.paint.strokeColor = ColorValueTD{0.0f, 1.0f, 0.0f, CS_DEVICERGB};
  const MarkupAnnotTD& record = *markup.entry.markup;
  // The codes run opposite to the decoration values: code 1 sets 2, the strike-out, and code 2
  // adds 1, the underline, which gives 3. Code 3 leaves the run alone.
  MarkRunsForLine(&ctx()->page, record, 3, line);  // no such code
  EXPECT_EQ(Run(kHello).item.decoration, 0);
  MarkRunsForLine(&ctx()->page, record, 1, line);
  EXPECT_EQ(Run(kHello).item.decoration, 2);
  MarkRunsForLine(&ctx()->page, record, 2, line);
  EXPECT_EQ(Run(kHello).item.decoration, 3);
  EXPECT_EQ(Run(kHello).item.decorationColor.green, 1.0f);
  EXPECT_EQ(Run(kWorld).item.decoration, 0);
}

// ---- order ----

struct KeyTD {
  // The top comes first, as in the sort, although a rect holds the left edge at index 0 and the
  // top at index 3.
  float top;
  float left;
};

// Entries with Link records holding those keys; `withoutRecord` entries
// (Popups) after them.
class AnnotList {
 public:
  // Object numbers record where an entry came from: the keys get 1 to n in their given order, the
  // entries without record n + 1 onwards. Objects() after a sort thus tells which key went where.
  explicit AnnotList(const std::vector<KeyTD>& keys, size_t withoutRecord = 0) {
    records_.reserve(keys.size());
    for (const KeyTD& key : keys) {
      records_.push_back(std::make_unique<LinkAnnotTD>());
      LinkAnnotTD& link = *records_.back();
      link.common.rect[0] = key.left;
      link.common.rect[1] = key.top - 10.0f;
      link.common.rect[2] = key.left + 10.0f;
      link.common.rect[3] = key.top;
      AnnotEntryTD entry;
      entry.subtype = ANNOT_LINK;
      entry.objectNumber = static_cast<int32_t>(list.size()) + 1;
      // The record lives on the heap behind a unique_ptr, so this pointer stays good however the
      // two vectors move their elements.
      entry.link = &link;
      list.push_back(entry);
    }
    for (size_t k = 0; k < withoutRecord; ++k) {
      AnnotEntryTD entry;
      entry.subtype = ANNOT_POPUP;
      entry.objectNumber = static_cast<int32_t>(list.size()) + 1;
      // Inserted at the front, in their own order: with two keys and one Popup the list starts as
      // 3, 1, 2.
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(k), entry);
    }
  }
  // The bounds are inclusive, so the last one is size - 1.
  void Sort() { SortAnnotations(&list, 0, static_cast<int32_t>(list.size()) - 1); }
  std::vector<int32_t> Objects() const {
    std::vector<int32_t> numbers;
    for (const AnnotEntryTD& e : list) numbers.push_back(e.objectNumber);
    return numbers;
  }

  std::vector<AnnotEntryTD> list;

 private:
  std::vector<std::unique_ptr<LinkAnnotTD>> records_;
};

TEST(AnnotationOrder, SortKeyIsTheRectsLeftAndTopEdges) {
  AnnotList one({{700.0f, 300.0f}}, 1);
  // Four different values show which places are written: the call replaces indices 0 and 3 and
  // leaves -2 and -3 where they were.
  float rect[4] = {-1.0f, -2.0f, -3.0f, -4.0f};
  GetAnnotSortRect(one.list[1], rect);
  EXPECT_EQ(rect[0], 300.0f);
  EXPECT_EQ(rect[1], -2.0f);
  EXPECT_EQ(rect[2], -3.0f);
  EXPECT_EQ(rect[3], 700.0f);
  float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  GetAnnotSortRect(one.list[0], none);  // the Popup: no record
  for (float v : none) EXPECT_EQ(v, 0.0f);
}

TEST(AnnotationOrder, TopToBottomThenLeftToRight) {
  struct CaseTD {
    const char* name;
    std::vector<KeyTD> keys;
    size_t withoutRecord;
    std::vector<int32_t> objects;  // after the sort
  };
  // In the first case entries 1 and 3 share the top 700, so the smaller left edge, 100 against
  // 300, puts 3 first; entry 2 at 500 comes last.
  const CaseTD cases[] = {
      {"three entries", {{700, 300}, {500, 50}, {700, 100}}, 0, {3, 1, 2}},
      // The Popup (3) comes first in the list and last after the sort.
      {"an entry without record", {{700, 300}, {500, 50}}, 1, {1, 2, 3}},
      {"already in order", {{800, 10}, {700, 10}, {600, 10}}, 0, {1, 2, 3}},
      {"bottom to top", {{100, 0}, {200, 0}, {300, 0}, {400, 0}}, 0, {4, 3, 2, 1}},
  };
  for (const CaseTD& c : cases) {
    SCOPED_TRACE(c.name);
    AnnotList annots(c.keys, c.withoutRecord);
    annots.Sort();
    EXPECT_EQ(annots.Objects(), c.objects);
  }
}

// A bound outside the list, or a range of one entry, leaves it as it was.
TEST(AnnotationOrder, BoundsOutsideTheListChangeNothing) {
  // The keys stand bottom to top, so a range wrongly accepted would change the order and be
  // noticed.
  AnnotList annots({{100, 0}, {200, 0}, {300, 0}});
  const std::pair<int32_t, int32_t> ranges[] = {{-1, 2}, {0, 3}, {2, 2}, {2, 0}, {0, INT32_MAX}};
  for (const auto& [first, last] : ranges) {
    SortAnnotations(&annots.list, first, last);
    EXPECT_EQ(annots.Objects(), (std::vector<int32_t>{1, 2, 3}));
  }
  SortAnnotations(nullptr, 0, 2);
  // The tops 200 and 300 change places while the lowest entry, outside the range, stays first.
  SortAnnotations(&annots.list, 1, 2);  // a part of the list
  EXPECT_EQ(annots.Objects(), (std::vector<int32_t>{1, 3, 2}));
}

// Any float keys, NaN and infinities among them: every entry stays, once.
TEST(AnnotationOrder, AnyFloatKeysKeepEveryEntry) {
  // A NaN compares false with everything, so these keys have no proper order. The test therefore
  // asks nothing about the order, only about the entries.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<KeyTD> keys;
  for (int i = 0; i < 1000; ++i) {
    const float pick[] = {nan, inf, -inf, static_cast<float>(i % 7), -0.0f, 0.0f, nan};
    // The top steps through pick with i and the left edge with i / 7, so any 49 rounds in a row
    // that start at a multiple of 7 meet every pairing of the places in pick.
    keys.push_back({pick[i % 7], pick[(i / 7) % 7]});
  }
  AnnotList annots(keys, 3);
  annots.Sort();
  std::vector<int32_t> objects = annots.Objects();
  std::sort(objects.begin(), objects.end());
  // With the numbers sorted, place k must hold k + 1; an entry present twice would break that run.
  for (size_t k = 0; k < objects.size(); ++k) EXPECT_EQ(objects[k], static_cast<int32_t>(k) + 1);
}

// Large lists: equal keys, and keys in a scattered order, which come out
// top to bottom.
TEST(AnnotationOrder, LargeListsSort) {
  const size_t count = 100000;
  std::vector<AnnotEntryTD> equal(count);
  // All 100000 entries point at this one record, so every comparison is a tie, a hard case for a
  // sort that splits by a pivot.
  LinkAnnotTD shared;
  shared.common.rect[3] = 500.0f;
  for (AnnotEntryTD& e : equal) {
    e.subtype = ANNOT_LINK;
    e.link = &shared;
  }
  SortAnnotations(&equal, 0, static_cast<int32_t>(count) - 1);
  EXPECT_EQ(equal.size(), count);

  std::vector<KeyTD> keys;
  // 20011 is prime and larger than the count, so the remainders are all different: the keys have
  // no ties and jump about, starting 0, 7919, 15838, 3746.
  for (size_t k = 0; k < 20000; ++k) keys.push_back({static_cast<float>((k * 7919) % 20011), 0.0f});
  AnnotList scattered(keys);
  scattered.Sort();
  for (size_t k = 1; k < scattered.list.size(); ++k) {
    ASSERT_GE(scattered.list[k - 1].link->common.rect[3], scattered.list[k].link->common.rect[3]) << k;
  }
}

}  // namespace
