// Pdf_PageBegin with the OCR module loaded (the stand-in libScanlet.so built
// beside libdovrel.so): the module's items replace the page's, and what
// still refers to the replaced lists is not followed.

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_content.h>

#include "document/ocr_extension.h"
#include "page_test_util.h"
#include "ocr_test_util.h"
#include "support/scanlet_standin/scanlet_standin.h"

namespace {

using pagetest::Doc;
using pagetest::OpenPage;
using ocrtest::StandinFolder;
using testkit::PageSpec;

class PageOcr : public testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = StandinFolder();
    ASSERT_TRUE(LoadOcrExtensionFrom(folder)) << "stand-in libScanlet.so missing in " << folder;
    void* module = dlopen((folder + "/libScanlet.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    auto stateOf = reinterpret_cast<ScanletStandinStateFn>(dlsym(module, "ScanletStandin_State"));
    dlclose(module);
    ASSERT_NE(stateOf, nullptr);
    *stateOf() = ScanletStandinStateTD{};
    stateOf()->isImagePageAnswer = 1;  // every page is an image page here
  }
  void TearDown() override {
    while (IsOcrExtensionLoaded()) UnloadOcrExtension();
  }

  // Paths of the interpreter: a clip and two filled paths.
  static std::string Page() {
    return Doc({PageSpec{.content = "0 0 1 1 re W n 0 0 1 1 re f 0 0 2 2 re f", .rotate = 90}});
  }
};

TEST_F(PageOcr, TheModulesItemsAreDelivered) {
  OpenPage page(Page(), 0);
  page.ctx()->doc.ocrLoaded = 1;  // as Pdf_FileBegin with OPENOPT_OCR leaves it; Pdf_FileEnd unloads
  ASSERT_EQ(page.Begin(1), PDF_OK);
  const std::vector<ContentItemTD> items = page.Walk();
  // The module's two runs lie on the page's lower edge (y 0): both filtered out.
  ASSERT_EQ(OpenPage::Kinds(items),
            (std::vector<int32_t>{CONTENT_PATH, CONTENT_NONE, CONTENT_IMAGE, CONTENT_LAST_PAGE_END}));
  EXPECT_EQ(items[0].path.segments, page.ctx()->page.pathList[0].segments);  // the module's graphic
  EXPECT_EQ(items[1].text.sequence, kStandinFirstSequence + 1);
  EXPECT_EQ(items[2].image.dataForm, IMAGE_JPEG);  // no raster decoder: still encoded
  EXPECT_EQ(items[2].image.sampleWidth, 30);
  // The image page comes upright: rotation 0, the box of a 792 x 612 page.
  EXPECT_EQ(items.back().page.rotation, 3600);
  EXPECT_EQ(items.back().page.pageBox.urx, 792);
  EXPECT_EQ(items.back().page.pageBox.ury, 612);
}

TEST_F(PageOcr, OrderEntriesOfReplacedPathsAreSkipped) {
  OpenPage page(Page(), 0, 0, pagetest::kRecording);
  page.ctx()->doc.ocrLoaded = 1;
  ASSERT_EQ(page.Begin(1), PDF_OK);
  ASSERT_EQ(page.ctx()->page.orderMap.size(), 3u);
  ASSERT_EQ(page.ctx()->page.pathList.size(), 1u);
  // Entry 0 now names the module's graphic; entries 1 and 2 name nothing.
  const std::vector<ContentItemTD> items = page.Walk();
  EXPECT_EQ(OpenPage::Kinds(items), (std::vector<int32_t>{CONTENT_PATH, CONTENT_LAST_PAGE_END}));
}

}  // namespace
