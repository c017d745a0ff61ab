// Functions read from built files: the evaluation cases of each type, the
// counts checked against the arrays read, and functions that name themselves.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_colour.h>

#include "colour_test_util.h"
#include "content/content_records.h"
#include "graphics/function_reader.h"
#include "object/object_resolver.h"
#include "object/tokenizer.h"
#include "support/pdf_builder.h"
#include "support/prerequisite.h"
#include "support/test_paths.h"
#include "support/value_entries.h"

namespace {

using colourtest::ColourDoc;

// The numbers stand in the order the functions were given, so nums[i] belongs to the i-th pair
// passed to Build.
struct FunctionFile {
  std::string bytes;
  std::vector<int> nums;
};

// One object (or stream, when data is given) per function.
FunctionFile Build(const std::vector<std::pair<std::string, std::string>>& functions) {
  testkit::PdfBuilder b;
  FunctionFile file;
  for (const auto& [dict, data] : functions) {
    // Sampled and calculator functions carry their samples or program as stream data. Exponential
    // and stitching functions are plain dictionaries, which empty data selects.
    file.nums.push_back(data.empty() ? b.Object(dict).num : b.Stream(dict, data).num);
  }
  b.Root(b.Object("<< /Type /Catalog >>"));
  file.bytes = b.Build();
  return file;
}

// The key word is the second half of a function's key: 0 for a function that is an object of its
// own, 1 and up for those written in place within an object. The answer is empty both when no such
// function is recorded and when evaluation gives no outputs, so a test that needs to tell these
// apart has to check the record as well.
std::vector<float> Eval(ColourDoc& doc, int num, std::vector<float> inputs, int keyWord = 0) {
  const FunctionTD* f = FindFunction(doc.ctx.colour, num, keyWord);
  std::vector<float> out;
  if (f != nullptr) EvaluateFunction(doc.ctx.colour, *f, inputs, &out);
  return out;
}

// The key is dropped because a function read by its own reference is found again under its object
// number and key word 0, which is what Eval looks for by default.
int Read(ColourDoc& doc, int num) {
  const ObjRefTD ref{num, 0};
  ObjRefTD key{};
  return ToPdfResult(ReadFunction(ColorReadOf(&doc.ctx), &ref, &ref, &key));
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The data decides whether the function is a stream. A dictionary that goes with data may leave
// out its closing brackets, which the test loop adds.
struct EvalCase {
  const char* what;
  std::string dict;
  std::string data;
  std::vector<float> inputs;
  std::vector<float> expected;  // empty: no outputs
};

TEST(FunctionTest, EvaluatesEachTypeAndRefusesWhatItsArraysDoNotHold) {
  // Some rows worked through: stitching at 0.75 lies halfway into the part from 0.5 to 1, so its
  // function gets 0.5 and squares it to 0.25. The byte 0F is 00001111 in bits, so sample 3 is 0
  // and sample 4 is 1. A grid of 65536 by 65536 has 2^32 samples, a count that wraps to 0 in 32
  // bits, and one byte of data must not pass for it. Thirty-nine dups leave forty values for forty
  // Range pairs, yet 32 come out.
  const std::vector<EvalCase> cases = {
      {"exponential, N 0.5", "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 0.5 >>", "", {0.25f}, {0.5f}},
      {"exponential clips its input to Domain", "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>", "",
       {3.0f}, {1.0f}},
      {"exponential: C0 and C1 shorter than Range take 0 and 1",
       "<< /FunctionType 2 /Domain [0 1] /Range [0 1 0 1 0 1] /C0 [0.5] /C1 [0] /N 1 >>", "", {0.0f},
       {0.5f, 0.0f, 0.0f}},
      {"stitching evaluates the second part at 0.5",
       "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions ["
       "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> "
       "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 2 >> ] >>",
       "", {0.75f}, {0.25f}},
      {"stitching without Encode pairs maps each part to 0..1",
       "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Functions ["
       "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> "
       "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >> ] >>",
       "", {0.75f}, {0.5f}},
      {"sampled interpolates along its input",
       "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8", std::string("\x00\xff", 2),
       {0.5f}, {0.5f}},
      {"sampled 1-bit samples, index 4", "<< /FunctionType 0 /Domain [0 7] /Range [0 1] /Size [8] /BitsPerSample 1",
       "\x0f", {4.0f}, {1.0f}},
      {"sampled 1-bit samples, index 3", "<< /FunctionType 0 /Domain [0 7] /Range [0 1] /Size [8] /BitsPerSample 1",
       "\x0f", {3.0f}, {0.0f}},
      {"sampled 16-bit big-endian", "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [1] /BitsPerSample 16",
       std::string("\x80\x00", 2), {0.0f}, {32768.0f / 65535.0f}},
      {"sampled data shorter than Size asks", "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [4] /BitsPerSample 8",
       std::string("\x00\xff", 2), {0.5f}, {}},
      {"sampled Size grid far beyond the data",
       "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [65536 65536] /BitsPerSample 32", "\x01", {0.5f, 0.5f},
       {}},
      {"sampled Size shorter than the inputs", "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2] /BitsPerSample 8",
       std::string("\x00\xff\x00\xff", 4), {0.5f, 0.5f}, {}},
      {"sampled BitsPerSample outside the set", "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 7",
       std::string("\x00\xff", 2), {0.5f}, {}},
      {"calculator: the n deepest values", "<< /FunctionType 4 /Domain [0 1] /Range [0 1 0 1]", "{ dup 2 mul 3 }",
       {0.25f}, {0.25f, 0.5f}},
      {"calculator clips inputs to Domain and outputs to Range", "<< /FunctionType 4 /Domain [0 1] /Range [0 0.8]",
       "{ 2 mul }", {3.0f}, {0.8f}},
      {"calculator pushes the first input deepest", "<< /FunctionType 4 /Domain [0 1 0 1] /Range [-1 1]", "{ sub }",
       {0.25f, 0.75f}, {-0.5f}},
      {"calculator leaving fewer values than Range pairs", "<< /FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1]",
       "{ pop 0.5 }", {0.25f}, {0.5f}},
      {"calculator outputs stop at 32", "<< /FunctionType 4 /Domain [0 1] /Range [" + Repeat("0 1 ", 40) + "]",
       "{ " + Repeat("dup ", 39) + "}", {0.5f}, std::vector<float>(32, 0.5f)},
      {"calculator program refused", "<< /FunctionType 4 /Domain [0 1] /Range [0 1]", "{ 1 { 2 } }", {0.5f}, {}},
      {"calculator without Range", "<< /FunctionType 4 /Domain [0 1]", "{ dup }", {0.5f}, {}},
  };
  for (const EvalCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dict = c.dict;
    // Closes the dictionaries that the stream rows leave open. Rows without data are not touched,
    // so they must be complete as written.
    if (!c.data.empty() && dict.substr(dict.size() - 2) != ">>") dict += " >>";
    const FunctionFile file = Build({{dict, c.data}});
    ColourDoc doc(file.bytes);
    ASSERT_EQ(doc.loadResult, 0);
    // Reading succeeds for the rows that expect no outputs too: a short sample table or a refused
    // program shows only when the function is evaluated, as an empty result.
    ASSERT_EQ(Read(doc, file.nums[0]), 0);
    const std::vector<float> out = Eval(doc, file.nums[0], c.inputs);
    // The count has to match before the loop, which indexes both vectors by the same position.
    ASSERT_EQ(out.size(), c.expected.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-4f) << i;
  }
}

// Covers a stitching function whose only part is itself, and two that name each other. Reading and
// evaluating must both come to an end, and neither may produce a value.
TEST(FunctionTest, FunctionsThatNameThemselvesEnd) {
  testkit::PdfBuilder b;
  // Reserving hands out the number before the body exists, which is what lets a body refer to
  // itself or to an object written later.
  const auto self = b.Reserve();
  b.Object(self.num, "<< /FunctionType 3 /Domain [0 1] /Encode [0 1] /Functions [" + self.R() + "] >>");
  const auto first = b.Reserve();
  const auto second = b.Reserve();
  b.Object(first.num, "<< /FunctionType 3 /Domain [0 1] /Encode [0 1] /Functions [" + second.R() + "] >>");
  b.Object(second.num, "<< /FunctionType 3 /Domain [0 1] /Encode [0 1] /Functions [" + first.R() + "] >>");
  b.Root(b.Object("<< /Type /Catalog >>"));
  ColourDoc doc(b.Build());
  ASSERT_EQ(doc.loadResult, 0);
  // The pair is entered from both ends. The answer of the read is ignored on purpose: the test
  // fixes only that it returns and that no outputs follow.
  for (int num : {self.num, first.num, second.num}) {
    SCOPED_TRACE(num);
    (void)Read(doc, num);
    EXPECT_TRUE(Eval(doc, num, {0.5f}).empty());
  }
}

// Four reads of three functions must leave three records, and the export must then describe each
// by its type.
TEST(FunctionTest, ReadOnceAndDescribedByTheExport) {
  const FunctionFile file = Build({{"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>",
                                    std::string("\x00\xff", 2)},
                                   {"<< /FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1 0.5] /N 1 >>", ""},
                                   {"<< /FunctionType 4 /Domain [0 1] /Range [0 1 0 1] >>", "{ dup 2 div }"}});
  ColourDoc doc(file.bytes);
  ASSERT_EQ(Read(doc, file.nums[0]), 0);
  // The repeated read has to find the existing record. A second one would make the count below
  // four.
  ASSERT_EQ(Read(doc, file.nums[0]), 0);
  ASSERT_EQ(Read(doc, file.nums[1]), 0);
  ASSERT_EQ(Read(doc, file.nums[2]), 0);
  EXPECT_EQ(doc.ctx.colour.functions.size(), 3u);

  FunctionInfoTD info;
  int type = -1;
  // The type returned tells which member of the info belongs to the function: sampled for 0,
  // exponential for 2, postScript for 4. The same info is passed to each call, so read only the
  // member of the latest type.
  ASSERT_EQ(Pdf_GetFunction(&doc.ctx, file.nums[0], 0, &type, &info), 0);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(info.sampled.m, 1);
  EXPECT_EQ(info.sampled.n, 1);
  // The size is an array reached through a pointer, so it is checked before its first element is
  // read.
  ASSERT_NE(info.sampled.size, nullptr);
  EXPECT_EQ(info.sampled.size[0], 2);
  EXPECT_EQ(info.sampled.bitsPerSample, 8);
  EXPECT_EQ(info.sampled.samples.length, 2);

  ASSERT_EQ(Pdf_GetFunction(&doc.ctx, file.nums[1], 0, &type, &info), 0);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(info.exponential.n, 2);
  EXPECT_FLOAT_EQ(info.exponential.c1[1], 0.5f);

  ASSERT_EQ(Pdf_GetFunction(&doc.ctx, file.nums[2], 0, &type, &info), 0);
  EXPECT_EQ(type, 4);
  EXPECT_EQ(info.postScript.m, 1);
  EXPECT_EQ(info.postScript.n, 2);
  // The program comes as a pointer and a length, so the string is built from both and does not
  // count on a closing zero. The braces are part of the program's bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.postScript.program.data), info.postScript.program.length),
            "{ dup 2 div }");

  // This function is an object of its own and so has key word 0. Asking for key word 1 finds
  // nothing and answers 1, while a null context answers 5001.
  EXPECT_EQ(Pdf_GetFunction(&doc.ctx, file.nums[1], 1, &type, &info), 1);
  EXPECT_EQ(Pdf_GetFunction(nullptr, file.nums[1], 0, &type, &info), 5001);
}

}  // namespace

namespace {

// In place at the input, in place as a value, and by reference as a value:
// the in-place ones are keyed within their object, and the reader at the
// input is left just after the dictionary.
TEST(FunctionTest, InPlaceAndValueFunctionsTakeTheirKeys) {
  testkit::PdfBuilder b;
  // The entry after the function is there to show where the input stands once the function has
  // been read.
  const int holder =
      b.Object("<< /TR << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >> /After 7 >>").num;
  const int byRef = b.Object("<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 2 >>").num;
  b.Root(b.Object("<< /Type /Catalog >>"));
  ColourDoc doc(b.Build());
  ASSERT_EQ(doc.loadResult, 0);

  ObjRefTD key{};
  const ObjRefTD containing{holder, 0};
  // AtObject enters the holder, runs the lambda with the input just inside it, and turns the
  // status returned into the exports' code.
  ASSERT_EQ(doc.AtObject(holder, [&] {
    std::string token;
    // Skips to the function's own opening brackets, because a read in place starts at the current
    // input position.
    for (int i = 0; i < 2; ++i) (void)ReadStreamToken(doc.ctx.reading.input, token);  // "<<" "/TR"
    // A null reference means the function is read from the input itself. The containing object
    // then supplies the number for its key. The status is held back until the next token has been
    // checked, since the lambda can return only once.
    const Status r = ReadFunction(ColorReadOf(&doc.ctx), nullptr, &containing, &key);
    (void)ReadStreamToken(doc.ctx.reading.input, token);
    EXPECT_EQ(token, "After");
    return r;
  }), 0);
  EXPECT_EQ(key.objectNumber, holder);
  // The first function read in place within the holder gets key word 1, which keeps it apart from
  // a function that is the object itself, at 0. It runs from 1 down to 0, so 0.25 gives 0.75.
  EXPECT_EQ(key.generation, 1);
  EXPECT_NEAR(Eval(doc, holder, {0.25f}, 1).at(0), 0.75f, 1e-4f);

  // The same dictionary again as a value: a fresh key within the object.
  const ResolvedValue dict = ResolveReference(&doc.ctx, containing);
  // The entry is dereferenced in the next call, so a missing one must stop the test here.
  ASSERT_NE(testkit::FirstEntry(*dict, "TR"), nullptr);
  ObjRefTD second{};
  ASSERT_EQ(ReadFunctionFromValue(ColorReadOf(&doc.ctx), *testkit::FirstEntry(*dict, "TR"), &containing, &second), Status::kOk);
  EXPECT_EQ(second.objectNumber, holder);
  // Keys are handed out per read and not by content: the same dictionary read a second time takes
  // the next key word.
  EXPECT_EQ(second.generation, 2);

  ObjRefTD third{};
  ASSERT_EQ(ReadFunctionFromValue(ColorReadOf(&doc.ctx), PdfValue::Ref({byRef, 0}), &containing, &third), Status::kOk);
  // A reference keeps the key of its target, whatever object contains it. With an exponent of 2,
  // 0.5 gives 0.25.
  EXPECT_EQ(third.objectNumber, byRef);
  EXPECT_NEAR(Eval(doc, byRef, {0.5f}).at(0), 0.25f, 1e-4f);
  // A name is not accepted as a function, not even Identity, so a caller whose entry may hold a
  // name has to deal with it before calling.
  EXPECT_NE(ReadFunctionFromValue(ColorReadOf(&doc.ctx), PdfValue::Name("Identity"), &containing, &third), Status::kOk);
}

// The type 4 functions of a real file (a page of function-based shadings),
// read by their references and evaluated. Expected outputs are those
// ghostscript 10.00 leaves for the same inputs and program, but for object
// 20, whose mod of reals ghostscript refuses: there the operands are
// truncated (4 mul floor gives 1 and 2, their sum mod 2 is 1; 0 and 0 give 0).
TEST(FunctionTest, CalculatorFunctionsOfAShadingFile) {
  const std::string path = testkit::CorpusFile("robustness/graphics/function_based_shading.pdf");
  TESTKIT_REQUIRE(testkit::ExistingPath(path));
  ColourDoc doc(testkit::ReadFileBytes(path));
  ASSERT_EQ(doc.loadResult, 0);
  // The program length is checked before the outputs, so a wrong or cut program shows up as such
  // and not as a puzzling difference in values.
  struct Case {
    int num;
    int32_t programLength;
    std::vector<float> inputs;
    std::vector<float> expected;
  };
  // Objects with two rows are tried at two points, which a constant or a swapped input order would
  // be unlikely to satisfy both times.
  const std::vector<Case> cases = {
      {14, 7, {0.3f, 0.6f}, {0.3f}},
      {15, 13, {0.8f, 0.1f}, {0.45f}},
      {16, 5, {0.3f, 0.6f}, {0.3f, 0.6f, 0.0f}},
      {17, 65, {0.3f, 0.6f}, {0.316228f}},
      {17, 65, {0.8f, 0.1f}, {0.707107f}},
      {18, 15, {80.0f, 10.0f}, {0.8f}},
      {18, 15, {150.0f, 10.0f}, {1.0f}},  // the input clipped to Domain
      {19, 14, {0.8f, 0.1f}, {0.8f, 0.1f, 0.08f}},
      {20, 42, {0.3f, 0.6f}, {1.0f}},
      {20, 42, {0.1f, 0.1f}, {0.0f}},
      {21, 58, {0.3f, 0.6f}, {0.0432934f}},
      {21, 58, {0.8f, 0.1f}, {0.993796f}},
      {22, 101, {0.3f, 0.6f}, {0.654509f, 0.904508f, 0.975528f}},
      {22, 101, {0.8f, 0.1f}, {0.345491f, 0.0954915f, 0.975528f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.num);
    // An object that appears in two rows is read again on the second, which must succeed and leave
    // its record usable.
    ASSERT_EQ(Read(doc, c.num), 0);
    int type = -1;
    FunctionInfoTD info{};
    ASSERT_EQ(Pdf_GetFunction(&doc.ctx, c.num, 0, &type, &info), 0);
    EXPECT_EQ(type, 4);
    EXPECT_EQ(info.postScript.program.length, c.programLength);
    const std::vector<float> out = Eval(doc, c.num, c.inputs);
    ASSERT_EQ(out.size(), c.expected.size());
    // The bound is tighter than the 1e-4 used for the hand-made cases. The expected values are
    // given to about six significant digits, so rounding in them stays well inside it.
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.expected[i], 2e-5f) << i;
  }
}

}  // namespace
