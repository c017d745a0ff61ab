// The page content reader on scripted pages: the item loop, the font work,
// the end-of-group mark, user table regions, narrow filled rectangles, the
// extra rotation and leaving a page on failure.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "2_gate/CUtility.h"
#include "reader_util.h"
#include "../frontend_scripted/scripted_util.h"
#include "support/setting_file_writer.h"

namespace {

using reader::CodeOf;
using reader::Open;

// Runs scripted pages through the converter's page reader and checks what each item leaves behind:
// text runs, lines, regions and the calls made to the document library. Text runs wait in the
// collector's pending list until a marked item flushes them into groups, so most scripts start
// with an endtext item to keep them pending and readable. The settings file has to be read before
// PreparePage, and PreparePage has to come before ReadPageContent, for regions to take effect.
// Whatever fails on a page, it must still be ended. Some steps are also called directly, without a
// page.
class PageReader : public reader::TempDirTest {};

// Shows the runs not yet flushed, in the order they are held.
std::vector<std::u16string> PendingTexts(CGRDXReader& r) {
  std::vector<std::u16string> out;
  for (const CTextRunPtr& run : r.TextCollector().PendingRuns()) out.push_back(run->Text());
  return out;
}

// Counts the runs already flushed into groups, the counterpart of PendingTexts.
size_t GroupedRuns(CGRDXReader& r) {
  size_t n = 0;
  for (const auto& group : r.TextCollector().Groups()) n += group->Runs().size();
  return n;
}

TEST_F(PageReader, FirstItemEndingThePageStillSetsTheGeometry) {
  standin::ClearCalls();
  CGRDXConverterImp imp;
  // The box does not start at 0. Its width of 600.7 and height of 800.9 lose their fractions, and
  // the rotation of 90 does not swap them.
  Open(imp, "page box=10,20,610.7,820.9 rotate=90\n");
  imp.ReadPageContent(1);
  EXPECT_EQ(imp.Reader().PageWidth(), 600);
  EXPECT_EQ(imp.Reader().PageHeight(), 800);
  EXPECT_EQ(imp.Reader().PageRotation(), 90);
  const std::vector<std::string> calls = scripted::CallsOf({"Pdf_Page", "Pdf_GetContent"});
  // One begin, one content call that already answers the end of the page, and one end. The
  // geometry must therefore be set even when no item follows.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].rfind("Pdf_PageBegin", 0), 0u);
  EXPECT_EQ(calls[1].rfind("Pdf_GetContent", 0), 0u);
  EXPECT_EQ(calls[2].rfind("Pdf_PageEnd", 0), 0u);
}

// Without picture files the page is begun without image pixels wanted.
TEST_F(PageReader, PagesWithoutPictureFilesWantNoImagePixels) {
  for (bool files : {true, false}) {
    standin::ClearCalls();
    CGRDXConverterImp imp;
    Open(imp, "page\n");
    imp.Reader().SetPictureFilesNeeded(files);
    imp.ReadPageContent(1);
    const std::vector<std::string> calls = scripted::CallsOf({"Pdf_PageBegin"});
    ASSERT_EQ(calls.size(), 1u);
    const std::string wanted = " flags=" + std::to_string(PAGEOPT_NO_IMAGE_PIXELS);
    // Both sides are bools, so this checks the flag's presence without files and its absence with
    // them.
    EXPECT_EQ(calls[0].find(wanted) != std::string::npos, !files) << calls[0];
  }
}

TEST_F(PageReader, FontFlagsShapeTextItems) {
  // The endtext item first keeps the runs pending, where they can be read.
  struct Case {
    const char* name;
    const char* font;
    const char* text;
    std::u16string expected;  // empty: no run
    uint8_t styleBits;
  };
  // The capital flags raise letters only: the brace and the backquote next to a and z in the
  // character table stay, and so does the accented letter. They do not apply to a Type0 font or to
  // one without a descriptor. 262208 is 262144 + 64, the PDF flags ForceBold and Italic, which set
  // both style bits. A text of only unit 2 or 3 makes no run.
  const Case cases[] = {
      {"AllCap", "font flags=65536 base=Arial subtype=TrueType", "abz{`\\u00e9q", u"ABZ{`\u00e9Q", 0},
      {"SmallCap", "font flags=131072 base=Arial subtype=Type1", "ab", u"AB", 0},
      {"AllCap in Type0", "font flags=65536 base=Arial subtype=Type0", "ab", u"ab", 0},
      {"no descriptor", "font flags=-1 base=Arial subtype=Type1", "ab", u"ab", 0},
      {"Italic and ForceBold", "font flags=262208 base=Arial subtype=Type1", "ab", u"ab", 3},
      {"unit 2", "font flags=34 base=Arial", "\\u0002", u"", 0},
      {"unit 3", "font flags=34 base=Arial", "\\u0003", u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGRDXConverterImp imp;
    Open(imp, std::string(c.font) + "\npage\nnone endtext\ntext str=\"" + c.text + "\" x=50 y=100 font=0\n");
    imp.ReadPageContent(1);
    const CTextRunList& runs = imp.Reader().TextCollector().PendingRuns();
    if (c.expected.empty()) {
      EXPECT_TRUE(runs.empty());
      continue;
    }
    // Asserted and not just expected, because the next lines use the first run.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]->Text(), c.expected);
    EXPECT_EQ(runs[0]->Style()->styleBits, c.styleBits);
    // The item's font index became the output font's.
    EXPECT_EQ(runs[0]->Style()->fontIndex, imp.FontMapper().GetFontIndex(0, ""));
  }
}

TEST_F(PageReader, UnknownFontIndexRefreshesTheFontTable) {
  standin::ClearCalls();
  CGRDXConverterImp imp;
  // The second font carries from_page=1, so it is not there when the document is opened: the count
  // is 1 at first and 2 after the page that uses it.
  Open(imp, "font flags=34 base=Arial\nfont flags=65536 base=Times subtype=Type1 from_page=1\n"
            "page\nnone endtext\ntext str=\"ab\" font=1\n");
  EXPECT_EQ(imp.FontMapper().FontCount(), 1);
  imp.ReadPageContent(1);
  EXPECT_EQ(imp.FontMapper().FontCount(), 2);
  // Capitals prove that the new font's flags were fetched in time for this very text, not just for
  // later ones.
  EXPECT_EQ(PendingTexts(imp.Reader()), std::vector<std::u16string>{u"AB"});

  // An index the document never knows: 5, and the page is ended.
  CGRDXConverterImp other;
  Open(other, "font flags=34 base=Arial\npage\ntext str=\"ab\" font=4\n");
  // Cleared after opening, so that the count below covers only the failing read.
  standin::ClearCalls();
  EXPECT_EQ(CodeOf([&] { other.ReadPageContent(1); }), 5);
  EXPECT_EQ(scripted::CallsOf({"Pdf_PageEnd"}).size(), 1u);
}

TEST_F(PageReader, EndOfGroupMarks) {
  // The mark of the last path comes off the first item after the paths.
  {
    CGRDXConverterImp imp;
    // The mark shares a word with the page rotation. If it were left on, the rotation would not
    // read as 90.
    Open(imp, "page rotate=90\npath segs=m,10,10;l,100,10\npath segs=m,10,50;l,100,50\nimage x=10 y=10 w=1 h=1\n");
    imp.ReadPageContent(1);
    EXPECT_EQ(imp.ContentItem().page.rotation, 90);
  }
  // A marked kind-0 item flushes the runs and reduces the word; the text
  // after it is not marked and stays pending.
  {
    CGRDXConverterImp imp;
    // The endtext item between the two texts carries the mark, so A is flushed into a group, while
    // B comes after it and has nothing to flush it.
    Open(imp, "font flags=34 base=Arial\npage rotate=90\ntext str=\"A\" x=50 y=100\nnone endtext\n"
              "text str=\"B\" x=50 y=200\n");
    imp.ReadPageContent(1);
    EXPECT_EQ(GroupedRuns(imp.Reader()), 1u);
    EXPECT_EQ(PendingTexts(imp.Reader()), std::vector<std::u16string>{u"B"});
    EXPECT_EQ(imp.ContentItem().page.rotation, 90);
  }
  // A marked text item flushes the queue, itself included.
  {
    CGRDXConverterImp imp;
    // The change from text to path puts the mark on B, the last text, and it takes A along.
    Open(imp, "font flags=34 base=Arial\npage\ntext str=\"A\" x=50 y=100\ntext str=\"B\" x=50 y=200\n"
              "path segs=m,10,10;l,100,10\n");
    imp.ReadPageContent(1);
    EXPECT_TRUE(PendingTexts(imp.Reader()).empty());
    EXPECT_EQ(GroupedRuns(imp.Reader()), 2u);
  }
}

TEST_F(PageReader, UserTableRegions) {
  for (int flag : {0, 1}) {
    SCOPED_TRACE(flag);
    settings::Writer w;
    // The settings count in twentieths of a point: 2000 / 20 is 100 and 6000 / 20 is 300.
    w.Region(1, 2000, 2000, 6000, 6000, flag);  // 100..300 points
    const std::string path = dir_ + "/settings.bin";
    w.Save(path);
    CGRDXConverterImp imp;
    // The path at y 150 and the text at y 200 lie inside the region of 100 to 300; the path at y
    // 350 lies outside.
    Open(imp, "font flags=34 base=Arial\npage\nnone endtext\npath segs=m,150,150;l,250,150 width=1\n"
              "path segs=m,150,350;l,250,350 width=1\ntext str=\"in\" x=150 y=200 size=10\n");
    CGRDXReader& r = imp.Reader();
    r.ReadSettingFile(path);
    // Sets up the regions of page 1, so it needs the settings and must run before the content is
    // read.
    r.PreparePage(1);
    imp.ReadPageContent(1);
    ASSERT_EQ(r.PageRegions().size(), 1u);
    const CPageRegion& region = *r.PageRegions()[0];
    ASSERT_EQ(region.paths.size(), 1u);
    EXPECT_EQ(region.paths[0]->path->segments[1].x0, 250.0f);
    // Only the path outside the region reached the line store.
    EXPECT_EQ(r.LineStore().horizontalLines.size(), 1u);
    // The flag decides who gets the text: with 1 the region takes it away from the page, with 0 it
    // stays among the page's runs. The path goes to the region either way.
    EXPECT_EQ(region.texts.size(), flag == 1 ? 1u : 0u);
    EXPECT_EQ(PendingTexts(r).size(), flag == 1 ? 0u : 1u);
    if (flag == 1) {
      // The copy owns its text; nothing points into the page's lists.
      const TxtTD& copy = *region.texts[0];
      // Two UTF-16 units for "in" are 4 bytes; the check guards the read on the next line.
      ASSERT_GE(copy.text.length, 4);
      EXPECT_EQ(reinterpret_cast<const char16_t*>(copy.text.data)[0], u'i');
      EXPECT_EQ(copy.other.data, nullptr);
    }
    r.ClearPage();
    EXPECT_TRUE(r.PageRegions().empty());
    // A page without regions prepares none.
    r.PreparePage(2);
    EXPECT_TRUE(r.PageRegions().empty());

    // Without picture files no region's picture is shown: the page keeps
    // what the region holds, its text and its rulings.
    CGRDXConverterImp plain;
    Open(plain, "font flags=34 base=Arial\npage\nnone endtext\npath segs=m,150,150;l,250,150 width=1\n"
                "path segs=m,150,350;l,250,350 width=1\ntext str=\"in\" x=150 y=200 size=10\n");
    CGRDXReader& q = plain.Reader();
    q.ReadSettingFile(path);
    // Must precede PreparePage, which then sets up no regions, so both paths and the text go the
    // page's normal way.
    q.SetPictureFilesNeeded(false);
    q.PreparePage(1);
    plain.ReadPageContent(1);
    EXPECT_TRUE(q.PageRegions().empty());
    EXPECT_EQ(q.LineStore().horizontalLines.size(), 2u);
    EXPECT_EQ(PendingTexts(q).size(), 1u);
  }
}

TEST(PageReaderSteps, NarrowFilledRectangles) {
  struct Case {
    const char* name;
    float x2, y2;
    float grey;
    bool taken;
  };
  // The rectangles start at 10, 10, so an x2 of 12.5 means a width of 2.5. A width of 2.0 is
  // refused, and so is a height of 2.0 at a width of 2.5. A grey of 0.995 already counts as white,
  // which would be invisible as a line.
  const Case cases[] = {
      {"2.0 wide", 12.0f, 30.0f, 0.0f, false},
      {"12.0 wide", 22.0f, 30.0f, 0.0f, false},
      {"2.5 x 3.0", 12.5f, 13.0f, 0.0f, true},
      {"2.5 x 2.0", 12.5f, 12.0f, 0.0f, false},
      {"2.5 x 3.0 white", 12.5f, 13.0f, 1.0f, false},
      {"2.5 x 3.0 light grey", 12.5f, 13.0f, 0.995f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PathSegmentTD rect{};
    rect.type = SEG_RECT;
    rect.pointCount = 2;
    rect.x0 = 10.0f;
    rect.y0 = 10.0f;
    rect.x1 = c.x2;
    rect.y1 = c.y2;
    GraphicGroupTD path{};
    path.segmentCount = path.segmentCapacity = 1;
    path.segments = &rect;
    path.paintCode = 13;
    path.paint.fillColor.red = path.paint.fillColor.green = path.paint.fillColor.blue = c.grey;
    CGRDXGraphic graphic;
    graphic.LoadFromPath(path);
    CGRDXLineStore store;
    EXPECT_EQ(CGRDXReader::AddNarrowFilledRect(store, path, graphic), c.taken);
    // The store has to agree with the answer: a refused rectangle must not be added, and the reads
    // below need the one element.
    ASSERT_EQ(store.filledRects.size(), c.taken ? 1u : 0u);
    if (c.taken) {
      EXPECT_EQ(store.filledRects[0]->X1(), 10.0f);
      EXPECT_EQ(store.filledRects[0]->x2, 12.5f);
      EXPECT_EQ(store.filledRects[0]->y2, 13.0f);
    }
  }
}

TEST(PageReaderSteps, PathRunsAndBoxes) {
  CGRDXReader r;
  // A reader that has seen no path has no run to compare with, so the answer is false.
  EXPECT_FALSE(r.IsNewPathRun(7));
  PathSegmentTD segs[3] = {};
  segs[0].type = SEG_MOVETO;
  segs[0].pointCount = 1;
  segs[0].x0 = 5.0f;
  segs[0].y0 = 7.0f;
  segs[1].type = SEG_CURVETO;
  segs[1].pointCount = 3;
  segs[1].x0 = 1.0f;
  segs[1].y0 = 90.0f;
  segs[1].x1 = 3.0f;
  segs[1].y1 = 3.0f;
  segs[1].x2 = 40.0f;
  segs[1].y2 = 20.0f;
  // A close has no points. Its zero coordinates must be ignored, or the box would start at 0, 0.
  segs[2].type = SEG_CLOSE;
  GraphicGroupTD path{};
  path.segmentCount = path.segmentCapacity = 3;
  path.segments = segs;
  const CGRDXBox box = CGRDXReader::GetPathBox(path);
  // The box takes in the control points as well: the 90 is the first control point's y, which the
  // curve itself does not reach.
  EXPECT_EQ(box, (CGRDXBox{1.0f, 3.0f, 40.0f, 90.0f}));
}

TEST_F(PageReader, ExtraRotationTurnsPointsAsRotatePointDoes) {
  settings::Writer w;
  // In points this is 1 to 900, enough for the turned page of 800 x 600.
  w.Region(1, 20, 20, 18000, 18000, 0);  // the whole turned page
  const std::string path = dir_ + "/settings.bin";
  w.Save(path);
  // 450 is one full turn plus 90, so both values must give the same result.
  for (int extra : {90, 450}) {
    SCOPED_TRACE(extra);
    CGRDXConverterImp imp;
    Open(imp, "font flags=34 base=Arial\npage box=0,0,600,800\nnone endtext\n"
              "path segs=m,10,20;l,100,20 width=1\ntext str=\"t\" x=30 y=40\n");
    CGRDXReader& r = imp.Reader();
    r.ReadSettingFile(path);
    // Has to be set before PreparePage and for each page anew, since ClearPage puts it back to 0.
    r.SetExtraRotation(extra);
    r.PreparePage(1);
    imp.ReadPageContent(1);
    EXPECT_EQ(r.PageWidth(), 800);
    EXPECT_EQ(r.PageHeight(), 600);
    EXPECT_EQ(r.PageRotation(), 90);
    float x = 10.0f, y = 20.0f;
    // Takes the size of the page before the turn, 600 x 800, although the reader already reports
    // 800 x 600.
    RotatePoint(x, y, 90, 600.0f, 800.0f);
    ASSERT_EQ(r.PageRegions()[0]->paths.size(), 1u);
    const PathSegmentTD& first = r.PageRegions()[0]->paths[0]->path->segments[0];
    EXPECT_EQ(first.x0, x);
    EXPECT_EQ(first.y0, y);
    ASSERT_EQ(r.TextCollector().PendingRuns().size(), 1u);
    float tx = 30.0f, ty = 40.0f;
    RotatePoint(tx, ty, 90, 600.0f, 800.0f);
    const CTextRunPtr run = r.TextCollector().PendingRuns()[0];  // a copy: the list is made for the call
    EXPECT_NEAR(run->X() + run->Y(), tx + ty, 20.0f);  // the run stands at the turned origin
    r.ClearPage();
    EXPECT_EQ(r.ExtraRotation(), 0);
    r.ClearSettings();
  }
}

TEST_F(PageReader, FailuresMidPageStillEndThePage) {
  // An error code from the second content call, one from beginning the page and an exception
  // thrown in the third content call. All three reach the caller as code 2.
  const char* scripts[] = {
      "page\npath segs=m,10,10;l,100,10\npath segs=m,10,50;l,100,50\nfail call=Pdf_GetContent code=1000 at=2\n",
      "page\nfail call=Pdf_PageBegin code=5001\n",
      "page\nthrow call=Pdf_GetContent at=3\npath segs=m,10,10;l,100,10\npath segs=m,10,50;l,100,50\n",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    CGRDXConverterImp imp;
    Open(imp, script);
    standin::ClearCalls();
    EXPECT_EQ(CodeOf([&] { imp.ReadPageContent(1); }), 2);
    const std::vector<std::string> calls = scripted::CallsOf({"Pdf_Page"});
    ASSERT_FALSE(calls.empty());
    // The end of the page must be the last call, even after a begin that failed.
    EXPECT_EQ(calls.back().rfind("Pdf_PageEnd", 0), 0u);
  }
}

TEST_F(PageReader, DamagedCountsAreCutToTheirBuffers) {
  // A text whose byte count runs past its buffer and glyph ends beyond it,
  // odd byte counts, and glyph-end counts without ends.
  CGRDXConverterImp imp;
  Open(imp, "font flags=34 base=Arial\npage\nnone endtext\ntext str=\"abc\" bytes=5\n"
            "text str=\"de\" endcount=9\ntext str=\"x\" bytes=1\n");
  imp.ReadPageContent(1);
  // Five bytes hold two whole UTF-16 units, which leaves "ab". One byte holds none, so "x" makes
  // no run. Too many glyph ends do not cost "de" its text.
  EXPECT_EQ(PendingTexts(imp.Reader()), (std::vector<std::u16string>{u"ab", u"de"}));

  ContentItemTD item{};
  PathSegmentTD seg{};
  item.kind = CONTENT_PATH;
  item.path.segments = &seg;
  // Claims 40 segments where the capacity is 1; the capacity wins. The clip count without an array
  // becomes 0.
  item.path.segmentCount = 40;
  item.path.segmentCapacity = 1;
  item.path.clipCount = 3;  // no array
  CGRDXReader::SanitizeItem(item);
  EXPECT_EQ(item.path.segmentCount, 1);
  EXPECT_EQ(item.path.clipCount, 0);
  // A negative count must become 0, as it would otherwise pass a check against the capacity alone.
  item.path.segmentCount = -4;
  CGRDXReader::SanitizeItem(item);
  EXPECT_EQ(item.path.segmentCount, 0);
}

}  // namespace
