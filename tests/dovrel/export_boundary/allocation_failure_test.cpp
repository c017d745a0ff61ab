// Every export answers running out of memory with 5000 and lets nothing
// escape, wherever in its work the allocation fails, and the document it
// leaves behind can still be ended and closed (the sanitizer checks that
// nothing leaks and nothing freed is touched).

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_content.h>

#include "bytes/byte_buffer.h"
#include "failing_allocator.h"
#include "support/pdf_builder.h"

namespace {

constexpr uint32_t kRecording = 0x10000000u;
constexpr int kPageFlags = static_cast<int>(kRecording) | PAGEOPT_ANNOTATIONS | PAGEOPT_WIDGETS;
// Allocation indices tried per export: every one up to this many, spread
// evenly beyond (the sweep repeats the whole set-up for each).
constexpr int64_t kMaxFailurePoints = 400;

// Object numbers the calls ask for.
constexpr int kShading = 7;
constexpr int kPattern = 17;
constexpr int kHalftone = 22;
constexpr int kSoftMask = 24;

// One page that reaches most readers: text in a standard and a Type3 font,
// a path, a tiling pattern, a shading, an image, an ExtGState with a soft
// mask and a halftone; a link and a text field; outlines, an attachment,
// document and page actions, an Info dictionary.
std::string RichDocument() {
  testkit::PdfBuilder b;
  b.Object(1,
           "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R /Names << /EmbeddedFiles 13 0 R >> "
           "/AcroForm << /Fields [8 0 R] /DA (/Helv 10 Tf 0 g) /DR << /Font << /Helv 5 0 R >> >> >> "
           "/AA << /WC 16 0 R /WP 16 0 R >> /URI << /Base (http://example.org/) >> /OpenAction 16 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.Object(3,
           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
           "/Resources << /Font << /F1 5 0 R /T3 20 0 R >> /ExtGState << /G1 6 0 R >> "
           "/Shading << /Sh1 7 0 R >> /Pattern << /P1 17 0 R >> /XObject << /Im1 18 0 R >> >> "
           "/Annots [8 0 R 9 0 R] /AA << /O 16 0 R >> >>");
  b.Stream("<< >>",
           "q /G1 gs BT /F1 12 Tf 72 700 Td (Hello table) Tj 0 -14 Td (second line) Tj ET "
           "10 10 m 100 100 l S /Pattern cs /P1 scn 0 0 50 50 re f /Sh1 sh "
           "q 50 0 0 50 200 200 cm /Im1 Do Q BT /T3 10 Tf 100 100 Td (aa) Tj ET Q",
           testkit::StreamOpts{.num = 4});
  b.Object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  b.Object(6, "<< /Type /ExtGState /SMask 24 0 R /HT 22 0 R /CA 0.5 /BM /Multiply >>");
  b.Object(7,
           "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] "
           "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>");
  b.Object(8,
           "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (value) /Rect [100 500 300 520] "
           "/P 3 0 R /DA (/Helv 10 Tf 0 g) >>");
  b.Object(9, "<< /Type /Annot /Subtype /Link /Rect [72 690 200 712] /A << /S /URI /URI (http://example.org/a) >> >>");
  b.Object(10, "<< /Type /Outlines /First 11 0 R /Last 12 0 R /Count 2 >>");
  b.Object(11, "<< /Title (One) /Parent 10 0 R /Next 12 0 R /Dest [3 0 R /XYZ 0 792 0] >>");
  b.Object(12, "<< /Title (Two) /Parent 10 0 R /Prev 11 0 R /A << /S /GoTo /D [3 0 R /Fit] >> >>");
  b.Object(13, "<< /Names [(a.txt) 14 0 R] >>");
  b.Object(14, "<< /Type /Filespec /F (a.txt) /UF (a.txt) /EF << /F 15 0 R >> >>");
  b.Stream("<< /Type /EmbeddedFile >>", "attached bytes", testkit::StreamOpts{.num = 15});
  b.Object(16, "<< /S /JavaScript /JS (app.alert\\(1\\);) >>");
  b.Stream("<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
           "/Resources << >> >>",
           "0 0 5 5 re f", testkit::StreamOpts{.num = 17});
  b.Stream("<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>",
           std::string(12, '\x80'), testkit::StreamOpts{.num = 18});
  b.Object(20,
           "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 0 0] "
           "/CharProcs << /a 23 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> "
           "/FirstChar 97 /LastChar 97 /Widths [10] /Resources << >> >>");
  b.Stream("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Group << /S /Transparency /CS /DeviceGray >> >>",
           "0.5 g 0 0 10 10 re f", testkit::StreamOpts{.num = 21});
  b.Object(22, "<< /Type /Halftone /HalftoneType 1 /Frequency 60 /Angle 45 /SpotFunction /Round >>");
  b.Stream("<< >>", "10 0 0 0 10 10 d1 0 0 10 10 re f", testkit::StreamOpts{.num = 23});
  b.Object(24, "<< /Type /Mask /S /Luminosity /G 21 0 R >>");
  b.Info("<< /Title (Boundary) /Author (Tester) /Producer (kit) >>");
  b.Root(testkit::Ref{1, 0});
  return b.Build();
}

// How far a document is brought before the call under test.
enum class Stage { kNothing, kOpened, kBegun, kPageBegun };

// A document brought to a stage, ended and closed when it goes.
class Session {
 public:
  explicit Session(const std::string& bytes) : profile(std::string(200, 'p')), source_(bytes) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() { Close(); }

  // False when a step failed (which no stage may, disarmed).
  bool Reach(Stage stage) {
    if (stage == Stage::kNothing) return true;
    if (Open() != PDF_OK) return false;
    if (stage == Stage::kOpened) return true;
    if (Pdf_FileBegin(handle, "") != PDF_OK) return false;
    if (stage == Stage::kBegun) return true;
    int page = 1;
    pageBegun_ = true;
    return Pdf_PageBegin(handle, &page, kPageFlags) == PDF_OK;
  }

  int Open() {
    FileOpenOptionTD options{};
    options.optionBits = OPENOPT_NAVIGATION;
    int encryptState = 0;
    return Pdf_FileOpen(&source_, &handle, &options, &encryptState);
  }

  // What a caller does after any answer: end the page, end and close.
  void Close() {
    if (handle == nullptr) return;
    if (pageBegun_) Pdf_PageEnd(handle);
    Pdf_FileEnd(handle);
    Pdf_FileClose(handle);
    handle = nullptr;
  }

  DocContextTD* handle = nullptr;
  // Made before the call, so that only the library's allocations are counted.
  std::istringstream profile;
  InfoDicTD info{};

 private:
  std::istringstream source_;
  bool pageBegun_ = false;
};

// The index of the Type3 font in the document's font table (-1: none).
int Type3Index(DocContextTD* handle) {
  FontTblTD table{};
  if (Pdf_MakeFontTblData(handle, &table) != PDF_OK) return -1;
  for (int i = 0; i < table.count; ++i)
    if (std::string(table.entries[i].subtype) == "Type3") return i;
  return -1;
}

// The page's items walked to the end marker; the first answer that is not 0.
int WalkContent(DocContextTD* handle) {
  ContentItemTD item{};
  int cursor = 0;
  for (int i = 0; i < 10000; ++i) {
    const int r = Pdf_GetContent(handle, &item, &cursor);
    if (item.kind == CONTENT_IMAGE) FreeByteBuffer(&item.image.data);
    if (r != PDF_OK) return r;
    if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) return PDF_OK;
  }
  return PDF_ERR_STATE;
}

// A pointer export can only answer null: here it stands for the memory code.
int PointerAnswer(const void* p) { return p != nullptr ? PDF_OK : PDF_ERR_NOMEMORY; }

struct ExportCase {
  const char* name;
  Stage stage;
  std::function<int(Session&)> call;
  // Every allocation the call makes here has a way round it that keeps the
  // clean answer, so the memory code never comes.
  bool allAbsorbed = false;
  // The call may be repeated on the document once memory is there again.
  // Not yet for a Type3 glyph: a glyph table whose reading failed is kept
  // half made and the glyph is not found again.
  bool repeatable = true;
};

std::string Named(const testing::TestParamInfo<ExportCase>& info) { return info.param.name; }

const std::vector<ExportCase>& Cases() {
  static const std::vector<ExportCase> cases = {
      {"FileOpen", Stage::kNothing, [](Session& s) { return s.Open(); }},
      {"FileBegin", Stage::kOpened, [](Session& s) { return Pdf_FileBegin(s.handle, ""); }},
      {"HeaderComment", Stage::kOpened,
       [](Session& s) {
         int length = 0;
         return Pdf_CheckHeaderComment(s.handle, &length);
       }},
      {"PagesNumber", Stage::kOpened,
       [](Session& s) {
         int count = 0;
         return Pdf_GetPagesNumber(s.handle, &count);
       }},
      {"PaperInfo", Stage::kBegun,
       [](Session& s) {
         PaperInfoTD info{};
         return Pdf_GetPaperInfo(s.handle, 1, &info);
       }},
      {"InfoDic", Stage::kBegun,
       [](Session& s) { return Pdf_GetInfoDic(s.handle, &s.info); }},
      {"BaseURI", Stage::kBegun,
       [](Session& s) {
         int length = 0;
         return PointerAnswer(Pdf_GetBaseURI(s.handle, &length));
       }},
      {"OutlineCount", Stage::kBegun,
       [](Session& s) {
         int count = 0;
         return Pdf_GetOutlineCount(s.handle, &count);
       },
       true},
      {"OpenAction", Stage::kBegun, [](Session& s) { return PointerAnswer(Pdf_GetPDFFileOpenAction(s.handle)); }},
      {"PageActions", Stage::kBegun,
       [](Session& s) { return PointerAnswer(Pdf_GetSpecifyPageActions(s.handle, 1)); }},
      {"EmbedFileStream", Stage::kBegun,
       [](Session& s) {
         EmbeddedFileListTD list{};
         const int r = Pdf_GetEmbedFilesList(s.handle, &list);
         if (r != PDF_OK || list.count < 1) return r != PDF_OK ? r : PDF_NONE;
         std::ostringstream out;
         return Pdf_GetEmbedFileStream(s.handle, &list.keys[0], out);
       }},
      {"FormXObjectExclusion", Stage::kBegun,
       [](Session& s) { return Pdf_SetFormXObjectExclusion(s.handle, u"App", u"Key", u"Value"); }},
      {"PageBegin", Stage::kBegun,
       [](Session& s) {
         int page = 1;
         return Pdf_PageBegin(s.handle, &page, kPageFlags);
       }},
      {"GetContent", Stage::kPageBegun, [](Session& s) { return WalkContent(s.handle); }, true},
      {"PatternBegin", Stage::kPageBegun,
       [](Session& s) {
         const int r = Pdf_PatternBegin(s.handle, kPattern);
         return r != PDF_OK ? r : WalkContent(s.handle);
       }},
      {"Type3GlyphBegin", Stage::kPageBegun,
       [](Session& s) {
         int cursor = 0, width = 0, lowerLeft[2] = {}, upperRight[2] = {};
         return Pdf_Type3GlyphBegin(s.handle, Type3Index(s.handle), 'a', 0, &cursor, &width, lowerLeft,
                                    upperRight);
       },
       false, false},
      {"FontTable", Stage::kPageBegun,
       [](Session& s) {
         FontTblTD table{};
         return Pdf_MakeFontTblData(s.handle, &table);
       }},
      {"Shading", Stage::kPageBegun,
       [](Session& s) {
         int type = 0;
         ShadingInfoTD info{};
         const int r = Pdf_GetShading(s.handle, kShading, &type, &info);
         ColorValueTD colours[8] = {};
         return r != PDF_OK ? r : Pdf_GetShadingColor(s.handle, kShading, 8, colours);
       }},
      {"ExtGState", Stage::kPageBegun,
       [](Session& s) {
         int type = 0;
         HalftoneInfoTD halftone{};
         const int r = Pdf_GetHalftone(s.handle, kHalftone, &type, &halftone);
         SoftMaskInfoTD mask{};
         return r != PDF_OK ? r : Pdf_GetSoftMask(s.handle, kSoftMask, &mask);
       }},
      {"UserColourProfile", Stage::kBegun,
       [](Session& s) { return Pdf_SetUserInputColorSpaceRGB(s.handle, &s.profile); }},
  };
  return cases;
}

class AllocationFailure : public testing::TestWithParam<ExportCase> {};

TEST_P(AllocationFailure, AnswersTheMemoryCodeAndLeavesADocumentToClose) {
  const ExportCase& c = GetParam();
  const std::string pdf = RichDocument();

  // The clean answer, and how many allocations the call makes.
  int clean = -1;
  int64_t allocations = 0;
  {
    Session s(pdf);
    ASSERT_TRUE(s.Reach(c.stage));
    failing_allocator::Arm(-1);
    clean = c.call(s);
    allocations = failing_allocator::Disarm();
  }
  ASSERT_NE(clean, PDF_ERR_NOMEMORY);
  RecordProperty("allocations", std::to_string(allocations));

  std::vector<int64_t> points;
  const int64_t n = std::min(allocations, kMaxFailurePoints);
  for (int64_t i = 0; i < n; ++i) points.push_back(allocations <= kMaxFailurePoints ? i : i * allocations / n);

  std::set<int> answers;
  std::vector<std::string> escaped;
  for (const int64_t at : points) {
    Session s(pdf);
    ASSERT_TRUE(s.Reach(c.stage));
    failing_allocator::Arm(at);
    int r = -1;
    try {
      r = c.call(s);
    } catch (const std::exception& e) {
      escaped.push_back(std::to_string(at) + ": " + e.what());
    }
    failing_allocator::Disarm();
    if (r != -1) answers.insert(r);
    if (r != -1 && r != clean) {
      EXPECT_EQ(r, PDF_ERR_NOMEMORY) << "allocation " << at << " failed";
    }
    // Nothing half made is kept: once memory is there again, the same call
    // answers as on a fresh document.
    if (r == PDF_ERR_NOMEMORY && c.stage != Stage::kNothing && c.repeatable) {
      EXPECT_EQ(c.call(s), clean) << "again after allocation " << at << " failed";
    }
    s.Close();
  }
  EXPECT_TRUE(escaped.empty()) << escaped.size() << " exceptions left the library, first at allocation "
                               << escaped.front();
  if (allocations > 0 && !c.allAbsorbed) {
    std::string seen;
    for (const int a : answers) seen += " " + std::to_string(a);
    EXPECT_EQ(answers.count(PDF_ERR_NOMEMORY), 1u) << allocations << " allocations; answers:" << seen;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryExportFamily, AllocationFailure, testing::ValuesIn(Cases()), Named);

}  // namespace
