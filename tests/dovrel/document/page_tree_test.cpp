// Page counts, the lazy walk with /Count skipping, the full walk, and page
// trees whose /Kids or /Parent lead in circles.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_content.h>

#include "doc_test_util.h"
#include "document/doc_context.h"
#include "support/pdf_builder.h"

namespace {

using doctest::OpenedDoc;
using testkit::PdfBuilder;
using testkit::Ref;

struct TreeDoc {
  std::string bytes;
  std::vector<Ref> pages;  // in document order
};

// Catalog, a Pages root and `groups` Pages nodes of `perGroup` pages each;
// groups == 0 puts perGroup pages straight under the root.
TreeDoc BuildTree(int groups, int perGroup, bool writeCount = true) {
  PdfBuilder b;
  const Ref catalog = b.Reserve();
  const Ref root = b.Reserve();
  TreeDoc doc;
  std::string rootKids;
  auto addPages = [&](const Ref& parent, std::string* kids) {
    for (int i = 0; i < perGroup; ++i) {
      const Ref page = b.Object("<< /Type /Page /Parent " + parent.R() + " /MediaBox [0 0 612 792] >>");
      doc.pages.push_back(page);
      *kids += page.R() + " ";
    }
  };
  if (groups == 0) {
    addPages(root, &rootKids);
  } else {
    for (int g = 0; g < groups; ++g) {
      const Ref node = b.Reserve();
      std::string kids;
      addPages(node, &kids);
      b.Object(node.num, "<< /Type /Pages /Parent " + root.R() + " /Kids [" + kids + "] /Count " +
                             std::to_string(perGroup) + " >>");
      rootKids += node.R() + " ";
    }
  }
  const size_t total = doc.pages.size();
  b.Object(catalog.num, "<< /Type /Catalog /Pages " + root.R() + " >>");
  b.Object(root.num, "<< /Type /Pages /Kids [" + rootKids + "]" +
                         (writeCount ? " /Count " + std::to_string(total) : std::string()) + " >>");
  b.Root(catalog);
  doc.bytes = b.Build();
  return doc;
}

std::set<int> MappedPages(DocContextTD* ctx) {
  std::set<int> pages;
  for (const auto& [number, ref] : ctx->doc.pageMap) pages.insert(number);
  return pages;
}

std::set<int> Range(int first, int last) {
  std::set<int> s;
  for (int i = first; i <= last; ++i) s.insert(i);
  return s;
}

TEST(DocumentPageTree, LazyWalkMapsOnlyWhatItPasses) {
  struct Case {
    const char* name;
    int groups;
    int perGroup;
    int target;
    std::set<int> mapped;
  };
  const Case cases[] = {
      {"flat 10", 0, 10, 3, Range(1, 3)},
      {"2 x 5: every kid of a small document's node", 2, 5, 3, Range(1, 5)},
      {"2 x 5, second node: the first skipped by its /Count", 2, 5, 8, Range(6, 10)},
      {"2 x 50", 2, 50, 3, Range(1, 3)},
      {"2 x 50, first node skipped by its /Count", 2, 50, 53, Range(51, 53)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TreeDoc tree = BuildTree(c.groups, c.perGroup);
    OpenedDoc doc(tree.bytes);
    ASSERT_EQ(doc.openResult, PDF_OK);
    int count = -1;
    EXPECT_EQ(Pdf_GetPagesNumber(doc.handle, &count), PDF_OK);  // before begin: read from the file
    EXPECT_EQ(count, static_cast<int>(tree.pages.size()));
    ASSERT_EQ(doc.Begin(), PDF_OK);
    EXPECT_EQ(doc.PageCount(), static_cast<int>(tree.pages.size()));
    EXPECT_TRUE(doc.handle->doc.pageMap.empty());

    PaperInfoTD info;
    EXPECT_EQ(Pdf_GetPaperInfo(doc.handle, c.target, &info), PDF_OK);
    EXPECT_EQ(MappedPages(doc.handle), c.mapped);
    for (int page : c.mapped) {
      const Ref& want = tree.pages[static_cast<size_t>(page - 1)];
      EXPECT_EQ(doc.handle->doc.pageMap[page].objectNumber, want.num) << "page " << page;
      EXPECT_EQ(doc.handle->doc.pageObjectMap[want.num], page);
    }
  }
}

TEST(DocumentPageTree, FullWalkNumbersEveryPageInOrder) {
  for (const int groups : {0, 2, 7}) {
    SCOPED_TRACE(groups);
    const TreeDoc tree = BuildTree(groups, groups == 0 ? 10 : 50);
    OpenedDoc doc(tree.bytes, OPENOPT_NAVIGATION);
    ASSERT_EQ(doc.openResult, PDF_OK);
    ASSERT_EQ(doc.Begin(), PDF_OK);
    ASSERT_EQ(doc.handle->doc.pageMap.size(), tree.pages.size());
    for (size_t i = 0; i < tree.pages.size(); ++i)
      EXPECT_EQ(doc.handle->doc.pageMap[static_cast<int>(i + 1)].objectNumber, tree.pages[i].num);
  }
}

// Walks that start from pages mapped before (page by page, as a conversion
// reads) number every page as one full walk does: a page listed twice, a
// node with /Count among the root's pages and one without it at the end.
TEST(DocumentPageTree, LazyWalksPageByPageNumberAsTheFullWalk) {
  PdfBuilder b;
  const Ref catalog = b.Reserve();
  const Ref root = b.Reserve();
  const Ref counted = b.Reserve();
  const Ref node = b.Reserve();
  std::vector<Ref> pages;
  for (int i = 0; i < 40; ++i) pages.push_back(b.Object("<< /Type /Page /MediaBox [0 0 612 792] >>"));
  auto kidsOf = [&](int first, int end) {
    std::string kids;
    for (int i = first; i < end; ++i) kids += pages[static_cast<size_t>(i)].R() + " ";
    return kids;
  };
  const std::string rootKids = kidsOf(0, 10) + counted.R() + " " + kidsOf(13, 21) + pages[4].R() + " " +
                               kidsOf(21, 30);
  b.Object(counted.num, "<< /Type /Pages /Kids [" + kidsOf(10, 13) + "] /Count 3 >>");
  b.Object(node.num, "<< /Type /Pages /Kids [" + kidsOf(30, 40) + "] >>");
  b.Object(catalog.num, "<< /Type /Catalog /Pages " + root.R() + " >>");
  b.Object(root.num, "<< /Type /Pages /Kids [" + rootKids + node.R() + "] /Count 41 >>");
  b.Root(catalog);
  const std::string bytes = b.Build();

  OpenedDoc full(bytes, OPENOPT_NAVIGATION);
  ASSERT_EQ(full.openResult, PDF_OK);
  ASSERT_EQ(full.Begin(), PDF_OK);
  const auto wanted = full.handle->doc.pageMap;
  ASSERT_EQ(wanted.size(), 40u);

  for (const bool backwards : {false, true}) {
    SCOPED_TRACE(backwards ? "last page first" : "in order");
    OpenedDoc doc(bytes);
    ASSERT_EQ(doc.openResult, PDF_OK);
    ASSERT_EQ(doc.Begin(), PDF_OK);
    for (int i = 1; i <= doc.PageCount(); ++i) {
      PaperInfoTD info;
      EXPECT_EQ(Pdf_GetPaperInfo(doc.handle, backwards ? doc.PageCount() + 1 - i : i, &info), PDF_OK);
    }
    ASSERT_EQ(doc.handle->doc.pageMap.size(), wanted.size());
    for (const auto& [number, ref] : wanted) {
      EXPECT_EQ(doc.handle->doc.pageMap[number].objectNumber, ref.objectNumber) << "page " << number;
    }
  }
}

TEST(DocumentPageTree, RootWithoutCountHasNoPages) {
  const TreeDoc tree = BuildTree(0, 3, false);
  OpenedDoc doc(tree.bytes);
  ASSERT_EQ(doc.Begin(), PDF_OK);
  EXPECT_EQ(doc.PageCount(), 0);
  PaperInfoTD info;
  EXPECT_EQ(Pdf_GetPaperInfo(doc.handle, 1, &info), PDF_NONE);
}

// A document whose tree is given object by object: 1 catalog, 2 root.
std::string HandTree(const std::vector<std::string>& objects) {
  PdfBuilder b;
  b.Object("<< /Type /Catalog /Pages 2 0 R >>");
  for (const std::string& body : objects) b.Object(body);
  b.Root(Ref{1, 0});
  return b.Build();
}

TEST(DocumentPageTree, LoopsInTheTreeEnd) {
  struct Case {
    const char* name;
    std::vector<std::string> objects;  // from object 2 on
    int pagesInTree;
  };
  const std::string page = "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 10 10] >>";
  const Case cases[] = {
      {"kids lead back to the root",
       {"<< /Type /Pages /Kids [3 0 R] /Count 4 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 2 0 R 3 0 R 5 0 R] /Count 4 >>", page, page},
       2},
      {"a node is its own kid",
       {"<< /Type /Pages /Kids [3 0 R] /Count 3 >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>", page},
       1},
      {"a node listed twice",
       {"<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 5 >>", "<< /Type /Pages /Kids [4 0 R 5 0 R] >>", page, page},
       2},
  };
  for (const Case& c : cases) {
    for (const uint32_t bits : {0u, static_cast<uint32_t>(OPENOPT_NAVIGATION)}) {
      SCOPED_TRACE(std::string(c.name) + (bits ? " (full walk)" : " (lazy walk)"));
      OpenedDoc doc(HandTree(c.objects), bits);
      ASSERT_EQ(doc.openResult, PDF_OK);
      ASSERT_EQ(doc.Begin(), PDF_OK);
      const int count = doc.PageCount();
      for (int p = 1; p <= count; ++p) {
        PaperInfoTD info;
        info.rotation = -12345;
        EXPECT_EQ(Pdf_GetPaperInfo(doc.handle, p, &info), PDF_OK);
        // A page the tree does not hold leaves the record untouched.
        EXPECT_EQ(info.rotation == -12345, p > c.pagesInTree) << "page " << p;
      }
      EXPECT_EQ(static_cast<int>(doc.handle->doc.pageMap.size()), c.pagesInTree);
    }
  }
}

TEST(DocumentPageTree, ParentLoopAndDeepTreeEnd) {
  // The page's /Parent chain runs 3 -> 4 -> 3 and nothing gives a MediaBox.
  OpenedDoc loop(HandTree({"<< /Type /Pages /Kids [5 0 R] /Count 1 >>", "<< /Type /Pages /Parent 4 0 R >>",
                           "<< /Type /Pages /Parent 3 0 R >>", "<< /Type /Page /Parent 3 0 R >>"}));
  ASSERT_EQ(loop.Begin(), PDF_OK);
  PaperInfoTD info;
  EXPECT_EQ(Pdf_GetPaperInfo(loop.handle, 1, &info), PDF_OK);

  // 300 nested nodes of one kid each: deeper than any walk goes.
  std::vector<std::string> objects;
  const int depth = 300;
  for (int i = 0; i < depth; ++i)
    objects.push_back("<< /Type /Pages /Kids [" + std::to_string(3 + i) + " 0 R] /Count 1 >>");
  objects.push_back("<< /Type /Page /MediaBox [0 0 10 10] >>");
  for (const uint32_t bits : {0u, static_cast<uint32_t>(OPENOPT_NAVIGATION)}) {
    OpenedDoc deep(HandTree(objects), bits);
    ASSERT_EQ(deep.Begin(), PDF_OK);
    info.rotation = -12345;
    EXPECT_EQ(Pdf_GetPaperInfo(deep.handle, 1, &info), PDF_OK);
    EXPECT_EQ(info.rotation, -12345);  // not reached
  }
}

TEST(DocumentPageTree, HugeCountFindsOnlyRealPages) {
  OpenedDoc doc(HandTree({"<< /Type /Pages /Kids [3 0 R] /Count 2147483647 >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"}));
  ASSERT_EQ(doc.Begin(), PDF_OK);
  EXPECT_LE(doc.PageCount(), 4);  // bounded by the objects of the file
  PaperInfoTD info;
  EXPECT_EQ(Pdf_GetPaperInfo(doc.handle, 1, &info), PDF_OK);
  info.rotation = -12345;
  EXPECT_EQ(Pdf_GetPaperInfo(doc.handle, 2000000000, &info), PDF_NONE);
  EXPECT_EQ(info.rotation, -12345);
  EXPECT_EQ(doc.handle->doc.pageMap.size(), 1u);
}

// The kind of the item that ends the page's delivery.
int EndKindOf(DocContextTD* handle, int page) {
  int number = page;
  int kind = -1;
  if (Pdf_PageBegin(handle, &number, 0) == PDF_OK) {
    ContentItemTD item;
    int cursor = 0;
    for (int i = 0; i < 1000 && Pdf_GetContent(handle, &item, &cursor) == PDF_OK; ++i) {
      if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) {
        kind = item.kind;
        break;
      }
    }
  }
  Pdf_PageEnd(handle);
  return kind;
}

TEST(DocumentPageTree, CountBeyondTheFileIsBoundedAndTheTreeEndsTheDocument) {
  // Three objects and the free head: no more than four pages can be there,
  // whatever the root's /Count says (9999999999 does not even fit).
  for (const char* count : {"9999999999", "2147483647", "1000"}) {
    SCOPED_TRACE(count);
    for (const uint32_t bits : {0u, static_cast<uint32_t>(OPENOPT_NAVIGATION)}) {
      OpenedDoc doc(HandTree({std::string("<< /Type /Pages /Kids [3 0 R] /Count ") + count + " >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"}),
                    bits);
      ASSERT_EQ(doc.Begin(), PDF_OK);
      const int pages = doc.PageCount();
      EXPECT_GE(pages, 1);
      EXPECT_LE(pages, 4);
      int number = 0;
      EXPECT_EQ(Pdf_GetPagesNumber(doc.handle, &number), PDF_OK);
      EXPECT_EQ(number, pages);
      // The page the tree holds ends as a page; the next one, not in the
      // tree, ends the document.
      EXPECT_EQ(EndKindOf(doc.handle, 1), CONTENT_PAGE_END);
      EXPECT_EQ(EndKindOf(doc.handle, 2), CONTENT_LAST_PAGE_END);
      EXPECT_EQ(EndKindOf(doc.handle, 1), CONTENT_PAGE_END);
    }
  }
}

// A page's dictionary is not kept once the page has begun: what the object
// cache holds after the last page of a long document is what it held after
// the first few.
TEST(DocumentPageTree, PagesReadInTurnKeepNoDictionaryEach) {
  for (const int groups : {0, 4}) {
    SCOPED_TRACE(groups == 0 ? "flat" : "four nodes");
    const TreeDoc tree = BuildTree(groups, groups == 0 ? 400 : 100);
    OpenedDoc doc(tree.bytes);
    ASSERT_EQ(doc.openResult, PDF_OK);
    ASSERT_EQ(doc.Begin(), PDF_OK);
    size_t heldAfterFirst = 0;
    for (int number = 1; number <= 400; ++number) {
      int page = number;
      ASSERT_EQ(Pdf_PageBegin(doc.handle, &page, 0), PDF_OK) << "page " << number;
      EXPECT_EQ(doc.handle->doc.paperInfo.mediaBox.urx, 612.0f) << "page " << number;
      ASSERT_EQ(Pdf_PageEnd(doc.handle), PDF_OK);
      if (number == 5) heldAfterFirst = doc.handle->file.objectCache.count();
    }
    EXPECT_LE(doc.handle->file.objectCache.count(), heldAfterFirst + 4);
  }
}

}  // namespace
