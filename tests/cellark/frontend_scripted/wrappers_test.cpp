// The wrappers of the document library's calls and their result mapping,
// on scripted documents.

#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "2_gate/CUtility.h"
#include "scripted_util.h"

namespace {

// A begun scripted document.
class Doc {
 public:
  // Opens through the wrapper, so a failing open throws out of the constructor. Pass begin as
  // false for a document that still needs its password.
  explicit Doc(const std::string& script, bool begin = true) : in_(script) {
    FileOpenOptionTD options;
    int restriction = 0, state = 0;
    CallPdfFileOpen(&handle, &in_, &options, &restriction, &state);
    if (begin) {
      EXPECT_EQ(Pdf_FileBegin(handle, ""), 0);
    }
  }
  // Calls the library directly and swallows a throw from Pdf_FileEnd, which some scripts provoke.
  // An exception leaving a destructor would end the program, and the close must still run.
  ~Doc() {
    try {
      Pdf_FileEnd(handle);
    } catch (...) {
    }
    Pdf_FileClose(handle);
  }
  DocContextTD* handle = nullptr;

 private:
  std::istringstream in_;
};

// Answers 0 when nothing was thrown and otherwise the code, checking on the way that the wrappers
// raised it. Other exception types pass through and fail the test.
int CodeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const CErrException& e) {
    EXPECT_EQ(e.Unit(), "CUtility");
    return e.Code();
  }
  return 0;
}

TEST(Wrappers, FailingOrThrowingCallsBecomeLibraryError) {
  const std::string page = "page\npath segs=m,0,0;l,10,0\n";
  struct Case {
    const char* call;
    // Does the whole sequence the call needs; reading content, for instance, begins the page
    // first.
    std::function<void(DocContextTD*)> run;
  };
  const Case cases[] = {
      {"Pdf_GetInfoDic", [](DocContextTD* h) { InfoDicTD info; CallPdfGetInfoDic(h, &info); }},
      {"Pdf_GetPageCount", [](DocContextTD* h) { int n = 0; CallPdfGetPageCount(h, &n); }},
      {"Pdf_PageBegin", [](DocContextTD* h) { CallPdfPageBegin(h, 1, 0); }},
      {"Pdf_GetContent",
       [](DocContextTD* h) {
         CallPdfPageBegin(h, 1, 0);
         ContentItemTD item;
         int cursor = 0;
         CallPdfGetContent(h, &item, &cursor);
       }},
      {"Pdf_GetPageCut",
       [](DocContextTD* h) {
         CallPdfPageBegin(h, 1, 0);
         CallPdfGetPageCut(h);
       }},
      {"Pdf_PageEnd",
       [](DocContextTD* h) {
         CallPdfPageBegin(h, 1, 0);
         CallPdfPageEnd(h);
       }},
      {"Pdf_MakeFontTblData", [](DocContextTD* h) { FontTblTD t; CallPdfMakeFontTblData(h, &t); }},
      {"Pdf_FileEnd", [](DocContextTD* h) { CallPdfFileEnd(h); }},
  };
  for (const Case& c : cases) {
    // A page the library refuses is that page's own matter (below); a
    // refused handle fails the conversion like any other call.
    const bool pageBegin = std::string(c.call) == "Pdf_PageBegin";
    // Each call is made to fail in both ways the library has, by a result code and by an
    // exception, and both must become code 2.
    for (const std::string& failure : {std::string("fail call=") + c.call + (pageBegin ? " code=5001" : " code=1000"),
                                      std::string("throw call=") + c.call}) {
      // A new document for each failure, because the script that provokes it is fixed at the open.
      Doc doc(failure + "\n" + page);
      EXPECT_EQ(CodeOf([&] { c.run(doc.handle); }), 2) << failure;
    }
    // The same steps on a script without a failure must give 0, which proves that the 2 above came
    // from the named call and not from the steps before it.
    Doc healthy(page);
    EXPECT_EQ(CodeOf([&] { c.run(healthy.handle); }), 0) << c.call;
  }
  // Begin and close fail the same way.
  for (const char* failure : {"fail call=Pdf_FileBegin code=5002", "throw call=Pdf_FileBegin"}) {
    std::istringstream in(std::string(failure) + "\n" + page);
    DocContextTD* h = nullptr;
    FileOpenOptionTD options;
    int r = 0, s = 0;
    CallPdfFileOpen(&h, &in, &options, &r, &s);
    EXPECT_EQ(CodeOf([&] { CallPdfFileBegin(h, ""); }), 2);
    // A refused begin leaves a handle that can, and must, still be closed.
    EXPECT_EQ(CodeOf([&] { CallPdfFileClose(h); }), 0);
  }
  // Doc cannot be used here: its destructor calls Pdf_FileClose outside the try block, and a throw
  // from there would end the program.
  std::istringstream in("throw call=Pdf_FileClose\n" + page);
  DocContextTD* h = nullptr;
  FileOpenOptionTD options;
  int r = 0, s = 0;
  CallPdfFileOpen(&h, &in, &options, &r, &s);
  EXPECT_EQ(CodeOf([&] { CallPdfFileClose(h); }), 2);
}

TEST(Wrappers, PageBeginOutOfMemoryAnswersFourWithoutThrowing) {
  // at=1 limits the failure to the first call, so the second attempt on the same document can
  // succeed.
  Doc doc("fail call=Pdf_PageBegin code=5000 at=1\npage\n");
  int result = -1;
  EXPECT_EQ(CodeOf([&] { result = CallPdfPageBegin(doc.handle, 1, 0); }), 0);
  // Running out of memory is handed back as the value 4, so the caller can react and try the page
  // again. Code 5001 in the test above throws instead.
  EXPECT_EQ(result, 4);
  EXPECT_EQ(CallPdfPageBegin(doc.handle, 1, 0), 0);
  // Any other refusal concerns the page alone: a page beyond the count
  // (6000), a damaged one, a value past its bound (1000).
  EXPECT_EQ(CodeOf([&] { result = CallPdfPageBegin(doc.handle, 2, 0); }), 0);
  EXPECT_EQ(result, kPageCutRefused);
  Doc refused("fail call=Pdf_PageBegin code=1000 at=1\npage\n");
  EXPECT_EQ(CodeOf([&] { result = CallPdfPageBegin(refused.handle, 1, 0); }), 0);
  EXPECT_EQ(result, kPageCutRefused);
}

TEST(Wrappers, FileOpenRestrictionIsASuccessWithTheMask) {
  struct Case {
    int32_t P;
    // 3100 plus the low permission bits that are missing: without 0x10 it is 3116, without 0x14 it
    // is 3120. A missing 0x100 adds nothing but still gives 3100, so a restricted document is
    // never mistaken for the 0 of an unrestricted one.
    int restriction;
  };
  const Case cases[] = {
      {-1 & ~0x10, 3100 + 0x10},            // copying forbidden
      {-1 & ~0x14, 3100 + 0x14},            // and printing
      {-1 & ~0x100, 3100},                  // only a high bit missing
      {-1, 0},                              // nothing restricted
  };
  for (const Case& c : cases) {
    std::istringstream in("encrypt user=\"\" owner=o P=" + std::to_string(c.P) + "\npage\n");
    DocContextTD* h = nullptr;
    FileOpenOptionTD options;
    // Preset to -1, a value the open does not answer here, so the check of state proves that it
    // was written.
    int restriction = 0, state = -1;
    EXPECT_EQ(CallPdfFileOpen(&h, &in, &options, &restriction, &state), 0);
    EXPECT_EQ(restriction, c.restriction) << c.P;
    EXPECT_EQ(state, 2);
    Pdf_FileClose(h);
  }
  // Not encrypted: the state stays preset to 0.
  std::istringstream in("page\n");
  DocContextTD* h = nullptr;
  FileOpenOptionTD options;
  int restriction = 0, state = -1;
  EXPECT_EQ(CallPdfFileOpen(&h, &in, &options, &restriction, &state), 0);
  EXPECT_EQ(state, 0);
  Pdf_FileClose(h);
}

TEST(Wrappers, FailedOpenClosesTheHandleTheLibraryLeft) {
  for (const std::string& script : {std::string("fail call=Pdf_FileOpen code=1001\npage\n"),
                                   std::string("not a script\n"), std::string("throw call=Pdf_FileOpen\n")}) {
    standin::ClearCalls();
    std::istringstream in(script);
    DocContextTD* h = nullptr;
    FileOpenOptionTD options;
    int restriction = 0, state = 0;
    EXPECT_EQ(CodeOf([&] { CallPdfFileOpen(&h, &in, &options, &restriction, &state); }), 2);
    // The wrapper resets the caller's pointer after closing, so nobody can close the same handle
    // twice.
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(standin::OpenDocuments(), 0);
    const auto calls = scripted::CallsOf();
    // Exactly one open and one close: the cleanup happens once, whether the open returned a code
    // or threw.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].rfind("Pdf_FileClose", 0), 0u);
  }
}

// The answer is a classification and not an error, so it must not be turned into an exception: 3
// for the owner password, 4 for the user password, 5 for neither. Even the scripted 1234 reaches
// the caller as it is.
TEST(Wrappers, SourcePasswordAnswerPassesUnchanged) {
  Doc doc("encrypt user=u owner=o P=-4\npage\n", false);
  EXPECT_EQ(CallPdfSetSourcePassword(doc.handle, "o"), 3);
  EXPECT_EQ(CallPdfSetSourcePassword(doc.handle, "u"), 4);
  EXPECT_EQ(CallPdfSetSourcePassword(doc.handle, "x"), 5);
  Doc failing("encrypt user=u owner=o P=-4\nfail call=Pdf_SetSourcePassword code=1234\npage\n", false);
  EXPECT_EQ(CallPdfSetSourcePassword(failing.handle, "o"), 1234);
}

}  // namespace
