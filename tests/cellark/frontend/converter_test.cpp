// The exported converter on real documents through the document library:
// passwords, owner passwords, copy restrictions, page count, bad paths.

#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <cellark/CGRDXConverter.h>

#include "support/pdf_builder.h"
#include "support/test_paths.h"

namespace {

using namespace tabulon;

std::string Fixture(const std::string& name) {
  return std::string(TABULON_SOURCE_DIR) + "/tests/cellark/frontend/fixtures/restricted/" + name;
}

TEST(Converter, TestKitDocumentOpensBegunWithItsPageCount) {
  const std::string pdf = testkit::MinimalPdf(3);
  std::istringstream in(pdf);
  CGRDXConverter conv;
  // Starts at a value other than the expected one, so the check below proves that opening wrote
  // it.
  PWDTYPE pwd = PWD_REQUIRED;
  ASSERT_EQ(conv.GRDX_OpenPDFFile(in, pwd, 0, nullptr), GRDX_OK);
  EXPECT_EQ(pwd, PWD_NONE);
  int count = 0;
  EXPECT_EQ(conv.GRDX_GetPDFPageCount(count), GRDX_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(conv.GRDX_IsCopyProtected(), GRDX_FALSE);
  EXPECT_EQ(conv.GRDX_ClosePDFFile(), GRDX_OK);
}

TEST(Converter, UserPasswordDocument) {
  const std::string path = testkit::CorpusFile("robustness/encrypted/r4-aes-user-password.pdf");
  CGRDXConverter conv;
  PWDTYPE pwd = PWD_NONE;
  // Opening succeeds even though a password is needed; the need is reported through pwd. Until the
  // right password is set the page count is refused, and a wrong attempt does not prevent a later
  // correct one.
  ASSERT_EQ(conv.GRDX_OpenPDFFile(path.c_str(), pwd, 0, nullptr), GRDX_OK);
  EXPECT_EQ(pwd, PWD_REQUIRED);
  int count = 0;
  EXPECT_EQ(conv.GRDX_GetPDFPageCount(count), GRDX_ERR_INTERNAL);
  EXPECT_EQ(conv.GRDX_SetPDFPassword(pwd, "wrong"), GRDX_ERR_LIBRARY);
  EXPECT_EQ(conv.GRDX_SetPDFPassword(pwd, "asdfzxcv"), GRDX_OK);
  EXPECT_EQ(conv.GRDX_GetPDFPageCount(count), GRDX_OK);
  EXPECT_GT(count, 0);
  EXPECT_EQ(conv.GRDX_ClosePDFFile(), GRDX_OK);
}

TEST(Converter, OwnerPassword) {
  const std::string path = testkit::CorpusFile("robustness/encrypted/enc-R3,V2,U=view,O=master.pdf");
  CGRDXConverter conv;
  PWDTYPE pwd = PWD_NONE;
  ASSERT_EQ(conv.GRDX_OpenPDFFile(path.c_str(), pwd, 0, nullptr), GRDX_OK);
  EXPECT_EQ(pwd, PWD_REQUIRED);
  // The owner check is made without setting a password first. It must tell the owner password from
  // "view", which the file's name gives as the user password, and not merely recognise any valid
  // one.
  EXPECT_EQ(conv.GRDX_IsOwnerPassword("master"), GRDX_TRUE);
  EXPECT_EQ(conv.GRDX_IsOwnerPassword("view"), GRDX_FALSE);
  EXPECT_EQ(conv.GRDX_IsOwnerPassword("neither"), GRDX_FALSE);
}

TEST(Converter, CopyProtectionFromThePermissions) {
  struct Case {
    const char* file;
    GRDXBOOLTYPE protectedCopy;
  };
  // The no-print case shows that a restriction of another kind does not count as copy protection.
  // All three documents report PWD_OPEN, even the unrestricted one, and give their page count
  // without a password.
  for (const Case& c : {Case{"no-extract.pdf", GRDX_TRUE}, Case{"no-print.pdf", GRDX_FALSE},
                        Case{"unrestricted.pdf", GRDX_FALSE}}) {
    CGRDXConverter conv;
    PWDTYPE pwd = PWD_REQUIRED;
    ASSERT_EQ(conv.GRDX_OpenPDFFile(Fixture(c.file).c_str(), pwd, 0, nullptr), GRDX_OK) << c.file;
    EXPECT_EQ(pwd, PWD_OPEN) << c.file;
    EXPECT_EQ(conv.GRDX_IsCopyProtected(), c.protectedCopy) << c.file;
    int count = 0;
    EXPECT_EQ(conv.GRDX_GetPDFPageCount(count), GRDX_OK);
    EXPECT_EQ(count, 1);
  }
}

TEST(Converter, MissingPathAnswersLibraryError) {
  CGRDXConverter conv;
  PWDTYPE pwd = PWD_NONE;
  EXPECT_EQ(conv.GRDX_OpenPDFFile("/nonexistent/dir/file.pdf", pwd, 0, nullptr), GRDX_ERR_LIBRARY);
  // Closing after a failed open still answers OK, so a caller may close unconditionally, as
  // Convert does in the concurrent test.
  EXPECT_EQ(conv.GRDX_ClosePDFFile(), GRDX_OK);
}

// A folder of its own for a test's workbooks, removed with everything in it.
class ConverterOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "converter-XXXXXX").string();
    // mkdtemp writes the generated name over the X characters in place, so the string must be
    // writable and is copied to folder_ only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string Out() const { return (folder_ / "out.xlsx").string(); }

  std::filesystem::path folder_;
};

int g_pagesDone = 0;
// Keeps the latest progress value instead of adding up calls, so after a conversion it holds the
// last number reported.
void CountPages(int done, int /*selected*/) { g_pagesDone = done; }

TEST_F(ConverterOutput, ConversionEndsWhereThePageTreeEnds) {
  // One page, and a /Count far beyond what the file could hold.
  testkit::PdfBuilder b;
  // The order of these calls matters: the references and the root expect the catalog to be object
  // 1, the page tree 2 and the page 3.
  b.Object("<< /Type /Catalog /Pages 2 0 R >>");
  b.Object("<< /Type /Pages /Kids [3 0 R] /Count 2000000000 >>");
  b.Object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
  b.Root(testkit::Ref{1, 0});
  std::istringstream in(b.Build());
  CGRDXConverter conv;
  GRDXCALLBACK callback = CountPages;
  // What is handed over is the address of the local variable that holds the function pointer, so
  // the callback is cleared before this test ends and the variable goes away.
  long* address = reinterpret_cast<long*>(&callback);
  conv.GRDX_SetCallBack(address);
  PWDTYPE pwd = PWD_NONE;
  ASSERT_EQ(conv.GRDX_OpenPDFFile(in, pwd, 0, nullptr), GRDX_OK);
  int count = 0;
  ASSERT_EQ(conv.GRDX_GetPDFPageCount(count), GRDX_OK);
  EXPECT_LE(count, 4);  // bounded by the objects of the file
  // Zeroed right before converting, so the value checked below can only come from this conversion.
  g_pagesDone = 0;
  EXPECT_EQ(conv.GRDX_ConvertToExcel(0x2, Out().c_str(), ""), GRDX_OK);
  // Page 2 is not in the tree: the loop ends there.
  EXPECT_EQ(g_pagesDone, 2);
  long* off = nullptr;
  conv.GRDX_SetCallBack(off);
  EXPECT_EQ(conv.GRDX_ClosePDFFile(), GRDX_OK);
}

TEST(Converter, RevisionSixAnswersItsOwnCode) {
  for (const char* file : {"r6-user-password.pdf", "r6-owner-password.pdf"}) {
    const std::string path = testkit::CorpusFile(std::string("robustness/encrypted/") + file);
    CGRDXConverter conv;
    PWDTYPE pwd = PWD_NONE;
    // Here the open itself fails, for the user-password file too, whereas the AES user-password
    // document above opens and reports PWD_REQUIRED.
    EXPECT_EQ(conv.GRDX_OpenPDFFile(path.c_str(), pwd, 0, nullptr), GRDX_ERR_ENCRYPTION) << file;
  }
}

TEST_F(ConverterOutput, SettingsPathThatIsNoRegularFileFails) {
  // A directory exists but has no contents to read as settings, while /dev/zero never reaches an
  // end, so reading it to the end would never finish.
  for (const std::string& settings : {folder_.string(), std::string("/dev/zero")}) {
    SCOPED_TRACE(settings);
    std::istringstream in(testkit::MinimalPdf(1));
    CGRDXConverter conv;
    PWDTYPE pwd = PWD_NONE;
    ASSERT_EQ(conv.GRDX_OpenPDFFile(in, pwd, 0, nullptr), GRDX_OK);
    // "Open setting file error!", a plain exception.
    EXPECT_EQ(conv.GRDX_ConvertToExcel(0x2, Out().c_str(), settings.c_str()), GRDX_ERR_UNEXPECTED);
    // A failed conversion must leave no workbook behind. Both passes use the same output path, so
    // a file left by the first would also fail the second.
    EXPECT_FALSE(std::filesystem::exists(Out()));
  }
}

// The mutated table PDFs of the corpus convert whole; a leak of what their
// text lines hold shows when the test ends.
TEST_F(ConverterOutput, MutatedTablePdfsConvertWhole) {
  for (const char* file : {"eu-006-m1.pdf", "us-005-m1.pdf"}) {
    const std::string path = testkit::CorpusFile(std::string("robustness/mutated/") + file);
    CGRDXConverter conv;
    PWDTYPE pwd = PWD_NONE;
    ASSERT_EQ(conv.GRDX_OpenPDFFile(path.c_str(), pwd, 0, nullptr), GRDX_OK) << file;
    // Both documents are written to the same path, so the second conversion finds the first one's
    // workbook already there and must still succeed.
    EXPECT_EQ(conv.GRDX_ConvertToExcel(0x2, Out().c_str(), ""), GRDX_OK) << file;
    EXPECT_EQ(conv.GRDX_ClosePDFFile(), GRDX_OK);
  }
}

}  // namespace
