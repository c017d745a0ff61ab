// The resource registry: objects read once per key, pattern names, XObjects
// named on pages.

#include <string>

#include <gtest/gtest.h>

#include "../document/page_test_util.h"
#include "content/resource_registry.h"
#include "document/doc_context.h"
#include "support/pdf_builder.h"

namespace {

// Checks what the registry functions answer and what opening a page leaves in the document's
// resource records. The first two tests call the functions directly on a local registry or a bare
// context, where each answer depends on the calls made before it. The last two build a small PDF,
// open it through OpenPage and look in xobjectMap, which keeps its entries from page to page and
// can hold one name several times.
TEST(ResourceRegistry, KeyKeepsItsFirstNumber) {
  ResourceRegistryTD registry;
  // The answer tells whether this key already holds this number: false when 5 is first stored,
  // true on the repeat, and false for 6 because the key stays with 5.
  EXPECT_FALSE(RegisterResourceObject(registry, "Resources", 5));
  EXPECT_TRUE(RegisterResourceObject(registry, "Resources", 5));
  EXPECT_FALSE(RegisterResourceObject(registry, "Resources", 6));
  EXPECT_FALSE(RegisterResourceObject(registry, "Resources", 6));  // never kept
  EXPECT_FALSE(RegisterResourceObject(registry, "Font", 5));
  ClearResourceRegistry(registry);
  EXPECT_FALSE(RegisterResourceObject(registry, "Resources", 5));

  ResourceNameMapTD names;
  // An empty name adds no entry, so the size below is 1. Numbers given under one name gather in a
  // set.
  RegisterResourceName(&names, "", 1);
  RegisterResourceName(&names, "CS0", 1);
  RegisterResourceName(&names, "CS0", 3);
  EXPECT_EQ(names.size(), 1u);
  EXPECT_EQ(names["CS0"], (std::set<int32_t>{1, 3}));
}

TEST(ResourceRegistry, PatternNames) {
  DocContextTD ctx;
  // No page is opened here, so the current page is set by hand.
  ctx.doc.currentPage = 1;
  const ObjRefTD page{3, 0};
  EXPECT_FALSE(RegisterPatternResource(&ctx, "P0", ObjRefTD{20, 0}, page));
  EXPECT_TRUE(RegisterPatternResource(&ctx, "P0", ObjRefTD{20, 0}, page));
  EXPECT_TRUE(RegisterPatternResource(&ctx, "P1", ObjRefTD{20, 0}, page));  // same pattern, second name
  EXPECT_EQ(ctx.resources.namedResources.size(), 2u);
  // P1 is already tied to object 20, so naming object 21 under it does not count as a repeat.
  EXPECT_FALSE(RegisterPatternResource(&ctx, "P1", ObjRefTD{21, 0}, page));
}

TEST(ResourceRegistry, XObjectsNamedOnPages) {
  testkit::PdfBuilder b;
  testkit::DocRefs d = testkit::AddDocument(
      b, {testkit::PageSpec{.content = "q Q", .resources = "<< /XObject << /Im1 20 0 R /Fm1 21 0 R >> >>"},
          testkit::PageSpec{.content = "q Q", .resources = "<< /XObject 22 0 R >>"}});
  b.Object(22, "<< /Im1 20 0 R >>");
  b.Object(20, "<< /Type /XObject /Subtype /Image >>");
  b.Object(21, "<< /Type /XObject /Subtype /Form >>");
  pagetest::OpenPage page(b.Build());
  ASSERT_EQ(page.beginResult, PDF_OK);
  DocContextTD* ctx = page.ctx();
  ASSERT_EQ(ctx->resources.xobjectMap.size(), 2u);
  const XObjectEntryTD& im1 = ctx->resources.xobjectMap.find("Im1")->second;
  EXPECT_EQ(im1.ref.objectNumber, 20);
  EXPECT_EQ(im1.page, 1);
  // The Resources are written inside the page dictionary, so the parent is the page object itself.
  EXPECT_EQ(im1.parent.objectNumber, d.page[0].num);
  EXPECT_TRUE(IsXObjectRegistered(ctx->resources.xobjectMap, im1));
  ASSERT_EQ(page.End(), PDF_OK);
  ASSERT_EQ(page.Begin(2), PDF_OK);
  EXPECT_EQ(ctx->resources.xobjectMap.count("Im1"), 2u);  // once per page
  ASSERT_EQ(page.End(), PDF_OK);
  ASSERT_EQ(page.Begin(2), PDF_OK);
  EXPECT_EQ(ctx->resources.xobjectMap.count("Im1"), 2u);  // not twice for the same page
}

// XObjects named by nested content are looked up under the page count plus
// the number of the object whose content they serve, also when its
// Resources sit in an object of their own.
TEST(ResourceRegistry, XObjectsOfNestedContent) {
  for (const std::string resources : {"<< /XObject << /Fm0 20 0 R >> >>", "30 0 R"}) {
    testkit::PdfBuilder b;
    testkit::DocRefs d = testkit::AddDocument(b, {testkit::PageSpec{.content = "q Q"}, testkit::PageSpec{}},
                                              testkit::DocOpts{.pagesExtra = "/Resources " + resources});
    b.Object(30, "<< /XObject << /Fm0 20 0 R >> >>");
    b.Object(20, "<< /Type /XObject /Subtype /Form >>");
    pagetest::OpenPage page(b.Build());
    ASSERT_EQ(page.beginResult, PDF_OK);
    const XObjectMapTD& map = page.ctx()->resources.xobjectMap;
    bool found = false;
    for (auto it = map.find("Fm0"); it != map.end() && it->first == "Fm0"; ++it) {
      // The document has 2 pages and the Resources come from the Pages node, so the expected
      // number is 2 plus that node's object number. It stays the same in the second round, where
      // object 30 holds the Resources.
      if (it->second.page == 2 + d.pages.num) found = true;
    }
    EXPECT_TRUE(found) << resources;
  }
}

}  // namespace
