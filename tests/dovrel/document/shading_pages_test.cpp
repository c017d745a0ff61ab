// Shadings met on pages: sh paths name the shading their resources read,
// and the corpus files' shadings equal their dictionaries as mutool prints
// them (shading_corpus.inc, made by make_shading_corpus.py).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>

#include "doc_test_util.h"
#include "page_test_util.h"
#include "support/prerequisite.h"
#include "support/test_paths.h"

namespace {

using pagetest::OpenPage;

// The shading ids of the page's sh paths, in delivery order; the walk ends
// at the page's end marker (*ended).
std::vector<int32_t> ShadingPaths(DocContextTD* handle, bool* ended) {
  std::vector<int32_t> ids;
  ContentItemTD item{};
  // The cursor starts at 0 and goes back to Pdf_GetContent unchanged on each call; that call alone
  // moves it on.
  int cursor = 0;
  *ended = false;
  // The cap makes a page that never delivers its end marker finish with *ended false, which the
  // callers report, instead of looping for ever. A failed Pdf_GetContent ends the walk the same
  // way.
  for (int i = 0; i < 100000 && !*ended; ++i) {
    if (Pdf_GetContent(handle, &item, &cursor) != PDF_OK) break;
    // An image item hands over a byte buffer that nobody here looks at, so it is freed before the
    // next call refills the item.
    if (item.kind == CONTENT_IMAGE) FreeByteBuffer(&item.image.data);
    if (item.kind == CONTENT_PATH && item.path.paintCode == PAINT_SHADING) ids.push_back(item.path.paint.shadingId);
    *ended = item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END;
  }
  return ids;
}

TEST(ShadingPages, ShPathsNameTheShadingsOfTheirResources) {
  testkit::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
              "/Resources << /Shading << /Sh1 5 0 R /Sh2 << /ShadingType 3 /ColorSpace /DeviceGray "
              "/Coords [0 0 0 0 0 1] >> >> /XObject << /Fm0 6 0 R >> >> >>");
  // The page names its contents as 4 0 R while this stream is given no number, so it has to be
  // added right after objects 1 to 3. Four names are drawn, but /Nope is in no resource dictionary
  // and yields no path. That leaves /Sh1 as object 5, the in-place /Sh2, and /F1, found through
  // the form's own resources as object 7.
  b.Stream("<< >>", "/Sh1 sh /Sh2 sh /Nope sh /Fm0 Do");
  b.Object(5, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] >>");
  b.Stream("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] "
           "/Resources << /Shading << /F1 7 0 R >> >> >>",
           "/F1 sh", testkit::StreamOpts{.num = 6});
  b.Object(7, "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] >>");
  b.Root(testkit::Ref{1, 0});
  OpenPage page(b.Build());
  ASSERT_EQ(page.beginResult, PDF_OK);
  bool ended = false;
  const std::vector<int32_t> ids = ShadingPaths(page.ctx(), &ended);
  EXPECT_TRUE(ended);
  // The in-place shading takes the first number above the file's objects.
  ASSERT_EQ(ids, (std::vector<int32_t>{5, 8, 7}));
  // Every delivered id must be accepted by Pdf_GetShading, including 8, which stands for the
  // in-place dictionary and is no object of the file.
  for (const int32_t id : ids) {
    SCOPED_TRACE(id);
    int type = 0;
    ShadingInfoTD info;
    EXPECT_EQ(Pdf_GetShading(page.ctx(), id, &type, &info), PDF_OK);
  }
}

// /Sh1 stands under /Shading and there is no /Pattern resource at all, yet scn takes the name. The
// fill then has the family CS_PATTERN, and its colorSpaceId holds the shading's object number, 5.
TEST(ShadingPages, AShadingNameSelectedAsAPatternColourNamesTheShading) {
  testkit::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
              "/Resources << /Shading << /Sh1 5 0 R >> >> >>");
  b.Stream("<< >>", "/Pattern cs /Sh1 scn 0 0 5 5 re f");
  b.Object(5, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] >>");
  b.Root(testkit::Ref{1, 0});
  OpenPage page(b.Build());
  ASSERT_EQ(page.beginResult, PDF_OK);
  ASSERT_EQ(page.Next(), PDF_OK);
  ASSERT_EQ(page.item.kind, CONTENT_PATH);
  EXPECT_EQ(page.item.path.paint.fillColor.family, CS_PATTERN);
  EXPECT_EQ(page.item.path.paint.fillColor.colorSpaceId, 5);
}

// One expected shading. path is compared as text with the entries of kFiles, and object is the id
// passed to Pdf_GetShading. The functions list has no "not stated" form: an empty one demands a
// shading without functions.
struct ListedShading {
  const char* path;
  int object;
  int named;  // a Shading resource names it
  int type;
  int family;
  std::vector<float> coords;  // empty: none in the dictionary
  std::vector<float> domain;
  std::vector<int> extend;
  std::vector<ObjRefTD> functions;
};

// The included rows are plain aggregate initialisers, so their values must keep the order of the
// fields in ListedShading.
const ListedShading kListed[] = {
#include "shading_corpus.inc"
};

// The files the corpus test opens. A row of kListed whose path is missing here is never compared.
const char* const kFiles[] = {
    "robustness/graphics/function_based_shading.pdf",
    "robustness/graphics/ShowText-ShadingPattern.pdf",
    "robustness/graphics/pattern_text_embedded_font.pdf",
    "robustness/filter-ccitt/issue13372.pdf",
    "robustness/filter-ccitt/issue13561_reduced.pdf",
    "robustness/damaged/operator_list_cycle.pdf",
    "robustness/font-type3/ContentStreamNoCycleType3insideType3.pdf",
    "tables/camelot/health.pdf",
    "tables/icdar2013/us-028.pdf",
    "tables/icdar2013/us-007.pdf",
};

// The fields of the region that a dictionary row names.
struct Region {
  int family = 0;
  std::vector<float> coords, domain;
  std::vector<int> extend;
  std::vector<ObjRefTD> functions;
};

// Copies the part of info that belongs to the type into one common form, so that a single set of
// comparisons serves all three. Any other type gives an empty Region with family 0.
Region RegionOf(const ShadingInfoTD& info, int type) {
  Region r;
  // A null function pointer gives an empty list whatever the count says.
  auto ids = [](const ObjRefTD* f, int n) { return std::vector<ObjRefTD>(f, f + (f != nullptr ? n : 0)); };
  if (type == 1) {
    r.family = info.function.head.colorSpaceFamily;
    // A function-based shading has a domain over x and y, hence four numbers, where the axial and
    // radial ones have two. It fills neither coords nor extend.
    r.domain.assign(info.function.domain, info.function.domain + 4);
    r.functions = ids(info.function.functions, info.function.functionCount);
  } else if (type == 2) {
    r.family = info.axial.head.colorSpaceFamily;
    r.coords.assign(info.axial.coords, info.axial.coords + 4);
    r.domain.assign(info.axial.domain, info.axial.domain + 2);
    r.extend.assign(info.axial.extend, info.axial.extend + 2);
    r.functions = ids(info.axial.functions, info.axial.functionCount);
  } else if (type == 3) {
    r.family = info.radial.head.colorSpaceFamily;
    // Six numbers, for two circles of x, y and radius; an axial shading has four, for two points.
    r.coords.assign(info.radial.coords, info.radial.coords + 6);
    r.domain.assign(info.radial.domain, info.radial.domain + 2);
    r.extend.assign(info.radial.extend, info.radial.extend + 2);
    r.functions = ids(info.radial.functions, info.radial.functionCount);
  }
  return r;
}

TEST(ShadingPages, CorpusShadingsEqualTheirDictionaries) {
  for (const char* path : kFiles) {
    SCOPED_TRACE(path);
    const std::string full = testkit::CorpusFile(path);
    if (!testkit::Check(testkit::ExistingPath(full))) continue;
    doctest::OpenedDoc doc(testkit::ReadFileBytes(full));
    ASSERT_TRUE(doc.Opened());
    ASSERT_EQ(doc.Begin(), PDF_OK);
    const int pages = doc.PageCount();
    for (int p = 1; p <= pages; ++p) {
      SCOPED_TRACE(p);
      // Pdf_PageBegin takes the page number by pointer, so it gets a copy and the loop's counter
      // stays its own.
      int number = p;
      ASSERT_EQ(Pdf_PageBegin(doc.handle, &number, 0), PDF_OK);
      bool ended = false;
      for (const int32_t id : ShadingPaths(doc.handle, &ended)) {
        int type = 0;
        ShadingInfoTD info;
        EXPECT_EQ(Pdf_GetShading(doc.handle, id, &type, &info), PDF_OK) << "sh names " << id;
      }
      EXPECT_TRUE(ended);
      Pdf_PageEnd(doc.handle);
    }
    // The rows are read after the last page has ended but while the document is still open: a
    // shading is found by its object number without a page.
    for (const ListedShading& row : kListed) {
      if (std::string(row.path) != path || row.named == 0) continue;
      SCOPED_TRACE(row.object);
      int type = 0;
      ShadingInfoTD info;
      ASSERT_EQ(Pdf_GetShading(doc.handle, row.object, &type, &info), PDF_OK);
      EXPECT_EQ(type, row.type);
      const Region got = RegionOf(info, type);
      EXPECT_EQ(got.family, row.family);
      // An empty list in the row means that the dictionary has no such entry, so whatever the
      // library reports for it is left uncompared. The same goes for domain and extend below.
      if (!row.coords.empty()) {
        EXPECT_EQ(got.coords, row.coords);
      }
      if (!row.domain.empty()) {
        EXPECT_EQ(got.domain, row.domain);
      }
      if (!row.extend.empty()) {
        EXPECT_EQ(got.extend, row.extend);
      }
      // Stops the test on a different count, because the loop indexes got.functions by the row's
      // size.
      ASSERT_EQ(got.functions.size(), row.functions.size());
      for (size_t i = 0; i < row.functions.size(); ++i) {
        EXPECT_EQ(got.functions[i].objectNumber, row.functions[i].objectNumber) << i;
        EXPECT_EQ(got.functions[i].generation, row.functions[i].generation) << i;
      }
    }
  }
}

}  // namespace
