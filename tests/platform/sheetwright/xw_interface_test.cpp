/*
 * Drives the workbook writer from hand-built records to a saved .xlsx file, then reads the
 * package's XML parts back and compares them as text. A typical test makes a TestFolder, opens a
 * document with Writer, fills CXWSheet records, hands each over through Write and saves. A sheet
 * may also come in row parts: writeExcelSheetRows takes the early rows, and the next
 * writeExcelSheet brings the rest with the name and ends the sheet. A plain save leaves the
 * document open for more sheets, a final one closes it. Where openpyxl is at hand, a Python check
 * opens the file as well.
 */
#include "sheetwright/xw_interface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <new>
#include <string>
#include <tuple>

#include "record_builder.h"
#include "sheetwright/cell_spool.h"
#include "sheetwright/package_step.h"
#include "support/prerequisite.h"
#include "workbook_test_kit.h"

using namespace IXWCpp;
using namespace sheetwright_test;

namespace {

// A part that cannot be read marks the test failed but does not stop it, since a function that
// returns a value can use EXPECT but not ASSERT; the checks after it then run on whatever out
// holds.
std::string Part(const std::string& workbook, const std::string& name) {
  std::string out;
  EXPECT_TRUE(sheetwright::ReadPackagePart(workbook, name, out)) << name;
  return out;
}

// The sheet names of a workbook, from its workbook part.
std::vector<std::string> SheetNames(const std::string& workbook) {
  const std::string xml = Part(workbook, "xl/workbook.xml");
  std::vector<std::string> names;
  // The space after "sheet" keeps the enclosing sheets element from matching. Names come back as
  // they stand in the XML, with entities still escaped, in the order of the sheets.
  for (std::size_t pos = xml.find("<sheet "); pos != std::string::npos; pos = xml.find("<sheet ", pos + 1)) {
    const std::size_t start = xml.find("name=\"", pos) + 6;
    names.push_back(xml.substr(start, xml.find('"', start) - start));
  }
  return names;
}

// Returns without running the script when the openpyxl prerequisite does not hold, so a rule that
// must be checked everywhere also needs a look at the XML in the test itself.
void ExpectPythonCheck(const std::string& check, const std::string& workbook) {
  if (!testkit::Check(testkit::Openpyxl())) return;
  EXPECT_EQ(RunWorkbookCheck(check, workbook), 0) << check << " on " << workbook;
}

// Points TMPDIR elsewhere for one test and puts it back.
class TmpdirOverride {
 public:
  explicit TmpdirOverride(const std::string& path) {
    // The value is copied into old_ because the pointer from getenv may not survive the setenv
    // below. had_ keeps an unset TMPDIR apart from one set to an empty string, so each is put back
    // as it was.
    if (const char* old = std::getenv("TMPDIR")) {
      had_ = true;
      old_ = old;
    }
    ::setenv("TMPDIR", path.c_str(), 1);
  }
  ~TmpdirOverride() {
    if (had_) {
      ::setenv("TMPDIR", old_.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  TmpdirOverride(const TmpdirOverride&) = delete;
  TmpdirOverride& operator=(const TmpdirOverride&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

class Writer {
 public:
  Writer() {
    writer.init();
    EXPECT_EQ(writer.createNewDocument(), XW_OK);
  }
  // Writes the record and frees it, as the converter does after every call.
  XWErr Write(CXWSheet& sheet) {
    // The result is taken before the free, and the records are freed on failure too, so an ASSERT
    // on it leaks nothing. Records whose pools point at memory not from the heap must go to
    // writer.writeExcelSheet directly.
    const XWErr result = writer.writeExcelSheet(&sheet);
    FreeWriterSheet(sheet);
    return result;
  }
  IXWCppInterface writer;
};

CXWLine Line(double width, CXWColor color = {}) {
  CXWLine line;
  line.width = width;
  line.color = color;
  line.present = 1;
  return line;
}

// Covers the kinds of content and look side by side, and serves both the test of the fields and
// the one comparing plain and final saves. A change here may also shift what the Python "fields"
// check finds.
void FillMainSheet(CXWSheet& sheet) {
  SetText(sheet.name, u"Data");
  AddColumn(sheet, 72.0);
  AddColumn(sheet, 36.0);
  AddColumn(sheet, 54.0);
  const double heights[] = {30.0, 20.0, 18.0, 15.0, 15.0, 15.0};
  CXWRow* rows[6];
  // The row pointers stay good while more rows are appended: growing sheet.rows can move the array
  // of slots, not the rows it points to.
  for (int i = 0; i < 6; ++i) rows[i] = AddRow(sheet, heights[i]);

  CXWCell* title = NewTextCell(0, 0, u"Merged title");
  // A span counts the cells beyond the first, so 1 merges A1 with B1.
  title->columnSpan = 1;
  SetText(title->font.name, u"Arial");
  title->font.size = 11.0;
  title->font.color = Rgb(1, 0, 0);
  title->font.bold = 1;
  title->font.italic = 1;
  title->horizontalAlign = 2;
  Append(rows[0]->cells, title);

  CXWCell* thin = NewTextCell(1, 0, u"thin");
  for (int side = 0; side < 4; ++side) thin->lines[side] = Line(1.0);
  Append(rows[1]->cells, thin);
  CXWCell* medium = NewTextCell(1, 1, u"medium");
  for (int side = 0; side < 4; ++side) medium->lines[side] = Line(2.0);
  Append(rows[1]->cells, medium);

  CXWCell* rich = NewTextCell(2, 0, u"Bold");
  // NewTextCell made the first run already; it is fetched from slot 0 to get its own font. The
  // second run is added after it, and the differing fonts keep them apart as a rich text.
  CXWCellText* first = rich->texts.Slots<CXWCellText>()[0];
  SetText(first->font.name, u"Arial");
  first->font.bold = 1;
  first->font.size = 12.0;
  CXWCellText* second = NewText(u" and italic");
  SetText(second->font.name, u"Times New Roman");
  second->font.italic = 1;
  second->font.color = Rgb(0, 0, 1);
  Append(rich->texts, second);
  Append(rows[2]->cells, rich);

  CXWCell* diagonal = NewCell(2, 1);
  diagonal->lines[XW_LINE_DIAGONAL_DOWN] = Line(1.0);
  Append(rows[2]->cells, diagonal);

  CXWCell* real = NewCell(3, 0);
  real->content = XW_CONTENT_REAL;
  // For a number cell the text record's value holds the number format, not the digits. The number
  // itself is in realValue when realFlag is set, and in intValue for an integer cell like the next
  // one.
  CXWCellText* realText = NewText(u"#,##0.00");
  realText->realFlag = 1;
  realText->realValue = 1234.5;
  Append(real->texts, realText);
  Append(rows[3]->cells, real);

  CXWCell* integer = NewCell(3, 1);
  integer->content = XW_CONTENT_INTEGER;
  CXWCellText* intText = NewText(u"0");
  intText->intValue = 12;
  Append(integer->texts, intText);
  Append(rows[3]->cells, integer);

  CXWCell* leading = NewTextCell(4, 0, u"007");
  // The "@" in secondText becomes the cell's number format, Excel's mark for text, so 007 is not
  // taken for the number 7.
  SetText(leading->texts.Slots<CXWCellText>()[0]->secondText, u"@");
  Append(rows[4]->cells, leading);

  CXWCell* filled = NewTextCell(4, 1, u"filled");
  filled->fillFlag = 1;
  filled->fillColor = Rgb(1, 1, 0);
  filled->horizontalAlign = 2;
  filled->verticalAlign = 1;
  Append(rows[4]->cells, filled);

  CXWCell* redLeft = NewTextCell(5, 0, u"red left");
  redLeft->lines[XW_LINE_LEFT] = Line(1.0, Rgb(1, 0, 0));
  Append(rows[5]->cells, redLeft);

  SetText(sheet.pageHeader, u"&LTitle&R- &P -");
  SetText(sheet.pageFooter, u"&CPage &P");
  sheet.paperSize = XW_PAPER_A4;
  sheet.landscape = 1;
  sheet.leftMargin = 36.0;
  sheet.topMargin = 72.0;
  sheet.pageBreaks = {3, 0, -4};
}

TEST(SheetwrightWorkbook, WritesEveryRecordField) {
  TestFolder folder;
  const std::string path = folder.File("fields.xlsx");
  Writer w;

  CXWDocProperty properties{};
  SetText(properties.title, u"The title");
  SetText(properties.subject, u"The subject");
  SetText(properties.author, u"The author");
  SetText(properties.keywords, u"tables, pdf");
  EXPECT_EQ(w.writer.setDocumentProperty(&properties), XW_OK);
  // Freed well before the save, so the writer must not need this record once setDocumentProperty
  // has returned.
  FreeWriterDocProperty(properties);

  CXWSheet first{};
  FillMainSheet(first);
  ASSERT_EQ(w.Write(first), XW_OK);
  CXWSheet second{};
  SetText(second.name, u"Second");
  Append(AddRow(second, 15.0)->cells, NewTextCell(0, 0, u"sheet two"));
  ASSERT_EQ(w.Write(second), XW_OK);
  ASSERT_EQ(w.writer.saveDocument(path.c_str()), XW_OK);

  EXPECT_EQ(SheetNames(path), (std::vector<std::string>{"Data", "Second"}));
  // The two runs keep their own fonts in the shared strings.
  const std::string strings = Part(path, "xl/sharedStrings.xml");
  EXPECT_NE(strings.find("<r><rPr><b/><sz val=\"12\"/>"), std::string::npos) << strings;
  EXPECT_NE(strings.find("<rFont val=\"Arial\"/>"), std::string::npos);
  EXPECT_NE(strings.find("<i/>"), std::string::npos);
  EXPECT_NE(strings.find("<rFont val=\"Times New Roman\"/>"), std::string::npos);
  EXPECT_NE(strings.find(">Bold</t>"), std::string::npos);
  EXPECT_NE(strings.find("> and italic</t>"), std::string::npos);
  ExpectPythonCheck("fields", path);
}

TEST(SheetwrightWorkbook, RepeatedSavesRebuildTheWholeWorkbook) {
  TestFolder folder;
  const std::string path = folder.File("repeated.xlsx");
  Writer w;
  for (const char16_t* name : {u"One", u"Two"}) {
    CXWSheet sheet{};
    SetText(sheet.name, name);
    Append(AddRow(sheet, 15.0)->cells, NewTextCell(0, 0, name));
    ASSERT_EQ(w.Write(sheet), XW_OK);
  }
  // A plain save keeps the document open. The third sheet is added to the two already saved, and
  // the second save replaces the file with one that holds the three.
  ASSERT_EQ(w.writer.saveDocument(path.c_str()), XW_OK);
  EXPECT_EQ(SheetNames(path), (std::vector<std::string>{"One", "Two"}));

  CXWSheet third{};
  SetText(third.name, u"Three");
  Append(AddRow(third, 15.0)->cells, NewTextCell(0, 0, u"Three"));
  ASSERT_EQ(w.Write(third), XW_OK);
  ASSERT_EQ(w.writer.saveDocument(path.c_str()), XW_OK);
  EXPECT_EQ(SheetNames(path), (std::vector<std::string>{"One", "Two", "Three"}));
  ExpectPythonCheck("three", path);

  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // umask can be read only by setting it, so it is set to 0 and put back at once. It belongs to
  // the whole process.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // A saved file gets the permissions of any newly created one: with a mask of 022 that is 0644. A
  // scratch file created as 0600 and renamed into place would fail here.
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

// The last save may let go of the cells as it goes: the workbook must come
// out as a plain save makes it, drawings and all, and the document closes.
TEST(SheetwrightWorkbook, AFinalSaveWritesTheSameWorkbookAndClosesTheDocument) {
  TestFolder folder;
  // An ASSERT inside the lambda leaves the lambda only. The failure is recorded, and the test goes
  // on with what was written.
  auto fill = [](Writer& w) {
    CXWSheet main{};
    FillMainSheet(main);
    ASSERT_EQ(w.Write(main), XW_OK);
    CXWSheet boxed{};
    SetText(boxed.name, u"Boxed");
    Append(AddRow(boxed, 15.0)->cells, NewTextCell(0, 0, u"beside the box"));
    auto* box = new CXWDrawing();
    box->kind = XW_DRAWING_TEXT_BOX;
    box->right = 80.0;
    box->bottom = 60.0;
    Append(box->textBox.texts, NewText(u"boxed text"));
    Append(boxed.drawings, box);
    ASSERT_EQ(w.Write(boxed), XW_OK);
  };
  Writer plain;
  fill(plain);
  Writer last;
  fill(last);
  const std::string plainPath = folder.File("plain.xlsx");
  const std::string finalPath = folder.File("final.xlsx");
  ASSERT_EQ(plain.writer.saveDocument(plainPath.c_str()), XW_OK);
  ASSERT_EQ(last.writer.saveFinalDocument(finalPath.c_str()), XW_OK);
  for (const char* part : {"xl/workbook.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml",
                           "xl/sharedStrings.xml", "xl/styles.xml", "xl/drawings/drawing1.xml"}) {
    // Parts are compared rather than whole files, since a workbook's properties carry a creation
    // time that may differ from one save to the next.
    EXPECT_EQ(Part(finalPath, part), Part(plainPath, part)) << part;
  }
  // Two equally empty files would pass the loop above; this shows the cells were there.
  EXPECT_NE(Part(finalPath, "xl/sharedStrings.xml").find(">Merged title</t>"), std::string::npos);

  CXWSheet late{};
  SetText(late.name, u"Late");
  // Write frees the late record although it is refused. After the final save, adding a sheet and
  // saving either way answer XW_NO_DOCUMENT.
  EXPECT_EQ(last.Write(late), XW_NO_DOCUMENT);
  EXPECT_EQ(last.writer.saveDocument(finalPath.c_str()), XW_NO_DOCUMENT);
  EXPECT_EQ(last.writer.saveFinalDocument(finalPath.c_str()), XW_NO_DOCUMENT);

  // A failed final save closes the document too.
  Writer failing;
  fill(failing);
  const std::string nowhere = folder.File("missing/final.xlsx");
  EXPECT_NE(failing.writer.saveFinalDocument(nowhere.c_str()), XW_OK);
  EXPECT_EQ(failing.writer.saveDocument(finalPath.c_str()), XW_NO_DOCUMENT);
}

TEST(SheetwrightWorkbook, SavingBeforeAnySheetGivesTheDefaultSheet) {
  TestFolder folder;
  const std::string path = folder.File("empty.xlsx");
  Writer w;
  ASSERT_EQ(w.writer.saveDocument(path.c_str()), XW_OK);
  // A workbook needs at least one sheet to be valid, so a document with none is saved with one
  // added.
  EXPECT_EQ(SheetNames(path).size(), 1u);
}

TEST(SheetwrightWorkbook, FailedSavesLeaveTheTargetAsItWas) {
  TestFolder folder;
  // Both folders are made before TMPDIR is pointed at scratch, as TestFolder itself reads TMPDIR.
  // On the way out the writer goes first, then TMPDIR is restored, and the folders are removed
  // last.
  TestFolder scratch;
  const std::string target = folder.File("existing.xlsx");
  const std::string original = "not a workbook, but the user's file";
  WriteWholeFile(target, original);
  const std::string subfolder = folder.File("sub");
  ASSERT_EQ(::mkdir(subfolder.c_str(), 0700), 0);

  // libxlsxwriter's own scratch files and ours go to TMPDIR.
  TmpdirOverride tmpdir(scratch.Path());

  Writer w;
  CXWSheet sheet{};
  SetText(sheet.name, u"S");
  Append(AddRow(sheet, 15.0)->cells, NewTextCell(0, 0, u"x"));
  ASSERT_EQ(w.Write(sheet), XW_OK);

  const std::string missingFolder = folder.File("missing/out.xlsx");
  const std::string underFile = target + "/out.xlsx";
  const std::string withSlash = subfolder + "/";
  const struct {
    const char* path;
    const char* what;
  } cases[] = {{nullptr, "null"},
               {"", "empty"},
               {missingFolder.c_str(), "missing folder"},
               {underFile.c_str(), "under a regular file"},
               {subfolder.c_str(), "a folder"},
               {withSlash.c_str(), "a folder with a slash"}};
  for (const auto& c : cases) {
    // Just the failure is required, not which code each path gives. The writer has to stay usable
    // through the six failures, for it saves again below.
    EXPECT_NE(w.writer.saveDocument(c.path), XW_OK) << c.what;
  }
  EXPECT_EQ(ReadWholeFile(target), original);
  auto entries = FolderEntries(folder.Path());
  // directory_iterator gives no fixed order, hence the sort. The exact list also shows that no
  // half-written file is left beside the target.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"existing.xlsx", "sub"}));
  EXPECT_TRUE(FolderEntries(subfolder).empty());

  // The same writer then replaces the file.
  ASSERT_EQ(w.writer.saveDocument(target.c_str()), XW_OK);
  EXPECT_NE(ReadWholeFile(target), original);
  // The writer is still alive here, so its scratch files must be gone from the folder, or have no
  // name in it, before it is destroyed.
  EXPECT_TRUE(FolderEntries(scratch.Path()).empty());

}

TEST(SheetwrightWorkbook, SheetNamesBecomeValidAndUnique) {
  TestFolder folder;
  const std::string path = folder.File("names.xlsx");
  Writer w;
  const std::u16string forty(40, u'n');
  const std::u16string names[] = {u"a[b]", forty, u"Same", u"same", u"", u"'quoted'", u"x:y*z?/\\"};
  for (const auto& name : names) {
    CXWSheet sheet{};
    SetText(sheet.name, name);
    ASSERT_EQ(w.Write(sheet), XW_OK);
  }
  ASSERT_EQ(w.writer.saveDocument(path.c_str()), XW_OK);
  // The empty name becomes Sheet5 as the fifth sheet. "same" gets a suffix because case does not
  // tell names apart, and the 40 letters are cut to 31.
  EXPECT_EQ(SheetNames(path), (std::vector<std::string>{"a_b_", std::string(31, 'n'), "Same", "same (2)", "Sheet5",
                                                         "quoted", "x_y_z___"}));
  ExpectPythonCheck("loads", path);
}

TEST(SheetwrightWorkbook, LongHeadersAndUnwritableCharactersStillLoad) {
  TestFolder folder;
  const std::string path = folder.File("odd.xlsx");
  Writer w;
  CXWSheet sheet{};
  SetText(sheet.name, u"Odd");
  // 300 units, cut to 255 on the way out; the lone ampersand at the end goes with the cut.
  SetText(sheet.pageHeader, std::u16string(299, u'h') + u"&");
  SetText(sheet.pageFooter, u"&C\u00e9\u00e9\u00e9");
  CXWRow* row = AddRow(sheet, 0.0);  // a zero height must not hide the row
  const char16_t odd[] = {u'a', 0x0001, u'b', 0xD800, u'c', 0};
  Append(row->cells, NewTextCell(0, 0, odd));
  ASSERT_EQ(w.Write(sheet), XW_OK);
  ASSERT_EQ(w.writer.saveDocument(path.c_str()), XW_OK);

  const std::string xml = Part(path, "xl/worksheets/sheet1.xml");
  const std::size_t start = xml.find("<oddHeader>");
  ASSERT_NE(start, std::string::npos);
  const std::size_t end = xml.find("</oddHeader>");
  // 11 is the length of the opening oddHeader tag, so the difference is the header's text alone.
  EXPECT_EQ(end - start - 11, 255u);
  EXPECT_EQ(CountOf(xml, "hidden"), 0u);
  ExpectPythonCheck("odd", path);
}

// Runs in one font read as one text: written as a plain string in that
// font; neighbouring runs of one font inside a rich string are joined.
TEST(SheetwrightWorkbook, RunsInOneFontBecomeOneText) {
  TestFolder folder;
  const std::string path = folder.File("runs.xlsx");
  Writer w;
  CXWSheet sheet{};
  SetText(sheet.name, u"Runs");
  CXWRow* row = AddRow(sheet, 15.0);
  auto cellOf = [&](int column, std::initializer_list<std::pair<const char16_t*, bool>> runs, bool cellFont) {
    CXWCell* cell = NewCell(0, column);
    cell->content = XW_CONTENT_TEXT;
    if (cellFont) {
      SetText(cell->font.name, u"Arial");
      cell->font.size = 9.0;
    }
    for (const auto& [text, bold] : runs) {
      CXWCellText* run = NewText(text);
      SetText(run->font.name, u"Arial");
      run->font.size = 9.0;
      run->font.bold = bold ? 1 : 0;
      Append(cell->texts, run);
    }
    Append(row->cells, cell);
  };
  cellOf(0, {{u"one", false}, {u" ", false}, {u"font", false}}, true);
  cellOf(1, {{u"all", true}, {u" bold", true}}, true);          // unlike the cell's own font
  cellOf(2, {{u"plain", false}, {u" and", false}, {u" bold", true}}, true);
  ASSERT_EQ(w.Write(sheet), XW_OK);
  ASSERT_EQ(w.writer.saveDocument(path.c_str()), XW_OK);

  const std::string strings = Part(path, "xl/sharedStrings.xml");
  EXPECT_NE(strings.find("<si><t>one font</t></si>"), std::string::npos) << strings;
  EXPECT_NE(strings.find("<si><t>all bold</t></si>"), std::string::npos) << strings;
  EXPECT_NE(strings.find("<t>plain and</t>"), std::string::npos) << strings;
  // The two runs of the third cell, "plain and" and " bold", make up the count; the first two
  // cells must add none.
  EXPECT_EQ(CountOf(strings, "<r>"), 2u) << strings;
  ExpectPythonCheck("runs", path);
}

// A run whose text cleans to nothing is no run: its neighbours in one font
// meet and are written as one plain text.
TEST(SheetwrightWorkbook, RunsThatCleanToNothingAreDropped) {
  TestFolder folder;
  const std::string path = folder.File("dropped.xlsx");
  Writer w;
  CXWSheet sheet{};
  SetText(sheet.name, u"Dropped");
  CXWRow* row = AddRow(sheet, 15.0);
  CXWCell* cell = NewCell(0, 0);
  cell->content = XW_CONTENT_TEXT;
  // The middle run holds control characters alone and has another font. If it stayed as an empty
  // run, it would keep the two bold runs apart as a rich text.
  const std::pair<const char16_t*, bool> runs[] = {{u"left", true}, {u"\x01\x02", false}, {u" right", true}};
  for (const auto& [text, bold] : runs) {
    CXWCellText* run = NewText(text);
    SetText(run->font.name, bold ? u"Arial" : u"Courier New");
    run->font.bold = bold ? 1 : 0;
    Append(cell->texts, run);
  }
  Append(row->cells, cell);
  ASSERT_EQ(w.Write(sheet), XW_OK);
  ASSERT_EQ(w.writer.saveDocument(path.c_str()), XW_OK);

  const std::string strings = Part(path, "xl/sharedStrings.xml");
  EXPECT_NE(strings.find("<si><t>left right</t></si>"), std::string::npos) << strings;
  EXPECT_EQ(CountOf(strings, "<r>"), 0u) << strings;
  EXPECT_EQ(Part(path, "xl/styles.xml").find("Courier New"), std::string::npos);
}

// A text ends at its first 0 unit, wherever in the field that falls; what
// follows it is not read.
TEST(SheetwrightWorkbook, TextsEndAtTheirFirstZeroUnit) {
  TestFolder folder;
  const std::string path = folder.File("zero.xlsx");
  Writer w;
  CXWSheet sheet{};
  SetText(sheet.name, u"Zero");
  CXWRow* row = AddRow(sheet, 15.0);
  const std::u16string letters = u"abcdefghij";
  // A cut at 3 gives "abc", a 0 and "efghij", and just "abc" may come out. Moving the 0 through
  // positions 1 to 9 catches a search that takes several units at a step and misjudges where in
  // the step it lies.
  for (std::size_t cut = 1; cut < letters.size(); ++cut) {
    std::u16string text = letters;
    text[cut] = u'\0';
    Append(row->cells, NewTextCell(0, static_cast<int>(cut), text));
  }
  ASSERT_EQ(w.Write(sheet), XW_OK);
  ASSERT_EQ(w.writer.saveDocument(path.c_str()), XW_OK);

  const std::string strings = Part(path, "xl/sharedStrings.xml");
  for (std::size_t cut = 1; cut < letters.size(); ++cut) {
    EXPECT_NE(strings.find("<si><t>" + std::string("abcdefghij", cut) + "</t></si>"), std::string::npos) << cut;
  }
  EXPECT_EQ(CountOf(strings, "<si>"), letters.size() - 1) << strings;
}

TEST(SheetwrightWorkbook, EmptyTextSlotsAreSkipped) {
  // Null slots before and between the runs: the first filled slot carries
  // the number, the "@" mark and the first run.
  TestFolder folder;
  const std::string path = folder.File("slots.xlsx");
  Writer w;
  CXWSheet sheet{};
  SetText(sheet.name, u"Slots");
  CXWRow* row = AddRow(sheet, 15.0);
  AddRow(sheet, 15.0);  // a row without cells
  Append<CXWCell>(row->cells, nullptr);
  CXWCell* text = NewCell(0, 0);
  text->content = XW_CONTENT_TEXT;
  Append<CXWCellText>(text->texts, nullptr);
  CXWCellText* first = NewText(u"007");
  SetText(first->secondText, u"@");
  Append(text->texts, first);
  Append<CXWCellText>(text->texts, nullptr);
  Append(text->texts, NewText(u" bond"));
  Append(row->cells, text);
  CXWCell* number = NewCell(0, 1);
  number->content = XW_CONTENT_INTEGER;
  Append<CXWCellText>(number->texts, nullptr);
  CXWCellText* value = NewText(u"0.000");
  value->intValue = 42;
  Append(number->texts, value);
  Append(row->cells, number);
  ASSERT_EQ(w.Write(sheet), XW_OK);
  ASSERT_EQ(w.writer.saveDocument(path.c_str()), XW_OK);

  // Neither run names a font, so the two are in one font and are joined: "007" and " bond" meet
  // across the null slot.
  EXPECT_NE(Part(path, "xl/sharedStrings.xml").find("<t>007 bond</t>"), std::string::npos);
  const std::string cells = Part(path, "xl/worksheets/sheet1.xml");
  EXPECT_NE(cells.find("<v>42</v>"), std::string::npos) << cells;
  const std::string styles = Part(path, "xl/styles.xml");
  EXPECT_NE(styles.find("formatCode=\"@\""), std::string::npos) << styles;
  EXPECT_NE(styles.find("formatCode=\"0.000\""), std::string::npos) << styles;
}

TEST(SheetwrightWorkbook, CellsOutOfOrderKeepTheirFirstContent) {
  TestFolder folder;
  const std::string path = folder.File("order.xlsx");
  Writer w;
  CXWSheet sheet{};
  SetText(sheet.name, u"Order");
  CXWRow* row = AddRow(sheet, 15.0);
  // Columns come as B, D, A, then B and D again, C, and A again. Whichever text reaches a position
  // first stays, even when cells of other columns came between.
  const std::pair<int, const char16_t*> cells[] = {
      {1, u"b"}, {3, u"d"}, {0, u"a"}, {1, u"b again"}, {3, u"d again"}, {2, u"c"}, {0, u"a again"}};
  for (const auto& [column, text] : cells) Append(row->cells, NewTextCell(0, column, text));
  // A range over a cell that came out of order is no merge.
  CXWRow* second = AddRow(sheet, 15.0);
  Append(second->cells, NewTextCell(1, 3, u"e"));
  Append(second->cells, NewTextCell(1, 1, u"f"));
  CXWCell* wide = NewTextCell(1, 0, u"g");
  // A2:C2 would take in B2, which "f" already holds. The cell is written without its span, so the
  // row keeps three single cells: with the four of the first row that makes the 7 below.
  wide->columnSpan = 2;
  Append(second->cells, wide);
  ASSERT_EQ(w.Write(sheet), XW_OK);
  ASSERT_EQ(w.writer.saveDocument(path.c_str()), XW_OK);

  const std::string strings = Part(path, "xl/sharedStrings.xml");
  EXPECT_EQ(strings.find("again"), std::string::npos) << strings;
  const std::string xml = Part(path, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(CountOf(xml, "<c "), 7u);
  EXPECT_EQ(CountOf(xml, "<mergeCell "), 0u) << xml;
}

TEST(SheetwrightWorkbook, MergesKeepTheFirstRangeAndCellsTheirFirstContent) {
  TestFolder folder;
  const std::string path = folder.File("merges.xlsx");
  Writer w;
  CXWSheet sheet{};
  SetText(sheet.name, u"Merges");
  CXWRow* row = AddRow(sheet, 15.0);
  CXWCell* wide = NewTextCell(0, 0, u"first range");
  wide->columnSpan = 2;
  Append(row->cells, wide);
  CXWCell* overlapping = NewTextCell(0, 2, u"overlaps");
  overlapping->rowSpan = 1;
  overlapping->columnSpan = 1;
  Append(row->cells, overlapping);  // its first cell lies in the first range: dropped
  CXWCell* again = NewTextCell(0, 0, u"second write");
  Append(row->cells, again);
  // From column -3 over 20,000 more columns: the part on the sheet is A2:XFD2, XFD being the last
  // of Excel's 16,384 columns.
  CXWCell* clipped = NewTextCell(1, -3, u"clipped");
  clipped->columnSpan = 20000;
  // This cell lies in the sheet's second row but hangs in the record of the first: a cell's own
  // firstRow places it, not the row that holds it.
  Append(row->cells, clipped);
  CXWCell* beside = NewTextCell(2, 5, u"beside");
  beside->rowSpan = -2;
  Append(row->cells, beside);
  ASSERT_EQ(w.Write(sheet), XW_OK);
  ASSERT_EQ(w.writer.saveDocument(path.c_str()), XW_OK);

  const std::string xml = Part(path, "xl/worksheets/sheet1.xml");
  EXPECT_NE(xml.find("<mergeCell ref=\"A1:C1\"/>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<mergeCell ref=\"A2:XFD2\"/>"), std::string::npos);
  EXPECT_EQ(CountOf(xml, "<mergeCell "), 2u);
  const std::string strings = Part(path, "xl/sharedStrings.xml");
  EXPECT_EQ(strings.find("second write"), std::string::npos);
  EXPECT_EQ(strings.find("overlaps"), std::string::npos);
  ExpectPythonCheck("merges", path);
}

// Cells in row order: ranges that ended above the current row are let go,
// and the ones still open keep refusing what lands in them.
TEST(SheetwrightWorkbook, RangesStillOpenRefuseCellsAfterEarlierRangesEnd) {
  TestFolder folder;
  const std::string path = folder.File("open-ranges.xlsx");
  Writer w;
  CXWSheet sheet{};
  SetText(sheet.name, u"Ranges");
  constexpr int kRows = 40;
  for (int r = 0; r < kRows; ++r) {
    CXWRow* row = AddRow(sheet, 12.0);
    if (r % 2 == 0) {  // C(r+1):C(r+2), two rows each
      CXWCell* pair = NewTextCell(r, 2, u"pair");
      pair->rowSpan = 1;
      Append(row->cells, pair);
    } else {
      Append(row->cells, NewTextCell(r, 2, u"inside a pair"));
    }
    if (r == 10) {  // A11:A40, open while the pairs above it end
      CXWCell* tall = NewTextCell(r, 0, u"tall");
      // 29 rows beyond the first: index 10 to 39, which is A11:A40.
      tall->rowSpan = kRows - 11;
      Append(row->cells, tall);
    }
    if (r > 10) Append(row->cells, NewTextCell(r, 0, u"inside tall"));
    Append(row->cells, NewTextCell(r, 1, u"free"));
  }
  ASSERT_EQ(w.Write(sheet), XW_OK);
  ASSERT_EQ(w.writer.saveDocument(path.c_str()), XW_OK);

  const std::string xml = Part(path, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(CountOf(xml, "<mergeCell "), static_cast<std::size_t>(kRows / 2 + 1));
  EXPECT_NE(xml.find("<mergeCell ref=\"A11:A40\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<mergeCell ref=\"C39:C40\"/>"), std::string::npos);
  const std::string strings = Part(path, "xl/sharedStrings.xml");
  EXPECT_EQ(strings.find("inside"), std::string::npos) << strings;
  // A column of free cells, a pair's two cells per two rows, the tall range's 30.
  EXPECT_EQ(CountOf(xml, "<c "), static_cast<std::size_t>(kRows + kRows + (kRows - 10)));
}

TEST(SheetwrightWorkbook, TextBoxesAndPicturesGoIntoTheDrawingPart) {
  TestFolder folder;
  const std::string path = folder.File("drawing.xlsx");
  const std::string png = folder.File("picture.png");
  const std::string emf = folder.File("picture.emf");
  // The pictures must be on disk before the sheet is written, for a missing one makes
  // writeExcelSheet fail with XW_IO.
  WriteWholeFile(png, TinyPng());
  WriteWholeFile(emf, TinyEmf());

  Writer w;
  CXWSheet sheet{};
  SetText(sheet.name, u"Drawn");
  AddColumn(sheet, 60.0);
  Append(AddRow(sheet, 20.0)->cells, NewTextCell(0, 0, u"cell text"));

  auto* box = new CXWDrawing();
  box->kind = XW_DRAWING_TEXT_BOX;
  box->textBox.layout[0] = 1;
  box->textBox.layout[1] = 3;
  // Positions are in points and come out in EMU, 12,700 to a point: left 100 gives x 1270000, top
  // 40 gives y 508000.
  box->left = 100.0;
  box->top = 40.0;
  box->right = 160.0;
  box->bottom = 200.0;
  // DrawingML counts line spacing in hundredths of a point, so 14.0 comes out as 1400.
  box->textBox.lineSpacing = 14.0;
  for (const char16_t* text : {u"縦書き一", u"second line", u"third & last"}) {
    CXWCellText* record = NewText(text);
    SetText(record->font.name, u"IPAGothic");
    record->font.size = 10.0;
    Append(box->textBox.texts, record);
  }
  Append(sheet.drawings, box);

  auto addPicture = [&](const std::string& file, int type, double left) {
    auto* picture = new CXWDrawing();
    picture->pictureType = type;
    // Each char becomes one unit, which holds for an ASCII path; a TMPDIR with other characters
    // would garble the name.
    const std::u16string name(file.begin(), file.end());
    SetText(picture->fileName, name);
    picture->left = left;
    picture->top = 220.0;
    picture->right = left + 40.0;
    picture->bottom = 260.0;
    Append(sheet.drawings, picture);
  };
  addPicture(png, 1, 20.0);
  addPicture(emf, 0, 120.0);
  Append<CXWDrawing>(sheet.drawings, nullptr);
  ASSERT_EQ(w.Write(sheet), XW_OK);

  CXWSheet plain{};
  SetText(plain.name, u"Plain");
  auto* secondBox = new CXWDrawing();
  secondBox->kind = XW_DRAWING_TEXT_BOX;
  secondBox->textBox.right = 50.0;  // never placed: its own rectangle is used
  secondBox->textBox.bottom = 80.0;
  Append(secondBox->textBox.texts, NewText(u"alone"));
  Append(plain.drawings, secondBox);
  ASSERT_EQ(w.Write(plain), XW_OK);
  ASSERT_EQ(w.writer.saveDocument(path.c_str()), XW_OK);

  // The picture drawing libxlsxwriter made holds the text box and the EMF too.
  const std::string drawing = Part(path, "xl/drawings/drawing1.xml");
  EXPECT_EQ(CountOf(drawing, "<xdr:sp "), 1u);
  EXPECT_EQ(CountOf(drawing, "<xdr:pic>"), 2u);
  EXPECT_NE(drawing.find("vert=\"eaVert\""), std::string::npos);
  EXPECT_NE(drawing.find("<a:spcPts val=\"1400\"/>"), std::string::npos);
  EXPECT_NE(drawing.find("third &amp; last"), std::string::npos);
  EXPECT_NE(drawing.find("<xdr:pos x=\"1270000\" y=\"508000\"/>"), std::string::npos);
  const std::string rels = Part(path, "xl/drawings/_rels/drawing1.xml.rels");
  EXPECT_NE(rels.find(".emf\""), std::string::npos);
  EXPECT_NE(rels.find(".png\""), std::string::npos);
  EXPECT_NE(Part(path, "[Content_Types].xml").find("image/x-emf"), std::string::npos);
  EXPECT_EQ(Part(path, "xl/media/image2.emf"), TinyEmf());

  // The second sheet had no drawing: one was made and linked.
  const std::string second = Part(path, "xl/drawings/drawing2.xml");
  // A sheet reaches its drawing through two links, the drawing element in the sheet and the
  // relationship it names, so both are checked besides the part itself.
  EXPECT_NE(second.find(">alone</a:t>"), std::string::npos);
  EXPECT_NE(Part(path, "xl/worksheets/sheet2.xml").find("<drawing "), std::string::npos);
  EXPECT_NE(Part(path, "xl/worksheets/_rels/sheet2.xml.rels").find("../drawings/drawing2.xml"), std::string::npos);
  ExpectPythonCheck("drawing", path);
}

TEST(SheetwrightWorkbook, LooksAndLimitsReachTheParts) {
  TestFolder folder;
  const std::string path = folder.File("looks.xlsx");
  Writer w;
  // The codes further down follow this order and must stay in step with it. The last value, 7, is
  // written with code 9, the one A4 gets.
  const int papers[] = {XW_PAPER_A5, XW_PAPER_B5, XW_PAPER_A4, XW_PAPER_B4, XW_PAPER_A3, 7};
  for (int paper : papers) {
    CXWSheet sheet{};
    sheet.paperSize = paper;
    if (paper == XW_PAPER_A5) {
      AddColumn(sheet, 2000.0);  // beyond Excel's 255 characters
      CXWRow* row = AddRow(sheet, 15.0);
      CXWCell* notANumber = NewCell(0, 0);
      notANumber->content = XW_CONTENT_REAL;
      CXWCellText* value = NewText(u"0.000");
      value->realFlag = 1;
      // A number cell cannot carry a NaN in the file, so it must be written with no value and keep
      // its look.
      value->realValue = std::numeric_limits<double>::quiet_NaN();
      Append(notANumber->texts, value);
      notANumber->fillFlag = 1;  // black
      Append(row->cells, notANumber);
      CXWCell* crossed = NewCell(0, 1);
      // The file format keeps one line style for both diagonals of a cell, so widths 0.2 and 3.0
      // cannot both be kept: the hairline of the down one is expected, with both directions
      // switched on.
      crossed->lines[XW_LINE_DIAGONAL_DOWN] = Line(0.2);
      crossed->lines[XW_LINE_DIAGONAL_UP] = Line(3.0);
      crossed->lines[XW_LINE_LEFT] = Line(3.0);
      Append(row->cells, crossed);
      CXWCell* noTexts = NewCell(0, 2);
      // A number cell without a text record has nowhere to take its number from; it must be
      // written without a value.
      noTexts->content = XW_CONTENT_INTEGER;
      Append(row->cells, noTexts);
      SetText(sheet.pageHeader, u"&LLogo &G&RR&&G");
      for (int i = 1; i <= 1100; ++i) sheet.pageBreaks.push_back(i);
    }
    ASSERT_EQ(w.Write(sheet), XW_OK);
  }
  ASSERT_EQ(w.writer.saveDocument(path.c_str()), XW_OK);

  const char* codes[] = {"11", "13", "9", "12", "8", "9"};
  for (int i = 0; i < 6; ++i) {
    const std::string xml = Part(path, "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml");
    EXPECT_NE(xml.find(std::string("paperSize=\"") + codes[i] + "\""), std::string::npos) << i;
  }
  const std::string first = Part(path, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(first.find("nan"), std::string::npos);
  EXPECT_NE(first.find("<rowBreaks count=\"1023\""), std::string::npos);
  EXPECT_NE(first.find("width=\"255.7"), std::string::npos) << first.substr(0, 800);
  EXPECT_EQ(CountOf(first, "<v>"), 0u);  // no value in any cell
  const std::string styles = Part(path, "xl/styles.xml");
  EXPECT_NE(styles.find("<fgColor rgb=\"FF000000\"/>"), std::string::npos) << styles;
  EXPECT_NE(styles.find("diagonalUp=\"1\" diagonalDown=\"1\""), std::string::npos);
  EXPECT_NE(styles.find("<diagonal style=\"hair\">"), std::string::npos);
  EXPECT_NE(styles.find("<left style=\"thick\">"), std::string::npos);
  ExpectPythonCheck("loads", path);
}

TEST(SheetwrightWorkbook, RefusesMalformedRecordsAndCallsOutOfOrder) {
  // No document is opened on this one, so both calls must be refused whatever the record or the
  // path.
  IXWCppInterface fresh;
  CXWSheet empty{};
  EXPECT_EQ(fresh.writeExcelSheet(&empty), XW_NO_DOCUMENT);
  EXPECT_EQ(fresh.saveDocument("/tmp/never.xlsx"), XW_NO_DOCUMENT);

  Writer w;
  EXPECT_EQ(w.writer.writeExcelSheet(nullptr), XW_BAD_ARGUMENT);
  EXPECT_EQ(w.writer.setDocumentProperty(nullptr), XW_BAD_ARGUMENT);

  char16_t text[4] = {u'a', u'b', u'c', u'd'};  // no terminator: read within the pool only
  // The pool points into an array on the stack. Such records go to writeExcelSheet directly,
  // because Write would hand the array to FreeWriterSheet.
  CXWSheet unterminated{};
  unterminated.name.pool.begin = reinterpret_cast<unsigned char*>(text);
  unterminated.name.pool.end = reinterpret_cast<unsigned char*>(text + 4);
  unterminated.name.pool.limit = unterminated.name.pool.end;
  unterminated.name.value = text;
  EXPECT_EQ(w.writer.writeExcelSheet(&unterminated), XW_OK);

  CXWSheet reversed{};
  // The end lies before the beginning: taken as it stands, the used length would be negative.
  reversed.name.pool.begin = reinterpret_cast<unsigned char*>(text + 4);
  reversed.name.pool.end = reinterpret_cast<unsigned char*>(text);
  reversed.name.pool.limit = reversed.name.pool.end;
  reversed.name.value = text;
  EXPECT_EQ(w.writer.writeExcelSheet(&reversed), XW_BAD_ARGUMENT);

  CXWSheet outside{};
  outside.name.pool.begin = reinterpret_cast<unsigned char*>(text);
  outside.name.pool.end = reinterpret_cast<unsigned char*>(text + 2);
  outside.name.pool.limit = reinterpret_cast<unsigned char*>(text + 4);
  // value is inside the reserved part but past end, where the used units stop. Being within limit
  // is not enough.
  outside.name.value = text + 3;
  EXPECT_EQ(w.writer.writeExcelSheet(&outside), XW_BAD_ARGUMENT);

  CXWSheet tooManyRows{};
  // One slot more than the 1,048,576 rows a sheet can have. No row is put in: the count alone must
  // be refused.
  ASSERT_NE(AllocateSlots<CXWRow>(tooManyRows.rows, 1048577), nullptr);
  EXPECT_EQ(w.Write(tooManyRows), XW_BAD_ARGUMENT);

  CXWSheet missingPicture{};
  auto* picture = new CXWDrawing();
  SetText(picture->fileName, u"/nonexistent/picture.png");
  Append(missingPicture.drawings, picture);
  EXPECT_EQ(w.Write(missingPicture), XW_IO);

  TestFolder folder;
  const std::string path = folder.File("after.xlsx");
  ASSERT_EQ(w.writer.saveDocument(path.c_str()), XW_OK);
  // Just the sheet that was accepted is in the file, so the refused ones left none behind. Its
  // name is the four units of the array, read up to the end of the pool.
  EXPECT_EQ(SheetNames(path), (std::vector<std::string>{"abcd"}));
}

}  // namespace

namespace {

bool FolderIsEmpty(const std::string& folder) {
  return std::filesystem::is_empty(std::filesystem::path(folder));
}

// Rows first..last of two number cells each.
void AddNumberRows(CXWSheet& part, int first, int last) {
  // r and c are places on the sheet: a part may begin at any row, while its slots count from 0.
  // Columns C and D are used, so A and B stay free for the merges.
  for (int r = first; r <= last; ++r) {
    CXWRow* row = AddRow(part, 12.0);
    for (int c = 2; c < 4; ++c) {
      CXWCell* cell = NewCell(r, c);
      cell->content = XW_CONTENT_REAL;
      CXWCellText* text = NewText(u"0.00");
      text->realFlag = 1;
      // Row and column can be read back from the value: row 3499, column 2 gives 3499.2.
      text->realValue = r + c / 10.0;
      Append(cell->texts, text);
      Append(row->cells, cell);
    }
  }
}

}  // namespace

// A sheet of many cells handed over in row parts is written with
// libxlsxwriter's constant memory: rows in order, a merge over rows whose
// neighbours in its first row come after it, one that spans two parts, and
// a cell that comes after a later row's.
TEST(SheetwrightWorkbook, ALargeSheetWrittenInRowPartsKeepsCellsMergesAndHeights) {
  TestFolder folder;
  const std::string path = folder.File("streamed.xlsx");
  Writer w;
  constexpr int kRows = 10500;  // 21,000 number cells: streamed
  CXWSheet first{};
  // This part does not go through Write, and writeExcelSheetRows frees nothing, so the guard
  // releases the rows even when an ASSERT leaves the test early.
  SheetGuard firstGuard(first);
  AddNumberRows(first, 0, kRows / 2 - 1);
  CXWRow* row1 = first.rows.Slots<CXWRow>()[1];
  CXWCell* tall = NewTextCell(1, 0, u"tall");
  tall->rowSpan = 2;
  tall->columnSpan = 1;
  // Column A is appended after C and D, so the cells of this row do not come in column order.
  Append(row1->cells, tall);
  Append(row1->cells, NewTextCell(1, 4, u"right of tall"));
  first.rows.Slots<CXWRow>()[5]->height = 33.0;
  CXWCell* across = NewTextCell(kRows / 2 - 1, 0, u"across parts");
  // Starts in the last row of this part, index 5249, and reaches two rows into the next one:
  // A5250:A5252.
  across->rowSpan = 2;
  Append(first.rows.Slots<CXWRow>()[kRows / 2 - 1]->cells, across);
  ASSERT_EQ(w.writer.writeExcelSheetRows(&first), XW_OK);

  CXWSheet rest{};
  SetText(rest.name, u"Long");
  AddColumn(rest, 80.0);
  AddNumberRows(rest, kRows / 2, kRows - 1);
  // Slot 10 is row index 5260. The first cell belongs two rows further down and the second to the
  // row itself, so a later row's cell comes before an earlier one's, an order that constant memory
  // cannot write as it stands.
  Append(rest.rows.Slots<CXWRow>()[10]->cells, NewTextCell(kRows / 2 + 12, 5, u"row below"));
  Append(rest.rows.Slots<CXWRow>()[10]->cells, NewTextCell(kRows / 2 + 10, 5, u"row above"));
  ASSERT_EQ(w.Write(rest), XW_OK);
  ASSERT_EQ(w.writer.saveDocument(path.c_str()), XW_OK);

  EXPECT_EQ(SheetNames(path), std::vector<std::string>{"Long"});
  const std::string xml = Part(path, "xl/worksheets/sheet1.xml");
  EXPECT_NE(xml.find("<mergeCell ref=\"A2:B4\"/>"), std::string::npos);
  const std::string across_ref = "<mergeCell ref=\"A" + std::to_string(kRows / 2) + ":A" +
                                 std::to_string(kRows / 2 + 2) + "\"/>";
  EXPECT_NE(xml.find(across_ref), std::string::npos) << across_ref;
  // Texts are looked for in the sheet itself: in the streamed mode they stand inline, not in the
  // shared strings.
  for (const char* text : {">tall<", ">right of tall<", ">across parts<", ">row below<", ">row above<"}) {
    EXPECT_NE(xml.find(text), std::string::npos) << text;
  }
  EXPECT_NE(xml.find("<row r=\"6\" ht=\"33\" customHeight=\"1\">"), std::string::npos) << xml.substr(0, 3000);
  // Two numbers a row, three texts, and the merges' cells (2 x 3 and 3).
  EXPECT_EQ(CountOf(xml, "<v>"), static_cast<std::size_t>(2 * kRows));
  EXPECT_EQ(CountOf(xml, "<c "), static_cast<std::size_t>(2 * kRows + 3 + 6 + 3));
  EXPECT_NE(xml.find("<row r=\"" + std::to_string(kRows) + "\""), std::string::npos);
}

// Many sheets large enough to be streamed: the first ones get larger buffers
// for their scratch files, the rest keep stdio's; every sheet keeps its own
// rows, none another's.
TEST(SheetwrightWorkbook, ManyStreamedSheetsKeepTheirOwnRows) {
  TestFolder folder;
  const std::string path = folder.File("sheets.xlsx");
  Writer w;
  // 18 sheets of 1,400 cells: 25,200 cells, enough for the streamed mode
  // (at least 20,000, and 96 bytes a cell outweighing 128 KiB a sheet).
  constexpr int kSheets = 18;
  // 25,200 cells at 96 bytes are 2,419,200, a little above 18 times 128 KiB, 2,359,296. With 680
  // rows the product would be 2,350,080, too little by the rule above, so mind both numbers when
  // changing this.
  constexpr int kRows = 700;
  for (int s = 0; s < kSheets; ++s) {
    CXWSheet sheet{};
    SetText(sheet.name, u"S" + std::u16string(1, static_cast<char16_t>(u'A' + s)));
    for (int r = 0; r < kRows; ++r) {
      CXWRow* row = AddRow(sheet, 12.0);
      for (int c = 0; c < 2; ++c) {
        CXWCell* cell = NewCell(r, c);
        cell->content = XW_CONTENT_INTEGER;
        CXWCellText* text = NewText(u"0");
        // One number for each cell of the workbook: s 3, row 10, column 1 gives 300101. The part
        // below the sheet's 100000 stays under 7,000, so no two sheets share a value.
        text->intValue = s * 100000 + r * 10 + c;
        Append(cell->texts, text);
        Append(row->cells, cell);
      }
    }
    ASSERT_EQ(w.Write(sheet), XW_OK) << s;
  }
  ASSERT_EQ(w.writer.saveDocument(path.c_str()), XW_OK);
  for (int s = 0; s < kSheets; ++s) {
    const std::string xml = Part(path, "xl/worksheets/sheet" + std::to_string(s + 1) + ".xml");
    EXPECT_EQ(CountOf(xml, "<v>"), static_cast<std::size_t>(2 * kRows)) << s;
    for (int value : {s * 100000 + 1, s * 100000 + (kRows - 1) * 10 + 1}) {
      EXPECT_NE(xml.find("<v>" + std::to_string(value) + "</v>"), std::string::npos) << s << " " << value;
    }
    // A value from the next sheet's row 1 must not turn up here; the last sheet takes the first as
    // its next.
    EXPECT_EQ(xml.find("<v>" + std::to_string((s + 1) % kSheets * 100000 + 11) + "</v>"), std::string::npos) << s;
  }
  ExpectPythonCheck("loads", path);
}

// The cells of a sheet lie in a scratch file until the save: a second save
// reads them back whole, and the file is gone with the document.
TEST(SheetwrightWorkbook, SpooledCellsServeEverySaveAndLeaveNoFile) {
  TestFolder folder;
  TestFolder scratch;
  TmpdirOverride tmpdir(scratch.Path());
  const std::string one = folder.File("one.xlsx");
  const std::string two = folder.File("two.xlsx");
  {
    Writer w;
    CXWSheet sheet{};
    SetText(sheet.name, u"First");
    AddNumberRows(sheet, 0, 99);
    ASSERT_EQ(w.Write(sheet), XW_OK);
    ASSERT_EQ(w.writer.saveDocument(one.c_str()), XW_OK);
    EXPECT_TRUE(FolderIsEmpty(scratch.Path()));  // the spool has no name
    CXWSheet second{};
    SetText(second.name, u"Second");
    AddNumberRows(second, 0, 9);
    ASSERT_EQ(w.Write(second), XW_OK);
    ASSERT_EQ(w.writer.saveFinalDocument(two.c_str()), XW_OK);
    EXPECT_TRUE(FolderIsEmpty(scratch.Path()));
  }
  // The first sheet went into both saves; equal parts show that the first save used none of its
  // cells up.
  EXPECT_EQ(Part(one, "xl/worksheets/sheet1.xml"), Part(two, "xl/worksheets/sheet1.xml"));
  EXPECT_EQ(CountOf(Part(two, "xl/worksheets/sheet1.xml"), "<v>"), 200u);
  EXPECT_EQ(CountOf(Part(two, "xl/worksheets/sheet2.xml"), "<v>"), 20u);
}

// A workbook's first cells are kept in memory, the rest spooled, and the
// switch may fall inside a sheet handed over in row parts: every sheet keeps
// its cells in the order they came (the first at a position stays), on every
// save.
TEST(SheetwrightWorkbook, CellsKeptInMemoryAndSpooledKeepTheirOrder) {
  TestFolder folder;
  const std::string one = folder.File("one.xlsx");
  const std::string two = folder.File("two.xlsx");
  Writer w;
  CXWSheet before{};
  SetText(before.name, u"Before");
  AddNumberRows(before, 0, 49);
  ASSERT_EQ(w.Write(before), XW_OK);
  // Three parts of 7,000 cells: the first kept, the second past the limit.
  constexpr int kPartRows = 3500;
  for (int part = 0; part < 3; ++part) {
    CXWSheet rows{};
    SheetGuard guard(rows);
    AddNumberRows(rows, part * kPartRows, (part + 1) * kPartRows - 1);
    // The same position, E1, comes with each part, though the second and third parts hold later
    // rows. Its first text has to win also when the others arrive in a later call.
    Append(rows.rows.Slots<CXWRow>()[0]->cells, NewTextCell(0, 4, part == 0 ? u"first" : u"later"));
    ASSERT_EQ(w.writer.writeExcelSheetRows(&rows), XW_OK) << part;
  }
  CXWSheet parts{};
  SetText(parts.name, u"Parts");
  // No rows here: the record ends the sheet begun by the three calls before it and gives it a
  // name.
  ASSERT_EQ(w.Write(parts), XW_OK);
  CXWSheet after{};
  SetText(after.name, u"After");
  AddNumberRows(after, 0, 9);
  ASSERT_EQ(w.Write(after), XW_OK);
  ASSERT_EQ(w.writer.saveDocument(one.c_str()), XW_OK);
  ASSERT_EQ(w.writer.saveFinalDocument(two.c_str()), XW_OK);

  // 21,130 cells: streamed, the texts inline.
  EXPECT_EQ(SheetNames(two), (std::vector<std::string>{"Before", "Parts", "After"}));
  const std::string xml = Part(two, "xl/worksheets/sheet2.xml");
  EXPECT_NE(xml.find(">first<"), std::string::npos);
  EXPECT_EQ(xml.find(">later<"), std::string::npos);
  EXPECT_EQ(CountOf(xml, "<v>"), static_cast<std::size_t>(2 * 3 * kPartRows));
  // The first and last row of the first part, the first of the second and the last of the third:
  // the places where cells would be lost if a seam went wrong.
  for (int row : {0, kPartRows - 1, kPartRows, 3 * kPartRows - 1}) {
    const std::string value = "<v>" + std::to_string(row) + ".2</v>";
    EXPECT_NE(xml.find(value), std::string::npos) << value;
  }
  EXPECT_EQ(CountOf(Part(two, "xl/worksheets/sheet1.xml"), "<v>"), 100u);
  EXPECT_EQ(CountOf(Part(two, "xl/worksheets/sheet3.xml"), "<v>"), 20u);
  for (const char* part : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/worksheets/sheet3.xml"}) {
    EXPECT_EQ(Part(one, part), Part(two, part)) << part;
  }
}

// Texts and records owned one by one, or placed in the sheet's store.
struct SheetFiller {
  CXWSheet& sheet;
  // Chooses the owner: FreeWriterSheet frees records made with new one by one, and placed ones go
  // with the sheet's store. Both ways end in that one call, so a filled sheet is freed alike.
  bool placed;

  void Text(CXWField& field, std::u16string_view text, bool repeated = false) {
    if (!placed) return SetText(field, text);
    // repeated matters in the store alone: SetSharedText gives equal texts one copy, so "Arial" is
    // kept once for the sheet. An owned field gets a copy of its own.
    const bool done = repeated ? sheet.store.SetSharedText(field, text.data(), text.size())
                               : sheet.store.SetText(field, text.data(), text.size());
    if (!done) throw std::bad_alloc();
  }
  template <typename Record>
  Record* New() {
    return placed ? sheet.store.New<Record>() : new Record();
  }
  template <typename Record>
  Record** Array(CXWField& field, std::size_t count) {
    return placed ? sheet.store.Slots<Record>(field, count) : Slots<Record>(field, count);
  }
  CXWCellText* Run(std::u16string_view text, bool bold, std::u16string_view mark = u"") {
    auto* run = New<CXWCellText>();
    Text(run->value, text);
    Text(run->secondText, mark, true);
    Text(run->font.name, u"Arial", true);
    run->font.bold = bold ? 1 : 0;
    return run;
  }

  // A rich text over two runs and a number, then a number, a plain text
  // and a filled blank: the cells of one row after the other's change kind.
  void Fill(int firstRow, int rows) {
    CXWRow** slots = Array<CXWRow>(sheet.rows, static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
      CXWRow* row = slots[r] = New<CXWRow>();
      row->height = 15.0;
      // The kind of each cell follows the row on the sheet, not the slot. Row 4 comes out alike
      // whether it is the fifth of a whole sheet or the first of a part.
      const int at = firstRow + r;
      CXWCell** cells = Array<CXWCell>(row->cells, 3);
      for (int c = 0; c < 3; ++c) {
        CXWCell* cell = cells[c] = New<CXWCell>();
        cell->firstRow = at;
        cell->firstColumn = c;
        Text(cell->font.name, u"Arial", true);
      }
      const bool even = at % 2 == 0;
      CXWCell* text = cells[even ? 0 : 1];
      text->content = XW_CONTENT_TEXT;
      CXWCellText** runs = Array<CXWCellText>(text->texts, even ? 2 : 1);
      runs[0] = Run(even ? u"bold and" : u"plain", even, even ? u"@" : u"");
      if (even) runs[1] = Run(u" plain", false);
      CXWCell* number = cells[even ? 1 : 0];
      number->content = even ? XW_CONTENT_REAL : XW_CONTENT_INTEGER;
      CXWCellText* value = Array<CXWCellText>(number->texts, 1)[0] = New<CXWCellText>();
      Text(value->value, even ? u"0.00" : u"General");
      value->realFlag = even ? 1 : 0;
      // Both numbers are set in each record; content and realFlag decide which is written, so an
      // odd row must show 7.
      value->realValue = 1.25;
      value->intValue = 7;
      cells[2]->fillFlag = at % 3 == 0 ? 1 : 0;
      cells[2]->fillColor = Rgb(1, 1, 0);
    }
  }
};

// The same cells as owned records or placed in the store, written whole or
// in row parts (whose cells are read into the storage of the part's
// before): every workbook comes out the same.
TEST(SheetwrightWorkbook, PlacedRecordsAndRowPartsWriteAsOwnedRecordsWhole) {
  TestFolder folder;
  const auto write = [&](const std::string& name, bool placed, int parts) {
    const std::string path = folder.File(name);
    Writer w;
    constexpr int kRows = 6;
    // The parts before the last go through writeExcelSheetRows. With 3 parts that is rows 0-1 and
    // 2-3, and rows 4-5 come with the closing Write; with 1 part the loop does not run. kRows must
    // divide evenly by parts, or rows would be missed.
    for (int part = 0; part + 1 < parts; ++part) {
      CXWSheet rows{};
      SheetGuard guard(rows);
      SheetFiller{rows, placed}.Fill(part * kRows / parts, kRows / parts);
      EXPECT_EQ(w.writer.writeExcelSheetRows(&rows), XW_OK);
    }
    CXWSheet sheet{};
    SetText(sheet.name, u"Cells");
    const int first = (parts - 1) * kRows / parts;
    SheetFiller{sheet, placed}.Fill(first, kRows - first);
    EXPECT_EQ(w.Write(sheet), XW_OK);
    EXPECT_EQ(w.writer.saveDocument(path.c_str()), XW_OK);
    return path;
  };
  const std::string owned = write("owned.xlsx", false, 1);
  const std::string sheetXml = Part(owned, "xl/worksheets/sheet1.xml");
  // The owned workbook is the measure for the others, so it is looked at by itself first: a
  // mistake common to both ways of filling would otherwise pass.
  EXPECT_NE(sheetXml.find("<v>7</v>"), std::string::npos) << sheetXml;
  EXPECT_NE(Part(owned, "xl/styles.xml").find("formatCode=\"0.00\""), std::string::npos);
  for (const auto& [name, placed, parts] : {std::tuple{"placed.xlsx", true, 1}, std::tuple{"parts.xlsx", false, 3},
                                            std::tuple{"placed-parts.xlsx", true, 6}}) {
    const std::string path = write(name, placed, parts);
    for (const char* part : {"xl/worksheets/sheet1.xml", "xl/styles.xml", "xl/sharedStrings.xml"}) {
      EXPECT_EQ(Part(path, part), Part(owned, part)) << name << " " << part;
    }
  }
}

// Cells survive the spool's encoding as they were read.
TEST(SheetwrightCellSpool, CellsComeBackAsTheyWentAndDamageIsRefused) {
  sheetwright::CellModel cell;
  // Too large for 16 bits, so an encoding that narrows rows would show here.
  cell.firstRow = 70000;
  cell.lastRow = 70002;
  cell.firstColumn = 3;
  cell.lastColumn = 16383;
  cell.value = sheetwright::CellValue::Text;
  cell.runs = {{"bold", {"Arial", 11.5, 0x123456, true, false}}, {"plain", {"", 0.0, 0, false, true}}};
  cell.numberFormat = "@";
  cell.font = {"Courier", 9.0, 0xFF0000, false, false};
  cell.filled = true;
  cell.fillRgb = 0xABCDEF;
  cell.sides[2] = {sheetwright::BorderStyle::Thick, 0x00FF00};
  cell.diagonal = {sheetwright::BorderStyle::Hair, 0};
  cell.diagonalUp = true;
  cell.horizontalAlign = 5;
  cell.verticalAlign = 1;
  std::string bytes;
  sheetwright::EncodeCell(cell, bytes);
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  sheetwright::CellModel back;
  // DecodeCell moves the pointer past the cell it read, so the cells of a batch can be read one
  // after another; the next check wants it exactly at the end of the bytes.
  ASSERT_TRUE(sheetwright::DecodeCell(at, at + bytes.size(), back));
  EXPECT_EQ(at, reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size());
  std::string again;
  // Encoding the decoded cell again compares the fields the encoder writes without naming each.
  // One it left out would go unnoticed, so a field added to CellModel needs a check of its own
  // below.
  sheetwright::EncodeCell(back, again);
  EXPECT_EQ(again, bytes);
  // again is not emptied first: EncodeCell adds to the string it is given.
  sheetwright::EncodeCell(cell, again);  // a batch's cells follow one another
  EXPECT_EQ(again, bytes + bytes);
  EXPECT_EQ(back.runs.size(), 2u);
  EXPECT_EQ(back.runs[0].font.name, "Arial");
  EXPECT_EQ(back.lastColumn, 16383);
  // Every cut short of the whole is refused, never read past.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    // Set anew for each size because decoding may move it. back is not looked at after a refusal.
    const auto* from = reinterpret_cast<const unsigned char*>(bytes.data());
    EXPECT_FALSE(sheetwright::DecodeCell(from, from + size, back)) << size;
  }
}
