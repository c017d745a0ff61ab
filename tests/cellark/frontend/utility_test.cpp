// The small shared routines: names, trimming, rotation, the JPEG probe,
// path copies, temporary files and wide strings.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "2_gate/CTempFileLog.h"
#include "2_gate/CUtility.h"
#include "support/pdf_builder.h"

namespace {

// These tests cover independent helper routines, most of them with a table of inputs and expected
// results. The later ones need more setup: a path item is cloned from a PDF built in memory and
// must survive the end of its page, and temporary files are made under a changed TMPDIR.
// MakeTempFileName enters its files in the CTempFileLog whose Scope is active, and the files go
// away with that log. Environment and file creator are process-wide, so the tests that change them
// put them back.
TEST(Utility, LooseNameMatch) {
  struct Case {
    std::u16string a, b;
    bool match;
  };
  // A hyphen against a space makes no difference, and the shorter name may stand on either side. A
  // single letter is too little to match a longer name, and a name with nothing left after
  // cleaning matches nothing.
  const Case cases[] = {
      {u"MS-Mincho", u"MS Mincho", true},
      {u"Arial", u"Arial Bold", true},
      {u"Arial Bold", u"Arial", true},
      {u"A", u"AB", false},
      {u"AB", u"A", false},
      {u"", u"", false},
      {u" - ", u"x", false},
      // Only the second name drops U+3000.
      {u"MS\u3000Gothic", u"MSGothic", false},
      {u"MSGothic", u"MS\u3000Gothic", true},
  };
  for (const Case& c : cases) EXPECT_EQ(LooseNameMatch(c.a, c.b), c.match);
}

TEST(Utility, TrimControlChars) {
  struct Case {
    std::u16string in, out;
  };
  // Only the ends are trimmed; the space inside "a b" stays. U+007F, U+00A0 and U+00FF are removed
  // there, while U+0100 is kept.
  const Case cases[] = {
      {u"  Total\t", u"Total"},
      {u"\u00A0\u00A0", u""},
      {u" a b ", u"a b"},
      {u"\u00FFx\u007F", u"x"},
      {u"\u0100", u"\u0100"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    // The routine changes its argument in place, so it works on a copy of the constant input.
    std::u16string s = c.in;
    TrimControlChars(s);
    EXPECT_EQ(s, c.out);
  }
}

TEST(Utility, RotatePoint) {
  struct Case {
    int angle;
    float x, y;
  };
  // On a page of 600 by 800, the point (10, 20) turned by 90 gives (800 - 20, 10), by 180 (600 -
  // 10, 800 - 20), and by 270 (20, 600 - 10). Angle 0 doesn't return the point unchanged but gives
  // (0, 0), as does 45, so a caller must not use this for an unrotated page.
  const Case cases[] = {{90, 780, 10},   {-270, 780, 10}, {180, 590, 780}, {-180, 590, 780},
                        {270, 20, 590},  {-90, 20, 590},  {0, 0, 0},       {45, 0, 0}};
  for (const Case& c : cases) {
    float x = 10, y = 20;
    RotatePoint(x, y, c.angle, 600, 800);
    EXPECT_FLOAT_EQ(x, c.x) << c.angle;
    EXPECT_FLOAT_EQ(y, c.y) << c.angle;
  }
}

std::string WriteTemp(const std::string& bytes) {
  char name[] = "/tmp/jpegprobeXXXXXX";
  const int fd = mkstemp(name);
  // EXPECT is used because ASSERT can't stand in a function that returns a value. The caller
  // deletes the file.
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  return name;
}

std::string Segment(unsigned code, const std::string& body) {
  // A JPEG segment length includes its own two bytes and is stored high byte first: a body of 14
  // bytes gives 16, written 00 10.
  const size_t length = body.size() + 2;
  return std::string("\xFF") + static_cast<char>(code) + static_cast<char>(length >> 8) +
         static_cast<char>(length & 0xFF) + body;
}

TEST(Utility, IsJfifJpeg) {
  const std::string soi("\xFF\xD8", 2);
  // The explicit lengths are needed because the data contains zero bytes, at which a plain literal
  // would end.
  const std::string frame = Segment(0xC0, std::string("\x08\x00\x10\x00\x10\x03", 6) + std::string(9, '\0'));
  const std::string eoi("\xFF\xD9", 2);
  struct Case {
    std::string name, bytes;
    bool jfif;
  };
  const Case cases[] = {
      {"jfif", soi + Segment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14)) + frame + eoi, true},
      {"exif only", soi + Segment(0xE1, std::string("Exif\0\0MM\0*", 10)) + frame + eoi, false},
      {"jfif after exif", soi + Segment(0xE1, std::string("Exif\0\0", 6)) + Segment(0xE0, std::string("JFIF\0", 5)) + eoi,
       true},
      {"no start of image", Segment(0xE0, std::string("JFIF\0", 5)), false},
      // A length below 2 would walk in place: the walk ends.
      {"zero length", soi + std::string("\xFF\xE1\x00\x00", 4) + Segment(0xE0, std::string("JFIF\0", 5)), false},
      {"truncated", soi + std::string("\xFF\xE0\x00\x10JF", 6), false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    const std::string path = WriteTemp(c.bytes);
    EXPECT_EQ(IsJfifJpeg(path), c.jfif) << c.name;
    unlink(path.c_str());
  }
  // A file that can't be opened is simply no JFIF file; nothing is thrown.
  EXPECT_FALSE(IsJfifJpeg("/nonexistent/x.jpg"));
}

TEST(Utility, ToWideStringOfUtf8Cp932AndLatin1) {
  // UTF-8 must be tried before Shift-JIS, where C3 and A9 are valid half-width characters too.
  EXPECT_EQ(ToWideString("caf\xC3\xA9"), u"caf\u00E9");
  EXPECT_EQ(ToWideString("\x8A\xBF\x8E\x9A"), u"\u6F22\u5B57");  // Shift-JIS
  // E9 alone is an unfinished sequence in UTF-8 and in Shift-JIS, so it ends up as Latin-1.
  EXPECT_EQ(ToWideString("\xE9"), u"\u00E9");
  EXPECT_EQ(ToWideString(""), u"");
}

TEST(Utility, ThrowInternalError) {
  try {
    ThrowInternalError();
  } catch (const CErrException& e) {
    EXPECT_EQ(e.Code(), 5);
    EXPECT_EQ(e.Unit(), "CUtility");
  }
}

// ---- CloneGraphicGroup ----

TEST(Utility, CloneOfAPathItemOutlivesThePage) {
  testkit::PdfBuilder b;
  testkit::AddDocument(b, {testkit::PageSpec{.content = "10 20 m 30 40 l 50 60 70 80 90 100 c S"}});
  std::istringstream in(b.Build(testkit::XrefTable));
  DocContextTD* doc = nullptr;
  FileOpenOptionTD options;
  int state = 0;
  ASSERT_EQ(Pdf_FileOpen(&in, &doc, &options, &state), 0);
  ASSERT_EQ(Pdf_FileBegin(doc, ""), 0);
  int page = 1;
  ASSERT_EQ(Pdf_PageBegin(doc, &page, 0), 0);
  ContentItemTD item;
  int cursor = 0;
  ASSERT_EQ(Pdf_GetContent(doc, &item, &cursor), 0);
  ASSERT_EQ(item.kind, CONTENT_PATH);
  ASSERT_EQ(item.path.segmentCount, 3);
  int32_t keys[2] = {4, 9};
  item.path.clipIndices = keys;  // as a clipped path carries them
  item.path.clipCount = 2;
  item.path.paint.blendModeCount = 1;
  item.path.paint.blendModes = keys;
  // Copied by value now, because the page's own segments can't be relied on after Pdf_PageEnd.
  const PathSegmentTD expected = item.path.segments[2];
  std::shared_ptr<GraphicGroupTD> copy(CloneGraphicGroup(&item.path), GraphicGroupDeleter{});
  ASSERT_EQ(Pdf_PageEnd(doc), 0);
  // Changing the source array after cloning shows that the copy has its own clip keys: it must
  // still hold 4.
  keys[0] = 0;

  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->segmentCount, 3);
  EXPECT_EQ(copy->segmentCapacity, 3);
  EXPECT_EQ(copy->segments[2].type, SEG_CURVETO);
  EXPECT_FLOAT_EQ(copy->segments[2].x2, expected.x2);
  EXPECT_FLOAT_EQ(copy->segments[2].y2, expected.y2);
  EXPECT_EQ(copy->paintCode, PAINT_STROKE);
  ASSERT_EQ(copy->clipCount, 2);
  EXPECT_EQ(copy->clipIndices[0], 4);
  EXPECT_EQ(copy->clipIndices[1], 9);
  // Blend modes are deliberately checked as dropped: pointer and count are both cleared, so the
  // copy can't refer to the caller's array.
  EXPECT_EQ(copy->paint.blendModes, nullptr);
  EXPECT_EQ(copy->paint.blendModeCount, 0);
  EXPECT_EQ(Pdf_FileEnd(doc), 0);
  EXPECT_EQ(Pdf_FileClose(doc), 0);
}

TEST(Utility, CloneKeepsCountsWithinTheirArrays) {
  GraphicGroupTD g;
  // The clone must not trust this count: without an array it becomes 0, as does the negative clip
  // count.
  g.segmentCount = 7;  // no array behind it
  g.clipCount = -2;
  GraphicGroupTD* copy = CloneGraphicGroup(&g);
  EXPECT_EQ(copy->segmentCount, 0);
  EXPECT_EQ(copy->segments, nullptr);
  EXPECT_EQ(copy->clipCount, 0);
  FreeGraphicGroup(copy);
  EXPECT_EQ(CloneGraphicGroup(nullptr), nullptr);
}

// ---- Temporary files ----

// Sets TMPDIR for one test and gives the old value back.
class TmpDirEnv {
 public:
  explicit TmpDirEnv(const char* value) {
    const char* old = getenv("TMPDIR");
    had_ = old != nullptr;
    // The text is copied, since the pointer from getenv may become invalid once the variable is
    // changed.
    if (had_) old_ = old;
    if (value != nullptr) setenv("TMPDIR", value, 1);
    else unsetenv("TMPDIR");
  }
  ~TmpDirEnv() {
    if (had_) setenv("TMPDIR", old_.c_str(), 1);
    else unsetenv("TMPDIR");
  }

 private:
  bool had_ = false;
  std::string old_;
};

bool Exists(const std::string& path) {
  struct stat st {};
  // lstat looks at the link itself, so a symbolic link counts as existing even when its target is
  // missing.
  return lstat(path.c_str(), &st) == 0;
}

TEST(TempFiles, MadeWithItsExtensionMode0600InTmpdirAndRemovedWithTheLog) {
  char dir[] = "/tmp/tempfilesXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  TmpDirEnv env(dir);
  std::string emf, plain;
  {
    CTempFileLog log;
    // The scope is declared after the log and so ends first, before the log removes the files.
    CTempFileLog::Scope scope(log);
    emf = MakeTempFileName(".emf");
    plain = MakeTempFileName();
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(emf.rfind(std::string(dir) + "/xlImage", 0), 0u) << emf;
    EXPECT_EQ(emf.substr(emf.size() - 4), ".emf");
    EXPECT_NE(emf, plain);
    struct stat st {};
    ASSERT_EQ(stat(emf.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    // Only the two files: no placeholder without the extension.
    EXPECT_EQ(log.Paths().size(), 2u);

    const int fd = OpenTempFileForWriting(emf);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write(fd, "EMF", 3), 3);
    close(fd);
  }
  EXPECT_FALSE(Exists(emf));
  EXPECT_FALSE(Exists(plain));
  // rmdir refuses a directory that isn't empty, so success proves that no stray file remains.
  EXPECT_EQ(rmdir(dir), 0);  // nothing else was left inside
}

TEST(TempFiles, TmpdirThatIsNotADirectoryFallsBack) {
  char file[] = "/tmp/notadirXXXXXX";
  const int fd = mkstemp(file);
  ASSERT_GE(fd, 0);
  close(fd);
  // TMPDIR now names an ordinary file, so the name must come from P_tmpdir instead.
  TmpDirEnv env(file);
  CTempFileLog log;
  CTempFileLog::Scope scope(log);
  const std::string name = MakeTempFileName(".png");
  EXPECT_EQ(name.rfind(std::string(P_tmpdir) + "/xlImage", 0), 0u) << name;
  unlink(file);
}

TEST(TempFiles, WritingRefusesASymbolicLink) {
  CTempFileLog log;
  CTempFileLog::Scope scope(log);
  const std::string name = MakeTempFileName(".bmp");
  unlink(name.c_str());
  // The link replaces the file just made and points to a name that should not exist. Following it
  // could create that target, which the last check rules out.
  ASSERT_EQ(symlink("/tmp/elsewhere-target", name.c_str()), 0);
  EXPECT_LT(OpenTempFileForWriting(name), 0);
  EXPECT_FALSE(Exists("/tmp/elsewhere-target"));
}

// A global, because the creator is a plain function pointer and can't capture a local counter.
int g_creatorCalls = 0;
int FailingCreator(char*, int) {
  ++g_creatorCalls;
  return -1;
}

TEST(TempFiles, CreationThatKeepsFailingEndsWithLibraryError) {
  SetTempFileCreator(&FailingCreator);
  g_creatorCalls = 0;
  try {
    (void)MakeTempFileName(".jpg");
    // FAIL would return at once and leave the failing creator installed for later tests;
    // ADD_FAILURE lets the reset below run.
    ADD_FAILURE() << "no throw";
  } catch (const CErrException& e) {
    EXPECT_EQ(e.Code(), 2);
  }
  // Null brings back the default creator.
  SetTempFileCreator(nullptr);
  // At least one retry is required, and the upper bound proves that the attempts end.
  EXPECT_GT(g_creatorCalls, 1);
  EXPECT_LE(g_creatorCalls, 1000);
}

}  // namespace
