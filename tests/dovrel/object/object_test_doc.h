#pragma once
// A document context over an in-memory PDF with a cross-reference table
// filled by hand, for the object-layer tests.

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decode/security_handler.h"
#include "document/doc_context.h"
#include "object/object_locator.h"
#include "object/tokenizer.h"
#include "object/xref_table.h"
#include "support/pdf_builder.h"

namespace objtest {

class TestDoc {
 public:
  explicit TestDoc(std::string bytes) : bytes_(std::move(bytes)), stream_(bytes_) {
    ctx.reading.input = &stream_;
    ctx.file.streamStack[0] = StreamEntryTD{&stream_, nullptr};
  }
  // Registers every object the builder placed (members as type 2).
  explicit TestDoc(const testkit::PdfFile& file) : TestDoc(file.bytes) {
    for (const testkit::ObjPlace& o : file.objects) {
      if (o.objStm != 0) Compressed(o.num, o.objStm, o.index);
      else Plain(o.num, o.gen, o.offset, o.end);
    }
  }
  TestDoc(const TestDoc&) = delete;
  TestDoc& operator=(const TestDoc&) = delete;
  ~TestDoc() {
    while (ctx.file.streamStack.size() > 1) LeaveObject(&ctx, 0);
  }

  void Plain(int num, int gen, int64_t offset, int64_t end = 0) {
    GrowXrefTable(&ctx.file.xrefTable, gen);
    XrefEntryTD e;
    e.type = 1;
    e.offset = static_cast<int32_t>(offset);
    e.generation = gen;
    e.objectNumber = num;
    e.endOffset = static_cast<int32_t>(end);
    e.inUse = 1;
    ctx.file.xrefTable[static_cast<size_t>(gen)][num] = e;
  }
  void Compressed(int num, int objStm, int index = 0) {
    XrefEntryTD e;
    e.type = 2;
    e.index = index;
    e.offset = objStm;
    e.objectNumber = num;
    e.inUse = 1;
    ctx.file.xrefTable[0][num] = e;
  }

  // Puts the file stream at the first occurrence of text (from `from` on).
  void At(std::string_view text, size_t from = 0) {
    const size_t p = bytes_.find(text, from);
    if (p == std::string::npos) throw std::runtime_error("text not in file");
    SeekStream(ctx.reading.input, static_cast<int64_t>(p), 0);
  }
  // Puts the file stream just after the first occurrence of text (after
  // the first occurrence of anchor, when given).
  void After(std::string_view text, std::string_view anchor = {}) {
    At(text, anchor.empty() ? 0 : bytes_.find(anchor));
    SeekStream(ctx.reading.input, static_cast<int64_t>(text.size()), 1);
  }
  std::string NextToken() {
    std::string t;
    ReadStreamToken(ctx.reading.input, t);
    return t;
  }
  int64_t Tell() { return TellStream(ctx.reading.input); }
  const std::string& bytes() const { return bytes_; }
  std::istream* file() { return &stream_; }

  DocContextTD ctx;

 private:
  std::string bytes_;
  std::istringstream stream_;
};

// Object-stream data: the offset table then the members, each followed by
// "\n". *first receives the offset of the first member.
inline std::string ObjStmData(const std::vector<std::pair<int, std::string>>& members, int* first) {
  std::string table;
  std::string bodies;
  for (const auto& [num, body] : members) {
    table += std::to_string(num) + " " + std::to_string(bodies.size()) + " ";
    bodies += body + "\n";
  }
  *first = static_cast<int>(table.size());
  return table + bodies;
}

// An RC4 (40-bit) encryption block, and data as the file holds them for
// object (num, 0) under it (RC4 is its own inverse).
inline void SetUpRc4Block(EncryptInfoTD* block) {
  block->cryptKind = CRYPT_RC4;
  block->Length = 40;
  block->R = 2;
  for (int i = 0; i < 5; ++i) block->fileKey[i] = static_cast<uint8_t>(i + 1);
}
inline std::string SealForObject(const std::string& plain, int num) {
  EncryptInfoTD block;
  SetUpRc4Block(&block);
  SecurityParamsTD params;
  MakeDecryptParams(block, params);
  std::string bytes = plain;
  int32_t n = static_cast<int32_t>(bytes.size());
  CStandardSecurityHandler().DecryptData(params, num, 0, reinterpret_cast<uint8_t*>(bytes.data()), &n);
  return bytes;
}

}  // namespace objtest
