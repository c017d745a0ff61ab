/*
 * Checks how the values of an object's top-level keys are located in the input stream.
 * ListEntryPlaces records the keys with their positions, EntryPlace picks the n-th occurrence of a
 * key from that list, and SeekLastEntryValue moves the stream straight to the last one. Positions
 * are verified by reading the token found there.
 */
#include "object/entry_value_position.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "object/tokenizer.h"

namespace {

// The context points at in, which is why in is declared first and outlives it.
struct TextContext {
  explicit TextContext(const std::string& text) : in(text) {
    ctx.reading.input = &in;
    ctx.file.streamStack[0] = StreamEntryTD{&in, nullptr};
  }
  std::istringstream in;
  DocContextTD ctx;
};

std::string TokenAt(TextContext& t, int64_t position) {
  // Listing may have run into the end of the text. The stream's error state has to be cleared
  // first, or the seek would fail.
  t.in.clear();
  SeekStream(&t.in, position, 0);
  std::string token;
  ReadStreamToken(&t.in, token);
  return token;
}

TEST(ListEntryPlaces, TopLevelKeysInFileOrderWithTheirValues) {
  // Keys of nested dictionaries, names inside arrays and strings are no keys
  // of the object; the listing ends at the dictionary's end.
  TextContext t(
      "<< /Resources 4 0 R /Kids [/Resources 5 0 R] /Group << /Resources 6 0 R >>"
      " /T (/Resources 7 0 R) /Resources << /Font 8 0 R >> >> /After 9 0 R endobj");
  std::vector<EntryPlaceTD> places;
  ASSERT_EQ(ListEntryPlaces(&t.ctx, &places), PDF_OK);
  std::vector<std::string> keys;
  for (const EntryPlaceTD& p : places) keys.push_back(p.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"Resources", "Kids", "Group", "T", "Resources"}));
  EXPECT_EQ(TokenAt(t, EntryPlace(places, "Resources", 0)), "4");
  EXPECT_EQ(TokenAt(t, EntryPlace(places, "Resources", 1)), "<<");
  // Occurrences count from 0 and there are two, so index 2 gives -1. /Font exists only in a nested
  // dictionary and is not found either.
  EXPECT_EQ(EntryPlace(places, "Resources", 2), -1);
  EXPECT_EQ(EntryPlace(places, "Font", 0), -1);
}

// The key is passed with its slash here, while the listing above stores keys without it. A result
// of 1 means the key was not found at the top level.
TEST(SeekLastEntryValue, LeavesTheInputAtTheLastOccurrence) {
  struct Case {
    const char* body;
    int result;
    const char* token;  // the value's first token when found
  };
  const Case cases[] = {
      {"<< /Resources 4 0 R /Resources 5 0 R >>", PDF_OK, "5"},
      {"<< /Type /Page /Group << /Resources 6 0 R >> >>", 1, nullptr},
      {"<< /Resources 4 0 R endobj /Resources 5 0 R", PDF_OK, "4"},  // the object ends first
      {"null endobj", 1, nullptr},
  };
  for (const Case& c : cases) {
    TextContext t(c.body);
    ASSERT_EQ(SeekLastEntryValue(&t.ctx, "/Resources"), c.result) << c.body;
    if (c.token == nullptr) continue;
    std::string token;
    ReadStreamToken(&t.in, token);
    EXPECT_EQ(token, c.token) << c.body;
  }
}

}  // namespace
