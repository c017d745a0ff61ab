/*
 * Turns PDF bytes into tokens, numbers and objects, working mostly on the stream's buffer and
 * setting the stream's state bits by hand. ReadToken and ReadInteger are the base for object
 * headers, lengths, filters and decode parameters. A false return can leave the stream marked
 * failed, so code that reads on afterwards clears it and seeks first. A stream object needs its
 * length set before Parse and its filters before DecodeData, since neither looks them up.
 * CheckHeader settles headerOffset and then loads the cross-reference, where ReadLengthAt looks up
 * an indirect /Length.
 */
#include "object/file_structure_reader.h"

#include <cstring>
#include <string_view>

#include "bytes/char_class.h"
#include "decode/codec_buffer.h"
#include "decode/codec_dispatch.h"
#include "object/codec_result.h"

namespace {

constexpr int kEof = std::char_traits<char>::eof();

// Tokenizer classes: whitespace (NUL, BEL, BS, TAB, LF, VT, FF, CR, SP) and
// delimiters; everything else, '%' included, is regular.
enum : uint8_t { kRegular = 0, kWhite = 1, kDelim = 2 };

// The value-initialised array starts as all zeros, which is kRegular, so just the whitespace and
// delimiter bytes have to be set.
struct CharClassTable {
  uint8_t cls[256];
  constexpr CharClassTable() : cls() {
    for (int c : {0x00, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20}) cls[c] = kWhite;
    for (char c : {'(', ')', '/', '<', '>', '[', ']', '{', '}'}) cls[static_cast<uint8_t>(c)] = kDelim;
  }
};
constexpr CharClassTable kClasses;

// The cast turns the end marker into 0xFF, which is classed as regular. Callers must therefore
// test for kEof before asking for a class, or a token loop would never stop at the end of input.
inline uint8_t ClassOf(int c) { return kClasses.cls[static_cast<uint8_t>(c)]; }

// Whitespace of the formatted reads (the classic isspace set).
// The stream's buffer, or null with the stream marked bad/failed.
std::streambuf* ReadyBuffer(std::istream& stream) {
  // This tests failbit and badbit but not eofbit, so a stream that has merely touched its end
  // still gets its buffer and the caller meets kEof itself.
  if (!stream) {
    stream.setstate(std::ios::failbit);
    return nullptr;
  }
  std::streambuf* sb = stream.rdbuf();
  if (sb == nullptr) stream.setstate(std::ios::badbit);
  return sb;
}

// Skips formatted whitespace when the stream's skipws flag is set; false at the end.
bool SkipFormattedSpace(std::istream& stream, std::streambuf* sb) {
  // With skipws off nothing is skipped and the next byte is taken as it is, so a number after a
  // space would fail to read.
  if (!(stream.flags() & std::ios::skipws)) return true;
  for (;;) {
    int c = sb->sgetc();
    if (c == kEof) {
      stream.setstate(std::ios::eofbit | std::ios::failbit);
      return false;
    }
    if (!IsCWhite(c)) return true;
    sb->sbumpc();
  }
}

// The state is cleared first because seekg does nothing on a stream that is marked failed.
void SeekTo(std::istream& stream, int64_t position) {
  stream.clear();
  stream.seekg(static_cast<std::streamoff>(position), std::ios::beg);
}

}  // namespace

// ---------------------------------------------------------------------------
// Tokens and small readers

std::istream& ReadToken(std::istream& stream, std::string& token, int64_t* skipped, int64_t* consumed) {
  token.clear();
  int64_t skip = 0;
  int64_t used = 0;
  std::streambuf* sb = ReadyBuffer(stream);
  if (sb != nullptr) {
    int c = sb->sgetc();
    while (c != kEof && ClassOf(c) == kWhite) {
      sb->sbumpc();
      ++skip;
      c = sb->sgetc();
    }
    // The consumed count includes the skipped whitespace: for "  /Type/Page" the token is "/Type",
    // skipped is 2 and consumed is 7.
    used = skip;
    if (c == kEof) {
      stream.setstate(std::ios::eofbit | std::ios::failbit);
    } else {
      sb->sbumpc();
      ++used;
      token.push_back(static_cast<char>(c));
      // Doubled angle brackets form one token, so "<<" and ">>" mark dictionaries while a single
      // "<" stands for the start of a hex string.
      if (c == '<' || c == '>') {
        int d = sb->sgetc();
        if (d == c) {
          sb->sbumpc();
          ++used;
          token.push_back(static_cast<char>(d));
        } else if (d == kEof) {
          // Just eofbit is set here and in the branches below: the token is complete, so the read
          // still counts as a success even though the input ended right after it.
          stream.setstate(std::ios::eofbit);
        }
      } else if (c == '/' || ClassOf(c) == kRegular) {
        for (;;) {
          int d = sb->sgetc();
          if (d == kEof) {
            stream.setstate(std::ios::eofbit);
            break;
          }
          // The ending byte stays in the buffer, which is how "/Type/Page" splits into two names
          // without a space between them.
          if (ClassOf(d) != kRegular) break;
          sb->sbumpc();
          ++used;
          token.push_back(static_cast<char>(d));
        }
      } else if (sb->sgetc() == kEof) {
        stream.setstate(std::ios::eofbit);
      }
    }
  }
  if (skipped != nullptr) *skipped = skip;
  if (consumed != nullptr) *consumed = used;
  return stream;
}

std::istream& ReadToken(std::istream& stream, std::string& token) {
  return ReadToken(stream, token, nullptr, nullptr);
}

void SkipComments(std::istream& stream) {
  std::streambuf* sb = ReadyBuffer(stream);
  if (sb == nullptr) return;
  for (;;) {
    int c = sb->sgetc();
    while (c != kEof && IsCWhite(c)) {
      sb->sbumpc();
      c = sb->sgetc();
    }
    if (c == kEof) {
      // Reaching the end sets no failbit, so CheckObjectHeader, which tests fail() after this
      // call, still accepts a header that ends the input.
      stream.setstate(std::ios::eofbit);
      return;
    }
    if (c != '%') return;
    // A comment runs to the end of its line.
    do {
      sb->sbumpc();
      c = sb->sgetc();
    } while (c != kEof && c != '\r' && c != '\n');
  }
}

// An empty text passes, as there is no byte to reject.
bool IsDigits(const std::string& text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Consumes "[" or "<<" when it answers true. Otherwise it stops at the first byte after whitespace
// and comments.
bool IsArrayOrDictStart(std::istream& stream) {
  SkipComments(stream);
  std::streambuf* sb = ReadyBuffer(stream);
  if (sb == nullptr) return false;
  int c = sb->sgetc();
  if (c == '[') {
    sb->sbumpc();
    return true;
  }
  if (c != '<') return false;
  sb->sbumpc();
  if (sb->sgetc() == '<') {
    sb->sbumpc();
    return true;
  }
  // A single "<" opens a hex string such as <41>, so the byte is given back for whoever reads that
  // value.
  stream.unget();
  return false;
}

// Reads an optional sign and decimal digits, leaving the byte after them unread. On failure *value
// keeps its old content and failbit is set, but the bytes already passed are not given back.
bool ReadInteger(std::istream& stream, int32_t* value) {
  std::streambuf* sb = ReadyBuffer(stream);
  if (sb == nullptr || !SkipFormattedSpace(stream, sb)) return false;
  int c = sb->sgetc();
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    sb->sbumpc();
    c = sb->sgetc();
  }
  int64_t v = 0;
  bool digits = false;
  bool overflow = false;
  while (c != kEof && c >= '0' && c <= '9') {
    digits = true;
    if (!overflow) {
      v = v * 10 + (c - '0');
      // The bound is one above the int32 maximum so that -2147483648 can be read; the check after
      // the loop refuses the same digits without a minus. Once over it, v stops growing, so it
      // cannot overflow, while the remaining digits are still consumed.
      if (v > 2147483648LL) overflow = true;
    }
    sb->sbumpc();
    c = sb->sgetc();
  }
  if (c == kEof) stream.setstate(std::ios::eofbit);
  if (!digits || overflow || (!negative && v > 2147483647LL)) {
    stream.setstate(std::ios::failbit);
    return false;
  }
  *value = static_cast<int32_t>(negative ? -v : v);
  return true;
}

bool ReadFormattedChar(std::istream& stream, char* c) {
  std::streambuf* sb = ReadyBuffer(stream);
  if (sb == nullptr || !SkipFormattedSpace(stream, sb)) return false;
  int ch = sb->sbumpc();
  if (ch == kEof) {
    stream.setstate(std::ios::eofbit | std::ios::failbit);
    return false;
  }
  *c = static_cast<char>(ch);
  return true;
}

// Expects "N G obj" and leaves the stream at the object's value, past whitespace and comments. The
// numbers are not compared with the reference that led here.
bool CheckObjectHeader(std::istream& stream) {
  int32_t number = 0;
  int32_t generation = 0;
  std::string token;
  if (!ReadInteger(stream, &number) || !ReadInteger(stream, &generation)) return false;
  if (!ReadToken(stream, token) || token != "obj") return false;
  SkipComments(stream);
  return !stream.fail();
}

bool ReadBigEndian(const uint8_t* bytes, size_t size, size_t* position, int count, uint32_t* value) {
  if (count < 0 || count > 4) return false;
  // Testing the position first keeps the subtraction from wrapping. When too few bytes remain
  // nothing is consumed and *value is untouched.
  if (*position > size || size - *position < static_cast<size_t>(count)) return false;
  uint32_t v = 0;
  // The first byte ends up highest: 01 02 with a count of 2 gives 258. A count of 0 gives 0.
  for (int i = 0; i < count; ++i) v = (v << 8) | bytes[(*position)++];
  *value = v;
  return true;
}

// The whole name must match, slash and letter case included.
int32_t FilterKindFromName(const std::string& name) {
  static const struct {
    const char* name;
    int32_t kind;
  } kNames[] = {
      {"/FlateDecode", FILTER_FLATE},         {"/LZWDecode", FILTER_LZW},
      {"/ASCIIHexDecode", FILTER_ASCIIHEX},   {"/ASCII85Decode", FILTER_ASCII85},
      {"/RunLengthDecode", FILTER_RUNLENGTH}, {"/CCITTFaxDecode", FILTER_CCITTFAX},
      {"/DCTDecode", FILTER_DCT},
      // The abbreviations of inline images, which writers also put in streams.
      {"/Fl", FILTER_FLATE},                  {"/LZW", FILTER_LZW},
      {"/AHx", FILTER_ASCIIHEX},              {"/A85", FILTER_ASCII85},
      {"/RL", FILTER_RUNLENGTH},              {"/CCF", FILTER_CCITTFAX},
      {"/DCT", FILTER_DCT},
  };
  for (const auto& n : kNames) {
    if (name == n.name) return n.kind;
  }
  return FILTER_OTHER;
}

// A range test, so it depends on the numeric order of the filter codes between FILTER_FLATE and
// FILTER_DCT.
bool IsSupportedFilter(int32_t kind) { return kind >= FILTER_FLATE && kind <= FILTER_DCT; }

// LZW codes grow one code early unless /EarlyChange says otherwise.
static int32_t DefaultEarlyChange(int32_t kind) { return kind == FILTER_LZW ? 1 : 0; }

// Entries that are absent leave the caller's values in params, which is how the LZW default for
// earlyChange survives.
bool ParseDecodeParms(std::istream& stream, FilterParamsTD* params) {
  std::string token;
  if (!ReadToken(stream, token)) return false;
  if (token == "null") return true;  // no parameters
  if (token != "<<") return false;
  for (;;) {
    if (!ReadToken(stream, token)) return false;
    if (token == ">>") return true;
    int32_t* field = nullptr;
    if (token == "/Columns") field = &params->columns;
    else if (token == "/Predictor") field = &params->predictor;
    else if (token == "/Colors") field = &params->colors;
    else if (token == "/BitsPerComponent") field = &params->bitsPerComponent;
    else if (token == "/EarlyChange") field = &params->earlyChange;
    // A known key needs a direct integer after it. For other keys no value is read here; its
    // tokens pass through the loop as unknown ones.
    if (field != nullptr && !ReadInteger(stream, field)) return false;
  }
}

// ---------------------------------------------------------------------------
// Object readers

bool CPdfObject::Load(std::istream& stream) { return Parse(stream); }

bool CIndirectObject::Parse(std::istream& /*stream*/) { return true; }

// A parse that answers false becomes a thrown CFileError here, whereas CPdfObject::Load hands the
// false back.
bool CIndirectObject::Load(std::istream& stream) {
  if (!Parse(stream)) throw VELLUM::CFileError();
  return true;
}

bool CPlainObject::Parse(std::istream& /*stream*/) { return true; }

bool CPlainObject::ReadLength(CPdfInputStream& stream) {
  std::set<XrefReaderRefTD> seen;
  return ReadLengthAt(stream, &seen);
}

// Reads either a direct number or a reference, and recurses to the referenced object. For "12 0 R"
// it seeks to object 12, finds "345 endobj" there, sets length to 345 and returns to just after
// the R.
bool CPlainObject::ReadLengthAt(CPdfInputStream& stream, std::set<XrefReaderRefTD>* seen) {
  // A length reached through more references than this is damage, not a file.
  constexpr size_t kMaxLengthHops = 16;
  const std::streampos valueStart = stream.tellg();
  int32_t first = 0;
  if (!ReadInteger(stream, &first)) return false;
  const std::streampos afterFirst = stream.tellg();
  int32_t second = 0;
  // No second integer means the first was the length itself. The failed attempt set failbit and
  // may have moved past whitespace, hence the clear and the seek back.
  if (!ReadInteger(stream, &second)) {
    stream.clear();
    stream.seekg(afterFirst);
    length = first;
    return true;
  }
  char c = 0;
  if (!ReadFormattedChar(stream, &c) || c != 'R') {
    stream.clear();
    stream.seekg(valueStart);
    return false;
  }
  const std::streampos afterR = stream.tellg();
  XrefReaderRefTD ref{first, second};
  // A reference already in seen would loop for ever, so a repeat ends the search just as too many
  // hops do.
  if (seen->size() >= kMaxLengthHops || !seen->insert(ref).second) return false;
  auto it = stream.xref.map.find(ref);
  // A reference missing from the map gives offset 0, where a file that begins with its "%PDF-"
  // line fails the object header check.
  const int32_t offset = it == stream.xref.map.end() ? 0 : it->second.offset;
  SeekTo(stream, offset);
  if (!CheckObjectHeader(stream)) return false;
  const bool inner = ReadLengthAt(stream, seen);
  // The position after the R is restored even when the inner read failed, so the caller's place in
  // the dictionary is kept.
  stream.clear();
  stream.seekg(afterR);
  return inner && stream.good();
}

// Starts right after the "stream" keyword and takes one line end (CR LF, LF or CR alone) before
// the data. Any other byte there fails the parse.
bool CStreamObject::Parse(std::istream& stream) {
  std::streambuf* sb = ReadyBuffer(stream);
  if (sb == nullptr) return false;
  int c = sb->sbumpc();
  if (c == '\r') {
    if (sb->sgetc() == '\n') sb->sbumpc();
  } else if (c != '\n') {
    if (c == kEof) stream.setstate(std::ios::eofbit | std::ios::failbit);
    return false;
  }
  data.clear();
  if (length < 0) return false;
  // Grow with the bytes that actually arrive, so a /Length beyond the end of
  // the file never sizes the data.
  constexpr int32_t kChunk = 64 * 1024;
  int32_t remaining = length;
  while (remaining > 0) {
    // A length of 150000 is read as 65536, 65536 and 18928 bytes.
    const int32_t want = remaining < kChunk ? remaining : kChunk;
    const size_t before = data.size();
    data.resize(before + static_cast<size_t>(want));
    const std::streamsize got = sb->sgetn(&data[before], want);
    if (got != want) {
      // The bytes that did arrive stay in data although the parse fails.
      data.resize(before + static_cast<size_t>(got < 0 ? 0 : got));
      stream.setstate(std::ios::eofbit | std::ios::failbit);
      return false;
    }
    remaining -= want;
  }
  return stream.good();
}

// Fills filters from a /Filter value: a name, an array of names or null. Parameters are looked for
// just in the single-name form; names in an array get the defaults.
bool CStreamObject::ParseFilter(std::istream& stream, int64_t decodeParmsPos) {
  std::string token;
  if (!ReadToken(stream, token)) return false;
  if (token == "[") {
    int32_t index = 0;
    for (;;) {
      if (!ReadToken(stream, token)) return false;
      if (token == "]") return true;
      if (token == "/DecodeParms") return false;
      const int32_t kind = FilterKindFromName(token);
      if (!IsSupportedFilter(kind)) return false;
      FilterParamsTD params;
      params.kind = kind;
      params.earlyChange = DefaultEarlyChange(kind);
      filters[index++] = params;
    }
  }
  if (token == "null") return true;  // no filter
  const int32_t kind = FilterKindFromName(token);
  if (!IsSupportedFilter(kind)) return false;
  FilterParamsTD params;
  params.kind = kind;
  params.earlyChange = DefaultEarlyChange(kind);  // /DecodeParms may set it below
  const std::streampos back = stream.tellg();
  // Without a known position the search runs on from the filter name itself.
  if (decodeParmsPos > 0) SeekTo(stream, decodeParmsPos);
  while (ReadToken(stream, token)) {
    // Stopping at the keyword keeps the search from reading the stream's data as tokens.
    if (token == "stream") break;
    if (token == "/DecodeParms") {
      if (!ParseDecodeParms(stream, &params)) return false;
      break;
    }
  }
  // The search may have run into the end of input, and the caller expects to continue right after
  // the filter name.
  stream.clear();
  stream.seekg(back);
  filters[0] = params;
  return !stream.fail();
}

// Cuts bytes to *dataLength if that is shorter, then decodes in place. A negative or larger length
// leaves the input whole, and *dataLength is updated only on success.
Status CStreamObject::DecodeData(std::string* bytes, int32_t* dataLength) {
  if (*dataLength >= 0 && static_cast<size_t>(*dataLength) < bytes->size()) {
    bytes->resize(static_cast<size_t>(*dataLength));
  }
  const Status result = ApplyFilters(bytes);
  if (Ok(result)) *dataLength = static_cast<int32_t>(bytes->size());
  return result;
}

// Each filter's output becomes the next one's input, and an empty filter list leaves the bytes
// unchanged.
Status CStreamObject::ApplyFilters(std::string* bytes) {
  for (const auto& [index, entry] : filters) {
    (void)index;
    CodecBufferTD input;
    input.capacity = static_cast<int32_t>(bytes->size());
    input.length = input.capacity;
    input.position = 0;
    // The input buffer borrows the string's memory, so bytes must not change until the decode call
    // has returned.
    input.data = reinterpret_cast<uint8_t*>(bytes->data());
    CodecBufferTD output;
    InitCodecBuffer(&output);
    // Working on a copy keeps the defaults filled in below out of the stored filters.
    FilterParamsTD params = entry;
    if (params.kind == FILTER_FLATE) {
      if (params.colors <= 0) params.colors = 1;
      if (params.bitsPerComponent <= 0) params.bitsPerComponent = 8;
    }
    const Status result = StatusFromCodec(DecodeFilterData(&input, &output, &params));
    // The step's input goes before its output is copied in: two copies at
    // most are held, not three.
    std::string().swap(*bytes);
    // Runs before the result is tested, so whatever a failing filter did produce is left in bytes.
    // The output buffer is likewise freed on both paths.
    if (output.data != nullptr && output.length > 0) {
      bytes->assign(reinterpret_cast<const char*>(output.data), static_cast<size_t>(output.length));
    }
    FreeCodecBuffer(&output);
    if (!Ok(result)) return result;
  }
  return Status::kOk;
}

// Starts after the opening delimiter; hex selects which of the two string forms is read. Input
// that ends early still returns true for a hex string, but false for a literal one.
bool CStringObject::Parse(std::istream& stream) {
  std::streambuf* sb = ReadyBuffer(stream);
  if (sb == nullptr) return hex != 0;
  auto add = [this](int ch) {
    bytes.push_back(static_cast<char>(ch));
    ++count;
  };
  if (hex != 0) {
    int high = -1;
    for (;;) {
      int c = sb->sbumpc();
      if (c == kEof) {
        stream.setstate(std::ios::eofbit | std::ios::failbit);
        break;
      }
      if (c == '>') break;
      // Bytes that are not hex digits, line breaks included, are passed over without disturbing a
      // half-read pair.
      if (HexDigitValue(c) < 0) continue;
      if (high < 0) {
        high = HexDigitValue(c);
      } else {
        add((high << 4) | HexDigitValue(c));
        high = -1;
      }
    }
    // A missing last digit counts as 0: <4A5> gives the bytes 4A and 50.
    if (high >= 0) add(high << 4);
    return true;
  }
  static const char kEscapes[][2] = {{'n', '\n'}, {'r', '\r'}, {'t', '\t'},  {'b', '\b'},
                                     {'f', '\f'}, {'\\', '\\'}, {'(', '('}, {')', ')'}};
  for (;;) {
    int c = sb->sbumpc();
    if (c == kEof) {
      stream.setstate(std::ios::eofbit | std::ios::failbit);
      break;
    }
    if (c == ')') break;
    if (c != '\\') {
      add(c);
      continue;
    }
    c = sb->sbumpc();
    if (c == kEof) {
      stream.setstate(std::ios::eofbit | std::ios::failbit);
      break;
    }
    // A backslash before a line end joins the lines, so neither adds a byte. CR LF counts as one
    // line end.
    if (c == '\r') {
      if (sb->sgetc() == '\n') sb->sbumpc();
      continue;
    }
    if (c == '\n') continue;
    if (c >= '0' && c <= '7') {
      int v = c - '0';
      // At most three octal digits are taken: \101 gives 65, while \53 followed by a letter gives
      // 43.
      for (int i = 0; i < 2; ++i) {
        const int d = sb->sgetc();
        if (d < '0' || d > '7') break;
        sb->sbumpc();
        v = v * 8 + (d - '0');
      }
      // Three digits can exceed a byte, and just the low eight bits are kept: \777 is 511 and
      // becomes 255.
      add(v & 0xFF);
      continue;
    }
    // A character that is not in the table stands for itself, so the backslash is dropped and \q
    // gives q.
    int out = c;
    for (const auto& e : kEscapes) {
      if (e[0] == c) {
        out = e[1];
        break;
      }
    }
    add(out);
  }
  return stream.good();
}

// ---------------------------------------------------------------------------
// Input stream

CPdfInputStream::CPdfInputStream(std::istream& source) : std::istream(source.rdbuf()), xref(this) {}

void CPdfInputStream::SkipComments() { ::SkipComments(*this); }

// Looks for "%PDF-" in the first eleven lines, then loads the cross-reference. A header that is
// unsupported, or missing when it is required, throws to the caller, while exceptions from the
// load are turned into false.
bool CPdfInputStream::CheckHeader() {
  // 2.0 shares the syntax read here; what is new in it is not read.
  static const char* const kVersions[] = {"%PDF-1.0", "%PDF-1.1", "%PDF-1.2", "%PDF-1.3", "%PDF-1.4",
                                          "%PDF-1.5", "%PDF-1.6", "%PDF-1.7", "%PDF-2.0"};
  SeekTo(*this, 0);
  unsetf(std::ios::skipws);
  char line[1024];
  bool found = false;
  for (int i = 0; i < 11 && !found; ++i) {
    const std::streampos start = tellg();
    headerOffset = static_cast<int32_t>(static_cast<std::streamoff>(start));
    line[0] = '\0';
    getline(line, sizeof line);
    std::string_view text(line, std::strlen(line));
    const size_t at = text.find("%PDF-");
    if (at == std::string_view::npos) continue;
    found = true;
    // Line start plus place in the line: a header 3 bytes into a line that starts at 20 gives 23.
    headerOffset += static_cast<int32_t>(at);
    bool supported = false;
    for (const char* v : kVersions) {
      if (text.find(v) != std::string_view::npos) supported = true;
    }
    // The first line with "%PDF-" decides.
    if (!supported) throw VELLUM::CFileError();
  }
  if (!found && !headerOptional) throw VELLUM::CFileError();
  headerMissing = !found;
  // The loop left the start of the last line it tried here, which is no header position.
  if (!found) headerOffset = 0;
  // The integer reads need whitespace skipping, so it must be back on before the cross-reference
  // is loaded.
  setf(std::ios::skipws);
  // A short file or an overlong line can leave the stream failed, which would stop the load at its
  // first read.
  clear();
  try {
    xref.Load(*this);
  } catch (const VELLUM::CFileError&) {
    return false;
  } catch (const std::exception&) {
    return false;
  }
  if (good()) return true;
  // The load returned but left the stream marked, which counts as failure; clearing it lets the
  // caller read on.
  clear();
  return false;
}

bool CPdfInputStream::ReadObjectHeader(FoundObjectTD* found) {
  // ReadInteger skips the spaces before each number only while this flag is set.
  setf(std::ios::skipws);
  const std::streampos start = tellg();
  if (start == std::streampos(-1)) return false;
  // This is the position at entry, before any whitespace is skipped. It is stored before the
  // header is checked, so found can be partly filled when the answer is false.
  found->offset = static_cast<int32_t>(static_cast<std::streamoff>(start));
  std::string token;
  if (!ReadInteger(*this, &found->ref.objectNumber) || !ReadInteger(*this, &found->ref.generation)) {
    return false;
  }
  if (!ReadToken(*this, token) || token != "obj") return false;
  SkipComments();
  return !fail();
}
