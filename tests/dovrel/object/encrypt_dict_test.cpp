/*
 * Feeds raw text to the readers that fill a document's encryption settings and compares fields,
 * state and stream position afterwards. ReadEncryptReference takes the value of /Encrypt, directly
 * or through the cross-reference table, and ReadEncryptDictionary reads the dictionary itself,
 * whose strings are copied by ReadEncryptString. The three share the context's input stream and
 * its EncryptInfoTD, so the tests check where the stream stands as well as what was stored. Table
 * offsets are set up short by the header offset, which the readers have to add.
 */
#include "object/encrypt_dict.h"
#include "object/object_decryption.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <dovrel/pdf_result.h>

#include "document/doc_context.h"

namespace {

// A document context reading the given bytes from their start.
class EncryptDoc {
 public:
  // The context keeps raw pointers to stream_, both as the input and as the bottom of the stream
  // stack. stream_ is declared before ctx_ so that it exists first and is destroyed last. The
  // encryption settings are reset before a test reads or presets them.
  explicit EncryptDoc(std::string bytes)
      : stream_(std::move(bytes), std::ios::in | std::ios::binary),
        ctx_(std::make_unique<DocContextTD>()) {
    ctx_->reading.input = &stream_;
    ctx_->file.streamStack[0] = StreamEntryTD{&stream_, nullptr};
    ResetEncryptInfo(ctx_.get());
  }
  DocContextTD& ctx() { return *ctx_; }
  EncryptInfoTD& info() { return ctx_->security.encryptInfo; }
  // Takes what is left of the stream, up to a zero byte, which the texts used here do not contain.
  // It consumes the text, so a second call does not return it again.
  std::string Rest() {
    std::string rest;
    std::getline(stream_, rest, '\0');
    return rest;
  }

 private:
  std::istringstream stream_;
  std::unique_ptr<DocContextTD> ctx_;
};

// Each case gives a whole dictionary and the settings it must leave behind, including the defaults
// that are filled in when a key is absent.
TEST(EncryptDictionary, ReadsFieldsAndApplies) {
  struct Case {
    const char* name;
    std::string text;
    Status result;
    int cryptKind, length, encryptMetadata, r, state;
  };
  // The first case stops at the foreign /Filter: /R stays 0 and the length is the default 40, not
  // the 128 in the text. The revision 3 case ignores both its crypt filter and /EncryptMetadata
  // false, while the revision 5 case honours them. When the stream ends inside, /R is already
  // stored but the length default and the open state are not, since these are applied only after a
  // complete read.
  const Case cases[] = {
      {"another security handler stops at once",
       "<< /Filter /FooSec /V 4 /R 4 /Length 128 >>", Status::kOk, CRYPT_RC4, 40, 1, 0, ENCRYPT_OPEN},
      {"AESV2 crypt filter", "<< /Filter /Standard /V 4 /R 4 /Length 128 /CF << /StdCF << /CFM "
       "/AESV2 /Length 16 >> >> /StmF /StdCF /StrF /StdCF >>", Status::kOk, CRYPT_AESV2, 128, 1, 4, ENCRYPT_OPEN},
      {"revision 3 is RC4 whatever it says", "<< /Filter /Standard /V 2 /R 3 /EncryptMetadata false "
       "/CF << /X << /CFM /AESV2 >> >> >>", Status::kOk, CRYPT_RC4, 40, 1, 3, ENCRYPT_OPEN},
      {"last AES filter wins, V2 leaves it; no /Length means the AES key size",
       "<< /Filter /Standard /V 4 /R 4 /CF << /A << /CFM /AESV2 "
       ">> /B << /CFM /V2 >> >> >>", Status::kOk, CRYPT_AESV2, 128, 1, 4, ENCRYPT_OPEN},
      {"AESV3", "<< /Filter /Standard /V 5 /R 5 /Length 256 /CF << /StdCF << /CFM /AESV3 >> >> "
       "/EncryptMetadata false >>", Status::kOk, CRYPT_AESV3, 256, 0, 5, ENCRYPT_OPEN},
      {"null", "null ", Status::kOk, CRYPT_RC4, 0, 1, 0, ENCRYPT_NONE},
      {"stream ends inside", "<< /Filter /Standard /R 3 /V 2", Status::kRead, CRYPT_RC4, 0, 1, 3,
       ENCRYPT_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EncryptDoc doc(c.text);
    EXPECT_EQ(ReadEncryptDictionary(&doc.ctx()), c.result);
    EXPECT_EQ(doc.info().cryptKind, c.cryptKind);
    EXPECT_EQ(doc.info().Length, c.length);
    EXPECT_EQ(doc.info().EncryptMetadata, c.encryptMetadata);
    EXPECT_EQ(doc.info().R, c.r);
    EXPECT_EQ(doc.ctx().security.encryptState, c.state);
  }
}

// Strings are stored raw, with their delimiters and escapes, so decoding is left to whoever uses
// them. Names lose their slash, and /P keeps its sign.
TEST(EncryptDictionary, StringsAndNumbersAsTheyStand) {
  const std::string hex64(64, 'b');
  EncryptDoc doc("<< /Filter /Standard /V 2 /R 3 /P -1340 /O <" + hex64 + "> /U (a\\)b(c)d) "
                 "/Perms <0123456789ABCDEF0123456789ABCDEF> /StmF /Identity >> trailing");
  ASSERT_EQ(ReadEncryptDictionary(&doc.ctx()), Status::kOk);
  EXPECT_EQ(doc.info().P, -1340);
  EXPECT_EQ(doc.info().V, 2);
  EXPECT_EQ(std::string(doc.info().O), "<" + hex64 + ">");
  EXPECT_EQ(std::string(doc.info().U), "(a\\)b(c)d)");
  EXPECT_EQ(std::string(doc.info().Perms), "<0123456789ABCDEF0123456789ABCDEF>");
  EXPECT_EQ(std::string(doc.info().StmF), "Identity");
  // /StrF is absent, so its field stays an empty string and does not take over the value of /StmF.
  EXPECT_EQ(doc.info().StrF[0], 0);
}

// Checks both the copied token and what the reader leaves in the stream, since the dictionary
// reader continues from exactly there. In (a\)b) the escaped parenthesis does not close the
// string; in (a\\) the second backslash is itself escaped, so the parenthesis does.
TEST(EncryptString, CopiesOneStringToken) {
  struct Case {
    const char* name;
    std::string input;
    int32_t n;
    std::string field;
    std::string rest;  // what the stream holds afterwards
  };
  // The token has 302 characters and the field takes 254 of them: the opening parenthesis and 253
  // x. Reading stops once the field is full, so 300 - 253 = 47 x and the closing parenthesis
  // remain in the stream. The long hex case works out the same way.
  const std::string longLiteral = "(" + std::string(300, 'x') + ")";
  const Case cases[] = {
      {"literal", " (abc) /U", 32, "(abc)", " /U"},
      {"escaped parenthesis", "(a\\)b) /U", 32, "(a\\)b)", " /U"},
      {"escaped backslash before the end", "(a\\\\) /U", 32, "(a\\\\)", " /U"},
      {"balanced parentheses inside", "(a(b)c) /U", 32, "(a(b)c)", " /U"},
      {"nested twice", "(x(y(z))w) /U", 32, "(x(y(z))w)", " /U"},
      {"hex", "<00ff> /U", 3, "<00ff>", " /U"},
      {"hex block then up to '>'", "\n<" + std::string(64, '7') + "> /U", 32,
       "<" + std::string(64, '7') + ">", " /U"},
      {"longer than the field", longLiteral + " /U", 32, longLiteral.substr(0, 254),
       std::string(47, 'x') + ") /U"},
      {"hex longer than the field", "<" + std::string(300, 'e') + ">", 32,
       "<" + std::string(253, 'e'), std::string(47, 'e') + ">"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EncryptDoc doc(c.input);
    EncryptInfoTD& info = doc.info();
    // The last byte is left out of the fill, so the terminating zero stays in place and info.U can
    // still be compared as a string.
    std::memset(info.U, 'u', sizeof info.U - 1);  // the next field must stay untouched
    EXPECT_EQ(ReadEncryptString(&doc.ctx(), info.O, c.n), Status::kOk);
    EXPECT_EQ(std::string(info.O), c.field);
    EXPECT_EQ(info.O[kEncryptTextSize - 1], 0);
    EXPECT_EQ(std::string(info.U), std::string(kEncryptTextSize - 1, 'u'));
    EXPECT_EQ(doc.Rest(), c.rest);
  }
}

// The data may run out before a string begins, inside a literal or inside a hex string. Each must
// report a read error and not pass off the partial text as a value.
TEST(EncryptString, StreamEndingFirstReports) {
  for (const char* text : {"   ", "(abc", "<0a"}) {
    SCOPED_TRACE(text);
    EncryptDoc doc(text);
    EXPECT_EQ(ReadEncryptString(&doc.ctx(), doc.info().O, 32), Status::kRead);
  }
}

// The names are cut to leave room for the terminating zero. The rest of the long /StrF name must
// still be consumed, or it would be taken for the next key and /StmF would be lost.
TEST(EncryptDictionary, LongCryptFilterNamesAreCut) {
  const std::string name(40, 'N');
  EncryptDoc doc("<< /Filter /Standard /V 4 /R 4 /StrF /" + name + " /StmF /" + name + " >>");
  ASSERT_EQ(ReadEncryptDictionary(&doc.ctx()), Status::kOk);
  EXPECT_EQ(std::string(doc.info().StrF), name.substr(0, kCryptFilterNameSize - 1));
  EXPECT_EQ(std::string(doc.info().StmF), name.substr(0, kCryptFilterNameSize - 1));
}

// The reader has to leave the dictionary, read the referenced object elsewhere in the stream and
// come back to continue with the next key. Where no filter can be reached the kind stays RC4,
// which is how the cases that must not resolve are recognised.
TEST(EncryptDictionary, FollowsCryptFiltersGivenByReference) {
  // The dictionary first, then the objects it names; table offsets lack the
  // three bytes before "%PDF", as while loading.
  struct Case {
    const char* name;
    std::string dictionary;
    int cryptKind;
  };
  const Case cases[] = {
      {"map and filter by reference", "<< /CF 7 0 R /Filter /Standard /R 6 /StmF /StdCF /V 5 >>", CRYPT_AESV3},
      {"filter by reference in a direct map", "<< /CF << /StdCF 8 0 R >> /R 6 /StmF /StdCF /V 5 >>",
       CRYPT_AESV3},
      {"map not in the table", "<< /CF 9 0 R /R 6 /StmF /StdCF /V 5 >>", CRYPT_RC4},
      {"a map naming itself is read once", "<< /CF 10 0 R /R 6 /StmF /StdCF /V 5 >>", CRYPT_AESV2},
      {"a reference to a reference is not followed", "<< /CF 11 0 R /R 6 /StmF /StdCF /V 5 >>", CRYPT_RC4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.dictionary + "\n";
    // Object 7 is a filter map that itself refers to 8, object 10 lists itself among its filters,
    // and 11 holds nothing but a reference. Object 9 is left out on purpose.
    std::map<int, std::string> objects = {{7, "<< /StdCF 8 0 R >>"},
                                          {8, "<< /AuthEvent /DocOpen /CFM /AESV3 /Length 32 >>"},
                                          {10, "<< /A 10 0 R /B << /CFM /AESV2 >> >>"},
                                          {11, "7 0 R"}};
    std::map<int, int32_t> offsets;
    for (const auto& [number, body] : objects) {
      // The text written so far ends where this object begins, so its size is the object's real
      // position. The 3 is taken off here and added again by the reader from headerOffset.
      offsets[number] = static_cast<int32_t>(text.size()) - 3;
      text += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    EncryptDoc doc(text);
    doc.ctx().file.headerOffset = 3;
    for (const auto& [number, offset] : offsets) {
      doc.ctx().file.xrefTable[0][number] = XrefEntryTD{0, 0, offset, 0, number, 0, 1};
    }
    ASSERT_EQ(ReadEncryptDictionary(&doc.ctx()), Status::kOk);
    EXPECT_EQ(doc.info().cryptKind, c.cryptKind);
    // The keys after /CF are read too.
    EXPECT_EQ(doc.info().R, 6);
    EXPECT_EQ(doc.info().V, 5);
    EXPECT_EQ(std::string(doc.info().StmF), "StdCF");
    EXPECT_EQ(doc.Rest().substr(0, 8), "\n7 0 obj");  // just after the dictionary
  }
}

// Object number 0 marks a dictionary that stands directly in the trailer, as opposed to one
// reached through a reference.
TEST(EncryptReference, DirectDictionaryKeepsReferenceZero) {
  EncryptDoc doc("<< /Filter /Standard /V 1 /R 2 /P -4 >>");
  ASSERT_EQ(ReadEncryptReference(&doc.ctx()), Status::kOk);
  EXPECT_EQ(doc.info().encryptRef.objectNumber, 0);
  EXPECT_EQ(doc.info().R, 2);
  EXPECT_EQ(doc.ctx().security.encryptState, ENCRYPT_OPEN);
}

TEST(EncryptReference, ReferenceWithHeaderOffset) {
  // The object sits at 12 + 3 in the stream: its table offset does not yet
  // count the three bytes before "%PDF".
  const std::string text = "4 0 R\n      4 0 obj\n<< /Filter /Standard /V 2 /R 3 /P -8 >>\nendobj\n";
  EncryptDoc doc(text);
  doc.ctx().file.headerOffset = 3;
  // "4 0 R", its line end and six spaces take 12 characters, so the object starts at position 12.
  // The table says 9, and the header offset of 3 makes up the difference.
  doc.ctx().file.xrefTable[0][4] = XrefEntryTD{0, 0, 9, 0, 4, 0, 1};
  ASSERT_EQ(ReadEncryptReference(&doc.ctx()), Status::kOk);
  EXPECT_EQ(doc.info().encryptRef.objectNumber, 4);
  EXPECT_EQ(doc.info().R, 3);
  EXPECT_EQ(doc.info().P, -8);
  EXPECT_EQ(doc.ctx().security.encryptState, ENCRYPT_OPEN);
  EXPECT_EQ(doc.Rest().substr(0, 1), "4");  // back at the value

  // Read through a reference once: a later /Encrypt changes nothing.
  EncryptDoc again("5 0 R\n");
  // Takes over settings already read through object 4 and marks the document open. The context has
  // no table entry for object 5, so the number 4 and the success below show that the new reference
  // was not followed.
  again.info() = doc.info();
  again.ctx().security.encryptState = ENCRYPT_OPEN;
  EXPECT_EQ(ReadEncryptReference(&again.ctx()), Status::kOk);
  EXPECT_EQ(again.info().encryptRef.objectNumber, 4);

  // Not in the table: nothing read, the state says a password is needed.
  EncryptDoc missing("7 0 R\n");
  missing.ctx().file.headerOffset = 3;
  EXPECT_EQ(ReadEncryptReference(&missing.ctx()), Status::kOk);
  EXPECT_EQ(missing.ctx().security.encryptState, ENCRYPT_NEEDS_PASSWORD);
  EXPECT_EQ(missing.info().cryptKind, CRYPT_NONE);
}

// A referenced value that is no dictionary leaves the document unencrypted,
// however its bytes read on; a dictionary is read as before.
TEST(EncryptReference, ValueThatIsNoDictionaryClearsTheState) {
  struct Case {
    const char* body;
    int state;
    int r;
  };
  // The first body is the hardest: after the E its text looks like dictionary content, keys and
  // all. Accepting it would leave /R at 6, so the expected 0 shows that nothing was taken from it.
  const Case cases[] = {
      {"E< /Filter /Standard /V 5 /R 6 /Length 256 >>", ENCRYPT_NONE, 0},
      {"42", ENCRYPT_NONE, 0},
      {"[ /Filter /Standard /R 3 ]", ENCRYPT_NONE, 0},
      {"<< /Filter /Standard /V 2 /R 3 >>", ENCRYPT_OPEN, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const std::string text = "4 0 R\n   4 0 obj\n" + std::string(c.body) + "\nendobj\n";
    EncryptDoc doc(text);
    doc.ctx().file.headerOffset = 3;
    // Six characters for the reference line and three spaces put the object at position 9, which
    // is the table's 6 plus the header offset of 3.
    doc.ctx().file.xrefTable[0][4] = XrefEntryTD{0, 0, 6, 0, 4, 0, 1};
    ASSERT_EQ(ReadEncryptReference(&doc.ctx()), Status::kOk);
    EXPECT_EQ(doc.ctx().security.encryptState, c.state);
    EXPECT_EQ(doc.info().R, c.r);
  }
}

}  // namespace
