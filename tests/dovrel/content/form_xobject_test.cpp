// Form XObjects painted by Do on a begun page (placement, the caller's state
// after the form, forms that fail or paint themselves, the BBox test of their
// text, the PieceInfo exclusion), and ExtGState resources applied with gs.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_content.h>
#include <dovrel/pdf_result.h>

#include "../document/page_test_util.h"
#include "state/content_order.h"
#include "content/ext_gstate.h"
#include "document/doc_context.h"
#include "support/cpu_limited_child.h"
#include "support/pdf_builder.h"

namespace {

using pagetest::OpenPage;

// Helvetica is one of the standard fonts, so the dictionary needs no widths or font file. Tests
// pass this text as one of their objects and refer to it by number.
const std::string kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// Objects from number 5 on, in order: "stream:<dict>|<data>" a stream,
// "bad:<dict>|<data>" a stream whose data does not decode (Flate over plain
// bytes), anything else a plain object. The page is object 3, its content 4.
std::string Doc(const std::vector<std::string>& pageResources, const std::vector<std::string>& contents,
                const std::vector<std::string>& objects) {
  testkit::PdfBuilder b;
  // The page count comes from contents, and pageResources is read with the same index, so it must
  // have at least as many elements.
  const size_t pages = contents.size();
  std::string kids;
  // Pages take the even numbers from 100 and their contents the odd number after each: the second
  // page is 102 with content 103. The tests' own objects count up from 5, so 95 of them fit before
  // they would meet the first page.
  for (size_t i = 0; i < pages; ++i) kids += std::to_string(100 + 2 * i) + " 0 R ";
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  for (size_t i = 0; i < objects.size(); ++i) {
    const std::string& text = objects[i];
    const int num = static_cast<int>(5 + i);
    const size_t bar = text.find('|');
    if (text.rfind("stream:", 0) == 0) {
      b.Stream(text.substr(7, bar - 7), text.substr(bar + 1), testkit::StreamOpts{.num = num});
    } else if (text.rfind("bad:", 0) == 0) {
      // The four characters of the prefix are dropped, and the dictionary claims Flate for bytes
      // that are not deflated, so the object itself is found but decoding it fails.
      b.Stream(text.substr(4, bar - 4), text.substr(bar + 1),
               testkit::StreamOpts{.filter = "/FlateDecode", .num = num});
    } else {
      b.Object(num, text);
    }
  }
  for (size_t i = 0; i < pages; ++i) {
    const int page = static_cast<int>(100 + 2 * i);
    b.Object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + pageResources[i] +
                       " /Contents " + std::to_string(page + 1) + " 0 R >>");
    b.Stream("<< >>", contents[i], testkit::StreamOpts{.num = page + 1});
  }
  b.Root(testkit::Ref{1, 0});
  return b.Build();
}

// Gives the text that Doc turns into a stream object. Doc splits at the first bar, so extra must
// not contain one.
std::string Form(const std::string& extra, const std::string& content) {
  return "stream:<< /Type /XObject /Subtype /Form " + extra + " >>|" + content;
}

// The run's text is UTF-16 with the low byte first and its length is in bytes: 0x69 0x00 becomes
// the letter i. The i + 1 in the condition leaves out an odd last byte instead of reading past the
// end.
std::u16string Text(const PageRunTD* run) {
  std::u16string s;
  for (int32_t i = 0; i + 1 < run->text.length; i += 2) {
    s.push_back(static_cast<char16_t>(run->text.data[i] | (run->text.data[i + 1] << 8)));
  }
  return s;
}

// Counts the entries of one kind in the page's order map. Comparing begin and end counts shows
// whether forms were entered and closed in pairs.
int32_t CountOrderItems(DocContextTD* ctx, int32_t kind) {
  int32_t n = 0;
  for (const auto& [sequence, entry] : ctx->page.orderMap) n += entry.kind == kind ? 1 : 0;
  return n;
}

TEST(FormXObject, MatrixPlacesTheFormAndLeavesTheCallerAlone) {
  OpenPage page(Doc({"<< /XObject << /Fm1 5 0 R >> >>"}, {"/Fm1 Do 0 0 10 10 re f"},
                    {Form("/BBox [0 0 50 50] /Matrix [2 0 0 2 100 100]", "0 0 10 10 re f")}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  const std::vector<GraphicGroupTD>& paths = page.ctx()->page.pathList;
  ASSERT_EQ(paths.size(), 2u);
  // The matrix doubles and then shifts: corner 0 becomes 2 * 0 + 100 = 100, and corner 10 becomes
  // 2 * 10 + 100 = 120.
  const PathSegmentTD& inForm = paths[0].segments[0];
  EXPECT_FLOAT_EQ(inForm.x0, 100.0f);
  EXPECT_FLOAT_EQ(inForm.y0, 100.0f);
  EXPECT_FLOAT_EQ(inForm.x1, 120.0f);
  EXPECT_FLOAT_EQ(inForm.y1, 120.0f);
  // The page's own rectangle has the same numbers as the one in the form but must keep them, since
  // the form's matrix ends with the form.
  const PathSegmentTD& after = paths[1].segments[0];
  EXPECT_FLOAT_EQ(after.x0, 0.0f);
  EXPECT_FLOAT_EQ(after.x1, 10.0f);
  EXPECT_EQ(CountOrderItems(page.ctx(), ORDER_FORM_BEGIN), 1);
  EXPECT_EQ(CountOrderItems(page.ctx(), ORDER_FORM_END), 1);
  // The depth must be back at 0; a count left behind would bring later forms closer to the nesting
  // limit.
  EXPECT_EQ(page.ctx()->interp.nestingDepth, 0);
}

// A reference where a matrix number belongs gives the number it leads to.
// A form drawn 20,000 times whose Resources hold 2,000 ExtGStates and a
// form of its own: its Resources are walked on its first draw only, and
// every draw still finds its state and its inner form.
TEST(FormXObject, AFormDrawnManyTimesWalksItsResourcesOnce) {
  std::string states;
  for (int i = 0; i < 2000; ++i) states += " /G" + std::to_string(i) + " << /CA 0.5 >>";
  std::string content;
  for (int i = 0; i < 20000; ++i) content += "/Fm1 Do ";
  const std::string doc =
      Doc({"<< /XObject << /Fm1 5 0 R >> >>"}, {content + "0 0 5 5 re S"},
          {Form("/Resources << /ExtGState <<" + states + " >> /XObject << /Fm2 6 0 R >> >>", "/G1999 gs /Fm2 Do"),
           Form("", "0 0 10 10 re S")});
  // Walking the 2,000 states on each of 20,000 draws would mean 40 million entries. The limit on
  // processor time turns that cost into a failure, while one walk stays far below it.
  EXPECT_TRUE(testkit::EndsWithinCpuSeconds(20, [&doc] {
    OpenPage page(doc);
    ASSERT_EQ(page.beginResult, PDF_OK);
    // Each of the 20,000 draws begins two forms, Fm1 and the Fm2 inside it.
    EXPECT_EQ(CountOrderItems(page.ctx(), ORDER_FORM_BEGIN), 40000);
    const std::vector<GraphicGroupTD>& paths = page.ctx()->page.pathList;
    // One path for each draw of Fm2, plus the one the page strokes itself at the end.
    ASSERT_EQ(paths.size(), 20001u);
    EXPECT_FLOAT_EQ(paths[0].paint.strokeAlpha, 0.5f);
    // The last draw has the same alpha as the first because each draw starts from the page's
    // state; were the state carried over, 0.5 would shrink with every draw.
    EXPECT_FLOAT_EQ(paths[19999].paint.strokeAlpha, 0.5f);
    // The page's own path has full alpha: what gs set inside Fm1 ended with it.
    EXPECT_FLOAT_EQ(paths[20000].paint.strokeAlpha, 1.0f);
  }));
}

TEST(FormXObject, MatrixNumbersBehindReferences) {
  OpenPage page(Doc({"<< /XObject << /Fm1 5 0 R >> >>"}, {"/Fm1 Do"},
                    {Form("/BBox [0 0 50 50] /Matrix [2 0 0 2 6 0 R 100]", "0 0 10 10 re f"), "100"}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  const std::vector<GraphicGroupTD>& paths = page.ctx()->page.pathList;
  ASSERT_EQ(paths.size(), 1u);
  // The fifth matrix number is object 6, which holds 100, so x runs from 100 to 2 * 10 + 100 =
  // 120. The sixth is written in place and gives y the same shift.
  EXPECT_FLOAT_EQ(paths[0].segments[0].x0, 100.0f);
  EXPECT_FLOAT_EQ(paths[0].segments[0].y0, 100.0f);
  EXPECT_FLOAT_EQ(paths[0].segments[0].x1, 120.0f);
}

TEST(FormXObject, FormStartsWithTheClipsInForce) {
  OpenPage page(Doc({"<< /XObject << /Fm1 5 0 R >> >>"}, {"q 0 0 50 50 re W n /Fm1 Do Q 0 0 10 10 re f"},
                    {Form("/BBox [0 0 50 50]", "0 0 10 10 re f")}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  const std::vector<GraphicGroupTD>& paths = page.ctx()->page.pathList;
  // The clip rectangle ended by n takes a place in the list too: index 0 is the clip, 1 the form's
  // rectangle and 2 the page's last one.
  ASSERT_EQ(paths.size(), 3u);
  ASSERT_EQ(paths[1].clipCount, 1);
  // Clips are held as indices into the path list, so 0 names the rectangle set by W before the
  // form was drawn.
  EXPECT_EQ(paths[1].clipIndices[0], 0);
  // Q removed the clip, so the path after it carries none.
  EXPECT_EQ(paths[2].clipCount, 0);
}

TEST(FormXObject, FormThatCannotBeReadEndsOnlyItself) {
  OpenPage page(Doc({"<< /XObject << /Fm1 5 0 R /Fm2 6 0 R >> >>"}, {"/Fm1 Do /Fm2 Do 0 0 10 10 re f"},
                    {"bad:<< /Type /XObject /Subtype /Form /BBox [0 0 50 50] >>|this is not deflated",
                     Form("/Matrix 99 0 R", "0 0 10 10 re f")}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  // Neither form leaves a path. The data of Fm1 does not decode, and the matrix of Fm2 points to
  // object 99, which the file does not hold. The page goes on after each and paints its own
  // rectangle.
  EXPECT_EQ(page.ctx()->page.pathList.size(), 1u);
  EXPECT_EQ(page.ctx()->interp.nestingDepth, 0);
  // The current page must survive the failed forms, and the depth with it, or what follows on the
  // page would run in a state left by a form.
  EXPECT_EQ(page.ctx()->doc.currentPage, 1);
}

TEST(FormXObject, FormsThatPaintThemselvesEnd) {
  // Fm1 paints itself; Fm2 and Fm3 paint each other.
  OpenPage page(Doc({"<< /XObject << /Fm1 5 0 R /Fm2 6 0 R >> >>"}, {"/Fm1 Do /Fm2 Do"},
                    {Form("/Resources << /XObject << /Fm1 5 0 R >> >>", "0 0 1 1 re f /Fm1 Do"),
                     Form("/Resources << /XObject << /Fm3 7 0 R >> >>", "0 0 2 2 re f /Fm3 Do"),
                     Form("/Resources << /XObject << /Fm2 6 0 R >> >>", "0 0 3 3 re f /Fm2 Do")}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  // Each form paints once. Fm1 meets itself and is not entered again; Fm2 paints, enters Fm3,
  // which paints, and the call back to Fm2 is dropped because that form is still being drawn.
  // Paths made before a dropped call stay.
  EXPECT_EQ(page.ctx()->page.pathList.size(), 3u);
}

TEST(FormXObject, NestingStopsAtItsLimit) {
  // A chain of 40 forms, each painting a path and the next.
  std::vector<std::string> forms;
  // The forms are objects 5 to 44, and each names the one after it. All are different, so the
  // check for forms that paint themselves does not end the chain.
  for (int i = 0; i < 40; ++i) {
    forms.push_back(Form("/Resources << /XObject << /Next " + std::to_string(6 + i) + " 0 R >> >>",
                         "0 0 1 1 re f /Next Do"));
  }
  OpenPage page(Doc({"<< /XObject << /Fm1 5 0 R >> >>"}, {"/Fm1 Do"}, forms));
  ASSERT_EQ(page.beginResult, PDF_OK);
  // One path for each level entered: 32 forms are painted and the rest of the 40 are not. Reaching
  // the limit is no error, since the page still begins with success.
  EXPECT_EQ(page.ctx()->page.pathList.size(), 32u);
}

TEST(FormXObject, TextOutsideTheBoxIsEmptied) {
  const std::string resources = "/Resources << /Font << /F1 6 0 R >> >>";
  // The three runs differ in their start: 50 is inside the box, while 105 and 106 are both past
  // its right edge at 100. The first of these is still kept and the second is not, so the test
  // allows some slack between 5 and 6 units here.
  const std::string text = "BT /F1 10 Tf 50 50 Td (in) Tj ET BT /F1 10 Tf 105 50 Td (edge) Tj ET "
                           "BT /F1 10 Tf 106 50 Td (out) Tj ET";
  struct Case {
    const char* name;
    std::string box;
    std::vector<std::u16string> texts;
  };
  const Case cases[] = {
      {"with BBox", "/BBox [0 0 100 100]", {u"in", u"edge", u""}},
      {"without BBox", "", {u"in", u"edge", u"out"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenPage page(Doc({"<< /XObject << /Fm1 5 0 R >> >>"}, {"/Fm1 Do"}, {Form(c.box + resources, text), kHelvetica}));
    ASSERT_EQ(page.beginResult, PDF_OK);
    std::vector<std::u16string> texts;
    for (const PageRunTD* run : page.ctx()->page.textRuns) texts.push_back(Text(run));
    // Comparing the whole list also fixes the number of runs: text outside the box stays in the
    // list as an empty run and is not taken out, so the positions of other runs do not shift.
    EXPECT_EQ(texts, c.texts);
  }
}

TEST(FormXObject, PieceInfoExclusion) {
  struct Case {
    const char* name;
    std::string pieceInfo;
    const char16_t* key;
    bool excluded;
  };
  // The search is narrower than a lookup by key. The application must be the first entry of
  // PieceInfo and the key the last of its Private dictionary. The value must match in full, so Va
  // does not stand for Val, but its spelling is free: the hex string 56616C is Val. An unset key
  // excludes nothing.
  const Case cases[] = {
      {"match", "<< /App << /LastModified (D:2020) /Private << /Key (Val) >> >> >>", u"Key", true},
      {"key not set", "<< /App << /Private << /Key (Val) >> >> >>", u"", false},
      {"hex value", "<< /App << /Private << /Key <56616C> >> >> >>", u"Key", true},
      {"other value", "<< /App << /Private << /Key (Va) >> >> >>", u"Key", false},
      {"second application", "<< /Other << /Private << /Key (Val) >> >> /App << /Private << /Key (Val) >> >> >>",
       u"Key", false},
      {"referenced", "7 0 R", u"Key", true},
      {"last private entry", "<< /App << /Private << /Other (X) /Key (Val) >> >> >>", u"Key", true},
      {"earlier private entry", "<< /App << /Private << /Key (Val) /Other (X) >> >> >>", u"Key", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For the referenced case, object 7 holds the PieceInfo and leads to object 8 for the Private
    // dictionary. Object 6 is there to fill its number.
    OpenPage page(Doc({"<< /XObject << /Fm1 5 0 R >> >>"}, {"/Fm1 Do 5 5 1 1 re f"},
                      {Form("/BBox [0 0 9 9] /PieceInfo " + c.pieceInfo, "0 0 1 1 re f"), "<< /A 1 >>",
                       "<< /App << /Private 8 0 R >> >>", "<< /Key (Val) >>"}));
    ASSERT_EQ(Pdf_SetFormXObjectExclusion(page.ctx(), u"App", c.key, u"Val"), PDF_OK);
    // Opening the document has already begun page 1 without the exclusion, so the page must be
    // begun again for the setting to take effect.
    ASSERT_EQ(page.Begin(1), PDF_OK);
    // The page's own rectangle remains in both outcomes; an excluded form takes away its path and,
    // as the next check shows, its entry in the order map as well.
    EXPECT_EQ(page.ctx()->page.pathList.size(), c.excluded ? 1u : 2u);
    EXPECT_EQ(CountOrderItems(page.ctx(), ORDER_FORM_BEGIN), c.excluded ? 0 : 1);
  }
  EXPECT_EQ(Pdf_SetFormXObjectExclusion(nullptr, u"App", u"Key", u"Val"), PDF_ERR_HANDLE);
}

TEST(FormXObject, ExclusionStringsAreCut) {
  OpenPage page(Doc({"<< >>"}, {""}, {}));
  const std::u16string longText(300, u'x');
  ASSERT_EQ(Pdf_SetFormXObjectExclusion(page.ctx(), longText.c_str(), u"k", nullptr), PDF_OK);
  const FormExclusionTD& ex = page.ctx()->interp.formExclusion;
  // Of 300 characters 255 are kept. Building the string from the array relies on a terminating
  // zero after them, so the cut must leave room for it.
  EXPECT_EQ(std::u16string(ex.application), std::u16string(255, u'x'));
  // A null value is accepted and stored as an empty string.
  EXPECT_EQ(ex.privateValue[0], 0);
}

TEST(ExtGState, FillAlphaMultipliesInsideForms) {
  const std::string gs = "/ExtGState << /GS1 << /ca 0.5 >> >>";
  OpenPage page(Doc({"<< /XObject << /Fm1 5 0 R >> " + gs + " >>"},
                    {"/GS1 gs 0 0 1 1 re f /Fm1 Do 0 0 1 1 re f /GS1 gs 0 0 1 1 re f"},
                    {Form("/Resources << " + gs + " >>", "/GS1 gs 0 0 1 1 re f /GS1 gs 0 0 1 1 re f")}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  const std::vector<GraphicGroupTD>& paths = page.ctx()->page.pathList;
  ASSERT_EQ(paths.size(), 5u);
  // Inside a form gs multiplies the alpha in force: the page's 0.5 becomes 0.25 and then 0.125.
  // Back on the page the caller's 0.5 returns, and a further gs there sets 0.5 again instead of
  // multiplying to 0.25.
  const float expected[] = {0.5f, 0.25f, 0.125f, 0.5f, 0.5f};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(paths[i].paint.fillAlpha, expected[i]) << "path " << i;
    // The dictionary gives ca alone, so the stroke alpha must stay at 1 throughout.
    EXPECT_FLOAT_EQ(paths[i].paint.strokeAlpha, 1.0f) << "path " << i;
  }
}

TEST(ExtGState, EntriesAreReadPerPage) {
  OpenPage page(Doc({"<< /ExtGState << /G << /CA 0.5 >> >> >>", "<< /ExtGState << /G 5 0 R >> >>"},
                    {"/G gs 0 0 1 1 S", "/G gs 0 0 1 1 S"}, {"<< /Type /ExtGState /CA 0.25 /ca 0.75 >>"}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  ASSERT_EQ(page.ctx()->page.pathList.size(), 1u);
  EXPECT_FLOAT_EQ(page.ctx()->page.pathList[0].paint.strokeAlpha, 0.5f);
  // The first page's dictionary has no ca entry, so the fill alpha keeps its default of 1.
  EXPECT_FLOAT_EQ(page.ctx()->page.pathList[0].paint.fillAlpha, 1.0f);
  // Both pages use the name G for different dictionaries. Beginning the second page must drop the
  // entries of the first, or gs would find the old G with 0.5.
  ASSERT_EQ(page.Begin(2), PDF_OK);
  ASSERT_EQ(page.ctx()->page.pathList.size(), 1u);
  EXPECT_FLOAT_EQ(page.ctx()->page.pathList[0].paint.strokeAlpha, 0.25f);
  EXPECT_FLOAT_EQ(page.ctx()->page.pathList[0].paint.fillAlpha, 0.75f);
}

TEST(ExtGState, ValuesOfOneDictionary) {
  OpenPage page(Doc({"<< /ExtGState << /G << /LW 2 /LC 1 /D [[3 1 2 1 4 1 5] 0] /BM [/Multiply /Bogus /Screen] "
                     "/SMask /None /HT /Default /OP true /RI /Perceptual /Font [6 0 R 12] /TR /Identity >> >> >>"},
                    {"/G gs"}, {"<< >>", kHelvetica}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  const std::vector<NamedExtGStateTD>& list = page.ctx()->resources.extGStates;
  ASSERT_EQ(list.size(), 1u);
  const ExtGStateTD& v = list[0].values;
  EXPECT_EQ(list[0].name, "G");
  EXPECT_FLOAT_EQ(v.lineWidth, 2.0f);
  EXPECT_EQ(v.lineCap, 1);
  // Seven dash lengths are written and six are kept; the last one, 5, is dropped, which leaves the
  // 1 before it at index 5.
  EXPECT_EQ(v.dashCount, 6);
  EXPECT_FLOAT_EQ(v.dashLengths[5], 1.0f);
  EXPECT_FLOAT_EQ(v.dashPhase, 0.0f);
  // The unknown name Bogus is skipped and leaves no gap, so Screen moves up to index 1.
  ASSERT_EQ(v.blendModeCount, 2);
  EXPECT_EQ(v.blendModes[0], BLEND_MULTIPLY);
  EXPECT_EQ(v.blendModes[1], BLEND_SCREEN);
  // None for the soft mask and Default for the halftone name no object. Both ids are -1, and the
  // check below shows that their flags stay clear as well.
  EXPECT_EQ(v.softMaskId, -1);
  EXPECT_EQ(v.halftoneId, -1);
  EXPECT_EQ(v.strokeOverprint, 1);
  EXPECT_EQ(v.renderingIntent, RI_PERCEPTUAL);
  // The font is kept as an object number: the empty dictionary is object 5, so Helvetica is 6.
  EXPECT_EQ(v.fontObject, 6);
  EXPECT_FLOAT_EQ(v.fontSize, 12.0f);
  EXPECT_FLOAT_EQ(v.strokeAlpha, 1.0f);
  EXPECT_EQ(v.flags & (EXTGS_SMASK | EXTGS_HT), 0u);
  EXPECT_NE(v.flags & EXTGS_D, 0u);
  EXPECT_NE(v.flags & EXTGS_BM, 0u);
  // gs lends the state the record's codes.
  const GraphicsStateTD& state = page.ctx()->interp.graphicsStack.states.at(0);
  EXPECT_EQ(state.blendModeCount, 2);
  // The state points at the codes inside the ExtGState record and holds no copy, so the record
  // must stay alive and in place for as long as a graphics state may use it.
  EXPECT_EQ(state.blendModes, v.blendModes.data());
}

}  // namespace

namespace {

TEST(ExtGState, FunctionValues) {
  const std::string f2 = "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>";
  OpenPage page(Doc({"<< /ExtGState << /G 5 0 R >> >>"}, {"/G gs"},
                    {"<< /Type /ExtGState /BG 6 0 R /UCR /Default /TR [/Identity 6 0 R " + f2 +
                         " /Default /Identity] >>",
                     f2}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  const std::vector<NamedExtGStateTD>& list = page.ctx()->resources.extGStates;
  ASSERT_EQ(list.size(), 1u);
  const ExtGStateTD& v = list[0].values;
  EXPECT_EQ(v.blackGeneration.objectNumber, 6);
  // Default names no function object and is stored as -1, unlike a reference, which keeps its
  // number.
  EXPECT_EQ(v.undercolorRemoval.objectNumber, -1);
  EXPECT_NE(v.flags & (EXTGS_BG | EXTGS_UCR | EXTGS_TR), 0u);
  ASSERT_EQ(v.transferFunctions.size(), 8u);  // zero-filled four at a time
  const ObjRefTD* tr = v.transferFunctions.data();
  // Identity and Default take a slot with -1, so the functions after them keep their places in the
  // array. A slot that was not written holds 0 instead, as the last three do.
  EXPECT_EQ(tr[0].objectNumber, -1);
  EXPECT_EQ(tr[1].objectNumber, 6);
  EXPECT_EQ(tr[2].objectNumber, 5);  // written in place: named after the ExtGState
  EXPECT_EQ(tr[3].objectNumber, -1);
  EXPECT_EQ(tr[4].objectNumber, -1);
  for (int i = 5; i < 8; ++i) EXPECT_EQ(tr[i].objectNumber, 0) << "entry " << i;
}

}  // namespace

namespace {

// The dictionary's own answers where a plain lookup would differ: a repeated
// key is read again (the last wins), a reference where a number belongs
// gives the number it leads to (a chain followed; one leading to no number
// leaves the key absent), a body that is a reference is followed, and a
// function written in a dictionary written in place is named after the
// object whose text holds it (the page, 100).
TEST(ExtGState, RepeatedKeysChainsAndFunctionsInPlace) {
  const std::string f2 = "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>";
  // The objects behind the references are 5, which leads to 6; 6, the dictionary with CA given
  // twice; 7, which leads to itself; 8, the number 4.5; and 9, which leads to 8.
  OpenPage page(Doc({"<< /ExtGState << /A << /LW 1 /LW 3 /ML 9 0 R /LC 7 0 R /SM 6 0 R /D [[8 0 R 2] 8 0 R]"
                     " /OP /true /BG " + f2 + " /TR [/Identity " + f2 + "] >> /B 5 0 R /C << /LW 2 >> /C 5 0 R >> >>"},
                    {"/C gs"}, {"6 0 R", "<< /CA 0.25 /CA 0.5 /SA true >>", "7 0 R", "4.5", "8 0 R"}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  const std::vector<NamedExtGStateTD>& list = page.ctx()->resources.extGStates;
  // C is written twice but gives one entry, so the list holds A, B and C.
  ASSERT_EQ(list.size(), 3u);
  const ExtGStateTD& a = list[0].values;
  // A is written in place and has no object of its own, which is recorded as 0.
  EXPECT_EQ(list[0].objectNumber, 0);
  EXPECT_FLOAT_EQ(a.lineWidth, 3.0f);
  EXPECT_FLOAT_EQ(a.miterLimit, 4.5f);  // 9 -> 8 -> 4.5
  EXPECT_EQ(a.flags & (EXTGS_LC | EXTGS_SM), 0u);  // a loop, and a dictionary: absent
  ASSERT_EQ(a.dashCount, 2);
  EXPECT_FLOAT_EQ(a.dashLengths[0], 4.5f);
  EXPECT_FLOAT_EQ(a.dashLengths[1], 2.0f);
  EXPECT_FLOAT_EQ(a.dashPhase, 4.5f);
  EXPECT_EQ(a.flags & EXTGS_OP_STROKE, 0u);  // /true is a name, not a boolean
  EXPECT_EQ(a.strokeOverprint, 0);
  EXPECT_EQ(a.blackGeneration.objectNumber, 100);
  ASSERT_FALSE(a.transferFunctions.empty());
  EXPECT_EQ(a.transferFunctions[0].objectNumber, -1);
  EXPECT_EQ(a.transferFunctions[1].objectNumber, 100);
  // Both functions lie in the text of object 100, so the number alone cannot tell them apart; the
  // generation field does, and must differ for each function found in one object.
  EXPECT_NE(a.transferFunctions[1].generation, a.blackGeneration.generation);  // a second function
  // B and C, whose last entry stands, are both object 5, whose body leads
  // on to 6.
  EXPECT_EQ(list[1].name, "B");
  EXPECT_EQ(list[2].name, "C");
  EXPECT_EQ(list[2].objectNumber, 5);
  // The body of object 5 is a reference to 6, where CA comes twice: 0.25 and then 0.5, and the
  // later one stands.
  EXPECT_FLOAT_EQ(list[1].values.strokeAlpha, 0.5f);
  EXPECT_EQ(list[1].values.strokeAdjust, 1);
  // gs takes the name's last entry.
  EXPECT_FLOAT_EQ(page.ctx()->interp.graphicsStack.states.at(0).strokeAlpha, 0.5f);
}

// A value of another kind than its key's leaves the key absent, as a
// reference to one does: a name is no number however it is spelt, and no
// boolean. Blend-mode arrays are cut by their elements, a reference counting
// as one.
TEST(ExtGState, ValuesOfAnotherKindAreAbsent) {
  // Thirty references come before the one name. Counted by their parts they would be 90 pieces and
  // could push Screen past a cut that allows 31 elements.
  std::string refs;
  for (int i = 0; i < 30; ++i) refs += "5 0 R ";
  struct Case {
    const char* name;
    std::string dict;
    uint32_t absent;
    uint32_t present;
  };
  // Most cases pair a value of the wrong kind with a legal one in the same dictionary, so a reader
  // that gave up at the first wrong value would fail on the present flags.
  const Case cases[] = {
      {"a name of digits is no width", "/LW /5 /LC /2 /ML 4", EXTGS_LW | EXTGS_LC, EXTGS_ML},
      {"a name of digits is no alpha", "/CA /0.5 /ca 0.25", EXTGS_CA_STROKE, EXTGS_CA_FILL},
      {"names are no booleans", "/SA /true /OP /false /op false", EXTGS_SA | EXTGS_OP_STROKE, EXTGS_OP_FILL},
      {"a string is no number, a number no intent", "/FL (2) /RI 3 /SM 0.5", EXTGS_FL | EXTGS_RI, EXTGS_SM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenPage page(Doc({"<< /ExtGState << /G << " + c.dict + " >> >> >>"}, {"/G gs"}, {"/Multiply"}));
    ASSERT_EQ(page.beginResult, PDF_OK);
    const std::vector<NamedExtGStateTD>& list = page.ctx()->resources.extGStates;
    ASSERT_EQ(list.size(), 1u);
    const ExtGStateTD& v = list[0].values;
    EXPECT_EQ(v.flags & c.absent, 0u);
    // The whole mask is compared, so each listed flag must be set; the check before it requires
    // that none of the absent ones is.
    EXPECT_EQ(v.flags & c.present, c.present);
    // No case gives a legal LW, CA or SA, so all three must keep their defaults. A name read as a
    // number would show here as a width of 5 or an alpha of 0.5.
    EXPECT_FLOAT_EQ(v.lineWidth, 0.0f);
    EXPECT_FLOAT_EQ(v.strokeAlpha, 1.0f);
    EXPECT_EQ(v.strokeAdjust, 0);
  }
  OpenPage page(Doc({"<< /ExtGState << /G << /BM [" + refs + "/Screen] >> >> >>"}, {"/G gs"}, {"/Multiply"}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  const ExtGStateTD& v = page.ctx()->resources.extGStates.at(0).values;
  // The references lead to the name Multiply, yet they add no mode: Screen is the one mode stored,
  // at index 0.
  ASSERT_EQ(v.blendModeCount, 1);
  EXPECT_EQ(v.blendModes[0], BLEND_SCREEN);
}

}  // namespace

namespace {

// A form dictionary without data paints nothing: the data of the stream that
// follows it in the file are not its own.
TEST(FormXObject, DictionaryWithoutDataPaintsNothing) {
  // Object 5 is a plain dictionary, and the stream of object 6 is written right after it. A reader
  // that searched forward for stream data would find the rectangle there and paint it.
  OpenPage page(Doc({"<< /XObject << /Fm1 5 0 R >> >>"}, {"/Fm1 Do"},
                    {"<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] >>", "stream:<< >>|0 0 5 5 re f"}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  EXPECT_TRUE(page.ctx()->page.pathList.empty());
  // The form is not even begun, so the order map holds no entry for it either.
  EXPECT_EQ(CountOrderItems(page.ctx(), ORDER_FORM_BEGIN), 0);
}

}  // namespace
