// Destinations held in a dictionary: which /D counts, one reached through a
// reference, and one whose reference leads nowhere, seen through an outline
// item whose /Dest names the dictionary.

#include <string>

#include <gtest/gtest.h>

#include "dovrel/interactive/navigation_test_util.h"

namespace {

using doctest::OpenedDoc;
using navtest::OwnedItem;

TEST(DestinationDictionary, LastDOrTheReachFailure) {
  struct Case {
    const char* dest;  // object 31, the item's /Dest
    bool listed;       // the item survives its destination's read
    int32_t page;
  };
  const Case cases[] = {
      {"<< /D [4 0 R /Fit] /D [5 0 R /Fit] >>", true, 3},  // the last of a repeated /D
      {"<< /D [4 0 R /Fit] /D (x) >>", true, 0},           // the last, though no array
      {"<< /D 32 0 R >>", true, 3},                        // an array by reference
      {"<< /S /GoTo >>", true, 0},
      {"[4 0 R /Fit]", true, 2},
      {"<< /D 99 0 R >>", false, 0},  // no object 99: the item goes with it
  };
  for (const Case& c : cases) {
    testkit::PdfBuilder b;
    navtest::AddThreePages(b, "/Outlines 10 0 R");
    b.Object(10, "<< /Type /Outlines /First 11 0 R /Last 11 0 R >>");
    b.Object(11, "<< /Title (a) /Parent 10 0 R /Dest 31 0 R >>");
    b.Object(31, c.dest);
    b.Object(32, "[5 0 R /Fit]");
    OpenedDoc doc(b.Build(), OPENOPT_NAVIGATION);
    ASSERT_EQ(doc.Begin(""), 0) << c.dest;
    int count = -1;
    ASSERT_EQ(Pdf_GetOutlineCount(doc.handle, &count), 0) << c.dest;
    EXPECT_EQ(count, c.listed ? 1 : 0) << c.dest;
    if (!c.listed) continue;
    OwnedItem item;
    ASSERT_EQ(Pdf_GetOutlineContent(doc.handle, &item.item, 11), 0) << c.dest;
    EXPECT_EQ(item.item.destination.page, c.page) << c.dest;
  }
}

}  // namespace
