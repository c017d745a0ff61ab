// Outlines through the four outline exports: reading order, parents and
// children, titles, colours, open flags, destinations and item actions, on
// one small document whose page 3 is object 5.

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "navigation_test_util.h"

namespace {

using doctest::OpenedDoc;
using navtest::OwnedItem;

// Outlines 10 with items 11 to 15: 11 has children 14 and 15; 13's Next
// loops back to 11; 13 has two titles; 14 names a destination whose name
// holds an escaped parenthesis; 13's action is a GoToR whose Next is an
// array object of two Hide actions, the second naming the first action again.
std::string OutlineDocument() {
  testkit::PdfBuilder b;
  // The doubled backslashes reach the file as single ones, so the name tree spells the key
  // chap\(1\) in escaped form. Item 14 uses the same spelling, and the key leads to object 30.
  navtest::AddThreePages(b, "/Outlines 10 0 R /Names << /Dests << /Names [(chap\\(1\\)) 30 0 R] >> >>");
  // The export counts five items in this document, so this /Count of 3 is not the figure it
  // reports.
  b.Object(10, "<< /Type /Outlines /First 11 0 R /Last 13 0 R /Count 3 >>");
  // The positive /Count makes this the one item expected to be open. The four /FitR numbers are
  // left, bottom, right and top, in that order.
  b.Object(11, "<< /Title (One) /Parent 10 0 R /Next 12 0 R /First 14 0 R /Last 15 0 R /Count 2 "
               "/Dest [5 0 R /FitR 10 20 300 400] /C [1 0 0] /F 2 >>");
  // The hex string is a byte-order mark followed by 0054 0077 006F, which is "Two" in big-endian
  // UTF-16. The negative /Count must give open 0, although the item has no children at all.
  b.Object(12, "<< /Title <FEFF00540077006F> /Parent 10 0 R /Prev 11 0 R /Next 13 0 R /Count -3 "
               "/Dest [5 0 R /XYZ null 700 0] >>");
  b.Object(13, "<< /Title (Second title) /Title (Three) /Parent 10 0 R /Prev 12 0 R /Next 11 0 R /A 20 0 R >>");
  b.Object(14, "<< /Title (Child A) /Parent 11 0 R /Next 15 0 R /Dest (chap\\(1\\)) >>");
  // The page is given as the plain number 2 instead of a reference to a page object, which
  // ColourStyleAndDestinations expects to be refused.
  b.Object(15, "<< /Title (Child B) /Parent 11 0 R /Prev 14 0 R /Dest [2 /Fit] >>");
  b.Object(20, "<< /S /GoToR /F (/D/docs/x.pdf) /D [0 /Fit] /NewWindow true /Next 21 0 R >>");
  b.Object(21, "[22 0 R 23 0 R]");
  b.Object(22, "<< /S /Hide /T (f1) /H false >>");
  // There is no /H here, so this action shows the default, while object 22 sets it to false. /Next
  // leads back to object 20 and would make the chain endless if it were followed.
  b.Object(23, "<< /S /Hide /T (f2) /Next 20 0 R >>");
  b.Object(30, "[4 0 R /FitH 500]");
  return b.Build();
}

// Opens the outline document with the navigation option and begins it before each test. A failed
// assertion in SetUp keeps the test body from running on a document that did not open.
class OutlineExports : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(doc.Opened());
    ASSERT_EQ(doc.Begin(""), 0);
  }
  // GoogleTest builds a new fixture object for each test, so every test gets its own document.
  // That matters because the count export changes the outline list, and the change must not carry
  // over into the next test.
  OpenedDoc doc{OutlineDocument(), OPENOPT_NAVIGATION};
};

// The first count call removes the root record from the list. The second call shows that the
// removal happens once: dropping the front record again would lose item 11 and give 4.
TEST_F(OutlineExports, CountDropsOnlyTheRootPlaceholder) {
  int count = -1;
  EXPECT_EQ(Pdf_GetOutlineCount(doc.handle, &count), 0);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(Pdf_GetOutlineCount(doc.handle, &count), 0);  // asked again: still five
  EXPECT_EQ(count, 5);
}

TEST_F(OutlineExports, ItemsInReadingOrderWithParentsAndChildren) {
  // Before the count export, the list starts with the root placeholder.
  OwnedItem root;
  // This call has to come before Pdf_GetOutlineCount. After the count, the root is gone and the
  // first record would be item 11.
  ASSERT_EQ(Pdf_GetOutlines(doc.handle, &root.item), 0);
  EXPECT_EQ(root.item.id, 10);
  EXPECT_EQ(root.item.parent, -1);
  EXPECT_EQ(root.item.title, nullptr);
  // Item 13's /Next leads back to 11, yet 11 is listed once: the sibling walk ends at an item it
  // has already seen.
  EXPECT_EQ(root.Children(), (std::vector<int32_t>{11, 12, 13}));

  int count = 0;
  ASSERT_EQ(Pdf_GetOutlineCount(doc.handle, &count), 0);
  struct Row {
    int32_t id;
    const char* title;
    int32_t parent;
    std::vector<int32_t> children;
    int32_t open;
  };
  // Reading order is depth first: 11, then its children 14 and 15, then 12 and 13. The parent of
  // the top items is still 10, although the root's own record has left the list by now.
  const Row rows[] = {
      {11, "One", 10, {14, 15}, 1},        {14, "Child A", 11, {}, 0}, {15, "Child B", 11, {}, 0},
      {12, "\xFE\xFFTwo", 10, {}, 0}, {13, "Three", 10, {}, 0},
  };
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    OwnedItem item;
    ASSERT_EQ(Pdf_GetOutline(doc.handle, &item.item, i), 0);
    EXPECT_EQ(item.item.id, rows[i].id);
    EXPECT_EQ(item.item.parent, rows[i].parent);
    EXPECT_EQ(item.Children(), rows[i].children);
    EXPECT_EQ(item.item.open, rows[i].open);
    // Item 12's title is not compared with its row here. TitleOfUtf16TextAndLastOfTwoTitles checks
    // that text by searching for "Two" in it.
    if (rows[i].id != 12) {
      EXPECT_EQ(item.Title(), rows[i].title);
    }
  }
}

TEST_F(OutlineExports, TitleOfUtf16TextAndLastOfTwoTitles) {
  OwnedItem two, three;
  // Pdf_GetOutlineContent looks an item up by its object number, while Pdf_GetOutline takes a
  // position in the list. Here 12 is the object, not the thirteenth record.
  ASSERT_EQ(Pdf_GetOutlineContent(doc.handle, &two.item, 12), 0);
  // A title with a byte-order mark comes out as the same text.
  EXPECT_NE(two.Title().find("Two"), std::string::npos) << two.Title();
  ASSERT_EQ(Pdf_GetOutlineContent(doc.handle, &three.item, 13), 0);
  // Of two /Title entries in one dictionary the later one wins, so "Second title" must not appear.
  EXPECT_EQ(three.Title(), "Three");
  // "Three" has five letters and the length is 10, two for each letter, so titleLength must not be
  // taken for a number of characters.
  EXPECT_EQ(three.item.titleLength, 10);
}

TEST_F(OutlineExports, ColourStyleAndDestinations) {
  OwnedItem one, two, a, b;
  ASSERT_EQ(Pdf_GetOutlineContent(doc.handle, &one.item, 11), 0);
  EXPECT_EQ(one.item.colour.red, 1.0f);
  EXPECT_EQ(one.item.colour.green, 0.0f);
  EXPECT_EQ(one.item.colour.blue, 0.0f);
  // The three numbers of /C fill red, green and blue only. The family and the component count stay
  // at zero.
  EXPECT_EQ(one.item.colour.family, 0);
  EXPECT_EQ(one.item.colour.componentCount, 0);
  EXPECT_EQ(one.item.styleFlags, 2);
  // The fit codes seen in these tests are 1 for /XYZ, 2 for /Fit, 3 for /FitH and 5 for /FitR.
  // Pages count from one, so a reference to object 5, the third page, gives 3.
  const DestinationTD& fitR = one.item.destination;
  EXPECT_EQ(fitR.fitType, 5);
  EXPECT_EQ(fitR.page, 3);
  EXPECT_EQ(fitR.left, 10.0f);
  EXPECT_EQ(fitR.bottom, 20.0f);
  EXPECT_EQ(fitR.right, 300.0f);
  EXPECT_EQ(fitR.top, 400.0f);

  ASSERT_EQ(Pdf_GetOutlineContent(doc.handle, &two.item, 12), 0);
  const DestinationTD& xyz = two.item.destination;
  EXPECT_EQ(xyz.fitType, 1);
  EXPECT_EQ(xyz.page, 3);
  // The null in [5 0 R /XYZ null 700 0] comes out as 0, so a caller cannot tell an omitted left
  // edge from a left edge of zero.
  EXPECT_EQ(xyz.left, 0.0f);
  EXPECT_EQ(xyz.top, 700.0f);
  EXPECT_EQ(xyz.zoom, 0.0f);

  // A named destination whose name holds escaped parentheses.
  ASSERT_EQ(Pdf_GetOutlineContent(doc.handle, &a.item, 14), 0);
  // The name leads through the tree to object 30, [4 0 R /FitH 500]. Object 4 is the second page,
  // and the one number of /FitH is the top edge.
  EXPECT_EQ(a.item.destination.page, 2);
  EXPECT_EQ(a.item.destination.fitType, 3);
  EXPECT_EQ(a.item.destination.top, 500.0f);

  // A page number in place of a page reference: nothing of it is taken.
  ASSERT_EQ(Pdf_GetOutlineContent(doc.handle, &b.item, 15), 0);
  // /Fit would have given 2, so the 1 here is the value the record has when no destination was
  // accepted. Page 0 is no real page, because pages count from one.
  EXPECT_EQ(b.item.destination.fitType, 1);
  EXPECT_EQ(b.item.destination.page, 0);
}

TEST_F(OutlineExports, ItemActionWithItsNextChain) {
  OwnedItem three;
  ASSERT_EQ(Pdf_GetOutlineContent(doc.handle, &three.item, 13), 0);
  // A reference into the record held by three, so three has to stay alive and unchanged for as
  // long as goToR is used.
  const ActionTD& goToR = three.item.action;
  EXPECT_EQ(goToR.type, ACTION_GOTOR);
  EXPECT_EQ(goToR.newWindow, 1);
  // The file writes the path as /D/docs/x.pdf. The leading /D/ comes out as the drive D:/ and the
  // rest is kept as it stands.
  EXPECT_EQ(navtest::TextOf(goToR.text), "D:/docs/x.pdf");
  EXPECT_EQ(goToR.destination.fitType, 1);  // a remote page number
  // /Next names object 21, an array, and its two elements become two direct entries of next. The
  // array itself adds no level in between.
  ASSERT_EQ(goToR.next.size(), 2u);
  EXPECT_EQ(goToR.next[0].type, ACTION_HIDE);
  EXPECT_EQ(goToR.next[0].hide, 0);
  EXPECT_EQ(goToR.next[1].type, ACTION_HIDE);
  // Object 23 has no /H, and a missing /H means hide. Object 22, with /H false, gives 0.
  EXPECT_EQ(goToR.next[1].hide, 1);
  EXPECT_TRUE(goToR.next[1].next.empty());  // names the first action again
  // The copy shares the document's text buffer.
  OwnedItem again;
  ASSERT_EQ(Pdf_GetOutlineContent(doc.handle, &again.item, 13), 0);
  EXPECT_EQ(again.item.action.text.data, goToR.text.data);
}

TEST_F(OutlineExports, LookupsThatFindNothing) {
  OwnedItem item;
  item.item.id = 77;
  // An object number that belongs to no item still returns 0 and leaves the record as it was. The
  // 77 set beforehand is how the test, or a caller, can tell that nothing was found.
  EXPECT_EQ(Pdf_GetOutlineContent(doc.handle, &item.item, 999), 0);
  EXPECT_EQ(item.item.id, 77);
  int count = 0;
  ASSERT_EQ(Pdf_GetOutlineCount(doc.handle, &count), 0);
  // With the root dropped the valid positions are 0 to 4, so 5 is the first one past the end.
  // Unlike an unknown object number, a bad position is reported as an error.
  EXPECT_EQ(Pdf_GetOutline(doc.handle, &item.item, 5), 0xFFFF);
  EXPECT_EQ(Pdf_GetOutline(doc.handle, &item.item, -1), 0xFFFF);
  EXPECT_EQ(item.item.id, 77);
  // Reusing a record releases what it held.
  ASSERT_EQ(Pdf_GetOutline(doc.handle, &item.item, 0), 0);
  // Position 1 is item 14, the first child of 11. Its title must replace "One", which the call
  // before left in the same record.
  ASSERT_EQ(Pdf_GetOutline(doc.handle, &item.item, 1), 0);
  EXPECT_EQ(item.Title(), "Child A");
}

TEST(OutlineExportsNoDocument, NullHandlesAndEmptyLists) {
  OutlineItemTD item;
  int count = 0;
  // Each of the four exports must refuse a null handle with the same code, 5001.
  EXPECT_EQ(Pdf_GetOutlineCount(nullptr, &count), 5001);
  EXPECT_EQ(Pdf_GetOutline(nullptr, &item, 0), 5001);
  EXPECT_EQ(Pdf_GetOutlines(nullptr, &item), 5001);
  EXPECT_EQ(Pdf_GetOutlineContent(nullptr, &item, 1), 5001);

  testkit::PdfBuilder b;
  navtest::AddThreePages(b, "/Outlines 10 0 R");
  b.Object(10, "<< /Type /Outlines /First 11 0 R /Last 11 0 R >>");
  b.Object(11, "<< /Title (Only) /Parent 10 0 R >>");
  // Without the navigation option nothing is read.
  OpenedDoc plain(b.Build(), 0);
  ASSERT_EQ(plain.Begin(""), 0);
  EXPECT_EQ(Pdf_GetOutlineCount(plain.handle, &count), 0);
  EXPECT_EQ(count, 0);
  item.id = 5;
  // Position 0 of a list that was never read returns 0 and not 0xFFFF, and the record keeps its id
  // of 5.
  EXPECT_EQ(Pdf_GetOutline(plain.handle, &item, 0), 0);
  EXPECT_EQ(item.id, 5);
}

// Damaged outlines: loops, items that cannot be read, long flat lists.
TEST(OutlineDamage, ItemsReadOnceWhateverTheirLinks) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> objects;
    std::vector<int32_t> ids;  // read, in order
  };
  // The ring shows the order in which links are followed. From 11 the walk takes /Prev to 13
  // before /Next, so the result is 11, 13, 12. In the last case object 98 does not exist, so 12 is
  // dropped, and 13, which only 12 leads to, is not listed either.
  const Case cases[] = {
      {"next loops to itself",
       {{11, "<< /Title (a) /Parent 10 0 R /Next 11 0 R >>"}},
       {11}},
      {"prev and next form a ring",
       {{11, "<< /Parent 10 0 R /Next 12 0 R /Prev 13 0 R >>"},
        {12, "<< /Parent 10 0 R /Next 13 0 R /Prev 11 0 R >>"},
        {13, "<< /Parent 10 0 R /Next 11 0 R /Prev 12 0 R >>"}},
       {11, 13, 12}},
      {"a child names its parent as first",
       {{11, "<< /Parent 10 0 R /First 12 0 R >>"}, {12, "<< /Parent 11 0 R /First 11 0 R /Next 12 0 R >>"}},
       {11, 12}},
      {"a missing neighbour is passed over",
       {{11, "<< /Parent 10 0 R /Next 99 0 R /First 12 0 R >>"}, {12, "<< /Parent 11 0 R >>"}},
       {11, 12}},
      {"an item whose action cannot be reached is dropped, not read again",
       {{11, "<< /Parent 10 0 R /Next 12 0 R >>"},
        {12, "<< /Parent 10 0 R /A 98 0 R /Prev 11 0 R /Next 13 0 R >>"},
        {13, "<< /Parent 10 0 R /Prev 12 0 R >>"}},
       {11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::PdfBuilder b;
    navtest::AddThreePages(b, "/Outlines 10 0 R");
    // Both /First and /Last name 11, so any other item can be reached only through the links the
    // case gives it.
    b.Object(10, "<< /Type /Outlines /First 11 0 R /Last 11 0 R >>");
    for (const auto& [num, body] : c.objects) b.Object(num, body);
    OpenedDoc doc(b.Build(), OPENOPT_NAVIGATION);
    ASSERT_EQ(doc.Begin(""), 0);
    int count = 0;
    // Asking for the count first also removes the root record, so the ids collected below are
    // those of real items only.
    ASSERT_EQ(Pdf_GetOutlineCount(doc.handle, &count), 0);
    std::vector<int32_t> ids;
    for (int i = 0; i < count; ++i) {
      OwnedItem item;
      ASSERT_EQ(Pdf_GetOutline(doc.handle, &item.item, i), 0);
      ids.push_back(item.item.id);
    }
    EXPECT_EQ(ids, c.ids);
  }
}

// An outline large enough that the walk's tables grow several times, with
// object numbers that share their low bits: order, parents and children hold.
TEST(OutlineDamage, ManyItemsWithSpreadNumbersKeepTheirLinks) {
  constexpr int kTop = 30, kKids = 9, kSpacing = 64;
  testkit::PdfBuilder b;
  navtest::AddThreePages(b, "/Outlines 10 0 R");
  // The numbers run from num(0, 0) = 64 through num(1, 0) = 704 to num(29, 9) = 19200. All are
  // multiples of 64, so their low six bits are zero, and none meets the small object numbers used
  // above.
  auto num = [](int top, int kid) { return 64 + (top * (kKids + 1) + kid) * kSpacing; };  // kid 0: the top item
  b.Object(10, "<< /Type /Outlines /First " + std::to_string(num(0, 0)) + " 0 R /Last " +
                   std::to_string(num(kTop - 1, 0)) + " 0 R >>");
  for (int t = 0; t < kTop; ++t) {
    std::string top = "<< /Parent 10 0 R /First " + std::to_string(num(t, 1)) + " 0 R /Last " +
                      std::to_string(num(t, kKids)) + " 0 R";
    // The first item of a level gets no /Prev and the last no /Next, so the chains end cleanly and
    // the test is about size, not damage.
    if (t + 1 < kTop) top += " /Next " + std::to_string(num(t + 1, 0)) + " 0 R";
    if (t > 0) top += " /Prev " + std::to_string(num(t - 1, 0)) + " 0 R";
    b.Object(num(t, 0), top + " >>");
    for (int k = 1; k <= kKids; ++k) {
      std::string kid = "<< /Parent " + std::to_string(num(t, 0)) + " 0 R";
      if (k < kKids) kid += " /Next " + std::to_string(num(t, k + 1)) + " 0 R";
      if (k > 1) kid += " /Prev " + std::to_string(num(t, k - 1)) + " 0 R";
      b.Object(num(t, k), kid + " >>");
    }
  }
  OpenedDoc doc(b.Build(), OPENOPT_NAVIGATION);
  ASSERT_EQ(doc.Begin(""), 0);
  int count = 0;
  ASSERT_EQ(Pdf_GetOutlineCount(doc.handle, &count), 0);
  // 30 top items with 9 children each, and the top items themselves, make 300. This has to be an
  // assertion, because the loops below ask for every position up to that number.
  ASSERT_EQ(count, kTop * (kKids + 1));
  int index = 0;
  for (int t = 0; t < kTop; ++t) {
    // Position t * 10 + k holds kid k of top item t: each top item comes directly before its nine
    // children.
    for (int k = 0; k <= kKids; ++k, ++index) {
      SCOPED_TRACE(index);
      OwnedItem item;
      ASSERT_EQ(Pdf_GetOutline(doc.handle, &item.item, index), 0);
      ASSERT_EQ(item.item.id, num(t, k));
      EXPECT_EQ(item.item.parent, k == 0 ? 10 : num(t, 0));
      std::vector<int32_t> kids;
      // The k == 0 in the loop condition leaves the expected list empty for a child, which has no
      // children of its own.
      for (int j = 1; k == 0 && j <= kKids; ++j) kids.push_back(num(t, j));
      EXPECT_EQ(item.Children(), kids);
    }
  }
}

}  // namespace

namespace {

// qpdf-made encrypted copies (RC4, and AES-256 with object streams) give
// the outline of the plain file.
TEST(OutlineEncrypted, CopiesReadAsThePlainFile) {
  auto dump = [](const char* name) {
    const std::string path = std::string(TABULON_SOURCE_DIR) + "/tests/dovrel/interactive/fixtures/" + name;
    OpenedDoc doc(std::make_unique<std::ifstream>(path, std::ios::binary), OPENOPT_NAVIGATION);
    // EXPECT and not ASSERT: the lambda returns a string, and a fatal assertion can only be used
    // in a function that returns void.
    EXPECT_TRUE(doc.Opened()) << name;
    EXPECT_EQ(doc.Begin(""), 0) << name;
    return navtest::DumpOutline(doc.handle);
  };
  const std::string plain = dump("navigation_plain.pdf");
  // The plain dump is checked for known text first. Without that, three dumps that all came out
  // empty would be equal and the comparisons below would pass.
  EXPECT_NE(plain.find("Child B by reference parent=One"), std::string::npos) << plain;
  EXPECT_NE(plain.find("action=6:http://example.test/a"), std::string::npos) << plain;
  EXPECT_NE(plain.find("Child A parent=One kids= open=0 dest=3/2/"), std::string::npos) << plain;
  EXPECT_EQ(dump("navigation_rc4.pdf"), plain);
  EXPECT_EQ(dump("navigation_aes_objstm.pdf"), plain);
}

}  // namespace

namespace {

// A name tree may hold a destination array in place of a reference to one.
TEST(OutlineNamedDestinations, ArrayWrittenInTheNameTree) {
  testkit::PdfBuilder b;
  navtest::AddThreePages(b, "/Outlines 10 0 R /Names << /Dests 30 0 R >>");
  b.Object(10, "<< /Type /Outlines /First 11 0 R /Last 12 0 R >>");
  b.Object(11, "<< /Title (a) /Parent 10 0 R /Next 12 0 R /Dest (in place) >>");
  // This item reaches its destination through a GoTo action, while item 11 has a /Dest of its own.
  // Both look the name up in the same tree.
  b.Object(12, "<< /Title (b) /Parent 10 0 R /Prev 11 0 R /A << /S /GoTo /D (by ref) >> >>");
  // The keys of a name tree have to be in sorted order, so (by ref) stands before (in place). Keep
  // that order when adding names.
  b.Object(30, "<< /Names [(by ref) 31 0 R (in place) [4 0 R /XYZ 1 2 3]] >>");
  b.Object(31, "<< /D [5 0 R /Fit] >>");
  OpenedDoc doc(b.Build(), OPENOPT_NAVIGATION);
  ASSERT_EQ(doc.Begin(""), 0);
  OwnedItem a, c;
  ASSERT_EQ(Pdf_GetOutlineContent(doc.handle, &a.item, 11), 0);
  EXPECT_EQ(a.item.destination.page, 2);
  // The numbers after /XYZ are left, top and zoom, so the zoom is the 3 of [4 0 R /XYZ 1 2 3].
  EXPECT_EQ(a.item.destination.zoom, 3.0f);
  ASSERT_EQ(Pdf_GetOutlineContent(doc.handle, &c.item, 12), 0);
  EXPECT_EQ(c.item.action.type, ACTION_GOTO);
  // Here the name leads to object 31, a dictionary whose /D holds the array. Object 5 is page 3.
  EXPECT_EQ(c.item.action.destination.page, 3);
  EXPECT_EQ(c.item.action.destination.fitType, 2);
}

// Outlines an incremental update deleted (the newest section frees the
// object the catalog names) are none.
TEST(OutlineDeleted, FreedOutlinesAreNone) {
  testkit::PdfBuilder b;
  navtest::AddThreePages(b, "/Outlines 10 0 R");
  b.Object(10, "<< /Type /Outlines /First 11 0 R /Last 11 0 R /Count 1 >>");
  b.Object(11, "<< /Title (Gone) /Parent 10 0 R /Dest [3 0 R /Fit] >>");
  // What follows goes into a newer section. The catalog written before it still names 10 0 R,
  // which is now a free object.
  b.Update();
  b.Free(10, 1);
  b.Free(11, 1);
  OpenedDoc doc(b.Build(), OPENOPT_NAVIGATION);
  ASSERT_TRUE(doc.Opened());
  ASSERT_EQ(doc.Begin(""), 0);
  // Starts at -1 so that the zero below must have been written by the export.
  int count = -1;
  EXPECT_EQ(Pdf_GetOutlineCount(doc.handle, &count), 0);
  EXPECT_EQ(count, 0);
}

}  // namespace
