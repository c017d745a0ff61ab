// Widget actions described in words and the format calls of field scripts,
// read from the action dictionaries of a small document.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/doc_context.h"
#include "interactive/action_description.h"
#include "navigation_test_util.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"

namespace {

using doctest::OpenedDoc;

// Checks how action dictionaries become descriptions in words, and how the format call in a field
// script becomes numbers and text. ActionsDocument puts every sample action under its own key in
// one dictionary, and the fixture opens that document and keeps the dictionary resolved for the
// tests. Describe starts a fresh list with one entry carrying the trigger, lets DescribeAction
// fill and extend it, and Entries turns the result into comparable values. Format reads a format
// script from the same dictionary. The fixture frees the texts in its list, while the buffers of a
// format result are freed by the test that asked for it.
std::string Bytes(const ByteBufferTD& b) {
  return b.data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(b.data), static_cast<size_t>(b.length));
}

std::string ActionsDocument() {
  testkit::PdfBuilder b;
  navtest::AddThreePages(b, "/Actions 50 0 R");
  std::string deep = "<< /S /Named /N /Last >>";
  // Wraps from the inside out, so the outermost action is L39 and Last is the innermost. That
  // makes 41 actions, all direct dictionaries, which is more than the reader follows.
  for (int i = 0; i < 40; ++i) deep = "<< /S /Named /N /L" + std::to_string(i) + " /Next " + deep + " >>";
  // Entries given as references point to objects 60 to 67 below; the others are written directly
  // in the dictionary.
  b.Object(50,
           "<< /JS << /S /JavaScript /JS (app.alert\\(1\\); x = 2;) >> "
           "/Named << /S /Named /N /NextPage >> "
           "/Hide << /S /Hide /T (a) >> "
           "/Show << /S /Hide /T (a) /H false >> "
           "/URI << /S /URI /URI (abc) >> "
           "/Reset << /S /ResetForm /Fields [(a) (b)] >> "
           "/HideNext << /S /Hide /T (a) /Next << /S /JavaScript /JS (go\\(\\);) >> >> "
           "/JSFirst << /JS (x;) /S /JavaScript >> "
           "/Launch << /S /Launch /F 60 0 R >> "
           "/LaunchBadSpec << /S /Launch /F 61 0 R >> "
           "/LaunchBare << /S /Launch >> "
           "/LaunchOther << /S /Launch /Win << /F (x) >> >> "
           "/Submit << /S /SubmitForm /F << /FS /URL /F (http://x) >> /Flags 4 /Fields [(f)] >> "
           "/Flagged << /Flags 4 /S /ResetForm >> "
           "/Self 62 0 R /Mutual 63 0 R /Deep " + deep + " "
           "/ScriptStream << /S /JavaScript /JS 65 0 R >> "
           "/Unknown << /S /GoTo /D [3 0 R /Fit] >> "
           "/Format1 << /S /JavaScript /JS (AFNumber_Format\\(2 1 0 0\\);) >> "
           "/Format2 << /S /JavaScript /JS (AFNumber_Format\\(2, 1, 0, 0\\);) >> "
           "/Format3 << /S /JavaScript /JS (AFNumber_Format\\(2 , 1 , 0 , 0\\);) >> "
           "/Format4 << /S /JavaScript /JS (AFPercent_Format\\(3 1\\);) >> "
           "/Format5 << /S /JavaScript /JS (AFDate_FormatEx\\(\"mm/dd/yyyy\"\\);) >> "
           "/Format6 << /S /JavaScript /JS (AFSpecial_Format\\(2\\);) >> "
           "/Format7 << /S /JavaScript /JS (myFormat\\(\\);) >> "
           "/Format8 << /S /JavaScript /JS <414654696D655F466F726D61742833293B> >> "
           "/Format9 << /S /JavaScript /JS (AFNumber_Format\\(99999999999 -1 0.5 0\\);) >> "
           "/FormatStream << /S /JavaScript /JS 66 0 R >> /FormatByReference 67 0 R "
           "/FormatWithoutScript << /S /JavaScript >> >>");
  b.Object(60, "<< /Type /Filespec /F (doc.pdf) >>");
  b.Object(61, "<< /Type /Other /F (doc.pdf) >>");
  // The action names itself as its own Next.
  b.Object(62, "<< /S /JavaScript /JS (self;) /Next 62 0 R >>");
  b.Object(63, "<< /S /Named /N /A /Next 64 0 R >>");
  // B leads back to A and to itself, so every way on from it has already been visited.
  b.Object(64, "<< /S /Named /N /B /Next [63 0 R 64 0 R] >>");
  // The stream takes a fixed object number because the dictionary above already refers to it.
  b.Stream("<< >>", "streamed(); more", testkit::StreamOpts{.num = 65});
  b.Stream("<< >>", "AFSpecial_Format(4);", testkit::StreamOpts{.num = 66});
  b.Object(67, "<< /S /JavaScript /JS (AFSpecial_Format\\(1\\);) >>");
  return b.Build();
}

// A plain copy of a description with its text as a string, so that whole lists can be compared
// with ==.
struct Entry {
  int32_t trigger, chained, flags;
  std::string text;
  bool operator==(const Entry&) const = default;
};

// Lets gtest print the entries when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << "{" << e.trigger << "," << e.chained << "," << e.flags << ",\"" << e.text << "\"}";
}

class ActionDescriptions : public ::testing::Test {
 protected:
  void SetUp() override {
    // The document has to be begun before its references are resolved; a fatal failure here keeps
    // the test body from running.
    ASSERT_EQ(doc.Begin(""), 0);
    const ResolvedValue catalog = ResolveReference(doc.handle, doc.handle->file.rootRef);
    ASSERT_TRUE(catalog->IsDict());
    // Written gives the entry as it stands in the catalog, a reference to object 50, which is then
    // resolved to the dictionary.
    actions = ResolveReference(doc.handle, catalog.Written("Actions").AsRef());
    ASSERT_TRUE(actions->IsDict());
  }
  void TearDown() override { Clear(); }
  void Clear() {
    // The text buffers are freed by hand before the entries that hold them go.
    for (ActionDescriptionTD& a : list) FreeByteBuffer(&a.text);
    list.clear();
  }
  // Described as a widget's A action: the reader first appends the entry
  // that gives the trigger.
  int Describe(const char* key, int32_t trigger = 1) {
    Clear();
    list.push_back(ActionDescriptionTD{});
    list.back().trigger = trigger;
    // Catches a key in a test table that the document does not define.
    EXPECT_TRUE(actions.Has(key)) << key;
    return ToPdfResult(DescribeAction(actions.Written(key), actions, &list));
  }
  std::vector<Entry> Entries() const {
    std::vector<Entry> out;
    // Copies the texts, so the result stays usable after the next Describe frees the list.
    for (const ActionDescriptionTD& a : list) out.push_back({a.trigger, a.chained, a.flags, Bytes(a.text)});
    return out;
  }
  FormatScriptTD Format(const char* key) {
    FormatScriptTD format{};
    // Success is expected for every key, even for a JavaScript action without JS, which
    // DescribeAction rejects with 1000.
    EXPECT_EQ(ToPdfResult(ReadFormatScript(actions.Get(key), &format)), 0) << key;
    return format;
  }

  // Declared before the members below, so it is destroyed last and outlives the value resolved
  // from it.
  OpenedDoc doc{ActionsDocument(), OPENOPT_NAVIGATION};
  ResolvedValue actions;
  std::vector<ActionDescriptionTD> list;
};

TEST_F(ActionDescriptions, TextsByType) {
  struct Case {
    const char* key;
    std::vector<Entry> expected;
  };
  // A script is described up to its first semicolon: "app.alert(1); x = 2;" gives "app.alert(1)".
  // The second number is 1 only where a Next action follows in the list, so Self, whose Next is
  // dropped, has 0. Reset fills two entries with its heading and its fields, yet neither counts as
  // chained.
  const Case cases[] = {
      {"JS", {{1, 0, 0, "javascript:app.alert(1)"}}},
      {"Named", {{1, 0, 0, "execute menu item:NextPage"}}},
      {"Hide", {{1, 0, 0, "show/hide:a hide"}}},
      {"Show", {{1, 0, 0, "show/hide:a show"}}},
      {"URI", {{1, 0, 0, "http://abc"}}},
      {"Reset", {{1, 0, 0, "reset form:"}, {1, 0, 0, "(a)(b)"}}},
      {"Launch", {{1, 0, 0, "open file:doc.pdf"}}},
      // Read by key: JS before S is the script all the same.
      {"JSFirst", {{1, 0, 0, "javascript:x"}}},
      // A Launch without F has no description.
      {"LaunchOther", {{1, 0, 0, ""}}},
      {"Submit", {{1, 0, 0, "submit form:URLhttp://x(f)"}}},
      {"Flagged", {{1, 0, 4, "reset form:"}}},
      {"ScriptStream", {{1, 0, 0, "javascript:streamed()"}}},
      {"Unknown", {{1, 0, 0, ""}}},  // described by nothing: the reader's entry stays empty
      // A Next action takes the trigger of the action before it.
      {"HideNext", {{1, 1, 0, "show/hide:a hide"}, {1, 0, 0, "javascript:go()"}}},
      // A chain that names its own actions again ends.
      {"Self", {{1, 0, 0, "javascript:self"}}},
      {"Mutual", {{1, 1, 0, "execute menu item:A"}, {1, 0, 0, "execute menu item:B"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_EQ(Describe(c.key), 0);
    EXPECT_EQ(Entries(), c.expected);
  }
}

TEST_F(ActionDescriptions, MalformedActions) {
  struct Case {
    const char* key;
    int result;
    size_t entries;  // the reader's entry included
  };
  const Case cases[] = {
      {"LaunchBadSpec", 1000, 1},        // the file specification's Type is not Filespec
      {"LaunchBare", 0, 1},              // no F: no description
      {"FormatWithoutScript", 1000, 1},  // a JavaScript action without JS
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(Describe(c.key), c.result);
    EXPECT_EQ(list.size(), c.entries);
    // The front entry exists even after a failure, because Describe adds it before the call; its
    // text must still be empty.
    EXPECT_EQ(Bytes(list.front().text), "");
  }
}

TEST_F(ActionDescriptions, DeepDirectNextChainIsBounded) {
  // Trigger 3 differs from the default of 1, so the loop below shows that the value is handed down
  // the chain.
  ASSERT_EQ(Describe("Deep", 3), 0);
  // 33 actions: the first and 32 nested direct dictionaries.
  ASSERT_EQ(list.size(), 33u);
  for (const ActionDescriptionTD& a : list) EXPECT_EQ(a.trigger, 3);
  EXPECT_EQ(Bytes(list.front().text), "execute menu item:L39");
  // The 33rd action is L7 (39 down to 7). It does have a Next in the file, but the chain is cut
  // there, so it must not claim a follower.
  EXPECT_EQ(list.back().chained, 0);
}

TEST_F(ActionDescriptions, FormatScripts) {
  struct Case {
    const char* key;
    int32_t number[4];
    int32_t timeOrSpecial;
    std::string date, other;
  };
  // In Format3 the pieces are "2", ",", "1", ",", and each fills one slot, so the commas leave 0
  // in the second and fourth. In Format9 the first number is too large and is held at INT32_MAX,
  // and 0.5 becomes 0. The date keeps its quotes, and an unknown function is reported by the name
  // before its parenthesis.
  const Case cases[] = {
      {"Format1", {2, 1, 0, 0}, 0, "", ""},
      {"Format2", {0, 0, 0, 0}, 0, "", ""},  // a comma glued to a number: no number
      {"Format3", {2, 0, 1, 0}, 0, "", ""},  // spaced commas: the first and third
      {"Format4", {3, 0, 1, 0}, 0, "", ""},  // percent: decimals and separator
      {"Format5", {0, 0, 0, 0}, 0, "\"mm/dd/yyyy\"", ""},
      {"Format6", {0, 0, 0, 0}, 2, "", ""},
      {"Format7", {0, 0, 0, 0}, 0, "", "myFormat"},
      {"Format8", {0, 0, 0, 0}, 3, "", ""},  // a hex string is a script as well
      {"Format9", {INT32_MAX, -1, 0, 0}, 0, "", ""},
      {"FormatStream", {0, 0, 0, 0}, 4, "", ""},  // a script stream through its reference
      {"FormatByReference", {0, 0, 0, 0}, 1, "", ""},
      {"FormatWithoutScript", {0, 0, 0, 0}, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    FormatScriptTD f = Format(c.key);
    // Compared as vectors, since two plain arrays would be compared by address.
    EXPECT_EQ(std::vector<int32_t>(f.numberFormat, f.numberFormat + 4), std::vector<int32_t>(c.number, c.number + 4));
    EXPECT_EQ(f.timeOrSpecial, c.timeOrSpecial);
    EXPECT_EQ(Bytes(f.dateFormat), c.date);
    EXPECT_EQ(Bytes(f.otherScript), c.other);
    // The result belongs to this row, not to the fixture. The checks above are non-fatal, so both
    // buffers are freed even when one fails.
    FreeByteBuffer(&f.dateFormat);
    FreeByteBuffer(&f.otherScript);
  }
}

}  // namespace
