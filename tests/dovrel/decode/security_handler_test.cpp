/*
 * Tests password checks, file keys and the decryption of strings and streams, first on encrypted
 * fixture PDFs and then on data the tests encrypt themselves. LoadFixture searches the raw file
 * text with a few small helpers and fills an EncryptInfoTD, together with one encrypted title and
 * one encrypted content stream. AuthenticateDocument puts the file key into that block and the
 * decrypt calls read it from there, so a test sets a password, authenticates and then decrypts.
 * The later tests fill blocks by hand with a fixed key, encrypt with the library's own ciphers and
 * expect the plain text back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <dovrel/pdf_result.h>

#include "decode/cipher_aes.h"
#include "decode/cipher_rc4.h"
#include "decode/security_handler.h"
#include "object/object_decryption.h"
#include "document/doc_context.h"
#include "bytes/byte_buffer.h"
#include "support/test_paths.h"

namespace {

// The documents listed in kDocs must hold exactly this content and the title below, because whole
// strings are compared; even a trailing newline in the stream would fail the test.
const char kPlainContent[] = "BT /F1 12 Tf 72 720 Td (Hello secret world) Tj ET";
const char kPlainTitle[] = "Top secret title";
// Has 42 bytes, so a cut at 32 gives a really different password,
// "user-password-that-is-longer-tha".
const char kLongPassword[] = "user-password-that-is-longer-than-32-bytes";

std::string FixturePath(const std::string& name) {
  return std::string(TABULON_SOURCE_DIR) + "/tests/dovrel/decode/fixtures/encrypted/" + name;
}

// Writes the high half of each byte first, so 0xAB becomes "ab". The digits are lower case to
// match the keys in kDocs.
std::string ToHex(const uint8_t* p, size_t n) {
  static const char* kDigits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  return s;
}

// ---- A small reader for the fixtures, just enough to fill the block as the
// Encrypt dictionary reader would and to find one string and one stream. ----

size_t SkipSpaces(const std::string& s, size_t i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r')) ++i;
  return i;
}

// Raw text of the string token at i (hex or literal), delimiters kept.
std::string RawStringAt(const std::string& s, size_t i) {
  // Also catches the npos that FindKey returns for a missing key, so such a value becomes an empty
  // token.
  if (i >= s.size()) return {};
  if (s[i] == '<') return s.substr(i, s.find('>', i) - i + 1);
  // Counts open parentheses: in "(a(b)c)" the depth goes 1, 2, 1, 0, and the token ends where it
  // returns to 0.
  int depth = 0;
  for (size_t j = i; j < s.size(); ++j) {
    if (s[j] == '\\') {
      // Steps over the escaped byte, so that "\)" neither closes the literal nor changes the
      // depth.
      ++j;
    } else if (s[j] == '(') {
      ++depth;
    } else if (s[j] == ')' && --depth == 0) {
      return s.substr(i, j - i + 1);
    }
  }
  // A literal whose parentheses do not balance before the text ends gives an empty token.
  return {};
}

// Value text after "/key " inside dict (whole key match).
size_t FindKey(const std::string& dict, const std::string& key) {
  const std::string pat = "/" + key;
  for (size_t at = dict.find(pat); at != std::string::npos; at = dict.find(pat, at + 1)) {
    const size_t end = at + pat.size();
    // The byte after the name must end it. A search for "U" thus passes over "/UE" and goes on to
    // the real "/U".
    if (end < dict.size() && (dict[end] == ' ' || dict[end] == '<' || dict[end] == '(' ||
                              dict[end] == '/' || dict[end] == '[')) {
      return SkipSpaces(dict, end);
    }
  }
  return std::string::npos;
}

int IntAt(const std::string& dict, const std::string& key, int fallback) {
  const size_t i = FindKey(dict, key);
  // std::stoi stops at the first byte that is no digit, so "128 /O" gives 128. It throws when the
  // number does not fit an int, so a fixture must write /P as a signed value.
  return i == std::string::npos ? fallback : std::stoi(dict.substr(i));
}

std::string ObjectBody(const std::string& file, int number) {
  // The leading newline keeps object 2 from matching inside "12 0 obj". Generation 0 is fixed, so
  // fixtures must number their objects that way.
  const std::string head = "\n" + std::to_string(number) + " 0 obj";
  const size_t at = file.find(head);
  if (at == std::string::npos) return {};
  const size_t begin = at + head.size();
  return file.substr(begin, file.find("endobj", begin) - begin);
}

int RefAt(const std::string& dict, const std::string& key) {
  const size_t i = FindKey(dict, key);
  // Reads just the object number of a reference such as "5 0 R"; 0 means that the key is missing.
  return i == std::string::npos ? 0 : std::stoi(dict.substr(i));
}

// Zeroes the field before copying and cuts text that is too long. Text that fills the whole field
// leaves no terminating zero.
void CopyText(char* field, size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(size, text.size()));
}

// The object numbers are kept beside the encrypted data because the per-object keys of RC4 and
// AESV2 are derived from them.
struct Fixture {
  EncryptInfoTD block;
  int infoObject = 0;
  std::string titleToken;
  int contentObject = 0;
  std::string contentBytes;
};

// The steps depend on their order: the crypt filters are read and cut out before the plain keys
// are looked up, and the revision must be known before the older defaults are forced.
Fixture LoadFixture(const std::string& name) {
  Fixture f;
  const std::string file = testkit::ReadFileBytes(FixturePath(name));
  // Reports the name of a fixture that cannot be read, before the trailer search below throws on
  // the empty text.
  EXPECT_FALSE(file.empty()) << name;
  // Takes the last trailer in the file. A fixture needs the classic "trailer" keyword; one with
  // just a cross-reference stream cannot be read here.
  const std::string trailer = file.substr(file.rfind("trailer"));
  std::string dict = ObjectBody(file, RefAt(trailer, "Encrypt"));

  EncryptInfoTD& b = f.block;
  ResetEncryptBlock(b);
  b.cryptKind = CRYPT_RC4;
  // Crypt filters: the last AESV2/AESV3 method wins; the sub-dictionary is
  // cut out so that its /Length does not shadow the key length.
  const size_t cf = dict.find("/CF <<");
  if (cf != std::string::npos) {
    // Starts on the "<<" of "/CF <<", so the first pass raises the depth to 1. For "/CF <</StdCF
    // <<...>>>>" the depth runs 1, 2, 1, 0.
    size_t end = cf + 4;
    int depth = 0;
    for (; end < dict.size(); ++end) {
      if (dict.compare(end, 2, "<<") == 0) {
        ++depth;
        // Skips the second byte of the pair, so that it is not counted again as part of another
        // one.
        ++end;
      } else if (dict.compare(end, 2, ">>") == 0) {
        ++end;
        // Stops with end on the last ">" of the dictionary, which is why the lengths below add 1.
        if (--depth == 0) break;
      }
    }
    const std::string sub = dict.substr(cf, end - cf + 1);
    if (sub.find("/AESV2") != std::string::npos) b.cryptKind = CRYPT_AESV2;
    if (sub.find("/AESV3") != std::string::npos) b.cryptKind = CRYPT_AESV3;
    dict.erase(cf, end - cf + 1);
  }
  // The fields keep the raw tokens with their delimiters and escapes; DecodeEncryptStrings turns
  // them into bytes later.
  const std::pair<const char*, char*> strings[] = {
      {"O", b.O}, {"U", b.U}, {"OE", b.OE}, {"UE", b.UE}, {"Perms", b.Perms}};
  for (const auto& [key, field] : strings) {
    const size_t i = FindKey(dict, key);
    if (i != std::string::npos) CopyText(field, kEncryptTextSize, RawStringAt(dict, i));
  }
  b.P = IntAt(dict, "P", 0);
  b.R = IntAt(dict, "R", 0);
  b.V = IntAt(dict, "V", 0);
  // 40 bits is the PDF default for a dictionary without /Length.
  b.Length = IntAt(dict, "Length", 40);
  if (dict.find("/EncryptMetadata false") != std::string::npos) b.EncryptMetadata = 0;
  for (const auto& [key, field] : {std::pair<const char*, char*>{"StrF", b.StrF},
                                   std::pair<const char*, char*>{"StmF", b.StmF}}) {
    const size_t i = FindKey(dict, key);
    if (i != std::string::npos) {
      // i stands on the slash of the name, so the search begins one further: "/StdCF /StmF" gives
      // "StdCF".
      const size_t end = dict.find_first_of(" />", i + 1);
      // Passing one byte less than the size constant leaves the last byte as the reset left it,
      // however long the name is.
      CopyText(field, kCryptFilterNameSize - 1, dict.substr(i + 1, end - i - 1));
    }
  }
  // Crypt filters and /EncryptMetadata have a meaning from version 4 on, so for older documents
  // whatever was found above is overruled.
  if (b.R < 4 && b.V < 4) {
    b.EncryptMetadata = 1;
    b.cryptKind = CRYPT_RC4;
  }
  // Adding 5 moves past "/ID [" to the first of the two identifiers, the one that goes into the
  // key of revisions 2 to 4.
  const size_t id = trailer.find("/ID [");
  CopyText(b.firstFileId, kEncryptTextSize, RawStringAt(trailer, SkipSpaces(trailer, id + 5)));

  f.infoObject = RefAt(trailer, "Info");
  const std::string info = ObjectBody(file, f.infoObject);
  f.titleToken = RawStringAt(info, FindKey(info, "Title"));

  // Searches the whole file, so the first /Contents counts, and it must be a single reference, not
  // an array.
  f.contentObject = RefAt(file, "Contents");
  const std::string content = ObjectBody(file, f.contentObject);
  // The length must be a direct number in the stream dictionary; a reference "6 0 R" would be read
  // as 6.
  const int length = IntAt(content, "Length", 0);
  // The 7 is the length of "stream\n". The keyword must be followed by a bare line feed, not by a
  // carriage return and line feed.
  const size_t data = content.find("stream\n") + 7;
  f.contentBytes = content.substr(data, static_cast<size_t>(length));
  return f;
}

// Decrypts a copy, so one fixture can be used under several passwords. The count goes in as the
// encrypted length and comes back as the plain length, which is smaller for AES because the vector
// and the padding go.
std::string DecryptContent(const Fixture& f) {
  std::string bytes = f.contentBytes;
  int32_t count = static_cast<int32_t>(bytes.size());
  DecryptStreamData(nullptr, f.block, ObjRefTD{f.contentObject, 0}, reinterpret_cast<uint8_t*>(bytes.data()), &count);
  bytes.resize(static_cast<size_t>(count));
  return bytes;
}

// The key belongs to the object that contains the string, hence the Info object's number. The
// token is replaced by the plain text without its delimiters.
std::string DecryptTitle(const Fixture& f) {
  std::string token = f.titleToken;
  EXPECT_EQ(DecryptStringToken(nullptr, f.block, ObjRefTD{f.infoObject, 0}, token), Status::kOk);
  return token;
}

struct DocCase {
  const char* file;
  const char* user;
  const char* owner;
  const char* knownKey;  // independent MD5 computation; empty when not given
};

// The r3_rc4_128 and r4_aes128 rows expect the same key, as its derivation does not depend on the
// cipher. Revision 5 has no MD5 key to compare: its file key is unwrapped from UE or OE.
const DocCase kDocs[] = {
    {"r2_rc4_40.pdf", "user", "owner", "ee4fd3a223"},
    {"r3_rc4_128.pdf", "user", "owner", "55831911f0f2b9a08ac3cbcc766166db"},
    {"r3_rc4_128_empty.pdf", "", "owner", "abe32231c5baae9679dc306bb3a7427d"},
    {"r4_aes128.pdf", "user", "owner", "55831911f0f2b9a08ac3cbcc766166db"},
    {"r4_aes128_meta.pdf", "user", "owner", "ca7f4da6a3bdc51a30f25e233d3cb9fc"},
    {"r4_aes128_long.pdf", kLongPassword, "owner", ""},
    {"r5_aes256.pdf", "user", "owner", ""},
    {"r5_aes256_empty.pdf", "", "owner", ""},
    {"r5_aes256_long.pdf", kLongPassword, "owner", ""},
};

}  // namespace

// Takes each document through opening, user password, owner password, wrong password and
// classification on one block, so every step starts from the state the step before left.
TEST(SecurityHandlerDocs, PasswordsKeysAndDecryption) {
  for (const DocCase& c : kDocs) {
    SCOPED_TRACE(c.file);
    Fixture f = LoadFixture(c.file);
    const bool emptyUser = c.user[0] == '\0';
    // Length is in bits: 40 gives 5 bytes and 128 gives 16. Key comparisons stop there, since the
    // field may be larger than the key.
    const int32_t n = f.block.Length / 8;

    // Open: the stored (empty) password.
    EXPECT_EQ(AuthenticateDocument(nullptr, f.block, ENCRYPT_NONE), emptyUser ? Status::kOk : Status::kNeedsPassword);

    // User password at begin.
    SetEncryptPassword(f.block, c.user);
    ASSERT_EQ(AuthenticateDocument(nullptr, f.block, ENCRYPT_OPEN), Status::kOk);
    const std::string userKey(reinterpret_cast<const char*>(f.block.fileKey), n);
    if (c.knownKey[0] != '\0') {
      EXPECT_EQ(ToHex(f.block.fileKey, static_cast<size_t>(n)), c.knownKey);
    }
    EXPECT_EQ(DecryptContent(f), kPlainContent);
    EXPECT_EQ(DecryptTitle(f), kPlainTitle);

    // Owner password: the same file key.
    std::memset(f.block.fileKey, 0, sizeof f.block.fileKey);
    SetEncryptPassword(f.block, c.owner);
    ASSERT_EQ(AuthenticateDocument(nullptr, f.block, ENCRYPT_OPEN), Status::kOk);
    // The key was zeroed above, so equality shows that the owner password really produced it
    // again.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.block.fileKey), n), userKey);

    // A wrong password is refused and leaves the key alone (an empty user
    // password opens whatever is typed).
    SetEncryptPassword(f.block, "wrong");
    EXPECT_EQ(AuthenticateDocument(nullptr, f.block, ENCRYPT_OPEN), emptyUser ? Status::kOk : Status::kPassword);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.block.fileKey), n), userKey);

    // Classification; the key a class installs opens the document.
    struct ClassCase {
      const char* password;
      int expected;
      // Tells whether the call must write the file key into the block. With an empty user password
      // just the owner row does so.
      bool installs;
    } classes[] = {
        {c.user, emptyUser ? PWCLASS_NOT_OWNER_EMPTY_USER : PWCLASS_USER, !emptyUser},
        {c.owner, emptyUser ? PWCLASS_OWNER_EMPTY_USER : PWCLASS_OWNER, true},
        {"wrong", emptyUser ? PWCLASS_NOT_OWNER_EMPTY_USER : PWCLASS_NEITHER, false},
    };
    for (const auto& cc : classes) {
      SCOPED_TRACE(cc.password);
      // Refilled for each class, so that a key installed in an earlier round cannot pass for one
      // installed now.
      std::memset(f.block.fileKey, 0xAB, sizeof f.block.fileKey);
      EXPECT_EQ(ApplySourcePasswordToBlock(f.block, ENCRYPT_OPEN, cc.password), cc.expected);
      if (cc.installs) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.block.fileKey), n), userKey);
      } else {
        EXPECT_EQ(f.block.fileKey[0], 0xAB);
      }
    }
    // Even the right password is not classified while the state is ENCRYPT_NONE.
    EXPECT_EQ(ApplySourcePasswordToBlock(f.block, ENCRYPT_NONE, c.user), PWCLASS_NOT_APPLICABLE);
  }
}

TEST(SecurityHandlerDocs, LongPasswords) {
  const std::string full = kLongPassword;
  const std::string first32 = full.substr(0, 32);
  // Revision 4: only the first 32 bytes count, whatever follows.
  Fixture r4 = LoadFixture("r4_aes128_long.pdf");
  // This password and the real one differ from byte 33 on ("xyz" against "n-32-bytes"), yet it
  // must still count as the user password.
  EXPECT_EQ(ApplySourcePasswordToBlock(r4.block, ENCRYPT_OPEN, (first32 + "xyz").c_str()),
            PWCLASS_USER);
  SetEncryptPassword(r4.block, first32.c_str());
  EXPECT_EQ(AuthenticateDocument(nullptr, r4.block, ENCRYPT_OPEN), Status::kOk);
  // Revision 5: the whole password counts, in the check and in classification.
  Fixture r5 = LoadFixture("r5_aes256_long.pdf");
  EXPECT_EQ(ApplySourcePasswordToBlock(r5.block, ENCRYPT_OPEN, full.c_str()), PWCLASS_USER);
  EXPECT_EQ(ApplySourcePasswordToBlock(r5.block, ENCRYPT_OPEN, first32.c_str()),
            PWCLASS_NEITHER);
  SetEncryptPassword(r5.block, first32.c_str());
  EXPECT_EQ(AuthenticateDocument(nullptr, r5.block, ENCRYPT_OPEN), Status::kPassword);
}

TEST(SecurityHandlerDocs, Revision6IsRefused) {
  Fixture f = LoadFixture("r6_aes256.pdf");
  // Stops here if the fixture is not of revision 6, since the results below would then prove
  // nothing.
  ASSERT_EQ(f.block.R, 6);
  // Its own code, never "wrong password", with or without the password.
  EXPECT_EQ(AuthenticateDocument(nullptr, f.block, ENCRYPT_NONE), Status::kEncryptRevision);
  SetEncryptPassword(f.block, "user");
  EXPECT_EQ(AuthenticateDocument(nullptr, f.block, ENCRYPT_OPEN), Status::kEncryptRevision);
  // Classification has no separate answer for the refused revision, so even the password "user"
  // ends as PWCLASS_NEITHER.
  EXPECT_EQ(ApplySourcePasswordToBlock(f.block, ENCRYPT_OPEN, "user"), PWCLASS_NEITHER);
}

TEST(SecurityHandlerDocs, IdentityFiltersDecryptNothing) {
  Fixture f = LoadFixture("r4_aes128.pdf");
  // Just the filter names change and cryptKind stays AESV2, so it is the name "Identity" that must
  // switch decryption off.
  std::strcpy(f.block.StrF, "Identity");
  std::strcpy(f.block.StmF, "Identity");
  // No password was set, yet this succeeds, because no key is needed.
  EXPECT_EQ(AuthenticateDocument(nullptr, f.block, ENCRYPT_OPEN), Status::kOk);
  EXPECT_EQ(f.block.Length, 0);
  EXPECT_EQ(DecryptContent(f), f.contentBytes);
  // The token comes back whole, delimiters included, unlike a decrypted one.
  EXPECT_EQ(DecryptTitle(f), f.titleToken);
}

TEST(SecurityHandlerDocs, WipeClearsSecrets) {
  Fixture f = LoadFixture("r3_rc4_128.pdf");
  SetEncryptPassword(f.block, "user");
  ASSERT_EQ(AuthenticateDocument(nullptr, f.block, ENCRYPT_OPEN), Status::kOk);
  WipeEncryptSecrets(f.block);
  const EncryptInfoTD zero{};
  // Compares the whole field and not just the 16 key bytes, so leftovers behind the key would fail
  // too.
  EXPECT_EQ(std::memcmp(f.block.fileKey, zero.fileKey, sizeof zero.fileKey), 0);
  EXPECT_EQ(std::memcmp(f.block.password, zero.password, sizeof zero.password), 0);
  EXPECT_STREQ(f.block.O, LoadFixture("r3_rc4_128.pdf").block.O);  // the rest stays
}

// The limit counts token bytes including the delimiters: with 4, "(abcdef)" is read as "(abc". An
// octal escape takes at most three digits, so "\0619" is the byte 061, which is "1", followed by a
// plain "9".
TEST(SecurityHandlerStrings, DecodeSecurityString) {
  struct Case {
    std::string text;
    int32_t limit;
    std::string expected;
  } cases[] = {
      {"(abc)", 5, "abc"},
      {"  <41 42\n43>", 12, "ABC"},
      {"<414>", 5, "A"},                              // odd final digit dropped
      {"<4x1zz42>", 9, "AB"},                         // other characters skipped
      {"(a\\)b)", 6, "a)b"},                          // escaped parenthesis is data
      {"(a(b)c)", 7, "a(b)c"},                        // nested pair stays
      {"(\\n\\r\\t\\b\\f\\\\\\q)", 17, "\n\r\t\b\f\\q"},
      {"(\\101\\0619\\7)", 13, std::string("A19\x07", 4)},
      {"(a\\\r\nb\\\nc)", 10, "abc"},                 // escaped line ends vanish
      {std::string("(\0\xff)", 4), 4, std::string("\0\xff", 2)},
      {"(abcdef)", 4, "abc"},                         // limit stops the scan
      {"no string", 9, ""},
      {"()", 2, ""},
  };
  for (const auto& c : cases) {
    uint8_t out[64];
    const int32_t n = DecodeSecurityString(c.text.data(), c.limit, out, sizeof out);
    // Built from the returned length, because decoded strings may contain zero bytes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)), c.expected)
        << c.text;
  }
  uint8_t small[2];
  // The token decodes to four bytes but the buffer has room for two; the result is the number
  // written, not the number needed.
  EXPECT_EQ(DecodeSecurityString("<41424344>", 10, small, 2), 2);
}

TEST(SecurityHandlerStrings, EncryptStringLengthRules) {
  // Makes a hex token of n bytes 0x11, followed by the digits in tail.
  auto hexOf = [](size_t n, const char* tail) {
    std::string s = "<";
    for (size_t i = 0; i < n; ++i) s += "11";
    return s + tail + ">";
  };
  struct Case {
    int32_t R;
    // Used for both O and U. Revision 4 takes 32 bytes or none; revision 5 takes 48 or more, where
    // 40 is refused, and needs 32 bytes in UE.
    std::string o;
    std::string ue;
    Status expected;
  } cases[] = {
      {4, hexOf(32, ""), "", Status::kOk},
      {4, hexOf(31, ""), "", Status::kSyntax},
      {4, hexOf(33, ""), "", Status::kSyntax},
      {4, "", "", Status::kOk},
      {5, hexOf(48, ""), hexOf(32, ""), Status::kOk},
      {5, hexOf(47, "00"), hexOf(32, ""), Status::kOk},        // salt ending in a zero byte
      {5, hexOf(48, "000000000000"), hexOf(32, ""), Status::kOk},  // padded with zeros
      {5, hexOf(127, ""), hexOf(32, ""), Status::kOk},
      {5, hexOf(40, ""), hexOf(32, ""), Status::kSyntax},
      {5, hexOf(48, ""), hexOf(31, ""), Status::kSyntax},
      {5, "<0000>", "", Status::kOk},
  };
  for (const auto& c : cases) {
    EncryptInfoTD block;
    block.R = c.R;
    CopyText(block.O, kEncryptTextSize, c.o);
    CopyText(block.U, kEncryptTextSize, c.o);
    CopyText(block.UE, kEncryptTextSize, c.ue);
    DecodedEncryptTD scratch;
    // The revision stands in both the scratch and the block; keep the two equal, as the length
    // rules depend on it.
    scratch.R = c.R;
    EXPECT_EQ(DecodeEncryptStrings(scratch, block), c.expected) << c.R << " " << c.o;
    // The length check leaves out the "<0000>" row, which passes but has no 48 bytes to compare.
    if (Ok(c.expected) && c.R == 5 && scratch.oLength >= 48) {
      SecurityParamsTD params;
      MakeSecurityParams(scratch, params);
      // Whatever follows the first 48 bytes must be dropped: the row padded with six zero bytes
      // decodes to 54 and still gives 48 here.
      EXPECT_EQ(params.O, std::string(reinterpret_cast<char*>(scratch.O), 48));
    }
  }
  // An unterminated 255-byte field is read within its bounds.
  EncryptInfoTD block;
  block.R = 4;
  // Leaves neither a closing parenthesis nor a terminating zero, so just the field size can end
  // the scan.
  std::memset(block.O, '(', sizeof block.O);
  DecodedEncryptTD scratch;
  scratch.R = 4;
  EXPECT_EQ(DecodeEncryptStrings(scratch, block), Status::kSyntax);
}

namespace {

// AESV2 block whose file key is 16 bytes of 0x01.
EncryptInfoTD AesBlock() {
  EncryptInfoTD block;
  block.cryptKind = CRYPT_AESV2;
  block.R = 4;
  block.V = 4;
  block.Length = 128;
  std::memset(block.fileKey, 1, 16);
  return block;
}

// With pad false, `plain` (whole blocks) is encrypted as it stands.
// Encrypts for object 7 with a fixed vector in front, as a writer would.
std::string AesEncrypt(const EncryptInfoTD& block, const std::string& plain, bool pad = true) {
  SecurityParamsTD params;
  MakeDecryptParams(block, params);
  // The key is derived for object 7, generation 0, so callers must decrypt with the same pair. It
  // comes from the library itself, so these tests check the round trip and not the derivation.
  const std::string key = CStandardSecurityHandler().ComputeObjectKey(7, 0, params);
  uint8_t iv[16];
  for (int i = 0; i < 16; ++i) iv[i] = static_cast<uint8_t>(i * 3);
  CAes aes;
  aes.Init(AES_MODE_CBC, AES_DIR_ENCRYPT, reinterpret_cast<const uint8_t*>(key.data()),
           AES_KEY_128, iv);
  // Padding adds 1 to 16 bytes: 5 bytes fill one block, 20 fill two, and exactly 16 also need two,
  // the second being all padding.
  std::vector<uint8_t> out((plain.size() / 16 + (pad ? 1 : 0)) * 16);
  if (pad) {
    aes.PadEncrypt(reinterpret_cast<const uint8_t*>(plain.data()),
                   static_cast<int32_t>(plain.size()), out.data());
  } else {
    // BlockEncrypt takes its length in bits, PadEncrypt in bytes.
    aes.BlockEncrypt(reinterpret_cast<const uint8_t*>(plain.data()),
                     static_cast<int32_t>(plain.size() * 8), out.data());
  }
  return std::string(reinterpret_cast<char*>(iv), 16) +
         std::string(reinterpret_cast<char*>(out.data()), out.size());
}

}  // namespace

TEST(SecurityHandlerStrings, AesDataLengths) {
  const EncryptInfoTD block = AesBlock();
  auto decrypt = [&](std::string bytes) {
    int32_t count = static_cast<int32_t>(bytes.size());
    DecryptStreamData(nullptr, block, 7, 0, reinterpret_cast<uint8_t*>(bytes.data()), &count);
    bytes.resize(static_cast<size_t>(count));
    return bytes;
  };
  EXPECT_EQ(decrypt(AesEncrypt(block, "hello")), "hello");
  // Through a byte buffer.
  const std::string sealed = AesEncrypt(block, "buffered");
  ByteBufferTD buffer;
  ASSERT_EQ(AppendByteBuffer(&buffer, sealed.data(), static_cast<int32_t>(sealed.size())), Status::kOk);
  // This overload works in place and shortens buffer.length to the plain text.
  DecryptStreamData(nullptr, block, 7, 0, &buffer);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data), buffer.length), "buffered");
  FreeByteBuffer(&buffer);
  EXPECT_EQ(decrypt(AesEncrypt(block, std::string(16, '\x10'), false)), "");  // IV, one block of 16s
  // Bad lengths and bad padding stay as they are.
  const std::string good = AesEncrypt(block, "0123456789abcdef0123");
  // The good data has 48 bytes, a 16-byte vector and two blocks. The cuts leave the vector alone,
  // then a broken block at 40, and the last case has one byte too many.
  for (const std::string& bad : {good.substr(0, 16), good.substr(0, 40), good + "x"}) {
    EXPECT_EQ(decrypt(bad), bad);
  }
  // The last plain byte gives the padding count, which must be 1 to 16; 0 and 17 lie just outside
  // on either side.
  for (uint8_t last : {uint8_t{0}, uint8_t{17}}) {
    std::string plain(16, '\x01');
    plain[15] = static_cast<char>(last);
    const std::string bad = AesEncrypt(block, plain, false);
    EXPECT_EQ(decrypt(bad), bad);
  }
  // An AESV3 block without a 32-byte key cannot decrypt: bytes untouched.
  EncryptInfoTD shortKey = block;
  // The block still holds a 128-bit key, while AESV3 needs 256 bits.
  shortKey.cryptKind = CRYPT_AESV3;
  std::string data = good;
  int32_t count = static_cast<int32_t>(data.size());
  DecryptStreamData(nullptr, shortKey, 7, 0, reinterpret_cast<uint8_t*>(data.data()), &count);
  EXPECT_EQ(data, good);
}

TEST(SecurityHandlerStrings, StringTokens) {
  const EncryptInfoTD block = AesBlock();
  const std::string cipher = AesEncrypt(block, "Secret text");
  std::string hex = "<" + ToHex(reinterpret_cast<const uint8_t*>(cipher.data()),
                                cipher.size()) + ">";
  // The caller's limit may run past the token: only the token is read.
  std::vector<char> buffer(hex.begin(), hex.end());
  // "Secret text" fits one padded block, so with the vector there are 32 bytes, written as 64
  // digits and two delimiters: 66. The limit passed below is 68.
  int32_t length = static_cast<int32_t>(buffer.size());
  ASSERT_EQ(DecryptStringToken(nullptr, block, ObjRefTD{7, 0}, buffer.data(), &length,
                               length + 2),
            Status::kOk);
  EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(length)), "Secret text");
  // The plain text is shorter than its token, so the terminating zero fits into the same buffer.
  EXPECT_EQ(buffer[static_cast<size_t>(length)], '\0');

  // RC4 literal token with escapes in its text.
  EncryptInfoTD rc4;
  rc4.cryptKind = CRYPT_RC4;
  rc4.R = 3;
  rc4.Length = 128;
  std::memset(rc4.fileKey, 2, 16);
  SecurityParamsTD params;
  MakeDecryptParams(rc4, params);
  // Generation 1 goes into the key as well, so the reference passed when decrypting must be 9 and
  // 1.
  const std::string key = CStandardSecurityHandler().ComputeObjectKey(9, 1, params);
  std::string plain = "a(b)c\\";
  CRc4::CryptString(plain, static_cast<int32_t>(plain.size()), key);
  std::string literal = "(";
  for (char ch : plain) {
    // Encrypted bytes can take any value; without the backslash, one that happens to be a
    // parenthesis or a backslash would change how the token is read.
    if (ch == '(' || ch == ')' || ch == '\\') literal += '\\';
    literal += ch;
  }
  literal += ")";
  EXPECT_EQ(DecryptStringToken(nullptr, rc4, ObjRefTD{9, 1}, literal), Status::kOk);
  EXPECT_EQ(literal, "a(b)c\\");

  std::string empty = "()";
  // An empty string in an encrypted document is reported as a syntax error, in literal and in hex
  // form alike.
  EXPECT_EQ(DecryptStringToken(nullptr, rc4, ObjRefTD{9, 1}, empty), Status::kSyntax);
  std::string emptyHex = "<>";
  EXPECT_EQ(DecryptStringToken(nullptr, rc4, ObjRefTD{9, 1}, emptyHex), Status::kSyntax);

  // Inside an object stream only the delimiters go.
  DocContextTD ctx;
  ctx.file.streamStack[0] = StreamEntryTD{};
  // The pointer just has to be non-null. It refers to ctx and not to a real CObjectBodyStream, so
  // the calls below must not read through it.
  ctx.file.streamStack[1] = StreamEntryTD{nullptr, reinterpret_cast<CObjectBodyStream*>(&ctx)};
  EXPECT_TRUE(IsInObjectStream(&ctx));
  std::string inStream = "(abc)";
  // PDF encrypts an object stream as a whole, so the strings inside it are already plain once it
  // is unpacked; decrypting them again would garble them.
  EXPECT_EQ(DecryptStringToken(&ctx, rc4, ObjRefTD{9, 1}, inStream), Status::kOk);
  EXPECT_EQ(inStream, "abc");
  std::string streamBytes = "raw";
  int32_t count = 3;
  DecryptStreamData(&ctx, rc4, ObjRefTD{9, 1}, reinterpret_cast<uint8_t*>(streamBytes.data()),
                    &count);
  EXPECT_EQ(streamBytes, "raw");
  // With the upper entry gone, the plain one at 0 is on top again.
  ctx.file.streamStack.erase(1);
  EXPECT_FALSE(IsInObjectStream(&ctx));
}

TEST(SecurityHandlerContext, ResetAndApplyThroughContext) {
  DocContextTD ctx;
  Fixture f = LoadFixture("r3_rc4_128.pdf");
  ctx.security.encryptInfo = f.block;
  // Classification also works while a password is still awaited, not just on an open document.
  ctx.security.encryptState = ENCRYPT_NEEDS_PASSWORD;
  EXPECT_EQ(ApplySourcePassword(&ctx, "owner"), PWCLASS_OWNER);
  // The owner password must give the same key that kDocs lists for this file.
  EXPECT_EQ(ToHex(ctx.security.encryptInfo.fileKey, 16), "55831911f0f2b9a08ac3cbcc766166db");
  EXPECT_EQ(ApplySourcePassword(nullptr, "owner"), PWCLASS_NOT_APPLICABLE);
  ResetEncryptInfo(&ctx);
  EXPECT_EQ(ctx.security.encryptState, ENCRYPT_NONE);
  // Resets to 1 and not to 0, as PDF treats metadata as encrypted unless the dictionary says
  // otherwise.
  EXPECT_EQ(ctx.security.encryptInfo.EncryptMetadata, 1);
  EXPECT_EQ(ctx.security.encryptInfo.fileKey[0], 0);
  EXPECT_EQ(ctx.security.encryptInfo.O[0], '\0');
  // Not encrypted: nothing to authenticate, nothing applies.
  EXPECT_EQ(AuthenticateDocument(&ctx, ctx.security.encryptInfo, ENCRYPT_NONE), Status::kOk);
  EXPECT_EQ(ApplySourcePassword(&ctx, "x"), PWCLASS_NOT_APPLICABLE);
}
