// Finding a direct value's place again by its path from a known place.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "object/tokenizer.h"
#include "object/value_place.h"
#include "object_test_doc.h"

namespace {

using objtest::TestDoc;

// The text from a place up to the end of the first token there.
std::string TokenAt(TestDoc& doc, int64_t place) {
  if (place < 0) return "<none>";
  SeekStream(doc.ctx.reading.input, place, 0);
  std::string token;
  if (ReadRawToken(doc.ctx.reading.input, token) != 0) return "<failed>";
  return token;
}

constexpr char kText[] =
    "<< /A 1 0 R /B [ 5 0 R (x]) <</C 1>> /Name ] % /A 9\n"
    "/A << /F [ /Identity << /FunctionType 2 >> ] >> /Type /A /A 7 >> trailing";

TEST(ValuePlace, PathsThroughEntriesAndElements) {
  const struct {
    std::vector<ValuePathStep> path;
    std::string first;  // the first token of the value found
  } cases[] = {
      {{{"A", 0}}, "1"},
      {{{"A", 1}}, "<<"},           // the second /A (a comment's /A and a name value are no keys)
      {{{"A", 2}}, "7"},
      {{{"A", 3}}, "<none>"},
      {{{"B", 0}, {"", 1}}, "("},    // "5 0 R" is one element; the string holds a "]"
      {{{"B", 0}, {"", 3}}, "/Name"},
      {{{"B", 0}, {"", 4}}, "<none>"},
      {{{"A", 1}, {"F", 0}, {"", 1}}, "<<"},
      {{{"Type", 0}}, "/A"},
      {{{"B", 0}, {"C", 0}}, "<none>"},  // an array is no dictionary
  };
  TestDoc doc(kText);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    SeekStream(doc.ctx.reading.input, 0, 0);
    const int64_t place = FindValuePlace(&doc.ctx, c.path);
    // The input is put back.
    EXPECT_EQ(TellStream(doc.ctx.reading.input), 0);
    EXPECT_EQ(TokenAt(doc, place), c.first);
  }
}

TEST(ValuePlace, AllEntriesInFileOrderAndTheLastOfAKey) {
  TestDoc doc(kText);
  const std::vector<EntryPlaceTD> all = FindAllEntryPlaces(&doc.ctx);
  std::vector<std::string> keys;
  for (const EntryPlaceTD& e : all) keys.push_back(e.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"A", "B", "A", "Type", "A"}));
  EXPECT_EQ(TellStream(doc.ctx.reading.input), 0);
  SeekStream(doc.ctx.reading.input, 0, 0);
  const std::vector<int64_t> places = FindEntryPlaces(&doc.ctx, {"A", "Missing"});
  EXPECT_EQ(TokenAt(doc, places[0]), "7");
  EXPECT_EQ(places[1], -1);
  // A dictionary cut short by the end of its object ends there.
  TestDoc cut("<< /A 1 /B [ 2 endobj /C 3 >>");
  const std::vector<EntryPlaceTD> some = FindAllEntryPlaces(&cut.ctx);
  ASSERT_EQ(some.size(), 2u);
  EXPECT_EQ(some[1].key, "B");
}

}  // namespace
