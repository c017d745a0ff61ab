// Encrypted documents made by an outside encryptor (qpdf) from one plain
// file, read through the exports: every password opens them, strings and
// streams come out as in the plain file, and Pdf_SetSourcePassword
// classifies passwords.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>

#include "security_test_util.h"
#include "support/pdf_builder.h"
#include "support/test_paths.h"

namespace {

using sectest::BytesStream;
using sectest::FileStream;
using sectest::FixturePath;
using doctest::OpenedDoc;

constexpr const char* kLong = "user-password-that-is-longer-than-32-bytes";
// 127 bytes: twelve times the ten digits and "1234567".
const std::string k127 = [] {
  std::string s;
  for (int i = 0; i < 12; ++i) s += "0123456789";
  return s + "1234567";
}();

struct Fixture {
  const char* file;
  std::string user;  // empty: the document opens without a password
  std::string owner;
};

const Fixture kFixtures[] = {
    {"r2_rc4_40.pdf", "user", "owner"},         {"r3_rc4_128.pdf", "user", "owner"},
    {"r3_rc4_128_empty.pdf", "", "owner"},      {"r3_rc4_128_same.pdf", "same", "same"},
    {"r4_aes128.pdf", "user", "owner"},         {"r4_aes128_meta.pdf", "user", "owner"},
    {"r4_aes128_long.pdf", kLong, "owner"},     {"r5_aes256.pdf", "user", "owner"},
    {"r5_aes256_empty.pdf", "", "owner"},       {"r5_aes256_long.pdf", kLong, "owner"},
    {"r5_aes256_same.pdf", "same", "same"},     {"r5_aes256_127.pdf", k127, "owner"},
};

// What the readers give for the plain file.
struct Readout {
  std::string title;
  std::string producer;
  std::string contents;             // page 1
  std::vector<std::string> streams; // every stream body, sorted
};

Readout ReadEverything(DocContextTD* ctx) {
  Readout out;
  EXPECT_EQ(sectest::InfoString(ctx, "Title", &out.title), PDF_OK);
  EXPECT_EQ(sectest::InfoString(ctx, "Producer", &out.producer), PDF_OK);
  EXPECT_EQ(sectest::PageContents(ctx, 1, &out.contents), PDF_OK);
  for (sectest::StreamReadTD& s : sectest::ReadAllStreams(ctx)) {
    EXPECT_EQ(s.result, PDF_OK) << "object " << s.ref.objectNumber;
    out.streams.push_back(std::move(s.bytes));
  }
  std::sort(out.streams.begin(), out.streams.end());
  return out;
}

const Readout& Plain() {
  static const Readout plain = [] {
    OpenedDoc doc(FileStream(FixturePath("plain.pdf")), OPENOPT_NAVIGATION);
    EXPECT_EQ(doc.openResult, PDF_OK);
    EXPECT_EQ(doc.encryptState, -7);  // not written for a plain document
    EXPECT_EQ(Pdf_FileBegin(doc.handle, ""), PDF_OK);
    return ReadEverything(doc.handle);
  }();
  return plain;
}

TEST(SecurityFixtures, PlainReadoutIsWhatTheFixturesHold) {
  const Readout& plain = Plain();
  EXPECT_EQ(plain.title, "Top secret title");
  EXPECT_EQ(plain.producer, "fixture");
  EXPECT_EQ(plain.contents, "BT /F1 12 Tf 72 720 Td (Hello secret world) Tj ET");
  EXPECT_EQ(plain.streams.size(), 2u);  // page contents and metadata
}

// Each password (and no password where the user password is empty) opens the
// document through Pdf_FileOpen/Pdf_FileBegin, and what is read equals the
// plain file. A wrong password is refused first where one is needed.
TEST(SecurityFixtures, EveryPasswordOpensAndDecryptsAsThePlainFile) {
  const Readout& plain = Plain();
  int round = 0;
  for (const Fixture& f : kFixtures) {
    const bool emptyUser = f.user.empty();
    std::vector<std::string> passwords = {f.user, f.owner};
    if (!emptyUser) passwords.push_back("");  // refused: stays for the wrong-password step only
    for (const std::string& password : passwords) {
      SCOPED_TRACE(std::string(f.file) + " password '" + password + "'");
      const std::string path = FixturePath(f.file);
      // Both kinds of caller stream.
      OpenedDoc doc(++round % 2 == 0 ? FileStream(path) : BytesStream(testkit::ReadFileBytes(path)), OPENOPT_NAVIGATION);
      ASSERT_EQ(doc.openResult, PDF_OK);  // P -4: nothing restricted
      EXPECT_EQ(doc.encryptState, emptyUser ? ENCRYPT_OPEN : ENCRYPT_NEEDS_PASSWORD);
      if (!emptyUser) {
        EXPECT_EQ(Pdf_FileBegin(doc.handle, "wrong password"), PDF_ERR_PASSWORD);
        EXPECT_EQ(Pdf_FileBegin(doc.handle, nullptr), PDF_ERR_PASSWORD);  // the one held: still wrong
        if (password.empty()) {
          EXPECT_EQ(Pdf_FileBegin(doc.handle, ""), PDF_ERR_PASSWORD);
          continue;
        }
      }
      ASSERT_EQ(Pdf_FileBegin(doc.handle, password.c_str()), PDF_OK);
      int permissions = 0;
      EXPECT_EQ(Pdf_CheckPermission(doc.handle, &permissions), PDF_OK);
      EXPECT_EQ(permissions, -4);
      const Readout got = ReadEverything(doc.handle);
      EXPECT_EQ(got.title, plain.title);
      EXPECT_EQ(got.producer, plain.producer);
      EXPECT_EQ(got.contents, plain.contents);
      EXPECT_EQ(got.streams, plain.streams);
    }
  }
}

// Classes answered to each password of each fixture. Classes 2, 3, 4 and 7
// install the key the password gives: strings decrypt before Pdf_FileBegin.
// Any other class leaves the key as it was; the password is never kept.
TEST(SecurityFixtures, SourcePasswordClassesAndTheKeyTheyInstall) {
  const Readout& plain = Plain();
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.file);
    OpenedDoc doc(FileStream(FixturePath(f.file)), OPENOPT_NAVIGATION);
    ASSERT_EQ(doc.openResult, PDF_OK);
    const bool emptyUser = f.user.empty();
    const bool same = f.user == f.owner;
    std::string title;

    // Refused passwords first: nothing installed, so a document that needs a
    // password still cannot read its strings.
    EXPECT_EQ(Pdf_SetSourcePassword(doc.handle, "wrong"),
              emptyUser ? PWCLASS_NOT_OWNER_EMPTY_USER : PWCLASS_NEITHER);
    if (!emptyUser) {
      EXPECT_EQ(Pdf_SetSourcePassword(doc.handle, ""), PWCLASS_NEITHER);
      EXPECT_EQ(Pdf_SetSourcePassword(doc.handle, nullptr), PWCLASS_NEITHER);
      sectest::InfoString(doc.handle, "Title", &title);
      EXPECT_NE(title, plain.title);
    }

    struct Step {
      std::string password;
      int expected;
    };
    std::vector<Step> steps;
    if (emptyUser) {
      steps = {{"", PWCLASS_NOT_OWNER_EMPTY_USER}, {f.owner, PWCLASS_OWNER_EMPTY_USER}};
    } else if (same) {
      steps = {{f.user, PWCLASS_BOTH}};
    } else {
      steps = {{f.user, PWCLASS_USER}, {f.owner, PWCLASS_OWNER}};
    }
    for (const Step& step : steps) {
      SCOPED_TRACE("password '" + step.password + "'");
      std::memset(doc.handle->security.encryptInfo.fileKey, 0, sizeof doc.handle->security.encryptInfo.fileKey);
      EXPECT_EQ(Pdf_SetSourcePassword(doc.handle, step.password.c_str()), step.expected);
      EXPECT_EQ(doc.handle->security.encryptInfo.password[0], '\0');
      EXPECT_EQ(sectest::InfoString(doc.handle, "Title", &title), PDF_OK);
      if (step.expected != PWCLASS_NOT_OWNER_EMPTY_USER) {
        EXPECT_EQ(title, plain.title);
      }
    }
    // A refused password now keeps the key that the last one installed.
    EXPECT_GE(Pdf_SetSourcePassword(doc.handle, "wrong"), PWCLASS_NEITHER);
    sectest::InfoString(doc.handle, "Title", &title);
    EXPECT_EQ(title, plain.title);
  }
}

// Revisions 2 to 4 count the first 32 bytes of a password; revision 5 the
// whole password, up to 127 bytes.
TEST(SecurityFixtures, LongPasswordsCountPerRevision) {
  const std::string longPassword = kLong;
  struct Case {
    const char* file;
    std::string password;
    int expected;
  };
  const Case cases[] = {
      {"r4_aes128_long.pdf", longPassword, PWCLASS_USER},
      {"r4_aes128_long.pdf", longPassword.substr(0, 32) + "anything", PWCLASS_USER},
      {"r4_aes128_long.pdf", longPassword.substr(0, 31), PWCLASS_NEITHER},
      {"r5_aes256_long.pdf", longPassword, PWCLASS_USER},
      {"r5_aes256_long.pdf", longPassword.substr(0, 32), PWCLASS_NEITHER},
      {"r5_aes256_long.pdf", longPassword + "x", PWCLASS_NEITHER},
      {"r5_aes256_127.pdf", k127, PWCLASS_USER},
      {"r5_aes256_127.pdf", k127 + "beyond the limit", PWCLASS_USER},
      {"r5_aes256_127.pdf", k127.substr(0, 126), PWCLASS_NEITHER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " with " + std::to_string(c.password.size()) + " bytes");
    OpenedDoc doc(FileStream(FixturePath(c.file)), OPENOPT_NAVIGATION);
    ASSERT_EQ(doc.openResult, PDF_OK);
    EXPECT_EQ(Pdf_SetSourcePassword(doc.handle, c.password.c_str()), c.expected);
  }
  // Pdf_FileBegin takes the whole revision-5 password as well.
  OpenedDoc doc(FileStream(FixturePath("r5_aes256_long.pdf")), OPENOPT_NAVIGATION);
  EXPECT_EQ(Pdf_FileBegin(doc.handle, longPassword.substr(0, 32).c_str()), PDF_ERR_PASSWORD);
  ASSERT_EQ(Pdf_FileBegin(doc.handle, kLong), PDF_OK);
  std::string contents;
  EXPECT_EQ(sectest::PageContents(doc.handle, 1, &contents), PDF_OK);
  EXPECT_EQ(contents, Plain().contents);
}

// Revision-5 /O and /U longer than 48 bytes (writers pad them, up to 127
// bytes) are taken by their first 48 bytes; shorter ones are malformed.
TEST(SecurityFixtures, RevisionFiveStringsBeyond48BytesUseTheFirst48) {
  const auto withTail = [](const char* raw, const std::string& tail) {
    std::string text(raw, strnlen(raw, kEncryptTextSize));
    const size_t close = text.rfind('>');
    return text.substr(0, close) + tail + ">";
  };
  const auto store = [](char* field, const std::string& text) {
    ASSERT_LT(text.size(), static_cast<size_t>(kEncryptTextSize));
    std::memset(field, 0, kEncryptTextSize);
    std::memcpy(field, text.data(), text.size());
  };
  std::string ffTail;
  for (int i = 0; i < 52; ++i) ffTail += "ff";  // 100 bytes in all

  OpenedDoc doc(FileStream(FixturePath("r5_aes256.pdf")), OPENOPT_NAVIGATION);
  ASSERT_EQ(doc.openResult, PDF_OK);
  EncryptInfoTD& info = doc.handle->security.encryptInfo;
  const std::string originalU(info.U, strnlen(info.U, kEncryptTextSize));
  store(info.O, withTail(info.O, ffTail));
  store(info.U, withTail(info.U, std::string(104, '0')));
  EXPECT_EQ(Pdf_SetSourcePassword(doc.handle, "user"), PWCLASS_USER);
  EXPECT_EQ(Pdf_SetSourcePassword(doc.handle, "owner"), PWCLASS_OWNER);
  ASSERT_EQ(Pdf_FileBegin(doc.handle, "owner"), PDF_OK);
  std::string title;
  EXPECT_EQ(sectest::InfoString(doc.handle, "Title", &title), PDF_OK);
  EXPECT_EQ(title, Plain().title);

  // 47 bytes: malformed, whatever the password.
  OpenedDoc shortU(FileStream(FixturePath("r5_aes256.pdf")), OPENOPT_NAVIGATION);
  store(shortU.handle->security.encryptInfo.U, originalU.substr(0, originalU.size() - 3) + ">");
  EXPECT_EQ(Pdf_SetSourcePassword(shortU.handle, "user"), PWCLASS_NOT_APPLICABLE);
  EXPECT_EQ(Pdf_FileBegin(shortU.handle, "user"), PDF_ERR_SYNTAX);
}

// Revision 6 is outside the handler: the open answers its own code, so that
// no password is asked for and none is called wrong.
TEST(SecurityFixtures, RevisionSixIsRefusedCleanly) {
  OpenedDoc doc(FileStream(FixturePath("r6_aes256.pdf")), OPENOPT_NAVIGATION);
  EXPECT_EQ(doc.openResult, PDF_ERR_ENCRYPT_REVISION);
}

// A crypt filter method the handler does not know falls back to RC4: the
// passwords still check (they do not depend on the method), and reading
// goes on without decrypting to the plain text.
TEST(SecurityFixtures, UnknownCryptFilterMethodFallsBackToRc4) {
  std::string bytes = testkit::ReadFileBytes(FixturePath("r4_aes128.pdf"));
  const size_t at = bytes.find("/CFM /AESV2");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 11, "/CFM /AESV9");  // same length: offsets stay
  OpenedDoc doc(BytesStream(bytes), OPENOPT_NAVIGATION);
  ASSERT_EQ(doc.openResult, PDF_OK);
  EXPECT_EQ(doc.handle->security.encryptInfo.cryptKind, CRYPT_RC4);
  EXPECT_EQ(Pdf_SetSourcePassword(doc.handle, "user"), PWCLASS_USER);
  ASSERT_EQ(Pdf_FileBegin(doc.handle, "user"), PDF_OK);
  std::string title;
  sectest::InfoString(doc.handle, "Title", &title);
  EXPECT_NE(title, Plain().title);
  for (const sectest::StreamReadTD& s : sectest::ReadAllStreams(doc.handle)) EXPECT_EQ(s.result, PDF_OK);
}

// An /Encrypt value that is no dictionary names no handler and no keys: the
// document reads as not encrypted. A dictionary that can be read is never
// passed over, even when no password opens it.
TEST(SecurityFixtures, EncryptValueThatIsNoDictionaryReadsAsNotEncrypted) {
  const std::string zeros = "<" + std::string(64, '0') + ">";
  struct Case {
    const char* what;
    std::string body;
    bool plain;
  };
  const Case cases[] = {
      {"a token in front of the dictionary",
       "E< /Filter /Standard /V 5 /R 6 /Length 256 /O " + zeros + " /U " + zeros + " /P -4 >>", true},
      {"a number", "42", true},
      {"a name", "/Standard", true},
      {"a dictionary no password opens",
       "<< /Filter /Standard /V 2 /R 3 /Length 128 /O " + zeros + " /U " + zeros + " /P -4 >>", false},
  };
  const std::string content = "BT /F1 12 Tf (plain) Tj ET";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::PdfBuilder b;
    testkit::AddDocument(b, {{.content = content}});
    b.Encrypt(b.Object(c.body));
    b.Id("0123456789abcdef", "0123456789abcdef");
    OpenedDoc doc(b.Build(), OPENOPT_NAVIGATION);
    if (c.plain) {
      ASSERT_EQ(doc.openResult, PDF_OK);
      EXPECT_EQ(doc.encryptState, -7);  // not written: not encrypted
      ASSERT_EQ(doc.Begin(), PDF_OK);
      std::string got;
      EXPECT_EQ(sectest::PageContents(doc.handle, 1, &got), PDF_OK);
      EXPECT_EQ(got, content);
    } else {
      EXPECT_EQ(doc.encryptState, ENCRYPT_NEEDS_PASSWORD);
      EXPECT_EQ(doc.Begin(), PDF_ERR_PASSWORD);
    }
  }
}

TEST(SecurityExports, PermissionsThumbnailsAndNullHandles) {
  int permissions = 99;
  EXPECT_EQ(Pdf_CheckPermission(nullptr, &permissions), PDF_ERR_HANDLE);
  EXPECT_EQ(permissions, 99);
  EXPECT_EQ(Pdf_SetSourcePassword(nullptr, "user"), PWCLASS_NOT_APPLICABLE);
  EXPECT_EQ(Pdf_GetThumbNailCount(nullptr), PDF_ERR_HANDLE);
  EXPECT_EQ(Pdf_GetThumbNail(nullptr), PDF_ERR_HANDLE);

  OpenedDoc plain(FileStream(FixturePath("plain.pdf")), OPENOPT_NAVIGATION);
  ASSERT_EQ(plain.openResult, PDF_OK);
  EXPECT_EQ(Pdf_CheckPermission(plain.handle, nullptr), PDF_ERR_HANDLE);
  EXPECT_EQ(Pdf_CheckPermission(plain.handle, &permissions), PDF_OK);
  EXPECT_EQ(permissions, 0);
  EXPECT_EQ(Pdf_SetSourcePassword(plain.handle, "user"), PWCLASS_NOT_APPLICABLE);
  EXPECT_EQ(Pdf_GetThumbNailCount(plain.handle), 0xFFFF);
  EXPECT_EQ(Pdf_GetThumbNail(plain.handle), PDF_OK);

  // Before Pdf_FileBegin, also while a password is still needed.
  OpenedDoc locked(FileStream(FixturePath("r3_rc4_128.pdf")), OPENOPT_NAVIGATION);
  ASSERT_EQ(locked.encryptState, ENCRYPT_NEEDS_PASSWORD);
  EXPECT_EQ(Pdf_CheckPermission(locked.handle, &permissions), PDF_OK);
  EXPECT_EQ(permissions, -4);
}

// The password and the file key leave the document at Pdf_FileEnd.
TEST(SecurityExports, SecretsAreWipedAtTheEnd) {
  OpenedDoc doc(FileStream(FixturePath("r5_aes256.pdf")), OPENOPT_NAVIGATION);
  ASSERT_EQ(Pdf_FileBegin(doc.handle, "owner"), PDF_OK);
  const EncryptInfoTD& info = doc.handle->security.encryptInfo;
  const auto allZero = [](const auto& field) {
    return std::all_of(std::begin(field), std::end(field), [](auto b) { return b == 0; });
  };
  EXPECT_FALSE(allZero(info.fileKey));
  EXPECT_STREQ(info.password, "owner");
  EXPECT_EQ(Pdf_FileEnd(doc.handle), PDF_OK);
  EXPECT_TRUE(allZero(info.fileKey));
  EXPECT_TRUE(allZero(info.password));
}

}  // namespace
