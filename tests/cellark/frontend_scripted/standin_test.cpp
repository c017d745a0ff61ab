// The stand-in fills the one reused item as the library does.

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>

#include "scripted_util.h"

namespace {

class Page {
 public:
  explicit Page(const std::string& script, int number = 1) : in_(script) {
    FileOpenOptionTD options;
    int state = 0;
    EXPECT_EQ(Pdf_FileOpen(&in_, &doc, &options, &state), 0);
    EXPECT_EQ(Pdf_FileBegin(doc, ""), 0);
    EXPECT_EQ(Pdf_PageBegin(doc, &number, 0), 0);
  }
  ~Page() {
    Pdf_PageEnd(doc);
    Pdf_FileEnd(doc);
    Pdf_FileClose(doc);
  }
  // Overwrites item with the next piece of content, so whatever a test needs from the previous
  // item must be read before calling this again.
  int Next() {
    EXPECT_EQ(Pdf_GetContent(doc, &item, &cursor), 0);
    return item.kind;
  }
  DocContextTD* doc = nullptr;
  ContentItemTD item;
  int cursor = 0;

 private:
  std::istringstream in_;
};

TEST(Standin, DeliversItemsWithMarksAndThePagePartOnce) {
  Page p(
      "page box=0,0,200,100 rotate=90\n"
      "clip key=3 kind=2 segs=re,0,0,50,50\n"
      "path segs=m,1,2;l,3,4 paint=13 fill=1,0,0 clips=3 seq=7 width=2.5 dash=1,3,2\n"
      "path segs=m,5,6;c,1,2,3,4,5,6\n"
      "text str=\"Ab \\u3042\" x=10 y=20 size=10 font=1 lang=Japanese tc=1 tw=2\n"
      "text str=Z\n"
      "image state=2 res=12 id=4 hex=FFD8FFD9 clips=3\n");
  struct Expect {
    int kind;
    // The page's 90 degrees plus 1800 for each mark passed: 1890 after the first and 3690 after
    // the second. As 1800 is five full turns, the angle itself stays the same.
    int rotation;
  };
  // Marks: the last path (item 3), then the end of the text (item 5).
  const Expect expect[] = {{CONTENT_CLIP, 90},  {CONTENT_PATH, 90},  {CONTENT_PATH, 1890},
                           {CONTENT_TEXT, 1890}, {CONTENT_TEXT, 3690}, {CONTENT_IMAGE, 3690},
                           {CONTENT_LAST_PAGE_END, 3690}, {CONTENT_LAST_PAGE_END, 3690}};
  // The last two rows are both the end marker: asking again after the end repeats it and does not
  // fail.
  for (size_t i = 0; i < std::size(expect); ++i) {
    EXPECT_EQ(p.Next(), expect[i].kind) << i;
    EXPECT_EQ(p.item.page.rotation, expect[i].rotation) << i;
    EXPECT_FLOAT_EQ(p.item.page.pageBox.urx, 200.0f);
    if (i == 0) {
      // For a clip item this field carries the clip's key from the script, key=3, and is not a
      // number of clips.
      EXPECT_EQ(p.item.path.clipCount, 3);
      EXPECT_EQ(p.item.clip.kind, 2);
      ASSERT_EQ(p.item.clip.segmentCount, 1);
      EXPECT_EQ(p.item.clip.segments[0].type, SEG_RECT);
    } else if (i == 1) {
      const GraphicGroupTD& g = p.item.path;
      EXPECT_EQ(g.paintCode, PAINT_FILL);
      EXPECT_EQ(g.sequence, 7);
      EXPECT_FLOAT_EQ(g.paint.lineWidth, 2.5f);
      EXPECT_EQ(g.paint.dashCount, 2);
      EXPECT_FLOAT_EQ(g.paint.fillColor.red, 1.0f);
      ASSERT_EQ(g.clipCount, 1);
      EXPECT_EQ(g.clipIndices[0], 3);
      // A line segment keeps its end point in the first coordinate pair, so y0 is the 4 of
      // "l,3,4".
      EXPECT_FLOAT_EQ(g.segments[1].y0, 4.0f);
    } else if (i == 3) {
      const TxtTD& t = p.item.text;
      // The length is in bytes: four UTF-16 units of two bytes each. The word value below counts
      // the same text in units.
      EXPECT_EQ(t.text.length, 8);
      EXPECT_EQ(std::memcmp(t.text.data, u"Ab \u3042", 8), 0);
      EXPECT_EQ(t.words[0], 4);
      EXPECT_EQ(t.words[1], 1);
      EXPECT_EQ(t.item.fontIndex, 1);
      EXPECT_STREQ(t.item.languageName, "Japanese");
      ASSERT_EQ(t.glyphEndCount, 4);
      // 0.5 em + Tc, the space adds Tw, the kana is 1 em wide.
      const float ends[4] = {6, 12, 20, 31};
      // The ends add up from the start of the text. At size 10, A and b take 5+1 each (6, 12), the
      // space 5+1+2 (20) and the kana 10+1 (31).
      for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(t.trailingBlock[k], ends[k]) << k;
      // The item still held a path two calls ago; parts that do not belong to the current kind
      // must come back empty.
      EXPECT_EQ(p.item.path.segmentCount, 0);  // parts cleared
    } else if (i == 5) {
      EXPECT_EQ(p.item.image.objectNumber, 12);
      EXPECT_EQ(p.item.id, 4);
      ASSERT_EQ(p.item.image.data.length, 4);
      EXPECT_EQ(p.item.image.data.data[1], 0xD8);
      EXPECT_EQ(p.item.image.clipKeyCount, 1);
    }
  }
}

TEST(Standin, EndMarkersAndFontTable) {
  std::istringstream in("font flags=1 base=A\nfont flags=2 base=B from_page=2\npage\npage\n");
  DocContextTD* doc = nullptr;
  FileOpenOptionTD options;
  int state = 0;
  ASSERT_EQ(Pdf_FileOpen(&in, &doc, &options, &state), 0);
  ASSERT_EQ(Pdf_FileBegin(doc, ""), 0);
  FontTblTD table{0, 0, nullptr};
  ASSERT_EQ(Pdf_MakeFontTblData(doc, &table), 0);
  // Font B appears from page 2 on, so the table holds only A until that page is begun.
  EXPECT_EQ(table.count, 1);
  EXPECT_STREQ(table.entries[0].baseFont, "A");
  int page = 1;
  ASSERT_EQ(Pdf_PageBegin(doc, &page, 0), 0);
  ContentItemTD item;
  int cursor = 0;
  ASSERT_EQ(Pdf_GetContent(doc, &item, &cursor), 0);
  // A page with another one after it ends in CONTENT_PAGE_END; CONTENT_LAST_PAGE_END is kept for
  // the final page.
  EXPECT_EQ(item.kind, CONTENT_PAGE_END);
  page = 2;
  ASSERT_EQ(Pdf_PageBegin(doc, &page, 0), 0);
  // The table is passed in again with its count of 1 and comes back with the total of 2.
  ASSERT_EQ(Pdf_MakeFontTblData(doc, &table), 0);
  EXPECT_EQ(table.count, 2);
  page = 3;
  EXPECT_EQ(Pdf_PageBegin(doc, &page, 0), PDF_ERR_PAGE);
  EXPECT_EQ(Pdf_FileEnd(doc), 0);
  EXPECT_EQ(Pdf_FileClose(doc), 0);
}

}  // namespace
