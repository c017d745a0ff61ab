/*
 * Converts text between encodings in two steps: the source bytes are decoded to UTF-16 units, then
 * the units are written as UTF-16 or Shift_JIS into the caller's buffer. A block must be opened
 * first, then given a source, and can then convert any number of texts until it is closed;
 * ConvertUnits starts from UTF-16 and needs no source. The state behind the block keeps the iconv
 * converters and working buffers, so later texts reuse them. Calls return 0 on success, 5001 for
 * unusable arguments and 1 when an encoding or its converter is not available.
 */
#include "glyphmor/glyphmor.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <string>
#include <vector>

#include "glyphmor/cid_to_unicode.h"
#include "glyphmor/encoding_table.h"

namespace glyphmor {

namespace {
// What iconv_open returns on failure, used here also for "not open"; it must never be passed to
// iconv_close.
const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);
constexpr char16_t kReplacement = 0xFFFD;
}  // namespace

// Owned by the block through a raw pointer from Glyphmor_Open to Glyphmor_Close. Because the
// converters carry shift state and the buffers are shared by successive calls, one block cannot
// serve two conversions at once.
struct ConverterStateTD {
  TargetKind target = TargetKind::Utf16;
  // 1 writes UTF-16 big-endian, any other value little-endian; a Shift_JIS target ignores it.
  int32_t targetByteOrder = 0;
  iconv_t toTarget = kNoIconv;  // UTF-16LE to Shift_JIS, opened when first needed
  // Points into the static encoding table and is not owned; null until a source has been selected.
  const SourceEncodingTD* source = nullptr;
  // Any nonzero value means big-endian; only the Utf16 kind reads it.
  int32_t sourceByteOrder = 1;
  int32_t byteOrderMark = 0;
  iconv_t fromSource = kNoIconv;      // opened when a text first needs it
  const char* fromCharset = nullptr;  // what fromSource was opened for
  // Borrowed from the per-process cache, which keeps its tables, so it is not freed here; null
  // unless the source is a Cid one.
  const std::vector<uint32_t>* cids = nullptr;
  // Working buffers of one conversion, kept between conversions.
  std::u16string units;
  std::vector<uint8_t> bytes;

  ~ConverterStateTD() {
    if (toTarget != kNoIconv) iconv_close(toTarget);
    if (fromSource != kNoIconv) iconv_close(fromSource);
  }
};

namespace {

// Zero becomes U+FFFD because the CID tables use 0 for "no entry". Above U+FFFF the value is split
// into a surrogate pair: 0x20BB7 less 0x10000 is 0x10BB7, which gives 0xD842 and 0xDFB7.
void AppendCodePoint(uint32_t cp, std::u16string& out) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    out.push_back(kReplacement);
  } else if (cp > 0xFFFF) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

void AppendLittleEndianUnits(const char* bytes, size_t count, std::u16string& out) {
  for (size_t k = 0; k + 1 < count; k += 2)
    out.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[k]) | static_cast<uint8_t>(bytes[k + 1]) << 8));
}

// Runs iconv to UTF-16LE; a byte that starts no valid sequence becomes
// U+FFFD and is skipped, a sequence cut off at the end one U+FFFD.
void DecodeThroughIconv(iconv_t cd, const uint8_t* in, size_t length, std::u16string& out) {
  // Returns the converter to its initial state, since it is reused and the text before may have
  // ended in the middle of a sequence.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buffer[4096];
  char* input = const_cast<char*>(reinterpret_cast<const char*>(in));
  size_t left = length;
  while (left > 0) {
    char* output = buffer;
    size_t room = sizeof buffer;
    size_t result = iconv(cd, &input, &left, &output, &room);
    // Saved at once, because appending to the string below may allocate and change errno.
    int error = errno;
    // Units produced before an error go out first, so the U+FFFD lands at the right place in the
    // text.
    AppendLittleEndianUnits(buffer, static_cast<size_t>(output - buffer), out);
    if (result != static_cast<size_t>(-1)) continue;
    // Only the buffer was full: input and left have already moved on, so the next round continues
    // from there.
    if (error == E2BIG) continue;
    out.push_back(kReplacement);
    // Other than EILSEQ, this is in practice EINVAL, a sequence cut off at the end; no more input
    // can complete it, so the loop stops.
    if (error != EILSEQ) break;
    ++input;
    --left;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // A call without input makes the converter write out anything it still holds back.
  char* output = buffer;
  size_t room = sizeof buffer;
  iconv(cd, nullptr, nullptr, &output, &room);
  AppendLittleEndianUnits(buffer, static_cast<size_t>(output - buffer), out);
}

void DecodeUtf16(const uint8_t* in, size_t length, bool bigEndian, std::u16string& out) {
  // Sized once and written in place: most texts of a page come this way.
  const size_t first = out.size();
  const size_t pairs = length / 2;
  // An odd last byte gets a unit of its own: 5 bytes make two units and a closing U+FFFD. What out
  // already held stays in front.
  out.resize(first + pairs + length % 2);
  char16_t* unit = out.data() + first;
  for (size_t k = 0; k < pairs; ++k, in += 2)
    unit[k] = bigEndian ? static_cast<char16_t>(in[0] << 8 | in[1]) : static_cast<char16_t>(in[1] << 8 | in[0]);
  if (length % 2 != 0) unit[pairs] = kReplacement;
}

// Opens the converter from charset unless it is open for it already.
bool OpenFromSource(ConverterStateTD& state, const char* charset) {
  // Compares pointers, not text: equal names at different addresses merely cost a reopening.
  if (state.fromCharset == charset && state.fromSource != kNoIconv) return true;
  if (state.fromSource != kNoIconv) iconv_close(state.fromSource);
  // Cleared before the attempt, so a failed open leaves no charset recorded beside a converter
  // that is gone.
  state.fromCharset = nullptr;
  // Only the table's own charset names reach iconv.
  state.fromSource = iconv_open(kUtf16Internal, charset);
  if (state.fromSource == kNoIconv) return false;
  state.fromCharset = charset;
  return true;
}

// CP932 codes 0x00-0x7F are ASCII: text of those alone (font names, most
// Latin text) is converted without iconv, whose converter and module are
// made only for the first text that needs them.
bool KeepsAscii(const SourceEncodingTD& row) {
  // The kind is tested first because charset is null in the UTF-16 rows, and strcmp must not see
  // that.
  return row.kind == SourceKind::Iconv && std::strcmp(row.charset, kShiftJisCharset) == 0;
}

bool IsAscii(const uint8_t* in, size_t length) {
  for (size_t k = 0; k < length; ++k) {
    if (in[k] >= 0x80) return false;
  }
  return true;
}

void DecodeCids(const std::vector<uint32_t>& table, const uint8_t* in, size_t length, std::u16string& out) {
  for (size_t k = 0; k + 1 < length; k += 2) {
    // CIDs are read high byte first, whatever byte order the source record gives: 0x01 0x02 is CID
    // 258. One past the table's end is treated like an empty entry and becomes U+FFFD.
    uint32_t cid = static_cast<uint32_t>(in[k] << 8 | in[k + 1]);
    AppendCodePoint(cid < table.size() ? table[cid] : 0, out);
  }
  if (length % 2 != 0) out.push_back(kReplacement);
}

// Appends to out, so the caller clears it first. Returns false only when the converter or CID
// table is not available; malformed text still succeeds, with U+FFFD in the bad places.
bool Decode(ConverterStateTD& state, const uint8_t* in, size_t length, std::u16string& out) {
  switch (state.source->kind) {
    case SourceKind::Utf16: {
      bool bigEndian = state.sourceByteOrder != 0;
      // When marks are honoured, a leading one overrides the record's byte order and is dropped:
      // FF FE 42 30 gives the single unit 0x3042. Otherwise the mark is decoded as ordinary text.
      if (state.byteOrderMark != 0 && length >= 2 && ((in[0] == 0xFE && in[1] == 0xFF) || (in[0] == 0xFF && in[1] == 0xFE))) {
        bigEndian = in[0] == 0xFE;
        in += 2;
        length -= 2;
      }
      DecodeUtf16(in, length, bigEndian, out);
      return true;
    }
    case SourceKind::Utf16BE:
      DecodeUtf16(in, length, true, out);
      return true;
    case SourceKind::Cid:
      if (state.cids == nullptr) return false;
      DecodeCids(*state.cids, in, length, out);
      return true;
    case SourceKind::JisRows: {
      // Row/cell bytes become EUC-JP by their high bits; control bytes and
      // spaces between codes stay single.
      std::vector<uint8_t> euc;
      euc.reserve(length);
      for (size_t k = 0; k < length; ++k) {
        // Only the first byte of a pair is tested. 0x24 0x22 becomes 0xA4 0xA2, while a last byte
        // without a partner is copied unchanged.
        if (in[k] <= 0x20 || in[k] >= 0x7F || k + 1 >= length) {
          euc.push_back(in[k]);
          continue;
        }
        euc.push_back(in[k] | 0x80);
        euc.push_back(in[k + 1] | 0x80);
        ++k;
      }
      if (!OpenFromSource(state, state.source->charset)) return false;
      DecodeThroughIconv(state.fromSource, euc.data(), euc.size(), out);
      return true;
    }
    case SourceKind::Iconv:
      if (KeepsAscii(*state.source) && IsAscii(in, length)) {
        out.append(in, in + length);
        return true;
      }
      // Needed even after a successful selection: a CP932 source is not opened there, and a later
      // selection that failed may have closed this source's converter.
      if (!OpenFromSource(state, state.source->charset)) return false;
      DecodeThroughIconv(state.fromSource, in, length, out);
      return true;
  }
  return false;
}

// UTF-16 to Shift_JIS; a character Shift_JIS lacks becomes "?". Plain
// ASCII is its own Shift_JIS (CP932) code: most texts never need iconv,
// whose converter is opened (its module loaded) on the first other text.
// False when that converter cannot be made.
bool EncodeShiftJis(iconv_t* converter, const std::u16string& units, std::vector<uint8_t>& out) {
  bool ascii = true;
  // An empty text also counts as ASCII, so it succeeds without opening a converter.
  for (const char16_t u : units) ascii = ascii && u < 0x80;
  if (ascii) {
    for (const char16_t u : units) out.push_back(static_cast<uint8_t>(u));
    return true;
  }
  // The pointer leads to the state's own field, so the converter opened here is reused by later
  // texts and closed with the state.
  if (*converter == kNoIconv) {
    *converter = iconv_open(kShiftJisCharset, kUtf16Internal);
    if (*converter == kNoIconv) return false;
  }
  iconv_t cd = *converter;
  // Spelled out low byte first to match the UTF-16LE the converter was opened for, whatever the
  // host's order.
  std::vector<char> bytes(units.size() * 2);
  for (size_t k = 0; k < units.size(); ++k) {
    bytes[2 * k] = static_cast<char>(units[k] & 0xFF);
    bytes[2 * k + 1] = static_cast<char>(units[k] >> 8);
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buffer[4096];
  char* input = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    char* output = buffer;
    size_t room = sizeof buffer;
    size_t result = iconv(cd, &input, &left, &output, &room);
    int error = errno;
    out.insert(out.end(), buffer, output);
    if (result != static_cast<size_t>(-1) || error == E2BIG) continue;
    out.push_back('?');
    if (error != EILSEQ) break;
    // The high byte of a unit is input[1], and 0xD8 to 0xDB there marks a high surrogate. U+20BB7
    // is 42 D8 B7 DF, so all four bytes are skipped and the pair yields one "?", not two.
    size_t skip = left >= 4 && (static_cast<uint8_t>(input[1]) & 0xFC) == 0xD8 ? 4 : 2;
    if (skip > left) skip = left;
    input += skip;
    left -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return true;
}

// Bytes 0xA1 to 0xDF lie between the two ranges because they are single-byte half-width katakana.
bool IsShiftJisLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The units in the byte order asked for, whole units only and no surrogate
// pair cut in two.
int32_t PutUtf16(const char16_t* units, size_t count, bool bigEndian, uint8_t* out, size_t capacity) {
  size_t n = count < capacity / 2 ? count : capacity / 2;
  // Applies only when text is being cut. For 0x0041 0xD842 0xDFB7 and 5 bytes of room, n starts at
  // 2, drops to 1, and 2 bytes are written.
  if (n >= 1 && n < count && (units[n - 1] & 0xFC00) == 0xD800) --n;
  for (size_t k = 0; k < n; ++k) {
    const char16_t u = units[k];
    const uint8_t high = static_cast<uint8_t>(u >> 8), low = static_cast<uint8_t>(u & 0xFF);
    out[2 * k] = bigEndian ? high : low;
    out[2 * k + 1] = bigEndian ? low : high;
  }
  return static_cast<int32_t>(2 * n);
}

// Copies whole characters only: no half of a two-byte code.
int32_t CopyShiftJisOut(const std::vector<uint8_t>& bytes, uint8_t* out, size_t capacity) {
  const size_t count = bytes.size();
  size_t n = 0;
  // Walks from the start because a second byte can have the value of a lead byte, so the cut
  // cannot be judged from the end. With 41 82 A0 and room for 2 bytes, only 41 is copied.
  while (n < count) {
    size_t size = IsShiftJisLead(bytes[n]) && n + 1 < count ? 2 : 1;
    if (n + size > capacity) break;
    n += size;
  }
  // With nothing to copy, out may be null, and memcpy must not be given a null pointer.
  if (n > 0) std::memcpy(out, bytes.data(), n);
  return static_cast<int32_t>(n);
}

}  // namespace
}  // namespace glyphmor

using glyphmor::ConverterStateTD;

// Closes what the block held before, so its state must be null or come from an earlier open; an
// uninitialised pointer would be deleted. An unknown target name therefore leaves the block
// closed. The Shift_JIS converter is not opened here, so its absence shows only when a text needs
// it.
int Glyphmor_Open(TextConverterTD* block, const ConverterTargetTD* target, const char* targetName) {
  if (block == nullptr || target == nullptr || targetName == nullptr) return 5001;
  Glyphmor_Close(block);
  glyphmor::TargetKind kind;
  if (!glyphmor::FindTargetEncoding(targetName, &kind)) return 1;
  auto state = std::make_unique<ConverterStateTD>();
  state->target = kind;
  state->targetByteOrder = target->byteOrder;
  block->state = state.release();
  block->outputLength = 0;
  return 0;
}

int Glyphmor_SelectSource(TextConverterTD* block, const ConverterSourceTD* source, const char* sourceName) {
  if (block == nullptr || block->state == nullptr || source == nullptr) return 5001;
  ConverterStateTD& state = *block->state;
  // Runs mostly select the encoding they had before: that row is tried first.
  const glyphmor::SourceEncodingTD* row =
      state.source != nullptr && sourceName != nullptr && std::strcmp(state.source->name, sourceName) == 0
          ? state.source
          : glyphmor::FindSourceEncoding(sourceName);
  if (row == nullptr) return 1;
  const bool needsIconv = row->kind == glyphmor::SourceKind::Iconv || row->kind == glyphmor::SourceKind::JisRows;
  // CP932 is left unopened because ASCII text may never need it; a missing converter then fails
  // the conversion, not the selection.
  if (needsIconv && !glyphmor::KeepsAscii(*row) && !glyphmor::OpenFromSource(state, row->charset)) return 1;
  const std::vector<uint32_t>* cids = nullptr;
  if (row->kind == glyphmor::SourceKind::Cid) {
    cids = glyphmor::CidToUnicodeTable(row->charset);
    if (cids == nullptr) return 1;
  }
  // Set only after every check has passed, so a refused encoding leaves the previous source
  // selected.
  state.source = row;
  state.cids = cids;
  state.sourceByteOrder = source->byteOrder;
  state.byteOrderMark = source->byteOrderMark;
  return 0;
}

// Output that does not fit is cut at a whole character and still returns 0; outputLength gives the
// bytes written.
int Glyphmor_Convert(TextConverterTD* block) {
  if (block == nullptr || block->state == nullptr) return 5001;
  block->outputLength = 0;
  if (block->inputLength < 0 || block->outputCapacity < 0) return 5001;
  if ((block->input == nullptr && block->inputLength > 0) || (block->output == nullptr && block->outputCapacity > 0))
    return 5001;
  ConverterStateTD& state = *block->state;
  if (state.source == nullptr) return 1;
  std::u16string& units = state.units;
  std::vector<uint8_t>& bytes = state.bytes;
  units.clear();
  bytes.clear();
  // Empty input skips decoding, since input may then be null, and succeeds with no output.
  if (block->inputLength > 0 &&
      !glyphmor::Decode(state, static_cast<const uint8_t*>(block->input), static_cast<size_t>(block->inputLength), units))
    return 1;
  bool bigEndian = state.targetByteOrder == 1;
  if (state.target == glyphmor::TargetKind::ShiftJis) {
    if (!glyphmor::EncodeShiftJis(&state.toTarget, units, bytes)) return 1;
    block->outputLength = glyphmor::CopyShiftJisOut(bytes, static_cast<uint8_t*>(block->output),
                                                    static_cast<size_t>(block->outputCapacity));
    return 0;
  }
  block->outputLength = glyphmor::PutUtf16(units.data(), units.size(), bigEndian,
                                           static_cast<uint8_t*>(block->output),
                                           static_cast<size_t>(block->outputCapacity));
  return 0;
}

int Glyphmor_ConvertUnits(TextConverterTD* block, const uint16_t* units, int32_t count, int32_t byteOrderMark) {
  if (block == nullptr || block->state == nullptr) return 5001;
  block->outputLength = 0;
  if (count < 0 || block->outputCapacity < 0) return 5001;
  if ((units == nullptr && count > 0) || (block->output == nullptr && block->outputCapacity > 0)) return 5001;
  ConverterStateTD& state = *block->state;
  const char16_t* text = reinterpret_cast<const char16_t*>(units);
  size_t length = static_cast<size_t>(count);
  // The units are read in host order, so 0xFEFF is a mark in the right order and 0xFFFE a reversed
  // one. After the latter, 0x4230 is swapped to 0x3042.
  if (byteOrderMark != 0 && length >= 1 && (text[0] == 0xFEFF || text[0] == 0xFFFE)) {
    const bool swapped = text[0] == 0xFFFE;
    ++text;
    --length;
    if (swapped) {
      // A reversed mark: the rest was written in the other byte order.
      state.units.assign(text, text + length);
      for (char16_t& u : state.units) u = static_cast<char16_t>((u >> 8) | (u << 8));
      text = state.units.data();
    }
  }
  const bool bigEndian = state.targetByteOrder == 1;
  if (state.target == glyphmor::TargetKind::ShiftJis) {
    // After a swap the text already lies in state.units; otherwise it is copied there, as the
    // encoder takes a string. A UTF-16 target is written directly from the caller's array.
    if (text != state.units.data()) state.units.assign(text, text + length);
    state.bytes.clear();
    if (!glyphmor::EncodeShiftJis(&state.toTarget, state.units, state.bytes)) return 1;
    block->outputLength = glyphmor::CopyShiftJisOut(state.bytes, static_cast<uint8_t*>(block->output),
                                                    static_cast<size_t>(block->outputCapacity));
    return 0;
  }
  block->outputLength = glyphmor::PutUtf16(text, length, bigEndian, static_cast<uint8_t*>(block->output),
                                           static_cast<size_t>(block->outputCapacity));
  return 0;
}

int Glyphmor_Close(TextConverterTD* block) {
  if (block == nullptr) return 0;
  delete block->state;
  // Makes a second close harmless and lets the other calls recognise a closed block.
  block->state = nullptr;
  return 0;
}

// Needs no open block. Gives 0 for an unreadable collection, a CID past the table and an empty
// entry alike, where decoding would put U+FFFD.
uint32_t Glyphmor_CidToUnicode(const char* collection, uint32_t cid) {
  const std::vector<uint32_t>* table = glyphmor::CidToUnicodeTable(collection);
  return table != nullptr && cid < table->size() ? (*table)[cid] : 0;
}
