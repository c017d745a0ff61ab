// Open, begin, end and close; the header check; restriction results;
// passwords; the header-comment exports; null handles.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_content.h>

#include "doc_test_util.h"
#include "document/doc_context.h"
#include "document/doc_lifecycle.h"
#include "object/tokenizer.h"
#include "object/xref_rebuild.h"
#include "support/pdf_builder.h"
#include "support/pdf_damage.h"
#include "support/test_paths.h"

namespace {

using doctest::OpenedDoc;
using testkit::PdfBuilder;

std::string OnePageDocument(PdfBuilder& b) {
  testkit::AddDocument(b, {testkit::PageSpec{}});
  return b.Build();
}

std::string EncryptedFixture(const char* name) {
  return std::string(TABULON_SOURCE_DIR) + "/tests/dovrel/decode/fixtures/encrypted/" + name;
}

TEST(DocumentHeader, OffsetAndVersionDecideTheOpen) {
  struct Case {
    const char* name;
    std::string prefix;
    const char* version;
    int expected;
  };
  const Case cases[] = {
      {"header at the 1,025th byte", std::string(1024, 'x'), "1.4", PDF_OK},
      {"header one byte later", std::string(1025, 'x'), "1.4", PDF_ERR_SYNTAX},
      {"another comment first", "%!PS-Adobe-3.0\n", "1.4", PDF_OK},
      {"version 1.0", "", "1.0", PDF_OK},
      {"version 2.0, read as its 1.7 syntax", "", "2.0", PDF_OK},
      {"version 1.8", "", "1.8", PDF_ERR_VERSION},
      {"version 2.1", "", "2.1", PDF_ERR_VERSION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PdfBuilder b;
    b.Version(c.version);
    if (!c.prefix.empty()) b.Prefix(c.prefix);
    OpenedDoc doc(OnePageDocument(b));
    ASSERT_NE(doc.handle, nullptr);  // stored even when the open fails
    EXPECT_EQ(doc.openResult, c.expected);
    if (c.expected != PDF_OK) continue;
    EXPECT_STREQ(doc.handle->file.infoDic.version, c.version);
    EXPECT_EQ(doc.encryptState, -7);  // not encrypted: left alone
    // The offsets of the table count from "%PDF-": the objects are found.
    EXPECT_EQ(doc.Begin(), PDF_OK);
    EXPECT_EQ(doc.PageCount(), 1);
  }
}

// A file whose header line was blanked out opens when its body reads as a
// PDF's: an object header at its start and "startxref" at its end. Without
// the header even an unreadable cross-reference stream leaves the file to
// the scan; with it, such a stream still fails the open.
TEST(DocumentHeader, FileWithoutHeaderOpensWhenItsBodyReadsAsAPdf) {
  auto blanked = [](std::string bytes) {
    const size_t eol = bytes.find('\n');
    return std::string(eol, ' ') + bytes.substr(eol);
  };
  auto build = [](testkit::XrefKind kind) {
    PdfBuilder b;
    testkit::AddDocument(b, {testkit::PageSpec{}});
    return b.BuildFile(kind).bytes;
  };
  std::string brokenStream = build(testkit::XrefStream);
  const size_t type = brokenStream.rfind("/XRef");
  ASSERT_NE(type, std::string::npos);
  brokenStream.replace(type, 5, "/XRaf");
  std::string noStartxref = blanked(build(testkit::XrefTable));
  noStartxref.replace(noStartxref.rfind("startxref"), 9, "startxraf");

  struct Case {
    const char* name;
    std::string bytes;
    bool opens;
  };
  const Case cases[] = {
      {"classic table", blanked(build(testkit::XrefTable)), true},
      {"unreadable cross-reference stream", blanked(brokenStream), true},
      {"the same with its header", brokenStream, false},
      {"no startxref at the end", noStartxref, false},
      {"no object header at the start", std::string(200, ' ') + "\nstartxref\n9\n%%EOF\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedDoc doc(c.bytes);
    ASSERT_NE(doc.handle, nullptr);
    if (!c.opens) {
      EXPECT_NE(doc.openResult, PDF_OK);
      continue;
    }
    ASSERT_EQ(doc.openResult, PDF_OK);
    EXPECT_STREQ(doc.handle->file.infoDic.version, "");
    EXPECT_EQ(doc.Begin(), PDF_OK);
    EXPECT_EQ(doc.PageCount(), 1);
  }
}

// A damaged file whose catalog, page tree and page lie in an object stream
// that no readable cross-reference lists: the rebuild reads the stream's
// offset table, and the page opens with its text, with or without a header.
TEST(DocumentHeader, CatalogInAnUnlistedObjectStreamOpensAfterTheRebuild) {
  PdfBuilder b;
  const testkit::Ref font = testkit::AddStandardFont(b, "Helvetica");
  const testkit::Ref content = b.Stream("", "BT /F1 12 Tf 72 700 Td (packed) Tj ET");
  const testkit::Ref stm = b.ObjStm();
  const testkit::Ref catalog = b.Compressed(stm, "<< /Type /Catalog /Pages 21 0 R >>", 20);
  b.Compressed(stm, "<< /Type /Pages /Kids [22 0 R] /Count 1 >>", 21);
  b.Compressed(stm, "<< /Type /Page /Parent 21 0 R /MediaBox [0 0 612 792] /Contents " + content.R() +
                        " /Resources << /Font << /F1 " + font.R() + " >> >> >>",
               22);
  b.Root(catalog);
  testkit::PdfFile f = b.BuildFile(testkit::XrefTable);
  testkit::SetStartxref(f, 0);
  const size_t eol = f.bytes.find('\n');
  const std::string headerless = std::string(eol, ' ') + f.bytes.substr(eol);
  for (const std::string& bytes : {f.bytes, headerless}) {
    SCOPED_TRACE(bytes == headerless ? "without header" : "with header");
    OpenedDoc doc(bytes);
    ASSERT_EQ(doc.openResult, PDF_OK);
    ASSERT_EQ(doc.Begin(), PDF_OK);
    ASSERT_EQ(doc.PageCount(), 1);
    int page = 1;
    ASSERT_EQ(Pdf_PageBegin(doc.handle, &page, 0), PDF_OK);
    std::string text;
    ContentItemTD item;
    int cursor = 0;
    for (int guard = 0; guard < 1000 && Pdf_GetContent(doc.handle, &item, &cursor) == PDF_OK; ++guard) {
      if (item.kind == CONTENT_TEXT) {
        for (int32_t i = 0; i < item.text.text.length; i += 2) text.push_back(static_cast<char>(item.text.text.data[i]));
      }
      if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
    }
    EXPECT_EQ(Pdf_PageEnd(doc.handle), PDF_OK);
    EXPECT_EQ(text, "packed");
  }
}

TEST(DocumentHeader, NothingButJunkFailsWithoutReadingFurther) {
  OpenedDoc empty("");
  EXPECT_EQ(empty.openResult, PDF_ERR_READ);
  OpenedDoc junk(std::string(5000, 'x'));
  EXPECT_EQ(junk.openResult, PDF_ERR_SYNTAX);
}

// The header check names each failure apart; the open answers their
// exported codes (1000 for no header shares its code with malformed data).
TEST(DocumentHeader, CheckNamesEachFailureApart) {
  const struct {
    std::string bytes;
    Status status;
    int exported;
  } cases[] = {
      {"%PDF-1.4\n", Status::kOk, PDF_OK},
      {std::string(1100, 'x'), Status::kNoHeader, PDF_ERR_SYNTAX},
      {"%PDF-1.8\n", Status::kVersion, PDF_ERR_VERSION},
      {"", Status::kRead, PDF_ERR_READ},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 10));
    DocContextTD ctx;
    std::istringstream in(c.bytes);
    const Status s = CheckPdfHeader(&ctx, &in);
    EXPECT_EQ(s, c.status);
    EXPECT_EQ(ToPdfResult(s), c.exported);
  }
  EXPECT_NE(Status::kVersion, Status::kOperandCount);
  EXPECT_EQ(ToPdfResult(Status::kOperandCount), PDF_ERR_VERSION);
}

// An Encrypt dictionary whose crypt filters decrypt nothing, with permission word p.
std::string EncryptedDocument(int p) {
  PdfBuilder b;
  testkit::AddDocument(b, {testkit::PageSpec{}});
  b.Encrypt("<< /Filter /Standard /V 4 /R 4 /Length 128 /StmF /Identity /StrF /Identity /O <" +
            std::string(64, 'A') + "> /U <" + std::string(64, 'B') + "> /P " + std::to_string(p) + " >>");
  b.Id("0123456789abcdef", "0123456789abcdef");
  return b.Build();
}

TEST(DocumentOpen, RestrictionResultFollowsThePermissionWord) {
  struct Case {
    int p;
    int expected;
  };
  const Case cases[] = {
      {~0x10, 3116},               // no copying
      {~0x800, 3100},              // only a high bit missing
      {~(0x4 | 0x20), 3136},       // no printing, no annotating
      {-1, PDF_OK},                // everything allowed
      {~0x4 & ~0xF00, 3104},       // the low bits win over the high ones
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p);
    OpenedDoc doc(EncryptedDocument(c.p));
    EXPECT_EQ(doc.openResult, c.expected);
    EXPECT_EQ(doc.encryptState, ENCRYPT_OPEN);  // written for every encrypted document
    EXPECT_EQ(doc.Begin(), PDF_OK);
    EXPECT_EQ(doc.PageCount(), 1);
  }
}

TEST(DocumentOpen, UnreadableTrailerValueKeepsTheSoundTable) {
  // The loader refuses the /ID (6000); the second reader finds the table
  // sound, so the document opens with the table it has.
  PdfBuilder b;
  testkit::AddDocument(b, {testkit::PageSpec{}, testkit::PageSpec{}});
  b.Trailer("/ID [/x /y]");
  OpenedDoc doc(b.Build());
  EXPECT_EQ(doc.openResult, PDF_OK);
  EXPECT_TRUE(doc.handle->file.xrefRebuildRan);
  EXPECT_EQ(doc.handle->file.xrefRebuildMode, XREF_VERIFY_SOUND);
  EXPECT_EQ(doc.Begin(), PDF_OK);
  EXPECT_EQ(doc.PageCount(), 2);
}

TEST(DocumentBegin, PasswordIsTriedUntilRightAndWipedAtTheEnd) {
  const std::string bytes = testkit::ReadFileBytes(EncryptedFixture("r3_rc4_128.pdf"));
  ASSERT_FALSE(bytes.empty());
  OpenedDoc doc(bytes);
  EXPECT_EQ(doc.openResult, PDF_OK);
  EXPECT_EQ(doc.encryptState, ENCRYPT_NEEDS_PASSWORD);

  EXPECT_EQ(doc.Begin("wrong"), PDF_ERR_PASSWORD);
  EXPECT_EQ(doc.Begin(nullptr), PDF_ERR_PASSWORD);  // the held password is tried again
  // A password longer than the buffer is cut, not overrun.
  const std::string longPassword(1000, 'p');
  EXPECT_EQ(doc.Begin(longPassword.c_str()), PDF_ERR_PASSWORD);
  EXPECT_EQ(strnlen(doc.handle->security.encryptInfo.password, sizeof doc.handle->security.encryptInfo.password), 254u);

  EXPECT_EQ(doc.Begin("user"), PDF_OK);
  EXPECT_EQ(doc.PageCount(), 1);
  EXPECT_EQ(Pdf_FileEnd(doc.handle), PDF_OK);
  const EncryptInfoTD& info = doc.handle->security.encryptInfo;
  const char zeros[sizeof info.password] = {};
  EXPECT_EQ(std::memcmp(info.password, zeros, sizeof info.password), 0);
  const uint8_t zeroKey[sizeof info.fileKey] = {};
  EXPECT_EQ(std::memcmp(info.fileKey, zeroKey, sizeof info.fileKey), 0);
}

// A buffer whose every read fails by throwing, as a file stream over a
// folder does.
class ThrowingBuf : public std::streambuf {
 protected:
  int_type underflow() override { throw std::ios_base::failure("read error"); }
  std::streamsize xsgetn(char*, std::streamsize) override { throw std::ios_base::failure("read error"); }
};

TEST(DocumentOpen, FailedOpensHandOutTheirContextForTheClose) {
  FileOpenOptionTD options = doctest::Options();
  int state = -7;
  {
    SCOPED_TRACE("a folder");
    DocContextTD* handle = nullptr;
    const std::string folder = std::filesystem::temp_directory_path().string();
    EXPECT_EQ(Pdf_FileOpenFilename(folder.c_str(), &handle, &options, &state), PDF_ERR_READ);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(Pdf_FileClose(handle), PDF_OK);  // and nothing leaks
  }
  {
    SCOPED_TRACE("a stream whose reads throw");
    ThrowingBuf buf;
    std::istream source(&buf);
    DocContextTD* handle = nullptr;
    EXPECT_EQ(Pdf_FileOpen(&source, &handle, &options, &state), PDF_ERR_READ);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(Pdf_FileClose(handle), PDF_OK);
  }
}

TEST(DocumentOpen, FilenameOpenOwnsItsStream) {
  FileOpenOptionTD options = doctest::Options();
  DocContextTD* handle = nullptr;
  int state = -7;
  EXPECT_EQ(Pdf_FileOpenFilename("/nonexistent/dir/file.pdf", &handle, &options, &state), PDF_ERR_READ);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(Pdf_FileClose(handle), PDF_OK);  // a failed open is closed alone

  const std::string path =
      (std::filesystem::temp_directory_path() / ("h9_doc_" + std::to_string(::getpid()) + ".pdf")).string();
  std::ofstream(path, std::ios::binary) << testkit::MinimalPdf(3);
  handle = nullptr;
  EXPECT_EQ(Pdf_FileOpenFilename(path.c_str(), &handle, &options, &state), PDF_OK);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(Pdf_FileBegin(handle, ""), PDF_OK);
  int count = 0;
  EXPECT_EQ(Pdf_GetPageCount(handle, &count), PDF_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Pdf_FileEnd(handle), PDF_OK);
  EXPECT_EQ(Pdf_FileEnd(handle), PDF_OK);  // a second end releases nothing twice
  PaperInfoTD info;
  EXPECT_EQ(Pdf_GetPaperInfo(handle, 2, &info), PDF_ERR_READ);  // nothing left to read from
  EXPECT_EQ(Pdf_FileClose(handle), PDF_OK);
  std::remove(path.c_str());
}

TEST(DocumentLifeCycle, ClosingWithoutEndReleasesEverything) {
  // Begun and closed at once: nothing may stay behind (the leak checker sees it).
  const std::string bytes = testkit::MinimalPdf(2, testkit::XrefStream);
  std::istringstream stream(bytes);
  FileOpenOptionTD options = doctest::Options(OPENOPT_NAVIGATION);
  DocContextTD* handle = nullptr;
  ASSERT_EQ(Pdf_FileOpen(&stream, &handle, &options, nullptr), PDF_OK);
  EXPECT_EQ(Pdf_FileBegin(handle, nullptr), PDF_OK);
  EXPECT_EQ(handle->doc.pageMap.size(), 2u);
  EXPECT_EQ(Pdf_FileClose(handle), PDF_OK);
  EXPECT_TRUE(stream.good() || stream.eof());  // the caller's stream is still the caller's
}

TEST(DocumentLifeCycle, NullHandleAnswers5001) {
  int value = 99;
  uint8_t buffer[4];
  std::ostringstream out;
  PaperInfoTD info;
  FileOpenOptionTD options = doctest::Options();
  std::istringstream in("%PDF-1.4\n");
  EXPECT_EQ(Pdf_FileOpen(&in, nullptr, &options, &value), PDF_ERR_HANDLE);
  EXPECT_EQ(Pdf_FileBegin(nullptr, ""), PDF_ERR_HANDLE);
  EXPECT_EQ(Pdf_FileEnd(nullptr), PDF_ERR_HANDLE);
  EXPECT_EQ(Pdf_FileClose(nullptr), PDF_ERR_HANDLE);
  EXPECT_EQ(Pdf_CheckHeaderComment(nullptr, &value), PDF_ERR_HANDLE);
  EXPECT_EQ(value, 0);  // the count is written before the handle is tested
  EXPECT_EQ(Pdf_GetHeaderComment(nullptr, buffer, 4), PDF_ERR_HANDLE);
  EXPECT_EQ(Pdf_GetHeaderCommentStream(nullptr, &out), PDF_ERR_HANDLE);
  EXPECT_EQ(Pdf_GetPageCount(nullptr, &value), PDF_ERR_HANDLE);
  EXPECT_EQ(Pdf_GetPagesNumber(nullptr, &value), PDF_ERR_HANDLE);
  EXPECT_EQ(Pdf_GetPaperInfo(nullptr, 1, &info), PDF_ERR_HANDLE);
}

// ---- header comment ----

TEST(DocumentHeaderComment, CountCopyAndStreamAgree) {
  struct Case {
    const char* name;
    std::string comment;   // the binary-comment line of the builder
    std::string expected;  // the comment as the exports deliver it
  };
  const Case cases[] = {
      {"four high bytes", "%\xE2\xE3\xCF\xD3", "%\xE2\xE3\xCF\xD3\n"},
      {"a line starting with 0 belongs to it", "%a\n0 more\n  %b", "%a\n0 more\n  %b\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PdfBuilder b;
    b.Version("1.4");
    b.BinaryComment(c.comment);
    OpenedDoc doc(OnePageDocument(b));
    ASSERT_EQ(doc.openResult, PDF_OK);
    const int64_t before = TellStream(doc.handle->reading.input);
    int length = -1;
    EXPECT_EQ(Pdf_CheckHeaderComment(doc.handle, &length), PDF_OK);
    EXPECT_EQ(length, static_cast<int>(c.expected.size()));
    EXPECT_EQ(TellStream(doc.handle->reading.input), before);  // position restored
    std::string copied(c.expected.size(), '\xFF');
    EXPECT_EQ(Pdf_GetHeaderComment(doc.handle, reinterpret_cast<uint8_t*>(copied.data()), length), PDF_OK);
    EXPECT_EQ(copied, c.expected);
    std::ostringstream out;
    EXPECT_EQ(Pdf_GetHeaderCommentStream(doc.handle, &out), PDF_OK);
    EXPECT_EQ(out.str(), c.expected);
    EXPECT_EQ(Pdf_GetHeaderComment(doc.handle, reinterpret_cast<uint8_t*>(copied.data()), 0), PDF_ERR_HANDLE);
  }
}

TEST(DocumentHeaderComment, FileEndingInsideTheCommentAnswers1002) {
  OpenedDoc doc("%PDF-1.4\n%abc\nxyz");
  ASSERT_NE(doc.handle, nullptr);
  EXPECT_NE(doc.openResult, PDF_OK);
  int length = -1;
  EXPECT_EQ(Pdf_CheckHeaderComment(doc.handle, &length), PDF_ERR_READ);
  EXPECT_EQ(length, 8);  // "%abc\n" and "xyz"
  std::ostringstream out;
  EXPECT_EQ(Pdf_GetHeaderCommentStream(doc.handle, &out), PDF_ERR_READ);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
