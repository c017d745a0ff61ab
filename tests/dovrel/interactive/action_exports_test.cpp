// Document and page actions through the two action exports, and the /Next
// trees of actions: loops, shared actions, deep direct nesting and long
// chains of distinct objects.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "navigation_test_util.h"

namespace {

using doctest::OpenedDoc;
using navtest::TextOf;

// Checks the actions that a document and its pages give through two exports, and how one action
// with its /Next tree is read into nested ActionTD values. ActionDocument supplies the file for
// the export tests, which begin the document, ask for a list and ask again to see whether the same
// pointer comes back. The other tests use ItemAction, which hangs object 20 on the only outline
// item of a new document and reads that item back. Those tests write an action as PDF text and
// compare the fields or the length of the resulting tree.
std::string ActionDocument() {
  testkit::PdfBuilder b;
  // WC and WP share one action object, and /Foo is not a trigger key. The keys are written in a
  // different order from the one the list must have. Page 1 has two actions, page 2 an /AA without
  // a page key, and page 3 nothing.
  navtest::AddThreePages(
      b, "/AA << /WC 40 0 R /DS << /S /JavaScript /JS (app.alert\\(1\\)) >> /Foo 1 /WP 40 0 R >>",
      {"/AA << /O << /S /URI /URI (http://x.test/) >> /C << /S /Named /N /NextPage >> >>", "/AA << /Foo 1 >>",
       ""});
  b.Object(40, "<< /S /JavaScript /JS 41 0 R >>");
  // Compressed, so the script can only match if the stream is decoded before it is handed out.
  b.Stream("<< >>", "var x = 1;", testkit::StreamOpts{.encoding = testkit::Flate, .num = 41});
  return b.Build();
}

// Every trigger key is read, in the order DP DS WC WP WS, whatever stands
// between them.
TEST(ActionExports, DocumentActionsByTheirKeys) {
  OpenedDoc doc(ActionDocument(), OPENOPT_NAVIGATION);
  ASSERT_EQ(doc.Begin(""), 0);
  const std::vector<PageActionTD>* list = Pdf_GetPDFFileOpenAction(doc.handle);
  ASSERT_NE(list, nullptr);
  // DS, WC and WP are present; DP and WS are absent and add no empty entries.
  ASSERT_EQ(list->size(), 3u);
  // Builds the text from pointer and length, so it does not rely on a terminating zero.
  auto script = [&](size_t i) {
    return std::string(reinterpret_cast<const char*>((*list)[i].action.script.data),
                       static_cast<size_t>((*list)[i].action.script.length));
  };
  EXPECT_EQ((*list)[0].key, "DS");
  EXPECT_EQ(script(0), "app.alert(1)");
  EXPECT_EQ((*list)[1].key, "WC");
  EXPECT_EQ((*list)[1].action.type, ACTION_JAVASCRIPT);
  EXPECT_EQ(script(1), "var x = 1;");
  EXPECT_EQ((*list)[2].key, "WP");
  // The second trigger that names object 40 gets the whole script too; sharing an action across
  // triggers is not treated as a repeat.
  EXPECT_EQ(script(2), "var x = 1;");
  EXPECT_EQ(Pdf_GetPDFFileOpenAction(doc.handle), list);  // read once
}

TEST(ActionExports, PageActionsReadOnce) {
  OpenedDoc doc(ActionDocument(), OPENOPT_NAVIGATION);
  ASSERT_EQ(doc.Begin(""), 0);
  // Pages are counted from 1 here; 0 is tested below as a page that does not exist.
  const std::vector<PageActionTD>* first = Pdf_GetSpecifyPageActions(doc.handle, 1);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->size(), 2u);
  EXPECT_EQ((*first)[0].key, "O");
  EXPECT_EQ((*first)[0].action.type, ACTION_URI);
  EXPECT_EQ(TextOf((*first)[0].action.text), "http://x.test/");
  EXPECT_EQ((*first)[1].key, "C");
  EXPECT_EQ((*first)[1].action.type, ACTION_NAMED);
  EXPECT_EQ(TextOf((*first)[1].action.text), "NextPage");
  // The same pointer shows that the list was kept rather than built again.
  EXPECT_EQ(Pdf_GetSpecifyPageActions(doc.handle, 1), first);

  // /AA without any of the page keys: an empty list once, then null.
  const std::vector<PageActionTD>* second = Pdf_GetSpecifyPageActions(doc.handle, 2);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->empty());
  EXPECT_EQ(Pdf_GetSpecifyPageActions(doc.handle, 2), nullptr);
  // No /A or /AA, or no such page: null every time.
  for (int page : {3, 3, 4, 0, -1}) EXPECT_EQ(Pdf_GetSpecifyPageActions(doc.handle, page), nullptr) << page;
}

TEST(ActionExports, NullHandleAndCatalogWithoutActions) {
  // A null handle gives null from both exports.
  EXPECT_EQ(Pdf_GetPDFFileOpenAction(nullptr), nullptr);
  EXPECT_EQ(Pdf_GetSpecifyPageActions(nullptr, 1), nullptr);
  testkit::PdfBuilder b;
  // With nothing added to the catalog there is no /AA to read, so null is the answer although the
  // document opened normally.
  navtest::AddThreePages(b, "");
  OpenedDoc doc(b.Build(), OPENOPT_NAVIGATION);
  ASSERT_EQ(doc.Begin(""), 0);
  EXPECT_EQ(Pdf_GetPDFFileOpenAction(doc.handle), nullptr);
  EXPECT_EQ(Pdf_GetPDFFileOpenAction(doc.handle), nullptr);  // read again, still none
}

// The action of the only outline item of a document made of `objects`
// (its /A is object 20).
class ItemAction {
 public:
  // Builds, opens and reads in one go. The caller must supply object 20 and avoid numbers 10 and
  // 11, which hold the outline.
  explicit ItemAction(const std::vector<std::pair<int, std::string>>& objects) {
    testkit::PdfBuilder b;
    navtest::AddThreePages(b, "/Outlines 10 0 R");
    b.Object(10, "<< /Type /Outlines /First 11 0 R /Last 11 0 R >>");
    b.Object(11, "<< /Title (x) /Parent 10 0 R /A 20 0 R >>");
    for (const auto& [num, body] : objects) b.Object(num, body);
    doc_ = std::make_unique<OpenedDoc>(b.Build(), OPENOPT_NAVIGATION);
    // Kept for the test to check, since gtest's fatal assertions cannot be used in a constructor.
    begin = doc_->Begin("");
    int count = 0;
    Pdf_GetOutlineCount(doc_->handle, &count);
    Pdf_GetOutline(doc_->handle, &item.item, 0);
  }
  // Refers into the item held by this object, so it is valid only as long as the ItemAction.
  const ActionTD& action() const { return item.item.action; }
  int begin = -1;

 private:
  std::unique_ptr<OpenedDoc> doc_;
  // Declared after the document, so the item is released first.
  navtest::OwnedItem item;
};

TEST(ActionNext, LoopsAndSharedActionsReadOnce) {
  {
    SCOPED_TRACE("Next names the action itself");
    // Object 20 is already being read when its Next names it again, so the link is dropped and the
    // action itself is kept.
    ItemAction a({{20, "<< /S /Named /N /X /Next 20 0 R >>"}});
    ASSERT_EQ(a.begin, 0);
    EXPECT_EQ(a.action().type, ACTION_NAMED);
    EXPECT_TRUE(a.action().next.empty());
  }
  {
    SCOPED_TRACE("an array names one action 1,000 times; that action names the first back");
    std::string refs;
    // All 1,000 references name object 21; it must be read once and appear once.
    for (int i = 0; i < 1000; ++i) refs += "21 0 R ";
    ItemAction a({{20, "<< /S /GoTo /D [3 0 R /Fit] /Next [" + refs + "] >>"},
                  {21, "<< /S /Named /N /Y /Next 20 0 R >>"}});
    ASSERT_EQ(a.begin, 0);
    ASSERT_EQ(a.action().next.size(), 1u);
    EXPECT_EQ(a.action().next[0].type, ACTION_NAMED);
    // Object 21 leads back to 20, which is still being read, so the tree ends here.
    EXPECT_TRUE(a.action().next[0].next.empty());
    // The /D array names object 3, the first page, so reading the large Next array has not
    // disturbed the action's own keys.
    EXPECT_EQ(a.action().destination.page, 1);
  }
  {
    SCOPED_TRACE("a referenced Next that is neither dictionary nor array");
    ItemAction a({{20, "<< /S /URI /URI (u) /Next 21 0 R >>"}, {21, "(not an action)"}});
    // The string is ignored as a Next, and the URI action that holds it is still read.
    EXPECT_TRUE(a.action().next.empty());
    EXPECT_EQ(TextOf(a.action().text), "u");
  }
  {
    SCOPED_TRACE("a direct Next's keys stay its own; a direct F is appended once");
    ItemAction a({{20, "<< /S /Launch /F << /Type /Filespec /F (/C/a.exe) >> "
                       "/Next << /S /Hide /H false /Next [<< /S /Named >> 22 0 R] >> >>"},
                  {22, "<< /S /SetOCGState >>"}});
    EXPECT_EQ(a.action().type, ACTION_LAUNCH);
    EXPECT_EQ(TextOf(a.action().text), "C:/a.exe");
    // The outer action has no /H and keeps the value 1; the /H false belongs to the nested Hide
    // action, which gets 0.
    EXPECT_EQ(a.action().hide, 1);
    ASSERT_EQ(a.action().next.size(), 1u);
    const ActionTD& hide = a.action().next[0];
    EXPECT_EQ(hide.type, ACTION_HIDE);
    EXPECT_EQ(hide.hide, 0);
    // The array mixes a direct dictionary with a reference, and both are read in their written
    // order.
    ASSERT_EQ(hide.next.size(), 2u);
    EXPECT_EQ(hide.next[0].type, ACTION_NAMED);
    EXPECT_EQ(hide.next[1].type, ACTION_OTHER);
  }
}

// The file, script and launch entries of one action: references followed,
// the entry that counts of a repeated key, values of another kind.
TEST(ActionKeys, FileScriptAndLaunchEntries) {
  // The launch member lists file name, directory, operation and parameters; {} expects all four to
  // be empty.
  struct Case {
    const char* trace;
    const char* action;  // object 20
    std::string text, script;
    LaunchParamsTD launch;
  };
  // A file specification's path is rewritten with a drive letter, so /D/uf.exe becomes D:/uf.exe.
  // The strings of a Win dictionary stay as written, so /E/r.exe is kept. An entry of the wrong
  // kind, such as /D 5, gives an empty string and does not spoil the rest.
  const Case cases[] = {
      {"UF wins over an F written before it", "<< /S /Launch /F << /F (/C/f.exe) /UF (/D/uf.exe) >> >>", "D:/uf.exe", "", {}},
      {"UF through a reference", "<< /S /Launch /F << /UF 21 0 R /F (/C/f.exe) >> >>", "E:/r.exe", "", {}},
      {"a UF of another kind still stands over F", "<< /S /Launch /F << /UF 5 /F (/C/f.exe) >> >>", "", "", {}},
      {"the file entry through a reference", "<< /S /Launch /F 22 0 R >>", "F:/s.exe", "", {}},
      {"a script string through a reference", "<< /S /JavaScript /JS 23 0 R >>", "", "run();", {}},
      {"Win: the last F, P through a reference, a D of another kind",
       "<< /S /Launch /Win << /F (a.exe) /D 5 /O (open) /P 21 0 R /F (b.exe) >> >>", "", "",
       {"b.exe", "", "open", "/E/r.exe"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    // Objects 21 to 23 are the same for every row, and a row refers only to those it needs.
    ItemAction a({{20, c.action}, {21, "(/E/r.exe)"}, {22, "<< /F (/F/s.exe) >>"}, {23, "(run\\(\\);)"}});
    ASSERT_EQ(a.begin, 0);
    EXPECT_EQ(TextOf(a.action().text), c.text);
    const ByteBufferTD& script = a.action().script;
    // Without a script the data pointer is null, which must not be passed to the string
    // constructor.
    EXPECT_EQ(script.data == nullptr ? std::string()
                                     : std::string(reinterpret_cast<const char*>(script.data),
                                                   static_cast<size_t>(script.length)),
              c.script);
    EXPECT_EQ(a.action().launch.fileName, c.launch.fileName);
    EXPECT_EQ(a.action().launch.directory, c.launch.directory);
    EXPECT_EQ(a.action().launch.operation, c.launch.operation);
    EXPECT_EQ(a.action().launch.parameters, c.launch.parameters);
  }
}

TEST(ActionNext, LongChainsAndDeepNesting) {
  {
    SCOPED_TRACE("40 distinct referenced actions read whole");
    std::vector<std::pair<int, std::string>> objects;
    // Action i is object 20 + i and names object 21 + i, up to object 59, which has no Next.
    for (int i = 0; i < 40; ++i)
      objects.push_back({20 + i, "<< /S /Named /N /P" + std::to_string(i) +
                                     (i < 39 ? " /Next " + std::to_string(21 + i) + " 0 R" : std::string()) + " >>"});
    ItemAction a(objects);
    ASSERT_EQ(a.begin, 0);
    // Longer than the 33 actions allowed for direct nesting below, so that limit must not cut a
    // chain of references.
    EXPECT_EQ(navtest::ChainLength(a.action()), 40);
  }
  {
    SCOPED_TRACE("100,000 nested direct Next dictionaries");
    std::string body;
    // The opening and closing halves are added separately, so the nested text is built without
    // recursion or repeated copying.
    for (int i = 0; i < 100000; ++i) body += "<< /S /Named /Next ";
    for (int i = 0; i < 100000; ++i) body += ">> ";
    ItemAction a({{20, body}});
    ASSERT_EQ(a.begin, 0);
    // Only a range is required: the first action must survive, and the depth must stay within 33.
    EXPECT_GE(navtest::ChainLength(a.action()), 1);
    EXPECT_LE(navtest::ChainLength(a.action()), 33);
  }
  {
    SCOPED_TRACE("a Next tree wider than the bound is cut");
    std::vector<std::pair<int, std::string>> objects;
    std::string refs;
    for (int i = 0; i < 5000; ++i) {
      // These objects start at 100, clear of object 20 and of the outline.
      refs += std::to_string(100 + i) + " 0 R ";
      objects.push_back({100 + i, "<< /S /Named >>"});
    }
    objects.push_back({20, "<< /S /GoTo /Next [" + refs + "] >>"});
    ItemAction a(objects);
    // The 4,095 actions kept and the one that holds them make 4,096; the remaining 905 of the
    // 5,000 are left out.
    EXPECT_EQ(a.action().next.size(), 4095u);
  }
}

}  // namespace
