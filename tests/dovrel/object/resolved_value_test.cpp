/*
 * Drives the readers for PDF values directly on a small document: values given in place or by
 * reference, integer arrays, the trailer /ID, and plain and encrypted strings. A test moves the
 * document's stream behind a key or object header, calls one reader on the context, then compares
 * the status, the output and often the next token, which shows how far the reader went. The
 * readers share the context's current object identity, input stream and stream stack. Following a
 * reference changes these for a while, so the two fixtures check that they are back as before,
 * after failures too.
 */
#include "object/resolved_value.h"

#include <gtest/gtest.h>

#include <dovrel/pdf_result.h>

#include <cstring>
#include <string>
#include <vector>

#include "decode/security_handler.h"
#include "object_test_doc.h"

namespace {

using objtest::TestDoc;

// ---- Resolved values ----

class ResolvedValueTest : public ::testing::Test {
 protected:
  // Object 20 is the dictionary the tests read from. Its values cover a reference to a number, to
  // an object the file lacks (99), to a dictionary that holds a further reference, and a direct
  // number.
  static testkit::PdfFile Build() {
    testkit::PdfBuilder b;
    b.Object(12, "345");
    b.Object(13, "<< /Inner 12 0 R >>");
    b.Object(14, "14 0 R");  // names itself
    b.Object(20, "<< /Length 12 0 R /Gone 99 0 R /Nested 13 0 R /Self 14 0 R /End 1 >>");
    return b.BuildFile(testkit::NoXref);
  }
  ResolvedValueTest() : doc(Build()) {
    doc.ctx.reading.objectNumber = 20;
    doc.ctx.reading.objectGeneration = 0;
    // 7 occurs nowhere in the file as a length, so a read that sets nothing can be told from one
    // that stored 345 or 1.
    doc.ctx.reading.streamLength = 7;
  }
  // Holds after each resolved read from object 20: the identity is 20 0 again, and the document's
  // own file is the input and the only stream on the stack.
  void ExpectIdentityAndStack() {
    EXPECT_EQ(doc.ctx.reading.objectNumber, 20);
    EXPECT_EQ(doc.ctx.reading.objectGeneration, 0);
    EXPECT_EQ(doc.ctx.file.streamStack.size(), 1u);
    EXPECT_EQ(doc.ctx.reading.input, doc.file());
  }
  TestDoc doc;
};

TEST_F(ResolvedValueTest, LengthByReference) {
  doc.After("/Length");
  EXPECT_EQ(ReadResolvedValue(&doc.ctx, ReadLengthValue), Status::kOk);
  EXPECT_EQ(doc.ctx.reading.streamLength, 345);
  EXPECT_EQ(doc.NextToken(), "Gone");
  ExpectIdentityAndStack();
}

TEST_F(ResolvedValueTest, MissingObjectCountsAsAbsentOrAnswersTheSeekCode) {
  doc.After("/Gone");
  // The plain form treats a missing object as an absent value: it answers kOk, and the length
  // keeps its 7.
  EXPECT_EQ(ReadResolvedValue(&doc.ctx, ReadLengthValue), Status::kOk);
  EXPECT_EQ(doc.ctx.reading.streamLength, 7);
  EXPECT_EQ(doc.NextToken(), "Nested");
  ExpectIdentityAndStack();

  doc.After("/Gone");
  auto reader = [](FileContextTD* ctx, void*) { return ReadLengthValue(ctx); };
  // The form with an argument reports the same missing object as kRead. Either way the reference
  // itself is consumed, so the next token is the following key.
  EXPECT_EQ(ReadResolvedValueWith(&doc.ctx, nullptr, reader), Status::kRead);
  EXPECT_EQ(doc.NextToken(), "Nested");
  ExpectIdentityAndStack();
}

// What the nested reader saw inside object 13.
struct NestedProbe {
  int32_t objectNumber = 0;
  int32_t stackSize = 0;
  std::string after;
};

TEST_F(ResolvedValueTest, NestedReferencesReturnToTheirOwnPositions) {
  NestedProbe probe;
  // The lambda captures nothing; what it sees travels through the void* argument into the probe.
  auto outer = [](FileContextTD* ctx, void* arg) {
    auto* p = static_cast<NestedProbe*>(arg);
    p->objectNumber = ctx->reading.objectNumber;
    std::string t;
    ReadStreamToken(ctx->reading.input, t);  // "<<"
    ReadStreamToken(ctx->reading.input, t);  // "Inner"
    const Status r = ReadResolvedValue(ctx, [](FileContextTD* c) {
      return ReadLengthValue(c);
    });
    // Taken after the inner read has returned: 2 is the file plus the stream for object 13, so the
    // level opened for object 12 is already gone.
    p->stackSize = static_cast<int32_t>(ctx->file.streamStack.size());
    ReadStreamToken(ctx->reading.input, p->after);  // back in object 13, after "12 0 R"
    return r;
  };
  doc.After("/Nested");
  EXPECT_EQ(ReadResolvedValueWith(&doc.ctx, &probe, outer), Status::kOk);
  EXPECT_EQ(probe.objectNumber, 13);
  EXPECT_EQ(probe.stackSize, 2);
  EXPECT_EQ(probe.after, ">>");
  EXPECT_EQ(doc.ctx.reading.streamLength, 345);
  EXPECT_EQ(doc.NextToken(), "Self");
  ExpectIdentityAndStack();
}

TEST_F(ResolvedValueTest, DirectValueIsReadInPlace) {
  doc.After("/End");
  EXPECT_EQ(ReadResolvedValue(&doc.ctx, ReadLengthValue), Status::kOk);
  EXPECT_EQ(doc.ctx.reading.streamLength, 1);
  doc.After("/Nested");
  SeekStream(doc.ctx.reading.input, -6, 1);  // at "/Nested": not a number
  EXPECT_EQ(ReadResolvedValue(&doc.ctx, ReadLengthValue), Status::kRead);
  // The failed read stores nothing; the 1 is still the value of /End from the read before.
  EXPECT_EQ(doc.ctx.reading.streamLength, 1);
}

// ---- Integer arrays ----

TEST(ReadIntArrayValueTest, FlattensAndStopsAtTheCapacity) {
  struct Case {
    const char* text;
    int32_t capacity;
    std::vector<int32_t> expected;
  };
  // An inner bracket does not end the array, so 4 still counts and 9 does not. A word such as obj
  // ends it with what was read so far, a missing opening bracket is tolerated, and numbers beyond
  // the capacity are dropped without an error.
  const Case cases[] = {
      {"[1 [2 3] 4] 9 ", 8, {1, 2, 3, 4}},
      {"[1 2 obj 3 ", 8, {1, 2}},
      {"5 6 ] 7 ", 8, {5, 6}},
      {"[1 2 3 4 5 6] ", 3, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TestDoc d{std::string(c.text)};
    // One slot more than the reader is told about, filled with -1, so a write just past the
    // capacity shows.
    std::vector<int32_t> values(static_cast<size_t>(c.capacity) + 1, -1);
    IntArrayOutTD out{values.data(), c.capacity, 0};
    EXPECT_EQ(ReadIntArrayValue(&d.ctx, &out), Status::kOk);
    EXPECT_EQ(std::vector<int32_t>(values.begin(), values.begin() + out.count), c.expected);
    EXPECT_EQ(values[static_cast<size_t>(c.capacity)], -1);  // nothing beyond the capacity
  }
}

// ---- Trailer /ID ----

TEST(ReadTrailerIdValueTest, KeepsBothElementsWithTheirDelimiters) {
  struct Case {
    const char* text;
    Status result;
    const char* first;
    const char* second;
  };
  // The elements are kept as written, not decoded: even the blank in front of one stays, as in "
  // <0A1B>". A comment before the array is skipped, and an element that is no string gives kBadId
  // with both fields empty.
  const Case cases[] = {
      {"[<0A1B><2C3D>] ", Status::kOk, "<0A1B>", "<2C3D>"},
      {"[(abc)(def)] ", Status::kOk, "(abc)", "(def)"},
      {"[ <0A1B> <2C3D> ] ", Status::kOk, " <0A1B>", " <2C3D>"},
      {"%note\n[<01><02>] ", Status::kOk, "<01>", "<02>"},
      {"[/x] ", Status::kBadId, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TestDoc d{std::string(c.text)};
    EXPECT_EQ(ReadTrailerIdValue(&d.ctx), c.result);
    EXPECT_STREQ(d.ctx.security.encryptInfo.firstFileId, c.first);
    EXPECT_EQ(d.ctx.file.secondFileId, c.second);
  }
}

TEST(ReadTrailerIdValueTest, OnlyTheFirstIdCountsAndALongOneIsCut) {
  const std::string longHex(600, 'A');
  TestDoc d("[<" + longHex + "><22>] [<33><44>] ");
  EXPECT_EQ(ReadTrailerIdValue(&d.ctx), Status::kOk);
  // The limit is taken from the field itself. The first element is 602 characters with its
  // brackets, and the cut leaves room for the closing zero.
  const size_t field = sizeof d.ctx.security.encryptInfo.firstFileId;
  EXPECT_EQ(std::strlen(d.ctx.security.encryptInfo.firstFileId), field - 1);
  EXPECT_EQ(std::string(d.ctx.security.encryptInfo.firstFileId, 2), "<A");
  EXPECT_EQ(d.ctx.file.secondFileId, "<22>");
  d.NextToken();  // "]"
  // A second /ID is accepted but changes nothing: the first field still begins "<A", not "<3".
  EXPECT_EQ(ReadTrailerIdValue(&d.ctx), Status::kOk);
  EXPECT_EQ(std::string(d.ctx.security.encryptInfo.firstFileId, 2), "<A");
  EXPECT_EQ(d.ctx.file.secondFileId, "<22>");
}

// ---- Strings ----

TEST(DecodeHexStringBodyTest, PairsOfDigits) {
  struct Case {
    const char* body;
    const char* expected;
  };
  for (const Case c : {Case{"48 65 6C6C 6F", "Hello"}, Case{"414", "A"}, Case{"4g1", "A"}, Case{"", ""}}) {
    SCOPED_TRACE(c.body);
    // The decoder appends, so the "x" must survive. n goes in as the length of the body and comes
    // back as the number of bytes added: for "414" it goes in as 3 and returns 1, as the pair 41
    // gives "A" and the lone 4 is dropped. In "4g1" the g is skipped and the digits around it pair
    // up.
    std::string out = "x";
    int32_t n = static_cast<int32_t>(std::strlen(c.body));
    DecodeHexStringBody(&out, c.body, &n);
    EXPECT_EQ(out, std::string("x") + c.expected);
    EXPECT_EQ(n, static_cast<int32_t>(std::strlen(c.expected)));
  }
}

TEST(StringReaderTest, ValuesOfAPlainDocument) {
  struct Case {
    const char* text;
    std::string expected;
  };
  const Case cases[] = {
      {"(a\\nb) ", "a\nb"},
      {"(\\101) ", "A"},
      {"(ab\\\r\ncd) ", "ab\ncd"},   // line continuation
      {"(x\\\ny) ", "xy"},
      {"<48656C6C6F> ", "Hello"},
      {"<414> ", "A"},                // odd digit count: the last digit is dropped
      {"/X ", ""},                    // not a string
      {"() ", ""},
      {"(a (b) c) ", "a (b) c"},      // balanced parentheses belong to the string
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TestDoc d{std::string(c.text)};
    // The old content must be replaced even when the value is no string, which answers kOk with an
    // empty result.
    std::string value = "old";
    EXPECT_EQ(ReadStringValue(&d.ctx, nullptr, &value), Status::kOk);
    EXPECT_EQ(value, c.expected);

    TestDoc d2{std::string(c.text)};
    uint8_t field[16];
    // The fill shows that the reader clears the rest of the field behind the n bytes it wrote.
    std::memset(field, 0xEE, sizeof field);
    int32_t n = 0;
    EXPECT_EQ(ReadStringBytes(&d2.ctx, nullptr, field, &n, sizeof field), Status::kOk);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field), static_cast<size_t>(n)), c.expected);
    for (size_t i = static_cast<size_t>(n); i < sizeof field; ++i) EXPECT_EQ(field[i], 0) << i;
  }
}

TEST(StringReaderTest, LongStringsAreCutAtTheDestination) {
  const std::string body(70000, 'q');
  TestDoc d("(" + body + ") ");
  uint8_t field[255];
  int32_t n = 0;
  EXPECT_EQ(ReadStringBytes(&d.ctx, nullptr, field, &n, sizeof field), Status::kOk);
  // The field is filled to its last byte, with no closing zero, so callers must go by the count.
  EXPECT_EQ(n, 255);
  EXPECT_EQ(field[254], 'q');

  const std::string text(300, 't');
  for (int32_t convert : {0, 1}) {
    SCOPED_TRACE(convert);
    TestDoc t("(" + text + ") ");
    std::vector<uint8_t> out(1000, 0xEE);
    int32_t count = 0;
    EXPECT_EQ(ReadTextString(&t.ctx, nullptr, "UTF-16", out.data(), 1000, &count,
                             convert ? TextStringForm::kConverted : TextStringForm::kRaw),
              Status::kOk);
    // The text is cut at 256 characters: 256 bytes raw, or 512 as UTF-16 with two bytes each. A
    // zero follows where the buffer has room.
    EXPECT_EQ(count, convert ? 512 : 256);
    EXPECT_EQ(out[static_cast<size_t>(count)], 0);
    if (convert) {
      EXPECT_EQ(out[0], 't');
      EXPECT_EQ(out[1], 0);
    }
    TestDoc small("(" + text + ") ");
    uint8_t tiny[10];
    EXPECT_EQ(ReadTextString(&small.ctx, nullptr, "UTF-16", tiny, sizeof tiny, &count,
                             convert ? TextStringForm::kConverted : TextStringForm::kRaw),
              Status::kOk);
    EXPECT_EQ(count, 10);
  }
}

TEST(StringReaderTest, TextStringConversion) {
  struct Case {
    std::string text;
    const char* target;
    std::string expected;
  };
  // UTF-16 output is low byte first and has no byte order mark: FEFF 0041 becomes 41 00. A date is
  // rewritten in readable form without its time zone. Results with zero bytes need the explicit
  // string length.
  const Case cases[] = {
      {"<FEFF00410042> ", "UTF-16", std::string("A\0B\0", 4)},
      {"<FEFF20AC> ", "UTF-16", "\xAC\x20"},
      {"(\\200x) ", "UTF-16", std::string("\x22\x20x\0", 4)},  // PDFDocEncoding bullet
      {"(D:20240131235959+09'00') ", "Shift_JIS", "2024/01/31 23:59:59"},
      // Sharp s is kept where the target holds it, spelled "s" where not.
      {"(Stra\\337e) ", "UTF-16", std::string("S\0t\0r\0a\0\xDF\0e\0", 12)},
      {"(Stra\\337e) ", "Shift_JIS", "Strase"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TestDoc d(c.text);
    uint8_t out[64];
    int32_t count = 0;
    EXPECT_EQ(ReadTextString(&d.ctx, nullptr, c.target, out, sizeof out, &count, TextStringForm::kConverted),
              Status::kOk);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(count)), c.expected);
  }
}

// Encrypted strings (RC4, 40 bits) and text strings given by reference.
class EncryptedStringTest : public ::testing::Test {
 protected:
  static std::string Seal(const std::string& plain, int num) { return objtest::SealForObject(plain, num); }
  static std::string Octal(const std::string& bytes) {
    std::string out;
    // Unsigned, so that a byte such as 0xFF prints as \377 and not as a sign-extended number too
    // long for the buffer. Escaping each byte keeps sealed brackets or backslashes from ending the
    // literal.
    for (unsigned char c : bytes) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
    return out;
  }
  static testkit::PdfFile Build() {
    testkit::PdfBuilder b;
    b.Object(12, "<" + testkit::HexOf(Seal("Hello", 12)) + ">");
    b.Object(13, "(" + Octal(Seal("a\\101", 13)) + ")");
    b.Object(14, "14 0 R");
    b.Object(15, "<> ()");
    b.Object(20, "<< /Title 12 0 R /Text 14 0 R >>");
    return b.BuildFile(testkit::NoXref);
  }
  EncryptedStringTest() : doc(Build()) {
    objtest::SetUpRc4Block(&doc.ctx.security.encryptInfo);
    doc.ctx.security.encryptState = ENCRYPT_OPEN;
    doc.ctx.reading.objectNumber = 20;
  }
  TestDoc doc;
};

TEST_F(EncryptedStringTest, TextStringByReferenceIsDecryptedWithItsOwnIdentity) {
  doc.After("/Title");
  uint8_t out[32];
  int32_t count = 0;
  // An identity that must not be used: the text lies in object 12 and was sealed with that number,
  // so decrypting it as object 99 would not give "Hello".
  const ObjRefTD wrong{99, 0};
  EXPECT_EQ(ReadTextString(&doc.ctx, &wrong, "UTF-16", out, sizeof out, &count, TextStringForm::kRaw), Status::kOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(count)), "Hello");
  EXPECT_EQ(doc.NextToken(), "Text");
  EXPECT_EQ(doc.ctx.reading.objectNumber, 20);
  EXPECT_EQ(doc.ctx.file.streamStack.size(), 1u);
}

TEST_F(EncryptedStringTest, DecryptedLiteralKeepsOctalEscapes) {
  doc.After("13 0 obj\n");
  const ObjRefTD id{13, 0};
  std::string value;
  EXPECT_EQ(ReadStringValue(&doc.ctx, &id, &value), Status::kOk);
  // Escapes are resolved once, before decryption. The backslash that decryption brings out is
  // data, so the result is five characters and not "aA".
  EXPECT_EQ(value, "a\\101");
}

TEST_F(EncryptedStringTest, EmptyStringsStayEmpty) {
  doc.After("15 0 obj\n");
  const ObjRefTD id{15, 0};
  // The first pass reads "<>", the second goes on from there and reads "()".
  for (int i = 0; i < 2; ++i) {
    std::string value = "old";
    EXPECT_EQ(ReadStringValue(&doc.ctx, &id, &value), Status::kOk);
    EXPECT_EQ(value, "");
  }
}

TEST_F(EncryptedStringTest, TextStringNamingItselfEndsWithAnError) {
  doc.After("/Text");
  uint8_t out[32];
  int32_t count = 0;
  // Object 14 refers to itself, so following it must come to an end. The exact code is left open;
  // what counts is that the context is restored.
  EXPECT_NE(ReadTextString(&doc.ctx, nullptr, "UTF-16", out, sizeof out, &count, TextStringForm::kRaw), Status::kOk);
  EXPECT_EQ(doc.ctx.reading.objectNumber, 20);
  EXPECT_EQ(doc.ctx.file.streamStack.size(), 1u);
  EXPECT_EQ(doc.ctx.reading.input, doc.file());
}

}  // namespace
