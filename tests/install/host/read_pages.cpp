// An outside host of libdovrel.so: opens the PDF named first and counts the
// text, path and image items of every page. Exits 0 when it found text.
#include <cstdio>
#include <cstring>

#include <dovrel/pdf_api.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  FileOpenOptionTD options;
  std::strcpy(options.encodingName, "UTF-16");
  DocContextTD* doc = nullptr;
  int encrypt = 0;
  int code = Pdf_FileOpenFilename(argv[1], &doc, &options, &encrypt);
  // 3100 and above: opened, with restricted permissions.
  const bool opened = code == 0 || (code >= 3100 && code < 3200);
  if (opened) code = Pdf_FileBegin(doc, "");
  int pages = 0;
  if (code == 0) code = Pdf_GetPageCount(doc, &pages);
  int counts[3] = {};  // text, path, image
  for (int page = 1; code == 0 && page <= pages; ++page) {
    code = Pdf_PageBegin(doc, &page, 0);
    ContentItemTD item;
    int cursor = 0;
    while (code == 0) {
      code = Pdf_GetContent(doc, &item, &cursor);
      if (code != 0 || item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
      if (item.kind == CONTENT_TEXT) ++counts[0];
      if (item.kind == CONTENT_PATH) ++counts[1];
      if (item.kind == CONTENT_IMAGE) ++counts[2];
    }
    Pdf_PageEnd(doc);
  }
  // After a failed open only the close.
  if (opened) Pdf_FileEnd(doc);
  Pdf_FileClose(doc);
  std::printf("pages %d, text %d, paths %d, images %d (code %d)\n", pages, counts[0], counts[1], counts[2], code);
  return code == 0 && counts[0] > 0 ? 0 : 1;
}
