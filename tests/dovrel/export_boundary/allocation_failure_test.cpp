// Every export answers running out of memory either with 5000 or with the
// whole result it gives when memory is there (what it delivered is compared,
// not only its answer), lets nothing escape, wherever in its work the
// allocation fails, and the document it leaves behind can still be ended and
// closed (the sanitizer checks that nothing leaks and nothing freed is
// touched).

#include <algorithm>
#include <cstdint>
#include <exception>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <memory>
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
    return BeginPage() == PDF_OK;
  }

  int Open() {
    FileOpenOptionTD options{};
    options.optionBits = OPENOPT_NAVIGATION;
    return Pdf_FileOpen(&source_, &handle, &options, &encryptState);
  }

  int BeginPage() {
    int page = 1;
    pageBegun_ = true;
    return Pdf_PageBegin(handle, &page, kPageFlags);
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
  int encryptState = -1;
  // Made before the call, so that only the library's allocations are counted.
  std::istringstream profile;
  InfoDicTD info{};

 private:
  std::istringstream source_;
  bool pageBegun_ = false;
};

// Text of what a call delivered; two runs that delivered the same give the
// same text. Built with the allocator paused.
class Delivered {
 public:
  Delivered() { out_ << std::setprecision(9); }
  template <typename T>
  Delivered& operator<<(const T& value) {
    out_ << value << ' ';
    return *this;
  }
  Delivered& Bytes(const void* data, int64_t length) {
    out_ << '[' << length << ':';
    if (data != nullptr && length > 0) out_.write(static_cast<const char*>(data), length);
    out_ << "] ";
    return *this;
  }
  Delivered& Bytes(const ByteBufferTD& buffer) { return Bytes(buffer.data, buffer.length); }
  Delivered& Wide(const char16_t* text) {
    int n = 0;
    while (text[n] != 0) ++n;
    return Bytes(text, int64_t{n} * 2);
  }
  Delivered& Colour(const ColorValueTD& c) { return *this << c.red << c.green << c.blue << c.family; }
  Delivered& Matrix(const MatrixTD& m) { return *this << m.a << m.b << m.c << m.d << m.e << m.f; }
  Delivered& Rect(const PdfRectTD& r) { return *this << r.llx << r.lly << r.urx << r.ury; }
  Delivered& Segments(const PathSegmentTD* segments, int count) {
    *this << "segments" << count;
    for (int i = 0; segments != nullptr && i < count; ++i) {
      const PathSegmentTD& g = segments[i];
      *this << g.type << g.x0 << g.y0 << g.x1 << g.y1 << g.x2 << g.y2 << g.x3 << g.y3;
    }
    return *this;
  }
  std::string Text() const { return out_.str(); }

 private:
  std::ostringstream out_;
};

void DescribeItem(Delivered& d, const ContentItemTD& item) {
  d << "\nitem" << item.kind << item.id << item.page.rotation << "clip" << item.clip.kind;
  d.Segments(item.clip.segments, item.clip.segmentCount);
  switch (item.kind) {
    case CONTENT_TEXT: {
      const TxtTD& t = item.text;
      d.Bytes(t.text) << t.words[0] << t.words[1] << t.item.fontIndex << t.item.fontSize << t.item.originX
                      << t.item.originY << t.item.advance;
      d.Matrix(t.item.textMatrix).Colour(t.item.fillColor).Wide(t.item.displayFontName);
      break;
    }
    case CONTENT_IMAGE: {
      const ImgTD& i = item.image;
      d << i.objectNumber << i.family << i.x << i.y << i.sampleWidth << i.sampleHeight << i.scaleX << i.scaleY
        << i.dataForm << i.name;
      d.Bytes(i.data);
      break;
    }
    case CONTENT_PATH:
    case CONTENT_CLIP: {
      const GraphicGroupTD& p = item.path;
      d << p.paintCode << p.paint.lineWidth << p.paint.fillRule << p.paint.fillColorSpace << p.clipCount;
      d.Colour(p.paint.fillColor).Colour(p.paint.strokeColor).Segments(p.segments, p.segmentCount);
      break;
    }
    case CONTENT_ANNOTATION:
      if (item.annotation != nullptr) d << item.annotation->subtype << item.annotation->objectNumber;
      break;
    case CONTENT_WIDGET:
      if (item.widget != nullptr) d << item.widget->type << item.widget->ref.objectNumber;
      break;
    case CONTENT_CM:
      d.Matrix(item.matrix);
      break;
    default:
      break;
  }
}

// The items from the cursor walked to the end marker (or to `last`), each
// described into d when given; the first answer that is not 0.
int WalkContent(DocContextTD* handle, Delivered* d, int last = CONTENT_PAGE_END, int cursor = 0) {
  ContentItemTD item{};
  for (int i = 0; i < 10000; ++i) {
    const int r = Pdf_GetContent(handle, &item, &cursor);
    if (r == PDF_OK && d != nullptr) {
      failing_allocator::Pause pause;
      DescribeItem(*d, item);
    }
    if (item.kind == CONTENT_IMAGE) FreeByteBuffer(&item.image.data);
    if (r != PDF_OK) return r;
    if (item.kind == last || item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) return PDF_OK;
  }
  return PDF_ERR_STATE;
}

void DescribeFonts(Delivered& d, const FontTblTD& table) {
  d << "\nfonts" << table.count;
  for (int i = 0; table.entries != nullptr && i < table.count; ++i) {
    const FontTblDataTD& f = table.entries[i];
    d << "\nfont" << f.baseFont << f.subtype << f.flags << f.ascent << f.descent << f.encodingName
      << f.fontFileKind << f.decodability << f.programLength << f.cidToGidLength;
    for (const GlyphSlotTD& g : f.glyphs)
      if (g.code >= 0) d << g.code << g.glyphName;
  }
}

void DescribeAction(Delivered& d, const ActionTD& a) {
  d << "action" << a.type << a.destination.fitType << a.destination.page << a.next.size();
  d.Bytes(a.text).Bytes(a.script);
}

void DescribeActions(Delivered& d, const std::vector<PageActionTD>* actions) {
  if (actions == nullptr) return;
  d << "actions" << actions->size();
  for (const PageActionTD& a : *actions) {
    d << a.key;
    DescribeAction(d, a.action);
  }
}

// What the open document's navigation holds, read disarmed: its pages,
// information and outlines.
void DescribeNavigation(Delivered& d, Session& s) {
  failing_allocator::Pause pause;
  int count = 0;
  PaperInfoTD paper{};
  d << "pages" << Pdf_GetPageCount(s.handle, &count) << count << Pdf_GetPaperInfo(s.handle, 1, &paper);
  d.Rect(paper.pageBox);
  InfoDicTD info{};
  d << Pdf_GetInfoDic(s.handle, &info);
  d.Wide(info.Title).Wide(info.Author);
  d << Pdf_GetOutlineCount(s.handle, &count) << count;
  for (int i = 0; i < count; ++i) {
    OutlineItemTD item;
    d << "\noutline" << Pdf_GetOutline(s.handle, &item, i) << item.id << item.parent;
    d.Bytes(item.title, item.titleLength) << item.destination.fitType << item.destination.page;
    std::free(item.title);
    delete item.children;
  }
}

// All the open document holds, read disarmed: its navigation, the first
// page's items and the font table.
void DescribeDocument(Delivered& d, Session& s) {
  DescribeNavigation(d, s);
  failing_allocator::Pause pause;
  d << "page" << s.BeginPage();
  WalkContent(s.handle, &d);
  FontTblTD table{};
  d << Pdf_MakeFontTblData(s.handle, &table);
  DescribeFonts(d, table);
}

// The first line where two deliveries differ, and the line expected there.
std::string FirstDifference(const std::string& got, const std::string& expected) {
  std::istringstream g(got), e(expected);
  std::string gl, el;
  while (true) {
    const bool more = static_cast<bool>(std::getline(g, gl));
    const bool moreExpected = static_cast<bool>(std::getline(e, el));
    if (!more && !moreExpected) return "(the same)";
    if (!more) gl = "(nothing)";
    if (!moreExpected) el = "(nothing)";
    if (gl != el) return gl + "\ninstead of\n" + el;
  }
}

// The index of the Type3 font in the document's font table (-1: none).
int Type3Index(DocContextTD* handle) {
  FontTblTD table{};
  if (Pdf_MakeFontTblData(handle, &table) != PDF_OK) return -1;
  for (int i = 0; i < table.count; ++i)
    if (std::string(table.entries[i].subtype) == "Type3") return i;
  return -1;
}

// A pointer export can only answer null: here it stands for the memory code.
int PointerAnswer(const void* p) { return p != nullptr ? PDF_OK : PDF_ERR_NOMEMORY; }

using Call = std::function<int(Session&, Delivered&)>;

struct ExportCase {
  const char* name;
  Stage stage;
  // Makes the call; what it delivered goes into the Delivered (the
  // allocator paused while it is described).
  Call call;
  // The call made again on the same document once memory is there again
  // (null: the call itself).
  Call again = nullptr;
};

std::string Named(const testing::TestParamInfo<ExportCase>& info) { return info.param.name; }

const std::vector<ExportCase>& Cases() {
  static const std::vector<ExportCase> cases = {
      {"FileOpen", Stage::kNothing,
       [](Session& s, Delivered& d) {
         const int r = s.Open();
         if (r == PDF_OK) {
           failing_allocator::Pause pause;
           d << "encrypt" << s.encryptState << "begin" << Pdf_FileBegin(s.handle, "");
           DescribeDocument(d, s);
         }
         return r;
       }},
      {"FileBegin", Stage::kOpened,
       [](Session& s, Delivered& d) {
         const int r = Pdf_FileBegin(s.handle, "");
         if (r == PDF_OK) DescribeDocument(d, s);
         return r;
       }},
      // As above, the outline held to the whole result apart from the fonts.
      {"FileBeginNavigation", Stage::kOpened,
       [](Session& s, Delivered& d) {
         const int r = Pdf_FileBegin(s.handle, "");
         if (r == PDF_OK) DescribeNavigation(d, s);
         return r;
       }},
      {"HeaderComment", Stage::kOpened,
       [](Session& s, Delivered& d) {
         int length = 0;
         const int r = Pdf_CheckHeaderComment(s.handle, &length);
         failing_allocator::Pause pause;
         d << length;
         return r;
       }},
      {"PagesNumber", Stage::kOpened,
       [](Session& s, Delivered& d) {
         int count = 0;
         const int r = Pdf_GetPagesNumber(s.handle, &count);
         failing_allocator::Pause pause;
         d << count;
         return r;
       }},
      {"PaperInfo", Stage::kBegun,
       [](Session& s, Delivered& d) {
         PaperInfoTD info{};
         const int r = Pdf_GetPaperInfo(s.handle, 1, &info);
         failing_allocator::Pause pause;
         d << info.rotation << static_cast<int>(info.upright);
         d.Rect(info.pageBox).Rect(info.mediaBox).Rect(info.cropBox).Rect(info.trimBox);
         return r;
       }},
      {"InfoDic", Stage::kBegun,
       [](Session& s, Delivered& d) {
         const int r = Pdf_GetInfoDic(s.handle, &s.info);
         failing_allocator::Pause pause;
         d << s.info.version << s.info.CreationDate << s.info.pageSize << s.info.P;
         d.Wide(s.info.Author).Wide(s.info.Creator).Wide(s.info.Producer).Wide(s.info.Title);
         return r;
       }},
      {"BaseURI", Stage::kBegun,
       [](Session& s, Delivered& d) {
         int length = 0;
         const char* uri = Pdf_GetBaseURI(s.handle, &length);
         failing_allocator::Pause pause;
         d.Bytes(uri, length);
         return PointerAnswer(uri);
       }},
      {"OutlineCount", Stage::kBegun,
       [](Session& s, Delivered& d) {
         int count = 0;
         const int r = Pdf_GetOutlineCount(s.handle, &count);
         failing_allocator::Pause pause;
         d << count;
         for (int i = 0; i < count; ++i) {
           OutlineItemTD item;
           d << "\noutline" << Pdf_GetOutline(s.handle, &item, i) << item.id << item.parent;
           d.Bytes(item.title, item.titleLength) << item.destination.fitType << item.destination.page;
           DescribeAction(d, item.action);
           std::free(item.title);
           delete item.children;
         }
         return r;
       }},
      {"OpenAction", Stage::kBegun,
       [](Session& s, Delivered& d) {
         const std::vector<PageActionTD>* actions = Pdf_GetPDFFileOpenAction(s.handle);
         failing_allocator::Pause pause;
         DescribeActions(d, actions);
         return PointerAnswer(actions);
       }},
      {"PageActions", Stage::kBegun,
       [](Session& s, Delivered& d) {
         const std::vector<PageActionTD>* actions = Pdf_GetSpecifyPageActions(s.handle, 1);
         failing_allocator::Pause pause;
         DescribeActions(d, actions);
         return PointerAnswer(actions);
       }},
      {"EmbedFileStream", Stage::kBegun,
       [](Session& s, Delivered& d) {
         EmbeddedFileListTD list{};
         const int r = Pdf_GetEmbedFilesList(s.handle, &list);
         if (r != PDF_OK || list.count < 1) return r != PDF_OK ? r : PDF_NONE;
         std::ostringstream out;
         const int w = Pdf_GetEmbedFileStream(s.handle, &list.keys[0], out);
         failing_allocator::Pause pause;
         d << list.count;
         d.Bytes(list.keys[0].key, list.keys[0].length) << out.str();
         return w;
       }},
      {"FormXObjectExclusion", Stage::kBegun,
       [](Session& s, Delivered& d) {
         const int r = Pdf_SetFormXObjectExclusion(s.handle, u"App", u"Key", u"Value");
         if (r == PDF_OK) DescribeDocument(d, s);
         return r;
       }},
      {"PageBegin", Stage::kBegun,
       [](Session& s, Delivered& d) {
         const int r = s.BeginPage();
         if (r == PDF_OK) {
           failing_allocator::Pause pause;
           WalkContent(s.handle, &d);
           FontTblTD table{};
           d << Pdf_MakeFontTblData(s.handle, &table);
           DescribeFonts(d, table);
         }
         return r;
       }},
      // The page's Type3 glyphs are drawn as it begins: what they drew is
      // delivered whole or the begin answers the memory code.
      {"PageBeginType3Glyph", Stage::kBegun,
       [](Session& s, Delivered& d) {
         const int r = s.BeginPage();
         if (r == PDF_OK) {
           failing_allocator::Pause pause;
           int cursor = 0, width = 0, lowerLeft[2] = {}, upperRight[2] = {};
           d << Pdf_Type3GlyphBegin(s.handle, Type3Index(s.handle), 'a', 0, &cursor, &width, lowerLeft, upperRight);
           d << width << lowerLeft[0] << lowerLeft[1] << upperRight[0] << upperRight[1];
           WalkContent(s.handle, &d, CONTENT_GLYPH_END, cursor);
           Pdf_Type3GlyphEnd(s.handle);
         }
         return r;
       }},
      {"GetContent", Stage::kPageBegun, [](Session& s, Delivered& d) { return WalkContent(s.handle, &d); },
       // A walk maps the page's points in place: walk it again from a new
       // begin.
       [](Session& s, Delivered& d) {
         failing_allocator::Pause pause;
         d << s.BeginPage();
         return WalkContent(s.handle, &d);
       }},
      {"PatternBegin", Stage::kPageBegun,
       [](Session& s, Delivered& d) {
         const int r = Pdf_PatternBegin(s.handle, kPattern);
         return r != PDF_OK ? r : WalkContent(s.handle, &d, CONTENT_PATTERN_END);
       }},
      {"Type3GlyphBegin", Stage::kPageBegun,
       [](Session& s, Delivered& d) {
         int cursor = 0, width = 0, lowerLeft[2] = {}, upperRight[2] = {};
         const int r = Pdf_Type3GlyphBegin(s.handle, Type3Index(s.handle), 'a', 0, &cursor, &width, lowerLeft,
                                           upperRight);
         if (r == PDF_OK) {
           failing_allocator::Pause pause;
           d << width << lowerLeft[0] << lowerLeft[1] << upperRight[0] << upperRight[1];
           WalkContent(s.handle, &d, CONTENT_GLYPH_END, cursor);
           Pdf_Type3GlyphEnd(s.handle);
         }
         return r;
       }},
      {"FontTable", Stage::kPageBegun,
       [](Session& s, Delivered& d) {
         FontTblTD table{};
         const int r = Pdf_MakeFontTblData(s.handle, &table);
         failing_allocator::Pause pause;
         DescribeFonts(d, table);
         return r;
       }},
      {"Shading", Stage::kPageBegun,
       [](Session& s, Delivered& d) {
         int type = 0;
         ShadingInfoTD info{};
         const int r = Pdf_GetShading(s.handle, kShading, &type, &info);
         if (r != PDF_OK) return r;
         ColorValueTD colours[8] = {};
         const int c = Pdf_GetShadingColor(s.handle, kShading, 8, colours);
         failing_allocator::Pause pause;
         const AxialShadingTD& a = info.axial;
         d << type << a.head.colorSpaceFamily << a.coords[0] << a.coords[2] << a.domain[1] << a.functionCount
           << a.extend[0] << a.extend[1];
         for (const ColorValueTD& colour : colours) d.Colour(colour);
         return c;
       }},
      {"ExtGState", Stage::kPageBegun,
       [](Session& s, Delivered& d) {
         int type = 0;
         HalftoneInfoTD halftone{};
         const int r = Pdf_GetHalftone(s.handle, kHalftone, &type, &halftone);
         if (r != PDF_OK) return r;
         SoftMaskInfoTD mask{};
         const int m = Pdf_GetSoftMask(s.handle, kSoftMask, &mask);
         failing_allocator::Pause pause;
         const HalftoneType1TD& h = halftone.type1;
         d << type << h.type << h.frequency << h.angle << h.spotFunction << h.transferFunction;
         d << mask.subtype << mask.groupObject << mask.backdropCount << mask.transferObject;
         return m;
       }},
      {"UserColourProfile", Stage::kBegun,
       [](Session& s, Delivered& d) {
         const int r = Pdf_SetUserInputColorSpaceRGB(s.handle, &s.profile);
         if (r == PDF_OK) DescribeDocument(d, s);
         return r;
       }},
  };
  return cases;
}

class AllocationFailure : public testing::TestWithParam<ExportCase> {};

TEST_P(AllocationFailure, AnswersTheMemoryCodeOrTheWholeResult) {
  const ExportCase& c = GetParam();
  const std::string pdf = RichDocument();

  // The clean answer, what it delivered, and how many allocations the call
  // makes.
  int clean = -1;
  std::string cleanDelivered;
  int64_t allocations = 0;
  {
    Session s(pdf);
    ASSERT_TRUE(s.Reach(c.stage));
    Delivered d;
    failing_allocator::Arm(-1);
    clean = c.call(s, d);
    allocations = failing_allocator::Disarm();
    cleanDelivered = d.Text();
  }
  ASSERT_NE(clean, PDF_ERR_NOMEMORY);
  RecordProperty("allocations", std::to_string(allocations));

  std::vector<int64_t> points;
  const int64_t n = std::min(allocations, kMaxFailurePoints);
  for (int64_t i = 0; i < n; ++i) points.push_back(allocations <= kMaxFailurePoints ? i : i * allocations / n);

  std::vector<std::string> escaped;
  // Failures answered as success with another result, and calls made again
  // that did not answer and deliver as on a fresh document: how many, and
  // the first.
  std::vector<std::string> shorter, notAgain;
  for (const int64_t at : points) {
    Session s(pdf);
    ASSERT_TRUE(s.Reach(c.stage));
    Delivered d;
    failing_allocator::Arm(at);
    int r = -1;
    try {
      r = c.call(s, d);
    } catch (const std::exception& e) {
      escaped.push_back(std::to_string(at) + ": " + e.what());
    }
    failing_allocator::Disarm();
    if (r != -1 && r != PDF_ERR_NOMEMORY) {
      EXPECT_EQ(r, clean) << "allocation " << at << " failed";
      if (r == clean && d.Text() != cleanDelivered)
        shorter.push_back(std::to_string(at) + ", delivering\n" + FirstDifference(d.Text(), cleanDelivered));
    }
    // Nothing half made is kept: once memory is there again, the same call
    // answers and delivers as on a fresh document.
    if (r == PDF_ERR_NOMEMORY && c.stage != Stage::kNothing) {
      Delivered again;
      const int a = (c.again ? c.again : c.call)(s, again);
      if (a != clean || again.Text() != cleanDelivered)
        notAgain.push_back(std::to_string(at) + ": answer " + std::to_string(a) + ", delivering\n" +
                           FirstDifference(again.Text(), cleanDelivered));
    }
    s.Close();
  }
  EXPECT_TRUE(shorter.empty()) << shorter.size()
                               << " failed allocations answered as success with another result, first at "
                               << shorter.front();
  EXPECT_TRUE(notAgain.empty()) << notAgain.size() << " calls made again answered otherwise, first after "
                                << notAgain.front();
  EXPECT_TRUE(escaped.empty()) << escaped.size() << " exceptions left the library, first at allocation "
                               << escaped.front();
}

INSTANTIATE_TEST_SUITE_P(EveryExportFamily, AllocationFailure, testing::ValuesIn(Cases()), Named);

}  // namespace
