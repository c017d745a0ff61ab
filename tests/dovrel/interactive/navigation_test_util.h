#pragma once
// Documents with outlines and actions, opened with the navigation option,
// and small readers of what the exports hand out.

#include <cstdlib>
#include <string>
#include <vector>

#include <dovrel/pdf_api.h>

#include "dovrel/document/doc_test_util.h"
#include "support/pdf_builder.h"

namespace navtest {

// Catalog 1 (with `catalogExtra`), Pages 2, pages 3, 4 and 5 (page 3 is
// object 5), each page body extended by its entry of pageExtra.
inline void AddThreePages(testkit::PdfBuilder& b, const std::string& catalogExtra,
                          const std::vector<std::string>& pageExtra = {"", "", ""}) {
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>");
  b.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
  for (int i = 0; i < 3; ++i)
    b.Object(3 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + pageExtra[static_cast<size_t>(i)] + " >>");
  b.Root(testkit::Ref{1, 0});
}

// ASCII text back from the UTF-16 the documents are opened to give (the
// host's byte order, little-endian here); other units as '?'.
inline std::string Ascii(const uint8_t* data, int32_t length) {
  std::string out;
  for (int32_t i = 0; i + 1 < length; i += 2) {
    const unsigned unit = data[i] | (static_cast<unsigned>(data[i + 1]) << 8);
    out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  }
  return out;
}

inline std::string TextOf(const ByteBufferTD& buffer) {
  return buffer.data == nullptr ? std::string() : Ascii(buffer.data, buffer.length);
}

// A copied outline item that releases what the copy gave it.
struct OwnedItem {
  OutlineItemTD item;
  OwnedItem() = default;
  OwnedItem(const OwnedItem&) = delete;
  OwnedItem& operator=(const OwnedItem&) = delete;
  ~OwnedItem() {
    std::free(item.title);
    delete item.children;
  }
  std::string Title() const { return item.title == nullptr ? std::string("<none>") : Ascii(item.title, item.titleLength); }
  std::vector<int32_t> Children() const { return item.children == nullptr ? std::vector<int32_t>{} : *item.children; }
};

// Number of actions in a chain that follows each action's first Next.
inline int ChainLength(const ActionTD& action) {
  int n = 1;
  for (const ActionTD* a = &action; !a->next.empty(); a = &a->next.front()) ++n;
  return n;
}

// One line per outline item (after the count export dropped the root):
// title, parent's title, children's titles, destination and action, so two
// files with other object numbers compare equal when their outlines are.
inline std::string DumpOutline(DocContextTD* handle) {
  int count = 0;
  if (Pdf_GetOutlineCount(handle, &count) != 0) return "count failed";
  std::vector<std::string> titles;
  std::vector<OutlineItemTD> copies(static_cast<size_t>(count));
  std::string out;
  auto titleOf = [&](int32_t id) {
    for (int i = 0; i < count; ++i)
      if (copies[static_cast<size_t>(i)].id == id) return titles[static_cast<size_t>(i)];
    return std::string(id == 0 ? "-" : "root");
  };
  for (int i = 0; i < count; ++i) {
    Pdf_GetOutline(handle, &copies[static_cast<size_t>(i)], i);
    const OutlineItemTD& c = copies[static_cast<size_t>(i)];
    titles.push_back(c.title == nullptr ? "<none>" : Ascii(c.title, c.titleLength));
  }
  for (int i = 0; i < count; ++i) {
    const OutlineItemTD& c = copies[static_cast<size_t>(i)];
    const DestinationTD& d = c.destination;
    out += titles[static_cast<size_t>(i)] + " parent=" + titleOf(c.parent) + " kids=";
    if (c.children != nullptr)
      for (int32_t kid : *c.children) out += titleOf(kid) + ",";
    out += " open=" + std::to_string(c.open) + " dest=" + std::to_string(d.fitType) + "/" + std::to_string(d.page) + "/" +
           std::to_string(d.left) + "," + std::to_string(d.top) + "," + std::to_string(d.right) + "," +
           std::to_string(d.bottom) + "," + std::to_string(d.zoom);
    std::vector<const ActionTD*> actions{&c.action};
    while (!actions.empty()) {
      const ActionTD* a = actions.back();
      actions.pop_back();
      out += " action=" + std::to_string(a->type) + ":" + TextOf(a->text) + ":" + std::to_string(a->hide) + ":" +
             std::to_string(a->destination.page);
      for (const ActionTD& n : a->next) actions.push_back(&n);
    }
    out += "\n";
  }
  for (OutlineItemTD& c : copies) {
    std::free(c.title);
    delete c.children;
  }
  return out;
}

}  // namespace navtest
