// File attachments entering the document's embedded files, and Screen
// icons read without leaving items on the page.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "annotation_test_util.h"
#include "document/document_records.h"
#include "interactive/annotation_reader.h"
#include "object/object_visit.h"

namespace {

using annottest::AnnotDoc;
using annottest::AnnotDocSpec;
using navtest::TextOf;

// Each test builds a small PDF in memory from an AnnotDocSpec, opens its first page with
// PAGEOPT_ANNOTATIONS and checks what page begin left in the document context. For attachments
// that is the record on the page and, through EmbeddedKeys, the embedded file list, which outlives
// the page. For the Screen icon it is also the page's path list, image list, sequence counter and
// order map, where the icon's own content must not show up. Lists of two annotations go through
// ReadingOrder before they are indexed.
const std::string kAttachment = "<< /Subtype /FileAttachment /Rect [1 2 3 4] /FS 20 0 R /Name /Paperclip >>";
const std::string kText = "<< /Subtype /Text /Rect [5 6 7 8] /Contents (next) >>";

// The text before the bar is the stream's dictionary and the text after it the file's bytes, so
// empty data gives a stream without bytes. The chain runs from the annotation to file
// specification 20 to stream 21. kText comes second so that a test can see whether the next
// annotation is still read.
AnnotDocSpec AttachmentSpec(const std::string& data) {
  return AnnotDocSpec{.annots = {kAttachment, kText},
                      .objects = {{20, "<< /Type /Filespec /UF (a.txt) /EF << /F 21 0 R >> >>"}},
                      .streams = {{21, "<< /Type /EmbeddedFile >>|" + data}}};
}

// EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value. The list
// starts zeroed, so if the call fails without filling it the loop sees a count of 0.
std::vector<std::string> EmbeddedKeys(DocContextTD* ctx) {
  EmbeddedFileListTD list{};
  EXPECT_EQ(Pdf_GetEmbedFilesList(ctx, &list), PDF_OK);
  std::vector<std::string> keys;
  for (int32_t i = 0; i < list.count; ++i) keys.push_back(navtest::Ascii(list.keys[i].key, list.keys[i].length));
  return keys;
}

TEST(AnnotationAttachment, NameFromTheFileEntersTheEmbeddedFilesOncePerDocument) {
  pagetest::OpenPage page(AnnotDoc(AttachmentSpec("hello")), 1, PAGEOPT_ANNOTATIONS);
  // The second round reads the same annotation after the page was ended and begun again; the key
  // list must still hold one a.txt, not two.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(page.beginResult, PDF_OK);
    const std::vector<AnnotEntryTD> list = annottest::ReadingOrder(page.ctx()->page.annotations);
    ASSERT_EQ(list.size(), 2u);
    const FileAttachmentAnnotTD* file = list[0].fileAttachment;
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->iconName, "Paperclip");
    // kAttachment has no Contents, so the UF name of the file specification fills both contents
    // and fileName.
    EXPECT_EQ(TextOf(file->common.contents), "a.txt");
    EXPECT_EQ(TextOf(file->fileName), "a.txt");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file->fileData.data), static_cast<size_t>(file->fileData.length)),
              "hello");
    EXPECT_EQ(EmbeddedKeys(page.ctx()), std::vector<std::string>{"a.txt"});
    page.End();
    page.Begin(1, PAGEOPT_ANNOTATIONS);
  }
}

TEST(AnnotationAttachment, EmptyFileFailsOnlyItsAnnotation) {
  pagetest::OpenPage page(AnnotDoc(AttachmentSpec("")), 1, PAGEOPT_ANNOTATIONS);
  ASSERT_EQ(page.beginResult, PDF_OK);
  const std::vector<AnnotEntryTD> list = annottest::ReadingOrder(page.ctx()->page.annotations);
  ASSERT_EQ(list.size(), 2u);
  ASSERT_NE(list[0].fileAttachment, nullptr);
  EXPECT_EQ(list[0].fileAttachment->fileData.length, 0);
  ASSERT_NE(list[1].text, nullptr);
  EXPECT_EQ(TextOf(list[1].text->common.contents), "next");

  // The reader itself answers 7001 for it.
  DocContextTD* ctx = page.ctx();
  ObjectVisit visit(ctx);
  ASSERT_EQ(visit.Enter(ObjRefTD{annottest::kFirstAnnot, 0}), Status::kOk);
  const InteractiveReadTD reading = InteractiveReadOf(ctx);
  EXPECT_EQ(ToPdfResult(ReadAnnotation(&reading, annottest::kFirstAnnot, 0)), PDF_ERR_NODATA);
  visit.Leave();
  // Two entries come from page begin and one from the direct call: a read that ends in
  // PDF_ERR_NODATA still leaves its entry in the list.
  EXPECT_EQ(ctx->page.annotations.size(), 3u);
}

TEST(AnnotationAttachment, ContentsNamesTheFileWhenGiven) {
  AnnotDocSpec spec = AttachmentSpec("data");
  // The file specification still says a.txt in UF, so finding report.csv as the key shows that
  // Contents wins over it.
  spec.annots[0] = "<< /Subtype /FileAttachment /Contents (report.csv) /FS 20 0 R >>";
  pagetest::OpenPage page(AnnotDoc(spec), 1, PAGEOPT_ANNOTATIONS);
  ASSERT_NE(annottest::ReadingOrder(page.ctx()->page.annotations)[0].fileAttachment, nullptr);
  EXPECT_EQ(TextOf(annottest::ReadingOrder(page.ctx()->page.annotations)[0].fileAttachment->common.contents), "report.csv");
  EXPECT_EQ(EmbeddedKeys(page.ctx()), std::vector<std::string>{"report.csv"});
}

// A Screen icon that is a form XObject draws into nothing of the page; the
// one image it or an image XObject makes becomes the icon.
TEST(AnnotationScreenIcon, FormIconLeavesNoPageItemsAndImageIconIsKept) {
  // Form 20 strokes two paths and draws image 21 once, image 22 is the rollover icon itself, and
  // the page content strokes one path. The counts below tell these sources apart.
  AnnotDocSpec spec{
      .annots = {"<< /Subtype /Screen /Rect [0 0 20 20] /MK << /I 20 0 R /RI 22 0 R /TP 3 /CA (go) >> >>"},
      .streams = {{20, "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /Im 21 0 R >> >> >>|"
                       "0 0 m 10 10 l S 5 5 m 6 6 l S q 10 0 0 10 0 0 cm /Im Do Q"},
                  {21, "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>|"
                       "\x80"},
                  {22, "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>|"
                       "\x10\x20"}},
      .content = "1 1 m 2 2 l S",
  };
  pagetest::OpenPage page(AnnotDoc(spec), 1, PAGEOPT_ANNOTATIONS);
  ASSERT_EQ(page.beginResult, PDF_OK);
  DocContextTD* ctx = page.ctx();
  ASSERT_EQ(ctx->page.annotations.size(), 1u);
  const ScreenAnnotTD* screen = ctx->page.annotations[0].screen;
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->appearance.textPosition, 3);
  EXPECT_EQ(TextOf(screen->appearance.caption), "go");
  // The form's one image is its icon; its paths go nowhere.
  EXPECT_GT(screen->appearance.normalIcon.data.length, 0);
  EXPECT_FLOAT_EQ(screen->appearance.normalIcon.scaleY, 1.0f);
  EXPECT_GT(screen->appearance.rolloverIcon.data.length, 0);
  EXPECT_FLOAT_EQ(screen->appearance.rolloverIcon.scaleX, 1.0f);
  // This one is the page's own path; with the form's two added there would be 3.
  EXPECT_EQ(ctx->page.pathList.size(), 1u);
  EXPECT_TRUE(ctx->page.images.empty());
  // The annotation and the page's path: the icon's items took no numbers.
  EXPECT_EQ(ctx->page.sequenceCounter, 2);
  EXPECT_EQ(ctx->page.orderMap.size(), 2u);
  EXPECT_EQ(pagetest::OpenPage::Kinds(page.Walk()),
            (std::vector<int32_t>{CONTENT_PATH, CONTENT_ANNOTATION, CONTENT_LAST_PAGE_END}));
}

}  // namespace
