/*
 * Builds one-page PDFs whose catalogs carry name trees or a /Dests dictionary and checks what the
 * document context holds after reading them. With OPENOPT_NAVIGATION the trees are read at Begin,
 * otherwise at the first lookup, and several tests run both ways because the results must agree.
 * Destinations go into a map by name, embedded files into a counted list. The last test skips the
 * file and adds entries straight to a bare context.
 */
#include "document/name_trees.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_embedded_file.h>
#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "dovrel/document/doc_test_util.h"
#include "support/pdf_builder.h"

namespace {

using doctest::OpenedDoc;
using testkit::PdfBuilder;

// One page; the catalog gets catalogExtra, then the objects are added by number.
std::string Doc(const std::string& catalogExtra, const std::vector<std::pair<int, std::string>>& objects) {
  PdfBuilder b;
  testkit::DocOpts opts;
  opts.catalogExtra = catalogExtra;
  testkit::AddDocument(b, {testkit::PageSpec{}}, opts);
  // The objects carry fixed numbers because their bodies refer to each other by number, so a new
  // one must not reuse a number already taken in the document.
  for (const auto& [num, body] : objects) b.Object(num, body);
  return b.Build();
}

// A /Dests tree whose kids lead back to the root and to themselves.
const std::vector<std::pair<int, std::string>> kLoopedDestsTree = {
    {20, "<< /Dests 21 0 R >>"},
    {21, "<< /Kids [22 0 R 23 0 R] >>"},
    {22, "<< /Limits [(a) (c)] /Names [(a) 30 0 R (c) 31 0 R (a) 39 0 R] >>"},
    {23, "<< /Kids [21 0 R 23 0 R 24 0 R] >>"},
    {24, "<< /Names [(x) 32 0 R <7A> 33 0 R] >>"},
    {30, "[3 0 R /Fit]"}, {31, "[3 0 R /Fit]"}, {32, "[3 0 R /Fit]"}, {33, "[3 0 R /Fit]"},
};

ObjRefTD Lookup(DocContextTD* ctx, const char* name) {
  // A miss leaves the output alone, so 77 coming back means not found; the value must differ from
  // the object numbers the tests use.
  ObjRefTD out{77, 7};
  LookupNamedDestination(ctx, name, &out);
  return out;
}

TEST(NamedDestinations, FoundThroughKidsEvenWhenTheyLoop) {
  for (const uint32_t options : {0u, static_cast<uint32_t>(OPENOPT_NAVIGATION)}) {
    SCOPED_TRACE(options == 0 ? "read at the first lookup" : "read at begin");
    OpenedDoc doc(Doc("/Names 20 0 R", kLoopedDestsTree), options);
    ASSERT_EQ(doc.Begin(), PDF_OK);
    struct Case {
      const char* name;
      int32_t object;
    };
    // Node 22 yields a and c, and its second a, pointing at 39, is ignored. Node 23 leads back to
    // 21 and to itself, then on to 24, which yields x and the hexadecimal key <7A>, the letter z.
    const Case cases[] = {{"a", 30}, {"c", 31}, {"x", 32}, {"z", 33}, {"nope", 77}, {"", 77}};
    for (const Case& c : cases) EXPECT_EQ(Lookup(doc.handle, c.name).objectNumber, c.object) << c.name;
    EXPECT_EQ(doc.handle->doc.namedDestinations.size(), 4u);  // "a" met again keeps its first reference
  }
}

TEST(NamedDestinations, KidsListingTheSameNodesManyTimesAreReadOnce) {
  std::string kids;
  // Both nodes list each other and themselves 40 times. If every listing were followed, the visits
  // would multiply by 80 at each level and the walk would not finish.
  for (int i = 0; i < 40; ++i) kids += "21 0 R 22 0 R ";
  OpenedDoc doc(Doc("/Names 20 0 R", {{20, "<< /Dests 21 0 R >>"},
                                      {21, "<< /Kids [" + kids + "] >>"},
                                      {22, "<< /Names [(n) 30 0 R] /Kids [" + kids + "] >>"},
                                      {30, "[3 0 R /Fit]"}}));
  ASSERT_EQ(doc.Begin(), PDF_OK);
  EXPECT_EQ(Lookup(doc.handle, "n").objectNumber, 30);
}

TEST(NamedDestinations, NodesNestedInPlaceAreReadUpToTheParsersDepth) {
  struct Case {
    int levels;
    int32_t object;  // what the lookup of "deep" answers (77: not found)
  };
  // Twenty thousand levels are cut where the value parser stops nesting:
  // no crash, no deep recursion, and the names below the cut are not read.
  for (const Case c : {Case{30, 30}, Case{20000, 77}}) {
    SCOPED_TRACE(c.levels);
    std::string nested;
    // Each level opens a dictionary that the second loop closes again, so the text is well formed
    // and only its depth can stop the reader.
    for (int i = 0; i < c.levels; ++i) nested += "<< /Dests ";
    nested += "<< /Names [(deep) 30 0 R] >>";
    for (int i = 0; i < c.levels; ++i) nested += " >>";
    OpenedDoc doc(Doc("/Names 20 0 R", {{20, "<< /Dests " + nested + " >>"}, {30, "[3 0 R /Fit]"}}));
    // Begin must succeed for the overly deep tree too: the cut costs the names below it, not the
    // document.
    ASSERT_EQ(doc.Begin(), PDF_OK);
    EXPECT_EQ(Lookup(doc.handle, "deep").objectNumber, c.object);
  }
}

TEST(NamedDestinations, NameTreesAreReadOncePerDocument) {
  // No /Dests tree: the destination map stays empty after the read.
  const std::vector<std::pair<int, std::string>> objects = {
      {20, "<< /EmbeddedFiles 25 0 R >>"},
      {25, "<< /Names [(f.txt) 26 0 R] >>"},
      {26, "<< /Type /Filespec /F (f.txt) >>"},
  };
  for (const uint32_t options : {0u, static_cast<uint32_t>(OPENOPT_NAVIGATION)}) {
    OpenedDoc doc(Doc("/Names 20 0 R", objects), options);
    ASSERT_EQ(doc.Begin(), PDF_OK);
    // An empty map must not be taken as a sign that nothing was read yet. If each miss read the
    // trees again, f.txt would be listed more than once and the count below would exceed 1.
    for (int i = 0; i < 3; ++i) Lookup(doc.handle, "missing");
    EmbeddedFileListTD list;
    ASSERT_EQ(Pdf_GetEmbedFilesList(doc.handle, &list), PDF_OK);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.keys[0].index, 0);
  }
}

TEST(NamedDestinations, NamesDictionaryWrittenInTheCatalog) {
  const std::vector<std::pair<int, std::string>> objects = {
      {21, "<< /Names [(d) 30 0 R] >>"},
      {25, "<< /Names [(f.txt) 26 0 R] >>"},
      {26, "<< /Type /Filespec /F (f.txt) >>"},
      {30, "[3 0 R /Fit]"},
  };
  for (const uint32_t options : {0u, static_cast<uint32_t>(OPENOPT_NAVIGATION)}) {
    OpenedDoc doc(Doc("/Names << /Dests 21 0 R /EmbeddedFiles 25 0 R >>", objects), options);
    ASSERT_EQ(doc.Begin(), PDF_OK);
    EXPECT_EQ(Lookup(doc.handle, "d").objectNumber, 30);
    // Without the navigation option it is the lookup above that reads the trees, and it brings in
    // the embedded files along with the destinations.
    EXPECT_EQ(doc.handle->doc.embeddedFiles.count, 1);
  }
}

TEST(CatalogDests, DestinationTextsAreKept) {
  OpenedDoc doc(Doc("/Dests 27 0 R", {{27, "<< /Ch1 [3 0 R /XYZ 0 792 0] /Ch2 << /D [3 0 R /Fit] >>"
                                           " /Ch3 28 0 R /Ch4 /Bad /Ch1 [3 0 R /Fit] >>"},
                                      {28, "[3 0 R /FitH 100]"}}));
  ASSERT_EQ(doc.Begin(), PDF_OK);
  const auto& kept = doc.handle->doc.documentBuffers;
  // Ch1 appears twice and the later value wins, unlike in a name tree, where the first one stays.
  // Ch2 is reduced to the array under /D, Ch3 is followed through its reference, and Ch4, a name
  // and no destination, is kept as an empty array.
  const std::pair<const char*, const char*> expected[] = {
      {"Ch1", "[3 0 R /Fit]"}, {"Ch2", "[3 0 R /Fit]"}, {"Ch3", "[3 0 R /FitH 100]"}, {"Ch4", "[]"}};
  ASSERT_EQ(kept.size(), 4u);
  for (const auto& [name, text] : expected) {
    const auto it = kept.find(name);
    ASSERT_NE(it, kept.end()) << name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(it->second->data), it->second->length), text) << name;
  }
}

TEST(AddNameTreeEntry, KeysAreConvertedAndCountedAmongEqualOnes) {
  // No document is opened here, so nothing else fills the lists, and the test releases them itself
  // at the end.
  DocContextTD ctx;
  const char* names[] = {"ab", "c", "ab", "", "ab"};
  int32_t object = 10;
  for (const char* n : names) {
    std::string key = n;
    ASSERT_EQ(AddNameTreeEntry(&ctx, key, object++, 0), Status::kOk);
  }
  const EmbeddedFileListTD& list = ctx.doc.embeddedFiles;
  ASSERT_EQ(list.count, 5);
  EXPECT_GE(list.capacity, 10);
  // The index counts earlier entries with the same key: the three "ab" get 0, 1 and 2, while "c"
  // and the empty key each start at 0.
  const int32_t indices[] = {0, 0, 1, 0, 2};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list.keys[i].index, indices[i]) << i;
  ASSERT_EQ(list.keys[0].length, 4);
  EXPECT_EQ(std::memcmp(list.keys[0].key, "a\0b\0\0\0", 6), 0);  // UTF-16 and a zero unit
  // An empty key still takes a place in the list but gets no buffer.
  EXPECT_EQ(list.keys[3].key, nullptr);
  EXPECT_EQ(list.keys[3].length, 0);
  // Equal keys keep the order they were added in.
  std::vector<int32_t> order;
  // The map key is the UTF-16 text without its terminator. It contains zero bytes, so the length 4
  // must be given, or the string would end after the a.
  for (const EmbeddedFileSpecTD& spec : ctx.doc.embeddedFileNames.byKey.at(std::string("a\0b\0", 4)))
    order.push_back(spec.object.objectNumber);
  EXPECT_EQ(order, (std::vector<int32_t>{10, 12, 14}));
  ReleaseNameTrees(ctx.doc);
  EXPECT_EQ(ctx.doc.embeddedFiles.keys, nullptr);
  EXPECT_EQ(ctx.doc.embeddedFiles.count, 0);
}

}  // namespace
