/*
 * Checks how attachments of a PDF are listed, read out as a stream, copied to a temporary file and
 * named, using documents mostly built in memory. The fixture opens one such document with the
 * navigation option, begins it and fetches its key list; its tests then pick a key from that list
 * and hand it to the export under test. A private $TMPDIR lets them count the files left behind.
 * The later tests need no fixture: they use documents with crypt filters, or a bare context given
 * just the fields the called function needs.
 */
#include "document/embedded_files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_embedded_file.h>
#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "dovrel/document/doc_test_util.h"
#include "support/pdf_builder.h"
#include "support/test_paths.h"

namespace {

using doctest::OpenedDoc;
using testkit::PdfBuilder;

// UTF-16LE of an ASCII text, as the key list and the converted names hold it.
std::string Wide(const std::string& ascii) {
  // Each character becomes two bytes, low byte first, so "ab" gives 61 00 62 00. There is no byte
  // order mark and no closing zero unit. Widening with a plain zero is right for ASCII alone.
  std::string out;
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

// Files of an /EmbeddedFiles tree: two under "a.txt", one with a UTF-16 key,
// and one for each way a file specification can be written.
std::string EmbeddedDoc() {
  // Objects 30 to 39 and 50 to 53 are file specifications; 40 to 47 hold what they lead to. The
  // contents differ between most targets, so the bytes a test gets back tell which path through
  // the specification was taken.
  PdfBuilder b;
  testkit::DocOpts opts;
  opts.catalogExtra = "/Names 20 0 R";
  testkit::AddDocument(b, {testkit::PageSpec{}}, opts);
  b.Object(20, "<< /EmbeddedFiles 21 0 R >>");
  // Two leaves: the first holds the two equal keys, the second twelve more, which makes the 14
  // entries the list test expects.
  b.Object(21, "<< /Kids [22 0 R 23 0 R] >>");
  b.Object(22, "<< /Limits [(a.txt) (a.txt)] /Names [(a.txt) 30 0 R (a.txt) 31 0 R] >>");
  // The hexadecimal key is "b.txt" in big-endian UTF-16 behind a mark. The tests find it as
  // Wide("b.txt"), little-endian and without the mark, like the keys written as plain strings.
  b.Object(23, "<< /Names [<FEFF0062002E007400780074> 32 0 R (empty) 33 0 R (ref) 34 0 R (fuf) 35 0 R"
               " (ufempty) 36 0 R (evil) 37 0 R (noef) 38 0 R (string) 39 0 R (uftwice) 50 0 R (ftwice) 51 0 R"
               " (eftwice) 52 0 R (eforder) 53 0 R] >>");
  b.Object(30, "<< /Type /Filespec /F (one.txt) /EF << /F 40 0 R >> >>");
  b.Object(31, "<< /Type /Filespec /UF (uf-name) /F (f-name) /EF << /F 41 0 R /UF 41 0 R >> >>");
  b.Object(32, "<< /F (b.txt) /EF << /F 42 0 R >> >>");
  b.Object(33, "<< /F (e) /EF << /F 43 0 R >> >>");
  // Here /EF is itself a reference: object 44 is a dictionary whose /F leads to stream 45, one
  // step more than in the entries with /EF written in place.
  b.Object(34, "<< /F (r) /EF 44 0 R >>");
  b.Object(35, "<< /F (f-first) /UF (uf-second) /EF << /F 40 0 R >> >>");
  b.Object(36, "<< /UF () /F (f-only) /EF << /F 40 0 R >> >>");
  b.Object(37, "<< /F (../../etc/passwd) /EF << /F 40 0 R >> >>");
  b.Object(38, "<< /F (noef.txt) >>");
  b.Object(39, "<< /F (s) /EF << /F 47 0 R >> >>");
  // Repeated keys, and an /EF whose first key is not /F.
  b.Object(50, "<< /UF (uf-a) /F (f-a) /UF () /UF (uf-b) /F (f-b) /EF << /F 40 0 R >> >>");
  b.Object(51, "<< /F (f-a) /F (f-b) /EF << /F 40 0 R >> >>");
  // The first /EF would give "first file", the second gives "by reference", so the extracted bytes
  // show which of the two counted.
  b.Object(52, "<< /F (two) /EF << /F 40 0 R >> /EF 44 0 R >>");
  // /UF stands first and leads to "second file", /F leads to "first file". A reader that took the
  // first key it met would return the wrong text.
  b.Object(53, "<< /F (order) /EF << /UF 41 0 R /F 40 0 R >> >>");
  // The number is fixed by hand because the specifications above already refer to object 40. The
  // streams below are numbered the same way.
  b.Stream("<< /Type /EmbeddedFile /Params << /Size 10 /ModDate (D:2024) >> >>", "first file",
           testkit::StreamOpts{.num = 40});
  b.Stream("<< /Type /EmbeddedFile >>", "second file", testkit::StreamOpts{.num = 41});
  b.Stream("<< /Type /EmbeddedFile >>", "compressed content", testkit::StreamOpts{.encoding = testkit::Flate, .num = 42});
  b.Stream("<< /Type /EmbeddedFile >>", "", testkit::StreamOpts{.num = 43});
  b.Object(44, "<< /F 45 0 R >>");
  b.Stream("<< /Type /EmbeddedFile >>", "by reference", testkit::StreamOpts{.num = 45});
  // A plain dictionary where a stream is expected. Its one string is what the "string" key
  // delivers.
  b.Object(47, "<< /Type /EmbeddedFile /Desc (text in place) >>");
  return b.Build();
}

// The document with its name trees read, and a private $TMPDIR.
class EmbeddedFiles : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/embedded-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // The old value is copied before setenv runs, since the pointer from getenv may not outlive a
    // change of the environment. The flag keeps an unset variable apart from one set to an empty
    // text.
    if (const char* old = std::getenv("TMPDIR")) oldTmpdir_ = old, hadTmpdir_ = true;
    setenv("TMPDIR", folder_.c_str(), 1);
    doc_ = std::make_unique<OpenedDoc>(EmbeddedDoc(), OPENOPT_NAVIGATION);
    ASSERT_EQ(doc_->Begin(), PDF_OK);
    ASSERT_EQ(Pdf_GetEmbedFilesList(doc_->handle, &list_), PDF_OK);
  }
  void TearDown() override {
    doc_.reset();
    // rmdir removes nothing but an empty folder, so the files go first. Files() has finished
    // reading the folder before the first unlink, so the scan does not run over a folder that is
    // changing.
    for (const std::string& f : Files()) unlink((folder_ + "/" + f).c_str());
    rmdir(folder_.c_str());
    if (hadTmpdir_) setenv("TMPDIR", oldTmpdir_.c_str(), 1);
    else unsetenv("TMPDIR");
  }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    // The two entries for the folder itself and its parent are left out, so a folder in which
    // nothing was made counts as empty.
    if (DIR* d = opendir(folder_.c_str())) {
      while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
      closedir(d);
    }
    return names;
  }

  // The list entry of a key; its index may be changed by the caller.
  EmbeddedFileKeyTD Key(const std::string& ascii, int32_t index = 0) const {
    const std::string wide = Wide(ascii);
    // The lengths are compared first, so memcmp never reads past either text. The first equal name
    // is returned with its index overwritten, which is how a test asks for the second "a.txt" or
    // for one past the end. The copy still points at the key bytes of list_.
    for (int32_t i = 0; i < list_.count; ++i) {
      const EmbeddedFileKeyTD& k = list_.keys[i];
      if (k.length == static_cast<int32_t>(wide.size()) && std::memcmp(k.key, wide.data(), wide.size()) == 0) {
        EmbeddedFileKeyTD copy = k;
        copy.index = index;
        return copy;
      }
    }
    // A function that returns a value cannot use the ASSERT macros, so the failure is recorded and
    // the caller goes on with a zeroed key.
    ADD_FAILURE() << "no key " << ascii;
    return {};
  }

  std::string Extract(const EmbeddedFileKeyTD& key, int* result) {
    // A fresh stream for each call, so the returned text is what this one extraction wrote, failed
    // ones included.
    std::ostringstream out;
    *result = Pdf_GetEmbedFileStream(doc_->handle, &key, out);
    return out.str();
  }

  std::string folder_;
  std::string oldTmpdir_;
  bool hadTmpdir_ = false;
  std::unique_ptr<OpenedDoc> doc_;
  EmbeddedFileListTD list_{};
};

TEST_F(EmbeddedFiles, KeyListHoldsEveryFileWithItsIndexAmongEqualNames) {
  ASSERT_EQ(list_.count, 14);
  EXPECT_EQ(list_.keys[0].index, 0);
  EXPECT_EQ(list_.keys[1].index, 1);
  // Ten bytes are the five characters of "b.txt" at two bytes each.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(list_.keys[2].key), 10), Wide("b.txt"));  // mark dropped
  for (int32_t i = 0; i < list_.count; ++i) {
    const EmbeddedFileKeyTD& k = list_.keys[i];
    ASSERT_GT(k.length, 0);
    EXPECT_EQ(k.key[k.length], 0);  // followed by a zero unit
    EXPECT_EQ(k.key[k.length + 1], 0);
  }
}

TEST_F(EmbeddedFiles, StreamExportAnswersTheBytesOrTheReason) {
  struct Case {
    const char* key;
    int32_t index;
    int result;
    const char* bytes;
  };
  const Case cases[] = {
      {"a.txt", 0, PDF_OK, "first file"},
      {"a.txt", 1, PDF_OK, "second file"},
      {"a.txt", 5, PDF_OK, "second file"},  // past the equal keys: the last
      {"b.txt", 0, PDF_OK, "compressed content"},
      {"ref", 0, PDF_OK, "by reference"},  // /EF as a reference to a dictionary object
      {"empty", 0, PDF_ERR_NODATA, ""},
      {"noef", 0, PDF_ERR_NODATA, ""},
      {"eftwice", 0, PDF_OK, "by reference"},  // the last /EF
      {"eforder", 0, PDF_OK, "first file"},  // the /EF dictionary's /F, wherever it stands
  };
  for (const Case& c : cases) {
    // A value no case expects, so a result that was not written shows up as a mismatch.
    int result = -99;
    EXPECT_EQ(Extract(Key(c.key, c.index), &result), c.bytes) << c.key << " " << c.index;
    EXPECT_EQ(result, c.result) << c.key;
  }
  // A string in place of the stream: its text, as a UTF-16 name.
  int result = -99;
  EXPECT_EQ(Extract(Key("string"), &result), Wide("text in place"));
  EXPECT_EQ(result, PDF_OK);

  // The length of "a.txt", ten bytes, is kept and fits "zzzzz" as well. The key is therefore well
  // formed and fails on its bytes alone.
  EmbeddedFileKeyTD unknown = Key("a.txt");
  const std::string other = Wide("zzzzz");
  unknown.key = reinterpret_cast<uint8_t*>(const_cast<char*>(other.data()));
  EmbeddedFileKeyTD empty{};
  std::ostringstream sink;
  EXPECT_EQ(Pdf_GetEmbedFileStream(doc_->handle, &unknown, sink), PDF_ERR_NOKEY);
  EXPECT_EQ(Pdf_GetEmbedFileStream(doc_->handle, &empty, sink), PDF_ERR_NOKEY);
  EXPECT_EQ(Pdf_GetEmbedFileStream(doc_->handle, nullptr, sink), PDF_ERR_NOKEY);
  // The key is unusable here too, yet the answer is the one for the handle.
  EXPECT_EQ(Pdf_GetEmbedFileStream(nullptr, &empty, sink), PDF_ERR_HANDLE);
  // The four refused calls share one sink, so a byte written by any of them would be seen here.
  EXPECT_TRUE(sink.str().empty());
}

TEST_F(EmbeddedFiles, FileNameTakesUfOverF) {
  struct Case {
    const char* key;
    int32_t index;
    const char* name;
  };
  const Case cases[] = {
      {"a.txt", 0, "one.txt"},
      {"a.txt", 1, "uf-name"},   // /UF first, and the /EF dictionary's own keys change nothing
      {"fuf", 0, "uf-second"},   // /F first
      {"ufempty", 0, "f-only"},  // an empty /UF before /F
      {"uftwice", 0, "uf-b"},    // the last non-empty /UF
      {"ftwice", 0, "f-b"},      // the last /F
  };
  for (const Case& c : cases) {
    EmbeddedFileDataTD data{};
    const EmbeddedFileKeyTD key = Key(c.key, c.index);
    ASSERT_EQ(ReadEmbeddedFile(doc_->handle, &key, &data), Status::kOk) << c.key;
    const std::string wide = Wide(c.name);
    EXPECT_EQ(std::string(data.fileName, wide.size()), wide) << c.key;
    EXPECT_EQ(data.fileName[wide.size()], '\0');
    // The call also leaves the length of the name in the reading state, in bytes without the
    // closing zero: 14 for "uf-name".
    EXPECT_EQ(doc_->handle->reading.streamLength, static_cast<int32_t>(wide.size()));
  }
}

TEST_F(EmbeddedFiles, ExtractedFileIsPrivateAndNamedByTheLibrary) {
  struct Case {
    const char* key;
    int32_t index;
    const char* bytes;
  };
  const Case cases[] = {{"a.txt", 1, "second file"}, {"evil", 0, "first file"}, {"b.txt", 0, "compressed content"}};
  for (const Case& c : cases) {
    char path[kEmbedFilePathSize];
    // Filled with a nonzero byte so that the path ends where the export put its zero, not at one
    // that happened to be in the buffer.
    std::memset(path, 'x', sizeof path);
    const EmbeddedFileKeyTD key = Key(c.key, c.index);
    ASSERT_EQ(Pdf_GetEmbedFilePath(doc_->handle, &key, path), PDF_OK) << c.key;
    const std::string made = path;
    // rfind with position 0 can match at the start alone, so this tests for a prefix.
    EXPECT_EQ(made.rfind(folder_ + "/", 0), 0u) << made;
    EXPECT_EQ(made.find('/', folder_.size() + 1), std::string::npos) << made;  // directly in $TMPDIR
    EXPECT_EQ(made.find("passwd"), std::string::npos);
    EXPECT_EQ(made.find(".txt"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat(path, &info), 0);
    // The mask drops the file type bits; 0600 lets the owner read and write and gives nobody else
    // access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::ifstream in(made, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes);
  }
  EXPECT_EQ(Files().size(), 3u);  // a new file every time
}

TEST_F(EmbeddedFiles, FailedExtractionLeavesNoFile) {
  // The marker text shows that a refused call leaves the caller's buffer as it was.
  char path[kEmbedFilePathSize] = "untouched";
  const EmbeddedFileKeyTD empty = Key("empty");
  const EmbeddedFileKeyTD noef = Key("noef");
  const EmbeddedFileKeyTD none{};
  EXPECT_EQ(Pdf_GetEmbedFilePath(doc_->handle, &empty, path), PDF_ERR_NODATA);
  EXPECT_EQ(Pdf_GetEmbedFilePath(doc_->handle, &noef, path), PDF_ERR_NODATA);
  EXPECT_EQ(Pdf_GetEmbedFilePath(doc_->handle, &none, path), PDF_ERR_NOKEY);
  EXPECT_EQ(Pdf_GetEmbedFilePath(doc_->handle, &empty, nullptr), PDF_ERR_HANDLE);
  EXPECT_EQ(Pdf_GetEmbedFilePath(nullptr, &empty, path), PDF_ERR_HANDLE);
  EXPECT_STREQ(path, "untouched");
  EXPECT_TRUE(Files().empty());

  // A temporary folder whose path would not fit the caller's buffer.
  const std::string tooLong = "/" + std::string(kEmbedFilePathSize, 'd');
  // The folder is one character longer than the whole buffer, before any file name is added. The
  // key is one that extracts well elsewhere, so the refusal comes from the folder.
  setenv("TMPDIR", tooLong.c_str(), 1);
  const EmbeddedFileKeyTD one = Key("a.txt");
  EXPECT_EQ(Pdf_GetEmbedFilePath(doc_->handle, &one, path), PDF_ERR_TEMPFILE);
  EXPECT_STREQ(path, "untouched");
}

// A copy the file-size limit cuts short (as a full disk would) is an error,
// and the cut file is gone.
TEST_F(EmbeddedFiles, CutCopyIsRefusedAndRemoved) {
  char path[kEmbedFilePathSize] = "untouched";
  const EmbeddedFileKeyTD one = Key("a.txt");  // "first file", 10 bytes
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* previous = signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
  // With room for 0 bytes the first write already fails; with 4 bytes part of the ten-byte content
  // can reach the disk before the failure.
  for (const rlim_t room : {rlim_t{0}, rlim_t{4}}) {
    // Starting from the saved limits keeps the hard limit unchanged. Lowering the soft one alone
    // is what allows an ordinary process to raise it again.
    struct rlimit limited = saved;
    limited.rlim_cur = room;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const int answer = Pdf_GetEmbedFilePath(doc_->handle, &one, path);
    // The limit is lifted before the checks, because it holds for the whole process and would also
    // cut short a report that the test run writes to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(answer, PDF_ERR_TEMPFILE) << room;
    EXPECT_STREQ(path, "untouched");
    EXPECT_TRUE(Files().empty()) << room;
  }
  signal(SIGXFSZ, previous);
  // The same key succeeds once the limit is back, which ties the two refusals to the limit.
  ASSERT_EQ(Pdf_GetEmbedFilePath(doc_->handle, &one, path), PDF_OK);  // with room it is written
  unlink(path);
}

TEST_F(EmbeddedFiles, RelativeTmpdirIsNotUsed) {
  setenv("TMPDIR", "relative-tmp", 1);
  char path[kEmbedFilePathSize];
  const EmbeddedFileKeyTD one = Key("a.txt");
  ASSERT_EQ(Pdf_GetEmbedFilePath(doc_->handle, &one, path), PDF_OK);
  EXPECT_EQ(std::string(path).rfind("/tmp/", 0), 0u) << path;
  // This file lies in /tmp and not in the fixture's folder, so TearDown would not find it.
  unlink(path);
}

// A revision 6 document whose strings and streams are not encrypted (so it
// opens) and, with eff, whose embedded files are: no key is ever derived
// for it. Its files: "plain" (no filter), "own" (its own Crypt filter
// naming StdCF before Flate), "identity" (its own Crypt filter naming
// Identity).
std::string Revision6Doc(bool eff) {
  PdfBuilder b;
  testkit::DocOpts opts;
  opts.catalogExtra = "/Names << /EmbeddedFiles << /Names [(plain) 30 0 R (own) 31 0 R (identity) 32 0 R] >> >>";
  testkit::AddDocument(b, {testkit::PageSpec{}}, opts);
  // Two hexadecimal digits make one byte: the strings are 48, 32 and 16 bytes long. They are
  // filler of the right length, not values computed from a password.
  const std::string hex48(96, 'A'), hex32(64, 'B'), hex16(32, 'C');
  b.Object(20, "<< /Filter /Standard /V 5 /R 6 /Length 256 /P -1028 /O <" + hex48 + "> /U <" + hex48 + "> /OE <" +
                   hex32 + "> /UE <" + hex32 + "> /Perms <" + hex16 +
                   "> /CF << /StdCF << /CFM /AESV3 /AuthEvent /EFOpen /Length 32 >> >>"
                   " /StmF /Identity /StrF /Identity" + (eff ? " /EFF /StdCF" : "") + " >>");
  b.Encrypt(testkit::Ref{20, 0});
  b.Object(30, "<< /F (plain) /EF << /F 40 0 R >> >>");
  b.Object(31, "<< /F (own) /EF << /F 41 0 R >> >>");
  b.Object(32, "<< /F (identity) /EF << /F 42 0 R >> >>");
  b.Stream("<< /Type /EmbeddedFile >>", "plain bytes", testkit::StreamOpts{.num = 40});
  // The two arrays run in parallel: the /Name belongs to /Crypt, and null means that /FlateDecode
  // has no parameters.
  b.Stream("<< /Type /EmbeddedFile >>", "own bytes",
           testkit::StreamOpts{.filter = "[/Crypt /FlateDecode]", .decodeParms = "[<< /Name /StdCF >> null]", .num = 41});
  b.Stream("<< /Type /EmbeddedFile >>", "identity bytes",
           testkit::StreamOpts{.filter = "/Crypt", .decodeParms = "<< /Name /Identity >>", .num = 42});
  return b.Build();
}

// Bytes of a crypt filter whose key was never derived are not the file:
// the answer is an error and nothing is written.
TEST(EmbeddedFileEncryption, DataUnderAFilterWithoutKeyAnswerAnError) {
  struct Case {
    bool eff;
    const char* key;
    int result;
    const char* bytes;
  };
  const Case cases[] = {
      {false, "plain", PDF_OK, "plain bytes"},
      {false, "own", PDF_ERR_ENCRYPT_REVISION, ""},
      {false, "identity", PDF_OK, "identity bytes"},
      {true, "plain", PDF_ERR_ENCRYPT_REVISION, ""},  // the document's filter for embedded files
      {true, "own", PDF_ERR_ENCRYPT_REVISION, ""},
      {true, "identity", PDF_OK, "identity bytes"},  // its own filter stands over the document's
  };
  for (const Case& c : cases) {
    OpenedDoc doc(Revision6Doc(c.eff), OPENOPT_NAVIGATION);
    ASSERT_EQ(doc.Begin(), PDF_OK);
    const std::string name = Wide(c.key);
    // The key is made by hand instead of being taken from a list. Its index stays 0, and its bytes
    // belong to name, which has to live until the call returns.
    EmbeddedFileKeyTD key{};
    key.key = reinterpret_cast<uint8_t*>(const_cast<char*>(name.data()));
    key.length = static_cast<int32_t>(name.size());
    std::ostringstream out;
    EXPECT_EQ(Pdf_GetEmbedFileStream(doc.handle, &key, out), c.result) << c.eff << " " << c.key;
    EXPECT_EQ(out.str(), c.bytes) << c.eff << " " << c.key;
  }

  // The same from a real file: every attachment is under its crypt filter.
  OpenedDoc real(testkit::ReadFileBytes(testkit::CorpusFile("robustness/encrypted/unfilterable-with-crypt.pdf")),
                 OPENOPT_NAVIGATION);
  ASSERT_EQ(real.Begin(), PDF_OK);
  EmbeddedFileListTD list{};
  ASSERT_EQ(Pdf_GetEmbedFilesList(real.handle, &list), PDF_OK);
  // Without at least one attachment the loop below would pass without checking anything.
  ASSERT_GT(list.count, 0);
  for (int32_t i = 0; i < list.count; ++i) {
    std::ostringstream out;
    EXPECT_EQ(Pdf_GetEmbedFileStream(real.handle, &list.keys[i], out), PDF_ERR_ENCRYPT_REVISION) << i;
    EXPECT_TRUE(out.str().empty()) << i;
  }
}

TEST(ConvertFileNameToUtf16, ByteOrderFollowsTheOpenOptions) {
  struct Case {
    std::string name;
    int32_t word1;
    std::string utf16;
  };
  // Word 0 asks for the low byte first, word 1 for the high byte first, and a mark in the name is
  // consumed. The five-byte name ends in half a unit, completed with a zero: 00 41 00 becomes 41
  // 00 00 00. Explicit lengths are needed because a zero byte would end the literal early.
  const Case cases[] = {
      {std::string("\xFE\xFF\x00\x41\x00\x42", 6), 0, std::string("\x41\x00\x42\x00", 4)},
      {std::string("\xFE\xFF\x00\x41\x00\x42", 6), 1, std::string("\x00\x41\x00\x42", 4)},
      {std::string("\xFF\xFE\x41\x00", 4), 1, std::string("\x00\x41", 2)},
      {std::string("\xFF\xFE\x41\x00", 4), 0, std::string("\x41\x00", 2)},
      {std::string("\xFE\xFF\x00\x41\x00", 5), 0, std::string("\x41\x00\x00\x00", 4)},  // odd: padded
      {"ab", 0, std::string("a\0b\0", 4)},
      {"ab", 1, std::string("\0a\0b", 4)},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    DocContextTD ctx;
    ctx.doc.openOptions.converterWord1 = c.word1;
    ByteBufferTD out{};
    ASSERT_EQ(ConvertFileNameToUtf16(&ctx, c.name, &out), Status::kOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data), static_cast<size_t>(out.length)), c.utf16)
        << "word " << c.word1 << " name of " << c.name.size() << " bytes";
    // The converted name is released in each round, as the buffer is declared anew for the next
    // case.
    FreeByteBuffer(&out);
  }
}

TEST(ReadFileSpecCallback, FirstNameUpToItsAreaAndItsFirstZeroByte) {
  struct Case {
    std::string fileSpec;
    std::string before;  // what the file-name buffer already holds
    std::string after;
  };
  // The doubled backslash reaches the parser as the octal escape \000, a zero byte inside the
  // name, so "ab" is left. Of 2000 characters 1024 are kept. A buffer that already holds a name is
  // not changed, so "ignored" is dropped.
  const Case cases[] = {
      {"<< /Type /Filespec /UF (first) /F (second) >>", "", "first"},
      {"<< /F (ab\\000cd) >>", "", "ab"},
      {"<< /F (" + std::string(2000, 'n') + ") >>", "", std::string(1024, 'n')},
      {"<< /F (ignored) >>", "kept", "kept"},
      {"<< /Type /Filespec >>", "", ""},
  };
  for (const Case& c : cases) {
    DocContextTD ctx;
    std::istringstream in(c.fileSpec);
    // No document is opened: the specification text is the whole input, and both the current input
    // and the bottom of the stream stack point to it.
    ctx.reading.input = &in;
    ctx.file.streamStack[0] = StreamEntryTD{&in, nullptr};
    ByteBufferTD name{};
    EXPECT_EQ(AppendByteBuffer(&name, c.before.data(), static_cast<int32_t>(c.before.size())), Status::kOk);
    EXPECT_EQ(ReadFileSpecCallback(&ctx, &name), Status::kOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name.data), static_cast<size_t>(name.length)), c.after);
    FreeByteBuffer(&name);
  }
}

}  // namespace
