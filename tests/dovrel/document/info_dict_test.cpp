/*
 * Builds one-page PDFs in memory, opens each through OpenedDoc and checks what the document says
 * about itself: the info record, the page size text and the base URI. Each document goes through
 * Begin before it is queried. Some tests then write straight into the context behind the handle,
 * which lets them set a permission word or a page box that the built file does not carry.
 * FormatPageSizeText is also tested alone, since it needs only a paper record and a buffer.
 */
#include "document/info_dict.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_info.h>
#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "dovrel/document/doc_test_util.h"
#include "support/pdf_builder.h"

namespace {

using doctest::OpenedDoc;
using testkit::PdfBuilder;

// One page and the given Info dictionary (none when empty); inObjStm puts it
// into an object stream (which needs a cross-reference stream).
std::string DocWithInfo(const std::string& info, bool inObjStm = false, const std::string& catalogExtra = "") {
  PdfBuilder b;
  testkit::DocOpts opts;
  opts.catalogExtra = catalogExtra;
  testkit::AddDocument(b, {testkit::PageSpec{}}, opts);
  // An empty string leaves the file with no Info object at all, which is a different case from an
  // Info dictionary that holds nothing.
  if (!info.empty()) {
    if (inObjStm) b.Info(b.Compressed(b.ObjStm(), info));
    else b.Info(b.Object(info));
  }
  return b.Build(inObjStm ? testkit::XrefStream : testkit::XrefTable);
}

TEST(PdfGetInfoDic, TextsAndVersion) {
  // "Hé" as UTF-16 with a byte-order mark.
  OpenedDoc doc(DocWithInfo("<< /Title <FEFF004800E9> /Author (Ann \\(A\\)) /Producer (p)"
                            " /CreationDate (D:20240102030405+09'00') /Unknown (u) >>"));
  ASSERT_EQ(doc.openResult, PDF_OK);
  ASSERT_EQ(doc.Begin(), PDF_OK);
  InfoDicTD info;
  ASSERT_EQ(Pdf_GetInfoDic(doc.handle, &info), PDF_OK);
  EXPECT_STREQ(info.version, "1.7");
  EXPECT_EQ(std::u16string(info.Title), u"H\u00E9");
  EXPECT_EQ(std::u16string(info.Author), u"Ann (A)");
  EXPECT_EQ(std::u16string(info.Producer), u"p");
  // The dictionary has no /Subject, so its text must come back empty rather than unset; P is 0
  // because this file is not encrypted.
  EXPECT_EQ(std::u16string(info.Subject), u"");
  EXPECT_EQ(info.P, 0);
  EXPECT_STREQ(info.pageSize, "");  // no page begun yet
}

// A PDFDocEncoding title keeps every letter in UTF-16.
TEST(PdfGetInfoDic, SharpSStaysInATitle) {
  // The doubled backslash hands the PDF parser the octal escape \337, byte 0xDF, which
  // PDFDocEncoding maps to U+00DF.
  OpenedDoc doc(DocWithInfo("<< /Title (Stra\\337e) >>"));
  ASSERT_EQ(doc.Begin(), PDF_OK);
  InfoDicTD info;
  ASSERT_EQ(Pdf_GetInfoDic(doc.handle, &info), PDF_OK);
  EXPECT_EQ(std::u16string(info.Title), u"Stra\u00DFe");
}

// The dates are read for the "Shift_JIS" target; their text is plain ASCII.
TEST(PdfGetInfoDic, DatesBecomeYearMonthDayTime) {
  OpenedDoc doc(DocWithInfo("<< /CreationDate (D:20240102030405+09'00') /ModDate (D:19991231235959Z) >>"));
  ASSERT_EQ(doc.Begin(), PDF_OK);
  InfoDicTD info;
  ASSERT_EQ(Pdf_GetInfoDic(doc.handle, &info), PDF_OK);
  // The digits are only regrouped: neither +09'00' nor Z shifts the clock, so 030405 becomes
  // 03:04:05 without a change of time zone.
  EXPECT_STREQ(info.CreationDate, "2024/01/02 03:04:05");
  EXPECT_STREQ(info.ModDate, "1999/12/31 23:59:59");
}

TEST(PdfGetInfoDic, LongTextsAreCutAndTerminated) {
  const std::string title(400, 'x');
  OpenedDoc doc(DocWithInfo("<< /Title (" + title + ") /Keywords (k) >>"));
  ASSERT_EQ(doc.Begin(), PDF_OK);
  InfoDicTD info;
  // With every byte set to 0x7F beforehand, a field left unwritten or a text without its
  // terminator makes the test fail instead of passing on zeros that happened to be there.
  std::memset(static_cast<void*>(&info), 0x7F, sizeof info);
  ASSERT_EQ(Pdf_GetInfoDic(doc.handle, &info), PDF_OK);
  // Of the 400 letters 256 are kept, and the string constructor finds the end there, so a zero
  // unit must follow them. The short /Keywords shows that the long title did not spill into
  // another field.
  EXPECT_EQ(std::u16string(info.Title), std::u16string(256, u'x'));
  EXPECT_EQ(std::u16string(info.Keywords), u"k");
}

TEST(PdfGetInfoDic, WithoutInfoAnswersTheVersionAndEmptyTexts) {
  OpenedDoc doc(DocWithInfo(""));
  ASSERT_EQ(doc.Begin(), PDF_OK);
  InfoDicTD info;
  std::memset(static_cast<void*>(&info), 0x7F, sizeof info);
  ASSERT_EQ(Pdf_GetInfoDic(doc.handle, &info), PDF_OK);
  EXPECT_STREQ(info.version, "1.7");
  EXPECT_EQ(info.Title[0], 0);
  EXPECT_EQ(info.CreationDate[0], 0);
  EXPECT_EQ(info.P, 0);
  EXPECT_STREQ(info.pageSize, "");
  // A null handle and a null record are both refused with the same handle error.
  EXPECT_EQ(Pdf_GetInfoDic(nullptr, &info), PDF_ERR_HANDLE);
  EXPECT_EQ(Pdf_GetInfoDic(doc.handle, nullptr), PDF_ERR_HANDLE);
}

// P reaches the record whether the Info object lies in the file or in an
// object stream; the object stream's strings are taken as they stand.
TEST(PdfGetInfoDic, PermissionWordOfAnEncryptedDocument) {
  for (const bool inObjStm : {false, true}) {
    SCOPED_TRACE(inObjStm ? "in object stream" : "plain object");
    OpenedDoc doc(DocWithInfo("<< /Title (Plain) >>", inObjStm));
    ASSERT_EQ(doc.Begin(), PDF_OK);
    // The file itself is written plain and the security fields are set by hand after Begin, so
    // opening it involves no key or password.
    DocContextTD* ctx = doc.handle;
    // Encrypted, with nothing that really needs decrypting here.
    ctx->security.encryptState = ENCRYPT_OPEN;
    ctx->security.encryptInfo.P = -3904;
    std::strcpy(ctx->security.encryptInfo.StrF, "Identity");
    std::strcpy(ctx->security.encryptInfo.StmF, "Identity");
    InfoDicTD info;
    ASSERT_EQ(Pdf_GetInfoDic(ctx, &info), PDF_OK);
    // P is a signed number and must arrive with its sign.
    EXPECT_EQ(info.P, -3904);
    EXPECT_EQ(std::u16string(info.Title), u"Plain");
    EXPECT_EQ(ctx->security.encryptState, ENCRYPT_OPEN);  // put back after the walk
  }
}

TEST(PdfGetInfoDic, PageSizeTextFromTheOpenPage) {
  OpenedDoc doc(DocWithInfo("<< /Title (t) >>"));
  ASSERT_EQ(doc.Begin(), PDF_OK);
  // No page is begun here, so the box and rotation a page would supply are set directly. A turn of
  // -270 equals one of 90, so the 792 point side comes first: 792 / 72 * 25.4 = 279.40 mm.
  doc.handle->doc.paperInfo.mediaBox = PdfRectTD{0, 0, 612, 792};
  doc.handle->doc.paperInfo.rotation = -270;
  InfoDicTD info;
  ASSERT_EQ(Pdf_GetInfoDic(doc.handle, &info), PDF_OK);
  EXPECT_STREQ(info.pageSize, "279.40 mm X 215.90 mm");
  EXPECT_STREQ(doc.handle->file.infoDic.pageSize, "");  // written into the caller's copy only
}

TEST(FormatPageSizeText, BoxesAndRotations) {
  struct Case {
    PdfRectTD media, crop;
    int32_t rotation;
    const char* text;  // null: nothing written
  };
  // Points become millimetres as 612 / 72 * 25.4 = 215.90. Rotation counts modulo 360, so 450 and
  // -270 act like 90 and swap the two sides, while 180 leaves them in place. A CropBox whose far
  // corner has a zero coordinate gives way to the MediaBox.
  const Case cases[] = {
      {{0, 0, 612, 792}, {}, 0, "215.90 mm X 279.40 mm"},
      {{0, 0, 612, 792}, {}, 90, "279.40 mm X 215.90 mm"},
      {{0, 0, 612, 792}, {}, -270, "279.40 mm X 215.90 mm"},
      {{0, 0, 612, 792}, {}, 270, "279.40 mm X 215.90 mm"},
      {{0, 0, 612, 792}, {}, 180, "215.90 mm X 279.40 mm"},
      {{0, 0, 612, 792}, {}, 450, "279.40 mm X 215.90 mm"},
      {{100, 100, 712, 892}, {}, 0, "215.90 mm X 279.40 mm"},    // the difference of the corners
      {{0, 0, 612, 792}, {0, 0, 300, 400}, 0, "105.83 mm X 141.11 mm"},  // the CropBox first
      {{0, 0, 612, 792}, {-10, -10, 0, 400}, 0, "215.90 mm X 279.40 mm"},  // empty CropBox corner
      {{0, 0, 0, 0}, {0, 0, 0, 0}, 0, nullptr},
  };
  for (const Case& c : cases) {
    PaperInfoTD paper{};
    paper.mediaBox = c.media;
    paper.cropBox = c.crop;
    paper.rotation = c.rotation;
    char text[kInfoTextSize];
    // The filler proves that a refused paper leaves the caller's buffer untouched, since the first
    // letter must still be there afterwards.
    std::memset(text, 'z', sizeof text);
    EXPECT_EQ(FormatPageSizeText(paper, text), c.text != nullptr);
    if (c.text != nullptr) {
      EXPECT_STREQ(text, c.text) << "rotation " << c.rotation;
    } else {
      EXPECT_EQ(text[0], 'z');
    }
  }
}

TEST(PdfGetBaseURI, BaseOfTheCatalogsUriDictionary) {
  struct Case {
    const char* catalogExtra;
    const char* base;  // null: none
  };
  const Case cases[] = {
      {"/URI << /S /URI /Base (http://example.com/docs/) >>", "http://example.com/docs/"},
      {"/URI << /S /URI >>", nullptr},
      {"", nullptr},
      {"/URI << /Base (http://a/) >> /URI << /Base (http://b/) >>", "http://b/"},  // the last counts
      {"/URI 99 0 R", nullptr},  // leads nowhere
  };
  for (const Case& c : cases) {
    OpenedDoc doc(DocWithInfo("", false, c.catalogExtra));
    ASSERT_EQ(doc.Begin(), PDF_OK) << c.catalogExtra;
    // The length starts at -1, a value no real base can have, so the cases without a base can show
    // that it was not written.
    int length = -1;
    const char* base = Pdf_GetBaseURI(doc.handle, &length);
    if (c.base == nullptr) {
      EXPECT_EQ(base, nullptr) << c.catalogExtra;
      EXPECT_EQ(length, -1);
    } else {
      ASSERT_NE(base, nullptr) << c.catalogExtra;
      // The text is taken by its reported length, so this check does not rely on a terminator.
      EXPECT_EQ(std::string(base, static_cast<size_t>(length)), c.base);
    }
  }
  int length = -1;
  EXPECT_EQ(Pdf_GetBaseURI(nullptr, &length), nullptr);
}

TEST(PdfGetBaseURI, UriDictionaryByReference) {
  PdfBuilder b;
  testkit::DocOpts opts;
  // The dictionary sits in an object of its own and is found by number. Another key follows the
  // reference, so the value has to end after the R.
  opts.catalogExtra = "/URI 9 0 R /Lang (en)";
  testkit::AddDocument(b, {testkit::PageSpec{}}, opts);
  b.Object(9, "<< /Base (http://h/) >>");
  OpenedDoc doc(b.Build());
  ASSERT_EQ(doc.Begin(), PDF_OK);
  int length = 0;
  const char* base = Pdf_GetBaseURI(doc.handle, &length);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(std::string(base, static_cast<size_t>(length)), "http://h/");
}

}  // namespace
