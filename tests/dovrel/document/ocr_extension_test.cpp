#include "document/ocr_extension.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <dovrel/pdf_result.h>

#include <dovrel/pdf_api.h>

#include "content/path_interpreter.h"
#include "document/doc_context.h"
#include "dovrel/document/doc_test_util.h"
#include "dovrel/document/ocr_test_util.h"
#include "support/pdf_builder.h"
#include "graphics/image_types.h"
#include "support/scanlet_standin/scanlet_standin.h"
#include "text/font_types.h"

namespace {

using ocrtest::StandinFolder;

// Follows the /proc/self/exe link and cuts the last path part off, so /build/bin/ocr_test gives
// /build/bin. An empty string means the link could not be read.
std::string ProgramFolder() {
  char buffer[4096];
  // readlink writes no terminating zero, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  std::string path(buffer, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/'));
}

// A temporary folder, removed with what the test put in it.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/ocr-test-XXXXXX";
    // mkdtemp replaces the X's in place, which is why the pattern is a writable array and not a
    // literal pointer. If it fails path_ stays empty, and the destructor then removes nothing.
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  // rmdir removes just an empty folder, so the file goes first. file_ remembers the latest Put, so
  // use one file name per folder.
  ~TempFolder() {
    if (!file_.empty()) unlink(file_.c_str());
    if (!path_.empty()) rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }
  void Put(const std::string& name, const std::string& bytes) {
    file_ = path_ + "/" + name;
    // The unnamed stream closes at the end of this statement, so the bytes can be read from the
    // file as soon as Put returns.
    std::ofstream(file_, std::ios::binary) << bytes;
  }

 private:
  std::string path_;
  std::string file_;
};

TEST(OcrExtensionBinding, ModuleFolderIsTheFolderOfTheCodeThatHoldsTheBinding) {
  // Linked in statically here, the binding lives in the test program itself.
  EXPECT_EQ(OcrModuleFolder(), ProgramFolder());
}

TEST(OcrExtensionBinding, MissingOrBrokenModuleLeavesOcrOffSilently) {
  TempFolder empty;
  ASSERT_FALSE(empty.path().empty());
  EXPECT_FALSE(LoadOcrExtensionFrom(empty.path()));
  EXPECT_FALSE(LoadOcrExtensionFrom(""));
  EXPECT_FALSE(LoadOcrExtensionFrom("relative/folder"));  // never the working directory
  // A file with the right name but no valid contents gets past the search for it and fails in the
  // loader instead, which is a different path from the empty folder above.
  empty.Put("libScanlet.so", "not a shared library");
  EXPECT_FALSE(LoadOcrExtensionFrom(empty.path()));
  EXPECT_FALSE(IsOcrExtensionLoaded());
  EXPECT_EQ(dlerror(), nullptr);  // nothing left behind to report

  // A document that did not load the module runs no OCR step.
  auto ctx = std::make_unique<DocContextTD>();
  PaperInfoTD paper{};
  // A quarter turn serves as the marker: a step that ran to its end would set the rotation to 0,
  // as the geometry test below shows.
  paper.rotation = 90;
  int32_t page = 1;
  EXPECT_EQ(RunOcrPageStep(ctx.get(), &page, &paper), Status::kOk);
  EXPECT_EQ(paper.rotation, 90);
  OcrInitialize();  // nothing loaded: no call, no crash
  OcrImagePageAnalyzeEnd();
  OcrFinish();
}

TEST(OcrExtensionBinding, OptionBlockHoldsTheDocumentValues) {
  ScanletOcrOptionTD o;
  // The block starts full of a nonzero pattern, so a field that FillOcrOptionBlock skips shows up
  // as 0x5A bytes instead of passing by luck.
  std::memset(&o, 0x5A, sizeof o);
  FillOcrOptionBlock(&o);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&o);
  struct Int {
    size_t offset;
    int32_t value;
  };
  // Values are looked up by byte offset, not by field name, because the module reads the same
  // memory by layout. Reordering or resizing a field fails here even when its value is still
  // right.
  const Int ints[] = {{0, 0},    {4, 400},  {12, 1},   {20, 0},   {24, 0},   {32, 300},   {40, 159}, {48, 0},
                      {52, 40},  {56, 75},  {60, 50},  {64, 15},  {1092, 8}, {1096, 1}};
  for (const Int& i : ints) {
    int32_t v;
    std::memcpy(&v, bytes + i.offset, sizeof v);
    EXPECT_EQ(v, i.value) << "int at " << i.offset;
  }
  struct Byte {
    size_t offset;
    uint8_t value;
  };
  const Byte singles[] = {{8, 0},  {16, 1}, {17, 1}, {28, 0}, {29, 1}, {30, 1},   {31, 1},
                          {36, 1}, {37, 1}, {44, 1}, {45, 1}, {1100, 0}, {1101, 0}};
  for (const Byte& b : singles) EXPECT_EQ(bytes[b.offset], b.value) << "byte at " << b.offset;
  // The string is read up to its first zero unit, so the name must also be terminated inside the
  // block.
  EXPECT_EQ(std::u16string(o.font68), u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF");
  EXPECT_EQ(std::u16string(o.font580), u"Arial");
  EXPECT_EQ(bytes[9], 0);  // what the document does not set stays zero
}

// A page as the interpreter left it, with the stand-in module loaded.
class OcrPage : public testing::Test {
 protected:
  // An ASSERT that fails here leaves SetUp at once and ctx_ may still be null; the test body is
  // then skipped, but TearDown runs all the same.
  void SetUp() override {
    folder_ = StandinFolder();
    ASSERT_FALSE(folder_.empty()) << "no build folder beside the test program";
    ASSERT_TRUE(LoadOcrExtensionFrom(folder_))
        << "stand-in libScanlet.so missing in " << folder_ << " (built from tests/support/scanlet_standin)";
    // RTLD_NOLOAD finds the module only if it is already in memory, which proves that the binding
    // loaded this very file. The call still adds a reference, and without the dlclose below the
    // module would stay loaded after the binding lets go.
    void* module = dlopen((folder_ + "/libScanlet.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    auto stateOf = reinterpret_cast<ScanletStandinStateFn>(dlsym(module, "ScanletStandin_State"));
    dlclose(module);  // only the binding's own reference stays
    ASSERT_NE(stateOf, nullptr);
    // The pointer leads into the module's own memory, so it is valid only while the module is
    // loaded. The block is reset next so that no counters or answers carry over from an earlier
    // test.
    state_ = stateOf();
    *state_ = ScanletStandinStateTD{};
    state_->isImagePageAnswer = 1;  // every page is an image page unless a test says otherwise

    ctx_ = std::make_unique<DocContextTD>();
    // Set by hand because no file is opened here. The OCR step needs this byte as well as a loaded
    // module.
    ctx_->doc.ocrLoaded = 1;
    paper_.rotation = 0;
    paper_.upright = 1;
    // 600 by 800 with its corner off the origin, and unlike the media box of 700 by 900, so the
    // results show which box was used and that its corner moved to 0, 0.
    paper_.pageBox = PdfRectTD{10.0f, 20.0f, 610.0f, 820.0f};
    paper_.mediaBox = PdfRectTD{0.0f, 0.0f, 700.0f, 900.0f};
    paper_.cropBox = paper_.pageBox;
    AddInterpretedItems();
  }

  // The analysis ends while the module is still there to be called. The items hold raw buffers
  // that clearing a vector would not release, so they are freed one by one. Unloading loops
  // because a test may have added loads of its own.
  void TearDown() override {
    OcrImagePageAnalyzeEnd();
    if (ctx_ != nullptr) {
      FreeTextRuns(ctx_->page.textRuns, ctx_->page.runStore, ctx_->text.runBuffers);
      for (ImgTD& image : ctx_->page.images) FreeImageData(&image);
      ctx_->page.images.clear();
      FreePagePaths(ctx_.get());
    }
    while (IsOcrExtensionLoaded()) UnloadOcrExtension();
  }

  // One run, one image and one path from the interpreter.
  void AddInterpretedItems() {
    // The numbers 1, 2 and 3 identify the interpreter's items later: ExpectInterpretedItems looks
    // for them to tell untouched items from the module's.
    PageRunTD* run = ctx_->page.runStore.Make();
    run->sequence = 1;
    EXPECT_EQ(AppendByteBuffer(&run->text, "x\0", 2), Status::kOk);
    ctx_->page.textRuns.push_back(run);
    ImgTD image{};
    image.id = 2;
    EXPECT_EQ(AppendByteBuffer(&image.data, "img", 3), Status::kOk);
    ctx_->page.images.push_back(image);
    GraphicGroupTD path{};
    path.sequence = 3;
    path.segments = static_cast<PathSegmentTD*>(std::calloc(1, sizeof(PathSegmentTD)));
    path.segmentCount = path.segmentCapacity = 1;
    ctx_->page.pathList.push_back(path);
    // Seeded so that a test can see the cache emptied when the images are replaced.
    ctx_->page.imageCache[9] = 0;
  }

  Status Run() {
    int32_t page = 4;
    return RunOcrPageStep(ctx_.get(), &page, &paper_);
  }

  void ExpectInterpretedItems() {
    ASSERT_EQ(ctx_->page.textRuns.size(), 1u);
    EXPECT_EQ(ctx_->page.textRuns[0]->sequence, 1);
    ASSERT_EQ(ctx_->page.images.size(), 1u);
    EXPECT_EQ(ctx_->page.images[0].id, 2);
    ASSERT_EQ(ctx_->page.pathList.size(), 1u);
    EXPECT_EQ(ctx_->page.pathList[0].sequence, 3);
  }

  std::string folder_;
  ScanletStandinStateTD* state_ = nullptr;
  std::unique_ptr<DocContextTD> ctx_;
  PaperInfoTD paper_{};
};

TEST_F(OcrPage, NotAnImagePageLeavesThePageUntouched) {
  // Neither 0 nor 2 makes an image page, so the answer is compared with 1 and not merely tested
  // for being nonzero.
  for (const uint8_t answer : {uint8_t{0}, uint8_t{2}}) {
    state_->isImagePageAnswer = answer;
    paper_.rotation = 90;
    const PaperInfoTD before = paper_;
    EXPECT_EQ(Run(), Status::kOk);
    EXPECT_EQ(state_->analyzeCalls, 0);
    EXPECT_EQ(paper_.rotation, 90);
    EXPECT_EQ(paper_.upright, before.upright);
    EXPECT_EQ(paper_.pageBox.urx, before.pageBox.urx);
    EXPECT_EQ(paper_.mediaBox.ury, before.mediaBox.ury);
    ExpectInterpretedItems();
  }
  // The block the module changed in SCX_GetOCROption is the one it is asked with.
  EXPECT_EQ(state_->getOptionCalls, 2);
  // After two passes the value carries one bump, not two, so a change the module made for one page
  // does not pile up on the next.
  EXPECT_EQ(state_->lastOption.int4, 400 + kStandinOptionBump);
  EXPECT_EQ(state_->lastDocument, ctx_.get());
}

TEST_F(OcrPage, FailedAnalysisIsTheResultAndKeepsThePage) {
  // The module's own code has to come back unchanged through Status, and nothing on the page may
  // be altered before the analysis has succeeded.
  state_->analyzeResult = 37;
  paper_.rotation = 270;
  EXPECT_EQ(ToPdfResult(Run()), 37);
  EXPECT_EQ(state_->lastPage, 4);
  EXPECT_EQ(paper_.rotation, 270);
  EXPECT_EQ(paper_.pageBox.llx, 10.0f);
  ExpectInterpretedItems();
}

TEST_F(OcrPage, GeometryBecomesTheUprightPageBox) {
  struct Case {
    int32_t rotation;
    int32_t exchange;
    uint8_t upright;
    bool swapped;
    uint8_t uprightAfter;
  };
  // Sides swap for an odd number of quarter turns or a nonzero exchange, and having both does not
  // swap them back. 450 and -90 count as quarter turns. A swap turns upright 1 into 0 and any
  // other value into 1: the last case starts at 7 and ends at 1, where a logical not would give 0.
  const Case cases[] = {
      {0, 0, 1, false, 1},   {90, 0, 0, true, 1},  {270, 0, 0, true, 1}, {-90, 0, 0, true, 1},
      {450, 0, 0, true, 1},  {180, 0, 1, false, 1}, {0, 1, 1, true, 0},   {90, 1, 0, true, 1},
      {90, 0, 7, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " exchange " << c.exchange);
    state_->exchange = c.exchange;
    paper_.rotation = c.rotation;
    paper_.upright = c.upright;
    // Restored for each case because the previous run overwrote it. From 10, 20, 610, 820 the
    // sides are 600 and 800, so a swapped page becomes 0, 0, 800, 600.
    paper_.pageBox = PdfRectTD{10.0f, 20.0f, 610.0f, 820.0f};
    ASSERT_EQ(Run(), Status::kOk);
    const PdfRectTD expected = c.swapped ? PdfRectTD{0, 0, 800, 600} : PdfRectTD{0, 0, 600, 800};
    for (const PdfRectTD* box : {&paper_.pageBox, &paper_.mediaBox, &paper_.cropBox, &paper_.artBox,
                                 &paper_.bleedBox, &paper_.trimBox}) {
      EXPECT_EQ(box->llx, expected.llx);
      EXPECT_EQ(box->lly, expected.lly);
      EXPECT_EQ(box->urx, expected.urx);
      EXPECT_EQ(box->ury, expected.ury);
    }
    EXPECT_EQ(paper_.rotation, 0);
    EXPECT_EQ(paper_.upright, c.uprightAfter);
    OcrImagePageAnalyzeEnd();
  }
}

TEST_F(OcrPage, ItemsAreReplacedByCopiesOfTheModulesResults) {
  ASSERT_EQ(Run(), Status::kOk);
  OcrImagePageAnalyzeEnd();  // the module's lists are gone; the copies must not need them

  ASSERT_EQ(ctx_->page.textRuns.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const PageRunTD& run = *ctx_->page.textRuns[static_cast<size_t>(i)];
    // Results are numbered in one series: the texts take the first number and the next, the image
    // follows at plus 2 and the graphic at plus 3.
    EXPECT_EQ(run.sequence, kStandinFirstSequence + i);
    EXPECT_EQ(run.words[0], 1);
    EXPECT_EQ(run.words[2], 0);
    EXPECT_EQ(run.item.fontSize, 10.0f + static_cast<float>(i));
    EXPECT_EQ(run.item.originX, 5.0f * static_cast<float>(i));
    // Four UTF-16 characters, low byte first: "OCR" fills bytes 0 to 5, and the run's own digit is
    // byte 6.
    ASSERT_EQ(run.text.length, 8);
    EXPECT_EQ(std::memcmp(run.text.data, "O\0C\0R\0", 6), 0);
    EXPECT_EQ(run.text.data[6], '0' + i);
    ASSERT_EQ(run.other.length, 1);
    EXPECT_EQ(run.other.data[0], 0xAB);
    EXPECT_EQ(run.trailingWord, 1);
    ASSERT_NE(run.trailingBlock, nullptr);
    EXPECT_EQ(run.trailingBlock[0], kStandinTrailingEnd);
  }

  ASSERT_EQ(ctx_->page.images.size(), 1u);
  const ImgTD& image = ctx_->page.images[0];
  EXPECT_EQ(image.id, kStandinFirstSequence + 2);
  EXPECT_EQ(image.x, 1.0f);
  EXPECT_EQ(image.y, 2.0f);
  EXPECT_EQ(image.sampleWidth, 30.0f);
  EXPECT_EQ(image.sampleHeight, 40.0f);
  EXPECT_EQ(image.scaleX, 0.5f);
  EXPECT_EQ(image.scaleY, 0.25f);
  EXPECT_EQ(image.dataForm, 2);
  EXPECT_EQ(image.objectNumber, 0);
  EXPECT_EQ(image.family, 0);
  // Alpha 1 is opaque; a merely zeroed image would be fully transparent.
  EXPECT_EQ(image.strokeAlpha, 1.0f);
  EXPECT_EQ(image.fillAlpha, 1.0f);
  EXPECT_EQ(image.clipKeyCount, 0);
  EXPECT_EQ(image.clipKeys, nullptr);
  ASSERT_EQ(image.data.length, 5);
  EXPECT_EQ(image.data.data[4], 5);
  EXPECT_TRUE(ctx_->page.imageCache.empty());

  // Every segment the graphic came with (five), not a fixed two.
  ASSERT_EQ(ctx_->page.pathList.size(), 1u);
  const GraphicGroupTD& path = ctx_->page.pathList[0];
  EXPECT_EQ(path.sequence, kStandinFirstSequence + 3);
  ASSERT_EQ(path.segmentCount, 5);
  for (int s = 0; s < 5; ++s) {
    EXPECT_EQ(path.segments[s].type, s == 0 ? SEG_MOVETO : SEG_LINETO);
    EXPECT_EQ(path.segments[s].y0, static_cast<float>(10 * s));
  }
  EXPECT_EQ(path.paint.lineWidth, 2.0f);
  EXPECT_EQ(path.clipCount, 0);
  EXPECT_EQ(path.clipIndices, nullptr);
  EXPECT_EQ(path.paintCode, 0);
  EXPECT_EQ(path.name[0], '\0');
}

TEST_F(OcrPage, ListsDecideWhatIsReplaced) {
  // Each kind is decided on its own, and a list that is not delivered differs from one delivered
  // empty: the first keeps the interpreter's single item, the second leaves none. The After fields
  // hold the expected counts.
  struct Case {
    bool texts, images, graphics;
    int32_t imageCount, segments;
    size_t runsAfter, imagesAfter, pathsAfter;
    int32_t segmentsAfter;
  };
  const Case cases[] = {
      {false, false, false, 1, 5, 1, 1, 1, 1},  // nothing delivered: the interpreter's items stay
      {false, true, false, 0, 5, 1, 0, 1, 1},   // an empty image list removes every image
      {true, false, true, 1, 1, 2, 1, 1, 1},    // a one-segment graphic stays one segment
      {false, false, true, 1, 0, 1, 1, 1, 0},   // and one without segments stays empty
  };
  for (const Case& c : cases) {
    // Rebuilds the page and the module state for each case, so the settings must be written after
    // SetUp, which resets them.
    TearDown();
    SetUp();
    state_->deliverTexts = c.texts;
    state_->deliverImages = c.images;
    state_->deliverGraphics = c.graphics;
    state_->imageCount = c.imageCount;
    state_->segmentsPerGraphic = c.segments;
    ASSERT_EQ(Run(), Status::kOk);
    EXPECT_EQ(ctx_->page.textRuns.size(), c.runsAfter);
    EXPECT_EQ(ctx_->page.images.size(), c.imagesAfter);
    ASSERT_EQ(ctx_->page.pathList.size(), c.pathsAfter);
    EXPECT_EQ(ctx_->page.pathList[0].segmentCount, c.segmentsAfter);
  }
}

TEST_F(OcrPage, EachLoadIsUndoneByOneUnload) {
  // SetUp already loaded the module once, so this makes two loads: the first unload leaves it in
  // place and the second removes it.
  ASSERT_TRUE(LoadOcrExtensionFrom(folder_));  // a second document begun with OCR
  UnloadOcrExtension();
  EXPECT_TRUE(IsOcrExtensionLoaded());
  OcrInitialize();
  OcrFinish();
  // The counters are read before the last unload, since state_ points into the module.
  EXPECT_EQ(state_->initializeCalls, 1);
  EXPECT_EQ(state_->finishCalls, 1);
  UnloadOcrExtension();
  EXPECT_FALSE(IsOcrExtensionLoaded());
  EXPECT_EQ(Run(), Status::kOk);  // unloaded: the document's byte alone calls nothing
  ExpectInterpretedItems();
}

// Asking for OCR without a module is no error: opening and beginning succeed, and only the
// document's ocrLoaded byte tells that OCR is off.
TEST(OcrExtensionDocument, WithoutTheModuleADocumentIsReadAsWithoutOcr) {
  // This program's folder holds no libScanlet.so.
  doctest::OpenedDoc doc(testkit::MinimalPdf(2), OPENOPT_OCR);
  ASSERT_EQ(doc.openResult, PDF_OK);
  EXPECT_EQ(doc.Begin(), PDF_OK);
  EXPECT_EQ(doc.handle->doc.ocrLoaded, 0);
  EXPECT_EQ(doc.PageCount(), 2);
  EXPECT_FALSE(IsOcrExtensionLoaded());
}

// Through the shared library itself: the module is found beside
// libdovrel.so (by dladdr), not through the library search path or the
// working directory, and Pdf_FileEnd unloads it again.
TEST(OcrExtensionDocument, SharedLibraryBindsTheModuleBesideItself) {
  const std::string folder = StandinFolder();
  ASSERT_FALSE(folder.empty());
  // RTLD_LOCAL keeps the library's symbols out of later lookups, as this program has its own
  // linked copy of the same functions.
  void* library = dlopen((folder + "/libdovrel.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  // The exports are C++ functions: their g++ names.
  using OpenFn = int (*)(std::istream*, DocContextTD**, const FileOpenOptionTD*, int*);
  using BeginFn = int (*)(DocContextTD*, const char*);
  using HandleFn = int (*)(DocContextTD*);
  // The names encode the parameter types, PSi being std::istream*, so a changed parameter makes
  // dlsym return null. The return type is not encoded, and the aliases above must be kept in step
  // by hand.
  auto open = reinterpret_cast<OpenFn>(dlsym(library, "_Z12Pdf_FileOpenPSiPP12DocContextTDPK16FileOpenOptionTDPi"));
  auto begin = reinterpret_cast<BeginFn>(dlsym(library, "_Z13Pdf_FileBeginP12DocContextTDPKc"));
  auto end = reinterpret_cast<HandleFn>(dlsym(library, "_Z11Pdf_FileEndP12DocContextTD"));
  auto close = reinterpret_cast<HandleFn>(dlsym(library, "_Z13Pdf_FileCloseP12DocContextTD"));
  ASSERT_TRUE(open != nullptr && begin != nullptr && end != nullptr && close != nullptr);

  // Our own reference keeps the module's counters readable after the unload.
  const std::string modulePath = folder + "/libScanlet.so";
  // Loading the same file twice yields one module, so this state block is the one the library's
  // binding will use. It is loaded and reset before the document begins, so that the counts cover
  // this document alone.
  void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto stateOf = reinterpret_cast<ScanletStandinStateFn>(dlsym(module, "ScanletStandin_State"));
  ASSERT_NE(stateOf, nullptr);
  ScanletStandinStateTD* state = stateOf();
  *state = ScanletStandinStateTD{};
  state->isImagePageAnswer = 1;

  std::istringstream source(testkit::MinimalPdf(1));
  const FileOpenOptionTD options = doctest::Options(OPENOPT_OCR);
  DocContextTD* handle = nullptr;
  int encryptState = 0;
  ASSERT_EQ(open(&source, &handle, &options, &encryptState), PDF_OK);
  EXPECT_EQ(begin(handle, ""), PDF_OK);
  EXPECT_EQ(state->initializeCalls, 1);
  EXPECT_EQ(end(handle), PDF_OK);
  // No page was begun, yet ending the document still ends the analysis once before finishing the
  // module.
  EXPECT_EQ(state->analyzeEndCalls, 1);
  EXPECT_EQ(state->finishCalls, 1);
  EXPECT_EQ(close(handle), PDF_OK);

  // Our own reference must go first. After that the lookup returns null only if Pdf_FileEnd
  // released the library's reference too.
  dlclose(module);
  EXPECT_EQ(dlopen(modulePath.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the module is still loaded";
  // Closed last, because the four function pointers lead into this library.
  dlclose(library);
}

}  // namespace
