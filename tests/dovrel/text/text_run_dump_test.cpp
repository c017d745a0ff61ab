/*
 * Prints the fonts and decoded text runs of one page of a PDF named by an environment variable, to
 * be read by eye; it asserts nothing and is skipped when the variable is unset.
 */
#include <cstdio>
#include <string>
#include <gtest/gtest.h>
#include "font_test_util.h"
#include "support/test_paths.h"
TEST(Dump, Runs) {
  const char* path = getenv("DUMP_PDF");
  if (path == nullptr) GTEST_SKIP();
  // atoi reads decimal only: DUMP_FLAGS=10 sets 0x2 and 0x8 (sort and merge), while 0xA gives 0.
  pagetest::OpenPage p(testkit::ReadFileBytes(path), 1, getenv("DUMP_FLAGS") ? atoi(getenv("DUMP_FLAGS")) : 0);
  for (size_t i = 14; i < p.ctx()->text.fonts.size(); ++i) {
    FontTD* f = p.ctx()->text.fonts[i];
    printf("font %zu dec %d kind %d enc %s first %d last %d tu %zu\n", i, f->decoding, f->kind, f->encodingName.c_str(), f->firstChar, f->lastChar, f->toUnicode.size());
    for (size_t k = 0; k < f->toUnicode.size() && k < 5; ++k) { auto& e = f->toUnicode[k]; printf("  src %x cnt %d dst %x dig %d arr %d n %zu\n", e.sourceCode, e.count, e.firstDestination, e.sourceDigits, e.arrayFlag, e.destinations.size()); }
  }
  for (TxtTD* run : p.ctx()->page.textRuns) {
    std::string s;
    for (int i = 0; i + 1 < run->text.length; i += 2) {
      // Low byte first: E5 65 gives 0x65E5, printed as <65E5>, and 41 00 prints as A; the loop
      // bound drops an odd last byte.
      unsigned u = run->text.data[i] | (run->text.data[i + 1] << 8);
      if (u < 128) s += static_cast<char>(u); else { char b[16]; snprintf(b, 16, "<%04X>", u); s += b; }
    }
    printf("oth %02x seq %d font %d conv %s x %.3f y %.3f adv %.3f ends %d glyphs %d [%s]\n", run->other.length>0?run->other.data[0]:0, run->sequence, run->item.fontIndex,
           run->item.converterName, run->item.originX, run->item.originY, run->item.advance, run->glyphEndCount, run->words[0], s.c_str());
  }
}
