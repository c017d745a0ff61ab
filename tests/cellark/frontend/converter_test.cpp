// The exported converter on real documents through the document library:
// passwords, owner passwords, copy restrictions, page count, bad paths.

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
  EXPECT_EQ(conv.GRDX_IsOwnerPassword("master"), GRDX_TRUE);
  EXPECT_EQ(conv.GRDX_IsOwnerPassword("view"), GRDX_FALSE);
  EXPECT_EQ(conv.GRDX_IsOwnerPassword("neither"), GRDX_FALSE);
}

TEST(Converter, CopyProtectionFromThePermissions) {
  struct Case {
    const char* file;
    GRDXBOOLTYPE protectedCopy;
  };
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
  EXPECT_EQ(conv.GRDX_ClosePDFFile(), GRDX_OK);
}

}  // namespace
