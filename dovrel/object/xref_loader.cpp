#include "object/xref_loader.h"
#include "object/object_decryption.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <dovrel/pdf_info.h>
#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "decode/filter_list.h"
#include "object/encrypt_dict.h"
#include "object/file_context.h"
#include "object/filter_reader.h"
#include "object/graphics_stream_reader.h"
#include "object/pdf_value.h"
#include "object/resolved_value.h"
#include "object/stream_data.h"
#include "object/tokenizer.h"
#include "object/value_parser.h"
#include "object/value_reader.h"

namespace {

// How far before a section offset the search for a misplaced "xref" starts,
// and how close a found "xref" may lie to a section already read.
constexpr int64_t kXrefSearchWindow = 100;
// "startxref" is looked for in this many bytes at the end of the file first.
constexpr int64_t kStartxrefTail = 200;

int32_t TokenInt(const std::string& token) { return ConvertTextToInt(token.c_str()); }

// Inserts a classic or stream entry unless its (number, generation) is known:
// the newest section is read first and wins. A generation beyond the table's
// bound, or an object number beyond the table's, is refused (false).
bool InsertXrefEntry(FileContextTD* ctx, const XrefEntryTD& entry) {
  if (!XrefObjectNumberInRange(entry.objectNumber)) return false;
  // A newer section freed the object: its older rows placing it are history.
  if (entry.inUse != 0 && !ctx->file.freedObjects.empty() && ctx->file.freedObjects.count(entry.objectNumber) != 0) {
    return false;
  }
  if (!GrowXrefTable(&ctx->file.xrefTable, entry.generation)) return false;
  XrefGenerationMapTD& map = ctx->file.xrefTable[static_cast<size_t>(entry.generation)];
  return map.emplace(entry.objectNumber, entry).second;
}

// A free row: the object is deleted unless a newer row (of any generation)
// already answered for its number. Object 0 heads the free list.
void MarkFreed(FileContextTD* ctx, int32_t objectNumber) {
  if (objectNumber <= 0) return;
  for (const XrefGenerationMapTD& map : ctx->file.xrefTable) {
    if (map.count(objectNumber) != 0) return;
  }
  ctx->file.freedObjects.insert(objectNumber);
}

// A catalog written in place in a trailer, when no /Root reference was
// found: an entry under the highest number no object uses (positions are
// final here) lets it be read as any object is.
void AdoptDirectRoot(FileContextTD* ctx) {
  const int64_t position = ctx->file.directRootPosition;
  if (ctx->file.rootRef.objectNumber > 0 || position <= 0 || position > INT32_MAX) return;
  if (!GrowXrefTable(&ctx->file.xrefTable, 0)) return;
  XrefGenerationMapTD& map = ctx->file.xrefTable[0];
  int32_t number = XREF_MAX_OBJECT_NUMBER;
  for (auto it = map.rbegin(); it != map.rend() && it->first >= number; ++it) {
    if (it->first == number) --number;
  }
  if (number <= 0) return;
  map[number] = XrefEntryTD{XREF_ENTRY_DIRECT, 0, static_cast<int32_t>(position), 0, number, 0, 1};
  ctx->file.rootRef = ObjRefTD{number, 0};
}

// Whether "endstream" (after an optional line end) starts at the position.
bool EndstreamAt(std::istream* in, int64_t position) {
  SeekStream(in, position, 0);
  std::string token;
  const bool found = Ok(ReadStreamToken(in, token)) && TokenEquals(token, "endstream");
  in->clear();
  return found;
}

// The /Length of a cross-reference stream, as the data show it: a length
// that does not end at "endstream" (too short, or beyond the file) becomes
// the distance to the first "endstream" after the data, less the line end
// before it. The input stands at or before the "stream" keyword and is left
// there. 0, or 1000 when no "endstream" follows.
Status FitXrefStreamLength(FileContextTD* ctx, bool atStreamKeyword, int64_t size) {
  std::istream* in = ctx->reading.input;
  const int64_t back = TellStream(in);
  if (!atStreamKeyword && !Ok(SkipToKeyword(in, "stream"))) {
    SeekStream(in, back, 0);
    return Status::kSyntax;
  }
  char c = 0;
  while (Ok(ReadStreamChar(in, &c)) && c == '\r') {
  }
  if (c != '\n') (void)UnreadStreamChar(in);
  const int64_t dataStart = TellStream(in);
  const int64_t declared = ctx->reading.streamLength;
  Status rc = Status::kOk;
  if (dataStart < 0 || declared < 0 || size < 0 || declared > size - dataStart ||
      !EndstreamAt(in, dataStart + declared)) {
    SeekStream(in, dataStart, 0);
    rc = SkipToKeyword(in, "endstream");
    int64_t end = Ok(rc) ? TellStream(in) - 9 : -1;  // the keyword's first byte
    if (end >= dataStart && end <= INT32_MAX) {
      // The line end that precedes "endstream" is no data.
      char last = 0;
      if (end > dataStart && (SeekStream(in, end - 1, 0), Ok(ReadStreamChar(in, &last))) && last == '\n') --end;
      if (end > dataStart && (SeekStream(in, end - 1, 0), Ok(ReadStreamChar(in, &last))) && last == '\r') --end;
      ctx->reading.streamLength = static_cast<int32_t>(end - dataStart);
      rc = Status::kOk;
    } else {
      rc = Status::kSyntax;
    }
  }
  in->clear();
  SeekStream(in, back, 0);
  return rc;
}

// Skips the rest of a line after a comment token.
// Whether "N G obj" of the reference stands at the position. The reader is
// left after it.
bool ObjectHeaderStandsAt(std::istream* in, int64_t position, const ObjRefTD& ref) {
  SeekStream(in, position, 0);
  std::string token;
  if (!Ok(ReadStreamToken(in, token)) || !IsNumberToken(token) || TokenInt(token) != ref.objectNumber) {
    return false;
  }
  if (!Ok(ReadStreamToken(in, token)) || !IsNumberToken(token) || TokenInt(token) != ref.generation) return false;
  return Ok(ReadStreamToken(in, token)) && TokenEquals(token, "obj");
}

void SkipRestOfLine(std::istream* stream) {
  char c = 0;
  while (Ok(ReadStreamChar(stream, &c))) {
    if (c == '\r' || c == '\n') return;
  }
}

// Skips a /DecodeParms value of a trailer that is not a reference.
Status SkipTrailerDecodeParms(FileContextTD* ctx, std::string& token) {
  Status rc = ReadStreamToken(ctx->reading.input, token);
  if (!Ok(rc)) return rc;
  if (!TokenEquals(token, "<<")) return Status::kOk;
  int depth = 1;
  while (depth > 0) {
    rc = ReadStreamToken(ctx->reading.input, token);
    if (!Ok(rc)) return rc;
    if (TokenEquals(token, "<<")) ++depth;
    else if (TokenEquals(token, ">>")) --depth;
    else if (TokenEquals(token, "obj") || TokenEquals(token, "endobj")) break;
  }
  return Status::kOk;
}

// A direct /Info dictionary in a trailer: the stream stands at its "<<" (or
// just inside it).
Status ReadDirectInfoDictionary(FileContextTD* ctx) {
  std::string token;
  const int64_t start = TellStream(ctx->reading.input);
  Status rc = ReadStreamToken(ctx->reading.input, token);
  if (!Ok(rc)) return rc;
  if (!TokenEquals(token, "<<")) SeekStream(ctx->reading.input, start, 0);
  return ReadInfoDictionaryFields(ctx, &ctx->file.infoDic);
}

// Releases what one cross-reference stream read holds, on every path out.
struct XrefStreamBuffers {
  OwnedByteBuffer data;
  ScopedFilterList filters;  // JBIG2Globals blocks included
};

// Reads "[ w1 w2 w3 ]"; widths outside 0..4 are refused.
Status ReadXrefWidths(std::istream* in, std::string& token, int32_t (&w)[3]) {
  Status rc = ReadRawToken(in, token);
  if (!Ok(rc)) return rc;
  if (!TokenEquals(token, "[")) return Status::kSyntax;
  for (int32_t& width : w) {
    rc = ReadRawToken(in, token);
    if (!Ok(rc)) return rc;
    if (!IsNumberToken(token)) return Status::kSyntax;
    width = TokenInt(token);
    if (width < 0 || width > 4) return Status::kSyntax;
  }
  rc = ReadRawToken(in, token);
  if (!Ok(rc)) return rc;
  return TokenEquals(token, "]") ? Status::kOk : Status::kSyntax;
}

// Reads "[ first count first count ... ]".
Status ReadXrefIndex(std::istream* in, std::string& token,
                  std::vector<std::pair<int32_t, int32_t>>& pairs) {
  Status rc = ReadRawToken(in, token);
  if (!Ok(rc)) return rc;
  if (!TokenEquals(token, "[")) return Status::kSyntax;
  for (;;) {
    rc = ReadRawToken(in, token);
    if (!Ok(rc)) return rc;
    if (TokenEquals(token, "]")) return Status::kOk;
    if (!IsNumberToken(token)) return Status::kSyntax;
    const int32_t first = TokenInt(token);
    rc = ReadRawToken(in, token);
    if (!Ok(rc)) return rc;
    if (!IsNumberToken(token)) return Status::kSyntax;
    pairs.emplace_back(first, TokenInt(token));
  }
}

}  // namespace

Status ReadInfoDictionaryFields(FileContextTD* ctx, InfoDicTD* info) {
  struct TextKey {
    const char* key;
    const char* encoding;
    void* field;
    int32_t capacity;  // bytes, the terminating zero kept out
  };
  const int32_t wide = static_cast<int32_t>(sizeof(char16_t)) * (kInfoTextSize - 1);
  const TextKey keys[] = {
      {"CreationDate", "Shift_JIS", info ? info->CreationDate : nullptr, kInfoTextSize - 1},
      {"ModDate", "Shift_JIS", info ? info->ModDate : nullptr, kInfoTextSize - 1},
      {"Producer", "UTF-16", info ? info->Producer : nullptr, wide},
      {"Author", "UTF-16", info ? info->Author : nullptr, wide},
      {"Title", "UTF-16", info ? info->Title : nullptr, wide},
      {"Creator", "UTF-16", info ? info->Creator : nullptr, wide},
      {"Subject", "UTF-16", info ? info->Subject : nullptr, wide},
      {"Keywords", "UTF-16", info ? info->Keywords : nullptr, wide},
  };
  std::string token;
  for (;;) {
    Status rc = ReadStreamToken(ctx->reading.input, token);
    if (!Ok(rc)) return rc;
    if (TokenEquals(token, ">>")) return Status::kOk;
    for (const TextKey& k : keys) {
      if (!TokenEquals(token, k.key)) continue;
      if (k.field == nullptr) {
        rc = SkipDirectValue(ctx);
      } else {
        uint8_t text[2 * kTextStringConvertedLimit] = {};
        int32_t count = 0;
        rc =             ReadTextString(ctx, nullptr, k.encoding, text, k.capacity, &count, TextStringForm::kConverted);
        const size_t fieldBytes = static_cast<size_t>(k.capacity) + (k.capacity == kInfoTextSize - 1 ? 1 : 2);
        std::memset(k.field, 0, fieldBytes);
        std::memcpy(k.field, text, static_cast<size_t>(std::clamp(count, 0, k.capacity)));
      }
      if (!Ok(rc)) return rc;
      break;
    }
  }
}

Status GetBigEndianField(ByteBufferTD* buffer, int32_t n, int32_t* value) {
  *value = 0;
  if (n < 0 || n > 4) return Status::kSyntax;
  if (n == 0) return Status::kOk;
  if (buffer->data == nullptr || buffer->position < 0 || buffer->position > buffer->length ||
      buffer->length - buffer->position < n) {
    return Status::kSyntax;
  }
  uint32_t acc = 0;
  for (int32_t i = 0; i < n; ++i) acc = (acc << 8) | buffer->data[buffer->position + i];
  buffer->position += n;
  *value = static_cast<int32_t>(acc);
  return Status::kOk;
}

Status LoadCrossReference(FileContextTD* ctx) {
  std::istream* in = ctx->reading.input;
  std::string token;

  SeekStream(in, 0, 2);
  const int64_t fileSize = TellStream(in);
  if (fileSize <= 0) return Status::kRead;

  SeekStream(in, fileSize > kStartxrefTail ? fileSize - kStartxrefTail : 0, 0);
  if (Ok(SkipToKeyword(in, "startxref"))) {
    // A small update can leave an older "startxref" in the tail too; the
    // newest section is named by the last one.
    int64_t last = TellStream(in);
    while (Ok(SkipToKeyword(in, "startxref"))) last = TellStream(in);
    SeekStream(in, last, 0);
  } else {
    // Trailing garbage: the last "startxref" anywhere in the file counts.
    SeekStream(in, 0, 0);
    int64_t last = -1;
    while (Ok(SkipToKeyword(in, "startxref"))) last = TellStream(in);
    if (last < 0) return Status::kRead;
    SeekStream(in, last, 0);
  }

  int32_t offset = ReadIntegerValue(in).value_or(0);

  if (offset < 10) {
    // No usable offset here: take the first "startxref" whose number is.
    SeekStream(in, 0, 0);
    int32_t kept = offset;
    for (;;) {
      const Status rc = SkipToKeyword(in, "startxref");
      if (!Ok(rc)) return rc;
      const bool read = Ok(ReadStreamToken(in, token));
      if (read && IsNumberToken(token)) {
        kept = TokenInt(token);
        if (kept > 10) break;
      }
      const int64_t pos = TellStream(in);
      if (!read || pos < 0 || pos >= fileSize) break;
    }
    offset = kept;
  }

  XrefSectionListTD sections;
  sections.fileSize = fileSize;
  const Status rc = ReadXrefTable(ctx, offset, &sections);
  if (!Ok(rc)) return rc;

  FinishXrefLoad(ctx);
  ctx->file.infoPosition = 0;
  return Status::kOk;
}

Status ReadXrefTable(FileContextTD* ctx, int32_t offset, XrefSectionListTD* sections) {
  std::istream* in = ctx->reading.input;
  std::string token;

  const int64_t pos = static_cast<int64_t>(offset) + ctx->file.headerOffset;
  if (pos < 0 || pos >= sections->fileSize || pos > INT32_MAX) return Status::kRead;
  // A section already entered ends the chain: a /Prev or /XRefStm loop.
  if (!sections->visited.insert(pos).second) return Status::kOk;
  if (++sections->sectionCount > XREF_MAX_SECTIONS) return Status::kSyntax;

  const int32_t sectionOffset = static_cast<int32_t>(pos);
  ctx->file.offsetIndex.emplace(sectionOffset, ObjRefTD{0, 0});
  SeekStream(in, pos, 0);

  Status rc = ReadStreamToken(in, token);
  if (!Ok(rc)) return rc;

  bool searched = false;
  if (!TokenEquals(token, "xref")) {
    if (IsNumberToken(token)) {
      sections->streamNumber = TokenInt(token);
      sections->streamOffset = offset;
      rc = ReadXrefStream(ctx, sections);
      if (Ok(rc) || sections->chainFailed) return rc;
    }
    // The offset is off: look for a nearby "xref" not yet read.
    if (++sections->searchCount > XREF_MAX_SEARCHES) return Status::kSyntax;
    SeekStream(in, pos > kXrefSearchWindow ? pos - kXrefSearchWindow : 0, 0);
    for (;;) {
      rc = SkipToKeyword(in, "xref");
      if (!Ok(rc)) return rc;
      const int64_t found = TellStream(in);
      const bool nearRead =
          std::any_of(sections->classicOffsets.begin(), sections->classicOffsets.end(),
                      [found](int32_t v) { return std::llabs(found - v) < kXrefSearchWindow; });
      if (!nearRead) break;
    }
    searched = true;
  }
  sections->classicOffsets.push_back(sectionOffset);

  // Free rows take effect after this update's /XRefStm stream is read: a
  // hybrid file marks free here what the stream places in object streams.
  std::vector<int32_t> freeRows;
  // Subsections up to "trailer".
  rc = ReadStreamToken(in, token);
  if (!Ok(rc)) return rc;
  while (!TokenEquals(token, "trailer")) {
    int32_t first = TokenInt(token);
    rc = ReadStreamToken(in, token);
    if (!Ok(rc)) return rc;
    const int32_t count = TokenInt(token);
    for (int32_t i = 0; i < count; ++i) {
      rc = ReadStreamToken(in, token);
      if (!Ok(rc)) return rc;
      if (!IsNumberToken(token)) return Status::kSyntax;
      const int32_t entryOffset = TokenInt(token);

      rc = ReadStreamToken(in, token);
      if (!Ok(rc)) return rc;
      int32_t generation = TokenInt(token);
      if (generation == 65535) {
        generation = 0;
        // A subsection wrongly headed 1 that holds the free-list head.
        if (entryOffset == 0 && i == 0) first = 0;
      }
      if (generation < 0) return Status::kSyntax;
      const bool accepted = GrowXrefTable(&ctx->file.xrefTable, generation);

      rc = ReadStreamToken(in, token);
      if (!Ok(rc)) return rc;
      const int64_t objectNumber = static_cast<int64_t>(first) + i;
      if (!accepted || !XrefObjectNumberInRange(objectNumber)) continue;
      if (TokenEquals(token, "f")) {
        freeRows.push_back(static_cast<int32_t>(objectNumber));
        continue;
      }

      const bool inUse = TokenEquals(token, "n") != 0;
      const XrefEntryTD entry{0, 0, entryOffset, generation, static_cast<int32_t>(objectNumber), 0,
                              inUse ? 1 : 0};
      if (InsertXrefEntry(ctx, entry) && inUse) {
        ctx->file.offsetIndex.emplace(entryOffset, ObjRefTD{entry.objectNumber, generation});
      }
    }
    rc = ReadStreamToken(in, token);
    if (!Ok(rc)) return rc;
    while (!token.empty() && token[0] == '%') {
      SkipRestOfLine(in);
      rc = ReadStreamToken(in, token);
      if (!Ok(rc)) return rc;
    }
  }

  if (searched && ctx->file.xrefTable[0].empty()) return Status::kSyntax;

  // The trailer dictionary.
  rc = ReadStreamToken(in, token);
  if (!Ok(rc)) return rc;
  if (!TokenEquals(token, "<<")) {
    for (const int32_t number : freeRows) MarkFreed(ctx, number);
    return Status::kOk;
  }

  int32_t xrefStm = 0;
  int32_t prev = 0;
  int64_t encryptPos = 0;
  int64_t infoPos = 0;
  for (;;) {
    rc = ReadStreamToken(in, token);
    if (!Ok(rc)) return rc;
    if (TokenEquals(token, ">>")) break;
    if (TokenEquals(token, "DecodeParms")) {
      ObjRefTD ref{};
      if (!ReadObjectRef(in, &ref)) {
        rc = SkipTrailerDecodeParms(ctx, token);
        if (!Ok(rc)) return rc;
      }
    } else if (TokenEquals(token, "XRefStm") || TokenEquals(token, "Prev")) {
      int32_t& target = TokenEquals(token, "Prev") ? prev : xrefStm;
      rc = ReadStreamToken(in, token);
      if (!Ok(rc)) return rc;
      target = TokenInt(token);
    } else if (TokenEquals(token, "Root")) {
      if (ctx->file.rootRef.objectNumber <= 0) {
        ReadObjectRef(in, &ctx->file.rootRef);
        if (ctx->file.rootRef.objectNumber <= 0) {
          rc = TakeDirectRootDictionary(ctx, in);
          if (!Ok(rc)) return rc;
        }
      }
    } else if (TokenEquals(token, "Info")) {
      infoPos = TellStream(in);
    } else if (TokenEquals(token, "ID")) {
      rc = ReadResolvedValue(ctx, ReadTrailerIdValue);
      if (!Ok(rc)) return rc;
    } else if (TokenEquals(token, "Encrypt")) {
      if (ctx->security.encryptInfo.Length < 1) encryptPos = TellStream(in);
    }
  }

  // Older sections after this one's entries, so newer entries win.
  if (xrefStm > 0) {
    rc = ReadXrefTable(ctx, xrefStm, sections);
    if (!Ok(rc)) return rc;
  }
  for (const int32_t number : freeRows) MarkFreed(ctx, number);
  if (prev > 0) {
    rc = ReadXrefTable(ctx, prev, sections);
    if (!Ok(rc)) return rc;
  }

  if (encryptPos > 0) {
    SeekStream(in, encryptPos, 0);
    ObjRefTD ref{};
    ReadObjectRef(in, &ref);
    if (ref.objectNumber > 0) {
      const XrefEntryTD* entry = FindXrefEntry(&ctx->file.xrefTable, ref.objectNumber, ref.generation);
      // Table offsets still count from "%PDF" while loading. A table whose
      // Encrypt offset misses the object is not this file's: the rebuild
      // decides.
      if (entry != nullptr && entry->offset > 0) {
        const int64_t at = static_cast<int64_t>(entry->offset) + ctx->file.headerOffset;
        if (!ObjectHeaderStandsAt(in, at, ref)) return Status::kSyntax;
        SeekStream(in, at, 0);
      }
    }
    rc = ReadEncryptReference(ctx);
    if (!Ok(rc)) return rc;
  }

  if (infoPos > 0) {
    SeekStream(in, infoPos, 0);
    if (infoPos > ctx->file.infoPosition) {
      ObjRefTD ref{};
      ReadObjectRef(in, &ref);
      ctx->file.infoPosition = static_cast<int32_t>(infoPos);
      if (!ObjRefEquals(&ref, &ctx->file.infoRef)) ctx->file.infoRef = ref;
      if (ctx->file.infoRef.objectNumber <= 0) {
        rc = ReadDirectInfoDictionary(ctx);
        if (!Ok(rc)) return rc;
      }
    }
  }
  return Status::kOk;
}

Status ReadXrefStream(FileContextTD* ctx, XrefSectionListTD* sections) {
  std::istream* in = ctx->reading.input;
  std::string token;
  // Where this stream itself stands (the chain below overwrites the record).
  const int32_t selfNumber = sections->streamNumber;
  const int32_t selfOffset = sections->streamOffset;
  sections->streamNumber = -1;

  Status rc = ReadStreamToken(in, token);
  if (!Ok(rc)) return rc;
  if (!IsNumberToken(token)) return Status::kSyntax;
  const int32_t selfGeneration = TokenInt(token);
  rc = ReadStreamToken(in, token);
  if (!Ok(rc)) return rc;
  if (!TokenEquals(token, "obj")) return Status::kSyntax;
  const ObjRefTD self{selfNumber, selfGeneration};

  XrefStreamBuffers buffers;
  int32_t size = 0;
  int32_t prev = 0;
  int32_t w[3] = {0, 0, 0};
  bool haveW = false;
  bool haveIndex = false;
  std::vector<std::pair<int32_t, int32_t>> index;
  int64_t encryptPos = 0;
  bool atStreamKeyword = false;

  for (int depth = 0;;) {
    rc = ReadRawToken(in, token);
    if (!Ok(rc)) return rc;
    if (TokenEquals(token, "<<")) {
      ++depth;
    } else if (TokenEquals(token, ">>")) {
      if (--depth <= 0) break;
    } else if (TokenEquals(token, "obj") || TokenEquals(token, "endobj")) {
      break;
    } else if (TokenEquals(token, "stream")) {
      atStreamKeyword = true;
      break;
    } else if (TokenEquals(token, "/Type")) {
      rc = ReadRawToken(in, token);
      if (!Ok(rc)) return rc;
      if (!TokenEquals(token, "/XRef")) return Status::kSyntax;
    } else if (TokenEquals(token, "/Size") || TokenEquals(token, "/Prev")) {
      int32_t& target = TokenEquals(token, "/Size") ? size : prev;
      rc = ReadRawToken(in, token);
      if (!Ok(rc)) return rc;
      target = TokenInt(token);
    } else if (TokenEquals(token, "/Length")) {
      rc = ReadResolvedValue(ctx, ReadLengthValue);
      if (!Ok(rc)) return rc;
    } else if (TokenEquals(token, "/Filter")) {
      PdfValue value;
      rc = ParseObjectBody(ctx, self, &value);
      if (Ok(rc)) rc = AddFilterValue(ctx, value, buffers.filters.get());
      if (!Ok(rc)) return rc;
    } else if (TokenEquals(token, "/DecodeParms")) {
      PdfValue value;
      rc = ParseObjectBody(ctx, self, &value);
      if (!Ok(rc) || !Ok(AddDecodeParmsValue(ctx, value, buffers.filters.get()))) break;
    } else if (TokenEquals(token, "/W")) {
      rc = ReadXrefWidths(in, token, w);
      if (!Ok(rc)) return rc == Status::kRead ? rc : Status::kSyntax;
      haveW = true;
    } else if (TokenEquals(token, "/Index")) {
      index.clear();
      rc = ReadXrefIndex(in, token, index);
      if (!Ok(rc)) return rc;
      haveIndex = true;
    } else if (TokenEquals(token, "/Root")) {
      ObjRefTD root{};
      ReadObjectRef(in, &root);
      if (root.objectNumber > 0 && ctx->file.rootRef.objectNumber <= 0) ctx->file.rootRef = root;
      if (root.objectNumber <= 0) {
        // A catalog written in place is passed over whole (its /Type is
        // none of this stream's) and kept as the trailer's would be.
        const int64_t value = TellStream(in);
        rc = ReadRawToken(in, token);
        if (!Ok(rc)) return rc;
        SeekStream(in, value, 0);
        if (TokenEquals(token, "<<")) {
          rc = TakeDirectRootDictionary(ctx, in);
          if (!Ok(rc)) return rc;
        }
      }
    } else if (TokenEquals(token, "/Info")) {
      if (ctx->file.infoRef.objectNumber <= 0) ReadObjectRef(in, &ctx->file.infoRef);
    } else if (TokenEquals(token, "/ID")) {
      rc = ReadResolvedValue(ctx, ReadTrailerIdValue);
      if (!Ok(rc)) return rc;
    } else if (TokenEquals(token, "/Encrypt")) {
      encryptPos = TellStream(in);
    }
  }

  // Rows without widths carry nothing; a length beyond the file is damage.
  const int32_t rowSize = w[0] + w[1] + w[2];
  if (!haveW || rowSize == 0) return Status::kSyntax;

  rc = FitXrefStreamLength(ctx, atStreamKeyword, sections->fileSize);
  if (!Ok(rc)) return rc;
  rc = ReadRawStreamData(ctx, nullptr, buffers.data.get(), in, atStreamKeyword ? 0 : 1);
  if (!Ok(rc)) return rc;
  rc = ApplyFilterChain(&buffers.data, buffers.filters.get());
  if (!Ok(rc)) return rc;
  // A chain of sections each inflating far beyond its bytes is the
  // document's work like any other decoding of the file.
  if (ctx->services.chargeDecodedBytes != nullptr && !ctx->services.chargeDecodedBytes(ctx, buffers.data->length)) {
    return Status::kNoMemory;
  }
  if (buffers.data->length <= 0 || buffers.data->data == nullptr) return Status::kSyntax;
  buffers.data->position = 0;

  if (!haveIndex) index.assign(1, {0, size});

  // Rows come only from the decoded data, and no more of them than the file
  // has bytes (every object needs some).
  int64_t rowsLeft = std::min<int64_t>(buffers.data->length / rowSize, sections->fileSize);
  for (const auto& [first, count] : index) {
    if (count <= 0) continue;
    const int64_t rows = std::min<int64_t>(count, rowsLeft);
    rowsLeft -= rows;
    for (int64_t j = 0; j < rows; ++j) {
      int32_t type = 0;
      int32_t field2 = 0;
      int32_t field3 = 0;
      GetBigEndianField(buffers.data.get(), w[0], &type);
      GetBigEndianField(buffers.data.get(), w[1], &field2);
      GetBigEndianField(buffers.data.get(), w[2], &field3);

      const int64_t objectNumber = static_cast<int64_t>(first) + j;
      if (!XrefObjectNumberInRange(objectNumber)) continue;
      if (objectNumber == selfNumber && selfOffset >= 0 && selfGeneration >= 0) {
        // The stream's own row is not needed to read it and writers get it
        // wrong; the stream was just read at its section offset.
        type = 1;
        field2 = selfOffset;
        field3 = selfGeneration;
      }
      XrefEntryTD entry{type, 0, field2, 0, static_cast<int32_t>(objectNumber), 0, type != 0 ? 1 : 0};
      if (type == 0 || type == 1) {
        entry.generation = field3;
        if (field3 < 0 || field3 > XREF_MAX_GENERATION) continue;
        ctx->file.offsetIndex.emplace(field2, ObjRefTD{entry.objectNumber, field3});
      } else if (type == 2) {
        entry.index = field3;
      } else {
        continue;
      }
      // A row of type 0 written as such deletes the object (a stream
      // without type field says nothing about it); its record stays.
      if (type == 0 && w[0] > 0) MarkFreed(ctx, entry.objectNumber);
      InsertXrefEntry(ctx, entry);
    }
    if (rowsLeft == 0) break;
  }

  // Release before following the chain; the chain may be long.
  buffers.data.Reset();
  ReleaseFilterList(buffers.filters.get());

  if (prev > 0) {
    rc = ReadXrefTable(ctx, prev, sections);
    if (!Ok(rc)) {
      sections->chainFailed = true;
      return rc;
    }
  }

  if (encryptPos > 0) {
    const int64_t back = TellStream(in);
    SeekStream(in, encryptPos, 0);
    rc = ReadEncryptReference(ctx);
    if (!Ok(rc)) return rc;
    SeekStream(in, back, 0);
  }
  return Status::kOk;
}

void ComputeObjectEndOffsets(XrefTableTD* table, OffsetIndexTD* index) {
  const int32_t lowest = index->empty() ? 0 : index->begin()->first;
  for (XrefGenerationMapTD& map : *table) {
    for (auto& [number, entry] : map) {
      auto it = index->find(entry.offset);
      if (it != index->end() && ++it != index->end()) {
        entry.endOffset = it->first;
      } else {
        entry.endOffset = lowest;
      }
    }
  }
}

void FinishXrefLoad(FileContextTD* ctx) {
  if (!Ok(AuthenticateDocument(ctx, ctx->security.encryptInfo, ctx->security.encryptState))) {
    ctx->security.encryptState = ENCRYPT_NEEDS_PASSWORD;
  }
  ComputeObjectEndOffsets(&ctx->file.xrefTable, &ctx->file.offsetIndex);

  const int32_t shift = ctx->file.headerOffset;
  if (shift > 0) {
    auto shifted = [shift](int32_t value) {
      return value > 0 && value <= INT32_MAX - shift ? value + shift : value;
    };
    for (XrefGenerationMapTD& map : ctx->file.xrefTable) {
      for (auto& [number, entry] : map) {
        if (entry.type != 0 && entry.type != 1) continue;
        entry.offset = shifted(entry.offset);
        entry.endOffset = shifted(entry.endOffset);
      }
    }
  }
  ctx->file.headerOffset = 0;
  AdoptDirectRoot(ctx);
}

Status TakeDirectRootDictionary(FileContextTD* ctx, std::istream* in) {
  const int64_t start = TellStream(in);
  std::string token;
  Status rc = ReadStreamToken(in, token);
  if (!Ok(rc)) return rc;
  if (!TokenEquals(token, "<<")) return Status::kRead;
  for (int depth = 1; depth > 0;) {
    rc = ReadStreamToken(in, token);
    if (!Ok(rc)) return rc;
    if (TokenEquals(token, "<<")) ++depth;
    else if (TokenEquals(token, ">>")) --depth;
    else if (TokenEquals(token, "obj") || TokenEquals(token, "endobj") || TokenEquals(token, "trailer")) return Status::kRead;
  }
  if (ctx->file.directRootPosition <= 0 && start > 0) ctx->file.directRootPosition = start;
  return Status::kOk;
}

int32_t GetMaxObjectNumber(FileContextTD* ctx) {
  int32_t highest = -1;
  for (const XrefGenerationMapTD& map : ctx->file.xrefTable) {
    if (!map.empty()) highest = std::max(highest, map.rbegin()->first);
  }
  return highest;
}
