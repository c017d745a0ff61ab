// The encrypted files of the shared corpus, opened from a file stream with
// the passwords their sources give. Where the handler covers them, every
// stream object of the file reads decrypted and decoded; where it does not
// (revision 6, an Encrypt dictionary it cannot use), the answer is a clean
// code and reading anyway stays safe.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>

#include "security_test_util.h"
#include "support/prerequisite.h"
#include "support/test_paths.h"

namespace {

using doctest::OpenedDoc;

// 127 bytes of the repeated alphabet line.
std::string LongQwerty() {
  std::string s;
  while (s.size() < 127) s += "qwertyuiopasdfghjklzxcvbnm";
  return s.substr(0, 127);
}

struct CorpusCase {
  const char* file;
  std::string password;
  int passwordClass;  // Pdf_SetSourcePassword
  int begin;          // Pdf_FileBegin
};

const CorpusCase kCases[] = {
    // Covered: revisions 2 to 5, RC4 and AES.
    {"20-pages.pdf", "user", PWCLASS_USER, PDF_OK},
    {"20-pages.pdf", "owner", PWCLASS_OWNER, PDF_OK},
    {"V4-aes.pdf", "", PWCLASS_OWNER_EMPTY_USER, PDF_OK},
    {"V4.pdf", "", PWCLASS_OWNER_EMPTY_USER, PDF_OK},
    {"bug1815476.pdf", "", PWCLASS_NOT_OWNER_EMPTY_USER, PDF_OK},
    {"c-r2.pdf", "user1", PWCLASS_USER, PDF_OK},
    {"c-r5-in.pdf", "user3", PWCLASS_USER, PDF_OK},
    {"enc-R2,V1,U=view,O=master.pdf", "view", PWCLASS_USER, PDF_OK},
    {"enc-R2,V1,U=view,O=master.pdf", "master", PWCLASS_OWNER, PDF_OK},
    {"enc-R2,V1.pdf", "", PWCLASS_OWNER_EMPTY_USER, PDF_OK},
    {"enc-R3,V2,O=master.pdf", "", PWCLASS_NOT_OWNER_EMPTY_USER, PDF_OK},
    {"enc-R3,V2,O=master.pdf", "master", PWCLASS_OWNER_EMPTY_USER, PDF_OK},
    {"enc-R3,V2,U=view,O=master.pdf", "view", PWCLASS_USER, PDF_OK},
    {"enc-R3,V2,U=view,O=master.pdf", "master", PWCLASS_OWNER, PDF_OK},
    {"enc-long-password.pdf", "asdf asdf asdf asdf asdf asdf qw", PWCLASS_BOTH, PDF_OK},
    {"enc-long-password.pdf", "asdf asdf asdf asdf asdf asdf q", PWCLASS_NEITHER, PDF_ERR_PASSWORD},
    {"encrypted-with-images.pdf", "", PWCLASS_OWNER_EMPTY_USER, PDF_OK},
    {"encrypted.pdf", "userpassword", PWCLASS_USER, PDF_OK},
    {"encrypted_doc_no_id.pdf", "", PWCLASS_OWNER_EMPTY_USER, PDF_OK},
    {"issue17215.pdf", "", PWCLASS_NOT_OWNER_EMPTY_USER, PDF_OK},
    {"issue3371.pdf", "ELXRTQWS", PWCLASS_BOTH, PDF_OK},
    {"libreoffice-writer-password.pdf", "openpassword", PWCLASS_USER, PDF_OK},
    {"libreoffice-writer-password.pdf", "permissionpassword", PWCLASS_OWNER, PDF_OK},
    {"metadata-crypt-filter.pdf", "", PWCLASS_NOT_OWNER_EMPTY_USER, PDF_OK},
    {"password-example.pdf", "test", PWCLASS_BOTH, PDF_OK},
    {"r2-owner-password.pdf", "", PWCLASS_NOT_OWNER_EMPTY_USER, PDF_OK},
    {"r2-owner-password.pdf", "asdfzxcv", PWCLASS_OWNER_EMPTY_USER, PDF_OK},
    {"r4-aes-user-password.pdf", "asdfzxcv", PWCLASS_BOTH, PDF_OK},
    // Identity string and stream filters: nothing to decrypt, any password.
    {"unfilterable-with-crypt.pdf", "attachment", PWCLASS_NEITHER, PDF_OK},
    // Revision 6 is outside the handler: said at open and at begin, never
    // taken for a wrong password.
    {"c-r6-in.pdf", "owner4", PWCLASS_NEITHER, PDF_ERR_ENCRYPT_REVISION},
    {"empty_protected.pdf", "", PWCLASS_NEITHER, PDF_ERR_ENCRYPT_REVISION},
    {"enc-XI-long-password.pdf", LongQwerty(), PWCLASS_NEITHER, PDF_ERR_ENCRYPT_REVISION},
    {"issue6010_1.pdf", "abc", PWCLASS_NEITHER, PDF_ERR_ENCRYPT_REVISION},
    {"issue6010_2.pdf", "\xe6\xf8\xe5", PWCLASS_NEITHER, PDF_ERR_ENCRYPT_REVISION},
    // Its crypt filters are given by reference.
    {"issue7665.pdf", "", PWCLASS_NEITHER, PDF_ERR_ENCRYPT_REVISION},
    {"r6-both-passwords.pdf", "foo", PWCLASS_NEITHER, PDF_ERR_ENCRYPT_REVISION},
    {"r6-owner-password.pdf", "", PWCLASS_NEITHER, PDF_ERR_ENCRYPT_REVISION},
    {"r6-user-password.pdf", "asdfzxcv", PWCLASS_NEITHER, PDF_ERR_ENCRYPT_REVISION},
    {"secHandler.pdf", "", PWCLASS_NEITHER, PDF_ERR_ENCRYPT_REVISION},
    // Without /Length an AESV2 key has its fixed 128 bits.
    {"r4-aes-v2-no-key-length.pdf", "", PWCLASS_OWNER_EMPTY_USER, PDF_OK},
    // A misspelt /Length on RC4 means 40 bits, which is not the key this file
    // was made with; the 128-bit key that U confirms opens it.
    {"bad-encryption-length.pdf", "", PWCLASS_NOT_OWNER_EMPTY_USER, PDF_OK},
    // /U of the 16 bytes revision 4 compares.
    {"short-O-U.pdf", "19723102477", PWCLASS_BOTH, PDF_OK},
};

// Codecs that the plain stream reader does not run answer their own codes;
// their data cannot show whether the decryption was right.
bool HasImageOnlyFilter(DocContextTD* ctx, const ObjRefTD& ref) {
  bool found = false;
  sectest::InObject(ctx, ref, [&] {
    std::string token;
    while (Ok(ReadStreamToken(ctx->reading.input, token)) && token != "stream" && token != "endobj") {
      if (token == "CCITTFaxDecode" || token == "CCF" || token == "JBIG2Decode" || token == "JPXDecode") found = true;
    }
    return PDF_OK;
  });
  return found;
}

TEST(SecurityCorpus, EncryptedFilesOpenAndEveryStreamReadsOrAnswersCleanly) {
  const std::string folder = testkit::CorpusFile("robustness/encrypted");
  TESTKIT_REQUIRE(testkit::ExistingPath(folder));
  for (const CorpusCase& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + " password '" + c.password + "'");
    OpenedDoc doc(sectest::FileStream(folder + "/" + c.file), OPENOPT_NAVIGATION);
    ASSERT_NE(doc.handle, nullptr);
    if (c.begin == PDF_ERR_ENCRYPT_REVISION) {
      EXPECT_EQ(doc.openResult, PDF_ERR_ENCRYPT_REVISION);
    } else {
      ASSERT_TRUE(doc.Opened()) << doc.openResult;
    }
    EXPECT_TRUE(doc.encryptState == ENCRYPT_OPEN || doc.encryptState == ENCRYPT_NEEDS_PASSWORD);
    EXPECT_EQ(Pdf_SetSourcePassword(doc.handle, c.password.c_str()), c.passwordClass);
    EXPECT_EQ(Pdf_FileBegin(doc.handle, c.password.c_str()), c.begin);

    const std::vector<sectest::StreamReadTD> streams = sectest::ReadAllStreams(doc.handle);
    if (c.begin != PDF_OK) continue;  // read anyway above: nothing may break
    EXPECT_FALSE(doc.handle->doc.pageMap.empty());
    EXPECT_FALSE(streams.empty());
    for (const sectest::StreamReadTD& s : streams) {
      if (s.result == PDF_OK) continue;
      EXPECT_TRUE(HasImageOnlyFilter(doc.handle, s.ref))
          << "object " << s.ref.objectNumber << " answers " << s.result;
    }
  }
}

// Two files in one whose last table places the Encrypt object where it is
// not: that table is refused and the rebuild reads the first file, which is
// not encrypted. Any password then opens it.
TEST(SecurityCorpus, TableMissingItsEncryptObjectLeavesItToTheRebuild) {
  const std::string file = testkit::CorpusFile("robustness/encrypted/issue15893_reduced.pdf");
  TESTKIT_REQUIRE(testkit::ExistingPath(file));
  OpenedDoc doc(sectest::FileStream(file), OPENOPT_NAVIGATION);
  ASSERT_NE(doc.handle, nullptr);
  ASSERT_TRUE(doc.Opened()) << doc.openResult;
  EXPECT_EQ(doc.encryptState, -7);  // written only for encrypted documents
  EXPECT_EQ(Pdf_SetSourcePassword(doc.handle, "test"), PWCLASS_NOT_APPLICABLE);
  EXPECT_EQ(Pdf_FileBegin(doc.handle, "test"), PDF_OK);
  EXPECT_FALSE(doc.handle->doc.pageMap.empty());
}

}  // namespace
