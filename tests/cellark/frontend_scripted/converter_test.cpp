// The exported converter's document life cycle on scripted documents: open,
// password, copy restriction, page selection, page count, close, and what
// each state allows.

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cellark/CGRDXConverter.h>

#include "6_driver/CGRDXConverterImp.h"
#include "2_gate/CUtility.h"
#include "scripted_util.h"

namespace {

using namespace tabulon;

const char* const kTwoPages = "font flags=34 base=Helvetica\npage\npage\n";
const char* const kLocked = "encrypt user=asdf owner=master P=-4\nfont flags=2 base=Times-Roman\npage\n";

TEST(ConverterScripted, UnencryptedDocumentIsBegunAtOpen) {
  standin::ClearCalls();
  CGRDXConverter conv;
  std::istringstream in(kTwoPages);
  // Preset to a different value, so that PWD_NONE afterwards proves the open wrote it.
  PWDTYPE pwd = PWD_OPEN;
  ASSERT_EQ(conv.GRDX_OpenPDFFile(in, pwd, 0, nullptr), GRDX_OK);
  EXPECT_EQ(pwd, PWD_NONE);
  int count = 0;
  EXPECT_EQ(conv.GRDX_GetPDFPageCount(count), GRDX_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(conv.GRDX_IsCopyProtected(), GRDX_FALSE);
  const std::vector<std::string> calls = scripted::CallsOf();
  ASSERT_FALSE(calls.empty());
  // The number after '#' identifies the document and is not known beforehand. Taking it from the
  // first call and requiring it in the rest also proves that all four calls went to one document.
  const std::string id = calls[0].substr(calls[0].find('#'));
  // The open itself makes the first three calls; the page count is fetched only when asked. The
  // copy protection was queried before this snapshot and adds no call, so its answer was kept from
  // the open.
  EXPECT_EQ(calls, (std::vector<std::string>{"Pdf_FileOpen" + id, "Pdf_FileBegin" + id, "Pdf_MakeFontTblData" + id,
                                             "Pdf_GetPageCount" + id}));
  EXPECT_EQ(conv.GRDX_ClosePDFFile(), GRDX_OK);
  EXPECT_EQ(standin::OpenDocuments(), 0);
}

TEST(ConverterScripted, PasswordNeededThenWrongThenRight) {
  CGRDXConverter conv;
  std::istringstream in(kLocked);
  PWDTYPE pwd = PWD_NONE;
  // A missing password is not an error of the open: the result is GRDX_OK, and only pwd tells the
  // caller that a password must follow.
  ASSERT_EQ(conv.GRDX_OpenPDFFile(in, pwd, 0, nullptr), GRDX_OK);
  EXPECT_EQ(pwd, PWD_REQUIRED);
  int count = -1;
  // Waiting for the password: nothing that needs a begun document.
  EXPECT_EQ(conv.GRDX_GetPDFPageCount(count), GRDX_ERR_INTERNAL);
  // The state is what is refused here. On a begun document the same method gets as far as checking
  // its arguments, as StatesBeforeOpenAndAfterClose shows.
  EXPECT_EQ(conv.GRDX_ConvertToExcel(0, "/tmp/x.xlsx", nullptr), GRDX_ERR_INTERNAL);
  // A wrong password leaves the document open and still waiting, which is why the next line can
  // succeed without a new open.
  EXPECT_EQ(conv.GRDX_SetPDFPassword(pwd, "wrong"), GRDX_ERR_LIBRARY);
  EXPECT_EQ(conv.GRDX_SetPDFPassword(pwd, "asdf"), GRDX_OK);
  EXPECT_EQ(conv.GRDX_GetPDFPageCount(count), GRDX_OK);
  EXPECT_EQ(count, 1);
  // Asking again on a begun document changes nothing.
  EXPECT_EQ(conv.GRDX_SetPDFPassword(pwd, "other"), GRDX_OK);
}

// Only the library's answers 2 and 3 count as the owner password. Equal user and owner passwords
// (7), no encryption (1) and a throwing library call all give GRDX_FALSE.
TEST(ConverterScripted, OwnerPasswordClasses) {
  struct Case {
    std::string script;
    const char* password;
    GRDXBOOLTYPE owner;
  };
  const Case cases[] = {
      {"encrypt user=view owner=master P=-4\npage\n", "master", GRDX_TRUE},   // class 3
      {"encrypt user=view owner=master P=-4\npage\n", "view", GRDX_FALSE},    // class 4
      {"encrypt user=\"\" owner=master P=-4\npage\n", "master", GRDX_TRUE},   // class 2
      {"encrypt user=same owner=same P=-4\npage\n", "same", GRDX_FALSE},      // class 7
      {"page\n", "x", GRDX_FALSE},                                            // class 1
      {"encrypt user=v owner=m P=-4\nthrow call=Pdf_SetSourcePassword\npage\n", "m", GRDX_FALSE},
  };
  for (const Case& c : cases) {
    CGRDXConverter conv;
    std::istringstream in(c.script);
    PWDTYPE pwd;
    ASSERT_EQ(conv.GRDX_OpenPDFFile(in, pwd, 0, nullptr), GRDX_OK);
    EXPECT_EQ(conv.GRDX_IsOwnerPassword(c.password), c.owner) << c.script << c.password;
  }
  // With no document open the question is answered GRDX_FALSE instead of raising the internal
  // error that other calls give in this state.
  CGRDXConverter unopened;
  EXPECT_EQ(unopened.GRDX_IsOwnerPassword("x"), GRDX_FALSE);
}

TEST(ConverterScripted, CopyRestrictionComesFromTheOpen) {
  struct Case {
    int32_t P;
    GRDXBOOLTYPE protectedCopy;
  };
  // Bit 0x10 of P permits copying and 0x4 printing. Clearing 0x10 gives P=-17 and copy protection;
  // clearing only 0x4 gives P=-5, a restricted document whose text may still be copied.
  for (const Case& c : {Case{-1 & ~0x10, GRDX_TRUE}, Case{-1 & ~0x4, GRDX_FALSE}, Case{-1, GRDX_FALSE}}) {
    CGRDXConverter conv;
    std::istringstream in("encrypt user=\"\" owner=o P=" + std::to_string(c.P) + "\npage\n");
    PWDTYPE pwd;
    ASSERT_EQ(conv.GRDX_OpenPDFFile(in, pwd, 0, nullptr), GRDX_OK);
    // Encrypted but opened without asking for a password, which is kept distinct from the PWD_NONE
    // of an unencrypted document.
    EXPECT_EQ(pwd, PWD_OPEN);
    EXPECT_EQ(conv.GRDX_IsCopyProtected(), c.protectedCopy) << c.P;
  }
}

TEST(ConverterScripted, ComposerExistsOnlyForABegunDocument) {
  CGRDXConverterImp imp;
  std::istringstream locked(kLocked);
  PWDTYPE pwd;
  // The open succeeds but stops before the begin, so no composer is made until SetPDFPassword
  // accepts the password.
  imp.OpenPDFFile(locked, pwd, 0, nullptr);
  EXPECT_FALSE(imp.Composer());
  imp.SetPDFPassword(pwd, "asdf");
  ASSERT_TRUE(imp.Composer());
  // Nothing composed yet: a sheet without rows.
  CGRDXSheetPtr sheet = imp.Composer()->BuildSheet();
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(sheet->rows.empty());
  try {
    imp.CreateComposer(1);
    ADD_FAILURE() << "no throw";
  } catch (const CErrException& e) {
    EXPECT_EQ(e.Code(), 5);
    EXPECT_EQ(e.Unit(), "CGRDXConverterImp");
  }
  // The refused CreateComposer must not have dropped the composer that was already there.
  EXPECT_TRUE(imp.Composer());
}

TEST(ConverterScripted, PageSelectionModeZeroKeepsTheStoredRange) {
  CGRDXConverterImp imp;
  std::vector<int> range = {2, 5};
  imp.SetConvertPage(range, OPT_PAGE_RANGE);
  std::vector<int> ignored = {9};
  // OPT_ALL_PAGES changes neither the mode nor the pages: {9} is dropped and {2, 5} stays with
  // OPT_PAGE_RANGE. A later OPT_PAGE_LIST does replace both the stored pages and the mode.
  imp.SetConvertPage(ignored, OPT_ALL_PAGES);
  EXPECT_EQ(imp.PageMode(), OPT_PAGE_RANGE);
  EXPECT_EQ(imp.Pages(), range);
  std::vector<int> list = {7};
  imp.SetConvertPage(list, OPT_PAGE_LIST);
  EXPECT_EQ(imp.Pages(), list);

  // A page selection is accepted before any document is open.
  CGRDXConverter conv;
  EXPECT_EQ(conv.GRDX_SetConvertPage(range, OPT_PAGE_RANGE), GRDX_OK);
}

TEST(ConverterScripted, SecondOpenEndsAndClosesTheFirst) {
  standin::ClearCalls();
  {
    CGRDXConverter conv;
    std::istringstream first(kTwoPages), second(kTwoPages);
    PWDTYPE pwd;
    ASSERT_EQ(conv.GRDX_OpenPDFFile(first, pwd, 0, nullptr), GRDX_OK);
    ASSERT_EQ(conv.GRDX_OpenPDFFile(second, pwd, 0, nullptr), GRDX_OK);
    EXPECT_EQ(standin::OpenDocuments(), 1);
    const std::vector<std::string> calls = scripted::CallsOf({"Pdf_FileOpen", "Pdf_FileEnd", "Pdf_FileClose"});
    ASSERT_EQ(calls.size(), 4u);
    // Entry 0 is the first document's open and entry 3 the second's. The size check above has to
    // be an ASSERT because of these indexes.
    const std::string a = calls[0].substr(calls[0].find('#'));
    const std::string b = calls[3].substr(calls[3].find('#'));
    EXPECT_NE(a, b);
    // The first document is ended and closed before the second is opened, so one converter holds
    // at most one handle here.
    EXPECT_EQ(calls, (std::vector<std::string>{"Pdf_FileOpen" + a, "Pdf_FileEnd" + a, "Pdf_FileClose" + a,
                                               "Pdf_FileOpen" + b}));
  }
  // The destructor ends and closes the document left open.
  EXPECT_EQ(standin::OpenDocuments(), 0);
  // The log was not cleared, so it holds two pairs: the end and close made by the second open, and
  // those made by the destructor.
  const std::vector<std::string> tail = scripted::CallsOf({"Pdf_FileEnd", "Pdf_FileClose"});
  ASSERT_EQ(tail.size(), 4u);
}

TEST(ConverterScripted, StatesBeforeOpenAndAfterClose) {
  CGRDXConverter conv;
  int count = 0;
  EXPECT_EQ(conv.GRDX_ClosePDFFile(), GRDX_OK);  // nothing open
  EXPECT_EQ(conv.GRDX_GetPDFPageCount(count), GRDX_ERR_INTERNAL);
  EXPECT_EQ(conv.GRDX_SetPDFPassword(PWD_REQUIRED, "x"), GRDX_ERR_INTERNAL);
  QORPDF_RANGE range{1, 0, 100, 0, 100};
  unsigned short* strings = nullptr;
  long* cells = nullptr;
  // One query per round, because the first throw would otherwise skip the second query. Both
  // return a count and not a GRDXErr, so the wrong state reaches the caller as an exception with
  // code 5.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      if (attempt == 0) conv.GRDX_GetTableHeaderString(1, range, &strings);
      else conv.CGDXGetCellxs(1, &cells, 0);
      ADD_FAILURE() << "no throw";
    } catch (const CErrException& e) {
      EXPECT_EQ(e.Code(), 5);
    }
  }
  std::istringstream in(kTwoPages);
  PWDTYPE pwd;
  ASSERT_EQ(conv.GRDX_OpenPDFFile(in, pwd, 0, nullptr), GRDX_OK);
  // Opened and begun: the conversion runs (here up to the missing output path).
  EXPECT_EQ(conv.GRDX_ConvertToExcel(0, nullptr, nullptr), GRDX_ERR_INPUT);
  EXPECT_EQ(conv.GRDX_GetTableHeaderString(1, range, &strings), 0);  // an empty page
  conv.GRDX_ReleaseTableHeaderString();
  conv.CGDXReleaseCellxs();
  EXPECT_EQ(conv.GRDX_ClosePDFFile(), GRDX_OK);
  // Closing puts the converter back in its state before the open: queries fail again, and a
  // further close is still GRDX_OK.
  EXPECT_EQ(conv.GRDX_GetPDFPageCount(count), GRDX_ERR_INTERNAL);
  EXPECT_EQ(conv.GRDX_ClosePDFFile(), GRDX_OK);
}

TEST(ConverterScripted, PageQueryChecksBeforeReading) {
  CGRDXConverter conv;
  std::istringstream in(kTwoPages);
  PWDTYPE pwd;
  ASSERT_EQ(conv.GRDX_OpenPDFFile(in, pwd, 0, nullptr), GRDX_OK);
  // Releases with nothing kept do nothing, twice over.
  for (int k = 0; k < 2; ++k) {
    conv.GRDX_ReleaseTableHeaderString();
    conv.CGDXReleaseCellxs();
  }
  // Taken before the bad queries. An equal count at the end proves that none of them began a page.
  const size_t before = scripted::CallsOf({"Pdf_PageBegin"}).size();
  unsigned short* strings = nullptr;
  // Page numbers start at 1. Page 0 answers a count of 0 without throwing and leaves the out
  // pointer untouched, and so does a null out pointer below.
  EXPECT_EQ(conv.GRDX_GetTableHeaderString(1, QORPDF_RANGE{0, 0, 2000, 0, 2000}, &strings), 0);
  long* cells = nullptr;
  EXPECT_EQ(conv.CGDXGetCellxs(0, &cells, 0), 0);
  EXPECT_EQ(conv.CGDXGetCellxs(1, nullptr, 0), 0);
  // None of these is a multiple of 90, and each is refused with code 9, unlike the code 5 of a
  // wrong state. Rotations 0 and 360 are accepted in the page query tests.
  for (int rotation : {45, 91, -30}) {
    try {
      conv.CGDXGetCellxs(1, &cells, rotation);
      ADD_FAILURE() << rotation;
    } catch (const TABULON_NAMESPACE::CErrException& e) {
      EXPECT_EQ(e.Code(), 9) << rotation;
    }
  }
  EXPECT_EQ(scripted::CallsOf({"Pdf_PageBegin"}).size(), before);  // nothing read
  EXPECT_EQ(strings, nullptr);
  EXPECT_EQ(cells, nullptr);
  EXPECT_EQ(conv.GRDX_ClosePDFFile(), GRDX_OK);
}

// Where the failure happens decides who closes. When Pdf_FileOpen fails the handle is already
// closed, but when the begin or the font table fails it stays open until GRDX_ClosePDFFile.
TEST(ConverterScripted, FailuresOfTheOpenAnswerTheirCodes) {
  struct Case {
    std::string script;
    GRDXErr result;
    int openAfter;  // documents still open after the failed call
  };
  const Case cases[] = {
      {"garbage\n", GRDX_ERR_LIBRARY, 0},
      {"fail call=Pdf_FileBegin code=1000\npage\n", GRDX_ERR_LIBRARY, 1},
      {"fail call=Pdf_MakeFontTblData code=5001\npage\n", GRDX_ERR_LIBRARY, 1},
      {"throw call=Pdf_MakeFontTblData\npage\n", GRDX_ERR_LIBRARY, 1},
  };
  for (const Case& c : cases) {
    CGRDXConverter conv;
    std::istringstream in(c.script);
    PWDTYPE pwd;
    EXPECT_EQ(conv.GRDX_OpenPDFFile(in, pwd, 0, nullptr), c.result) << c.script;
    EXPECT_EQ(standin::OpenDocuments(), c.openAfter) << c.script;
    EXPECT_EQ(conv.GRDX_ClosePDFFile(), GRDX_OK);
    EXPECT_EQ(standin::OpenDocuments(), 0);
  }
  CGRDXConverter conv;
  PWDTYPE pwd;
  EXPECT_EQ(conv.GRDX_OpenPDFFile("/nonexistent/file.pdf", pwd, 0, nullptr), GRDX_ERR_LIBRARY);
  // The cast states which overload is meant. A null path gives the same code as a file that does
  // not exist.
  EXPECT_EQ(conv.GRDX_OpenPDFFile(static_cast<const char*>(nullptr), pwd, 0, nullptr), GRDX_ERR_LIBRARY);
  // A failing end still closes the handle, and reports the failure.
  std::istringstream in("fail call=Pdf_FileEnd code=5001\npage\n");
  ASSERT_EQ(conv.GRDX_OpenPDFFile(in, pwd, 0, nullptr), GRDX_OK);
  EXPECT_EQ(conv.GRDX_ClosePDFFile(), GRDX_ERR_LIBRARY);
  EXPECT_EQ(standin::OpenDocuments(), 0);
}

TEST(ConverterScripted, OpenByPathReadsTheFile) {
  char name[] = "/tmp/scriptXXXXXX";
  // mkstemp creates the file and writes the final name over the X characters, so name must be a
  // writable array.
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  const std::string script = kTwoPages;
  ASSERT_EQ(write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
  close(fd);
  CGRDXConverter conv;
  PWDTYPE pwd;
  // The second round opens again without a close in between, so the same path must be readable
  // twice through one converter.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(conv.GRDX_OpenPDFFile(name, pwd, 0, nullptr), GRDX_OK);
    int count = 0;
    EXPECT_EQ(conv.GRDX_GetPDFPageCount(count), GRDX_OK);
    EXPECT_EQ(count, 2);
  }
  EXPECT_EQ(conv.GRDX_ClosePDFFile(), GRDX_OK);
  unlink(name);
}

void CallbackA(int done, int selected);
void CallbackB(int done, int selected);
// Each report is stored as the callback's letter, the done count, a slash and the selected count,
// for example "B1/3".
std::vector<std::string> g_reports;
void CallbackA(int done, int selected) { g_reports.push_back("A" + std::to_string(done) + "/" + std::to_string(selected)); }
void CallbackB(int done, int selected) { g_reports.push_back("B" + std::to_string(done) + "/" + std::to_string(selected)); }

TEST(ConverterScripted, CallbackIsProcessWideAndTheLastSetWins) {
  CGRDXConverter one, two;
  // The callback travels as a function address held in a long, and the setter gets a pointer to
  // that long. This needs a long wide enough for an address.
  long a = reinterpret_cast<long>(&CallbackA);
  long b = reinterpret_cast<long>(&CallbackB);
  one.GRDX_SetCallBack(&a);
  two.GRDX_SetCallBack(&b);
  g_reports.clear();
  // ReportProgress is static and takes no converter, so B, set last through the other object,
  // receives the report and A gets nothing.
  CGRDXConverterImp::ReportProgress(1, 3);
  EXPECT_EQ(g_reports, std::vector<std::string>{"B1/3"});
  // A stored value of zero switches reporting off for both converters, even though it is set
  // through the one whose callback was already replaced.
  long off = 0;
  one.GRDX_SetCallBack(&off);
  CGRDXConverterImp::ReportProgress(2, 3);
  EXPECT_EQ(g_reports.size(), 1u);
  two.GRDX_SetCallBack(nullptr);
}

TEST(ConverterScripted, TemporaryFilesGoWithTheConverter) {
  std::string made;
  {
    CGRDXConverterImp imp;
    // Names made while the scope lives are logged with this converter. Declared after imp, the
    // scope ends first, and then imp's destruction removes the logged files.
    CTempFileLog::Scope scope(imp.TempFiles());
    made = MakeTempFileName(".png");
    struct stat st {};
    // MakeTempFileName creates the file and does not just invent a name; without this check the
    // test could pass on a file that never existed.
    EXPECT_EQ(stat(made.c_str(), &st), 0);
  }
  struct stat st {};
  EXPECT_NE(stat(made.c_str(), &st), 0);
}

}  // namespace
