// The scripted stand-in of the document library's calls (see pdf_standin.h).

#include "pdf_standin/pdf_standin.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <dovrel/pdf_api.h>

namespace {

// ---- the script ----

struct ScriptFont {
  FontTblDataTD row;
  // Compared with the highest page begun so far. Fonts must be listed in rising order of it, since
  // Pdf_MakeFontTblData stops at the first one not yet due.
  int fromPage = 0;
};

struct ScriptFailure {
  std::string call;
  int code = 0;
  int at = 0;  // 0: every call
  bool throws = false;
};

struct ScriptItem {
  int kind = CONTENT_NONE;
  bool endText = false;
  int key = 0;  // clip
  int clipKind = 0;
  std::vector<PathSegmentTD> segs;
  GraphicGroupTD path{};
  std::vector<int32_t> clips;
  TxtTD text{};
  std::u16string str;
  std::vector<float> ends;
  // A negative value reports the real count. Any other value is reported instead, so a script can
  // state a count that does not match the data; byteCount works the same way.
  int endCount = -1;
  int byteCount = -1;
  ImgTD image{};
  std::string data;
};

struct ScriptPage {
  PaperInfoTD info{};
  int cut = PAGE_CUT_NONE;  // what Pdf_GetPageCut answers for the page
  std::vector<ScriptItem> items;
};

struct Script {
  bool encrypted = false;
  std::string user, owner;
  int32_t P = -1;
  InfoDicTD info{};
  std::vector<ScriptFont> fonts;
  std::vector<ScriptFailure> failures;
  std::vector<ScriptPage> pages;
};

// What an item points into while its page is open.
struct LiveItem {
  // Copies, not views of the script: callers get non-const pointers, and what they write must not
  // show up when the page is begun again.
  std::vector<PathSegmentTD> segs;
  std::vector<int32_t> clips;
  std::vector<uint8_t> bytes;
  std::vector<float> ends;
};

// A type of its own, so that Pdf_FileOpen turns script mistakes into PDF_ERR_SYNTAX while a
// scripted throw still reaches the caller.
struct ParseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ---- tokens ----

struct Token {
  std::string key;    // empty for a bare token
  std::string value;  // escapes still in place for quoted values
  bool quoted = false;
};

// Splits a line at blanks into bare words and key=value pairs. The line text x=10 str="a b" yields
// a bare text, then x with 10, then str with the quoted value a b. The key ends at the first '=',
// so a later one belongs to the value.
std::vector<Token> Tokenize(const std::string& line) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    Token t;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '=' && line[i] != '"' &&
           line[i] != '\r') {
      ++i;
    }
    if (i < line.size() && line[i] == '=') {
      t.key = line.substr(start, i - start);
      ++i;
      start = i;
    }
    if (i < line.size() && line[i] == '"') {
      t.quoted = true;
      ++i;
      std::string v;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '\\' && i + 1 < line.size()) {
          // The backslash stays in the value because Wide and Bytes resolve escapes differently.
          // Taking both characters at once keeps an escaped quote from closing the string.
          v += line[i];
          v += line[i + 1];
          i += 2;
          continue;
        }
        if (line[i] == '"') {
          closed = true;
          ++i;
          break;
        }
        v += line[i++];
      }
      if (!closed) throw ParseError("unterminated string");
      t.value = v;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
      t.value = line.substr(start, i - start);
    }
    tokens.push_back(t);
  }
  return tokens;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A value as UTF-16: escapes resolved, UTF-8 decoded (invalid bytes U+FFFD).
std::u16string Wide(const Token& t) {
  std::u16string out;
  const std::string& s = t.value;
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (t.quoted && c == '\\' && i + 1 < s.size()) {
      const char e = s[i + 1];
      // Needs the backslash, the u and four hex digits, 6 characters in all; a shorter one at the
      // end of the value falls through and yields a plain u. A surrogate pair can be written as
      // two such escapes.
      if (e == 'u' && i + 6 <= s.size()) {
        unsigned v = 0;
        for (size_t k = 2; k < 6; ++k) {
          const int d = HexDigit(s[i + k]);
          if (d < 0) throw ParseError("bad \\u escape");
          v = v * 16 + static_cast<unsigned>(d);
        }
        out.push_back(static_cast<char16_t>(v));
        i += 6;
        continue;
      }
      out.push_back(e == 'n' ? u'\n' : e == 't' ? u'\t' : static_cast<char16_t>(e));
      i += 2;
      continue;
    }
    // Unless a full sequence is decoded below, one byte is consumed and becomes U+FFFD, so
    // decoding picks up again at the very next byte.
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0 || (c & 0xF0) == 0xE0 || (c & 0xF8) == 0xF0) {
      const size_t need = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
      if (i + need <= s.size()) {
        uint32_t v = c & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
        bool ok = true;
        for (size_t k = 1; k < need; ++k) {
          const unsigned char d = static_cast<unsigned char>(s[i + k]);
          if ((d & 0xC0) != 0x80) ok = false;
          v = (v << 6) | (d & 0x3F);
        }
        if (ok) {
          cp = v;
          len = need;
        }
      }
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here: its top bits 0x3D give 0xD83D and its low ten bits 0x200 give
      // 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

// A value as 8-bit bytes: \" \\ \n \t resolved.
std::string Bytes(const Token& t) {
  if (!t.quoted) return t.value;
  std::string out;
  for (size_t i = 0; i < t.value.size(); ++i) {
    if (t.value[i] == '\\' && i + 1 < t.value.size()) {
      const char e = t.value[++i];
      out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
    } else {
      out += t.value[i];
    }
  }
  return out;
}

float Float(const std::string& s) {
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  if (s.empty() || end == nullptr || *end != '\0') throw ParseError("bad number: " + s);
  return v;
}

int Int(const std::string& s) {
  char* end = nullptr;
  // Base 0 reads 0x10 as 16 and also 010 as octal 8. The range test below catches values that fit
  // a long but not an int.
  const long v = std::strtol(s.c_str(), &end, 0);
  if (s.empty() || end == nullptr || *end != '\0' || v < INT_MIN || v > INT_MAX) throw ParseError("bad int: " + s);
  return static_cast<int>(v);
}

std::vector<float> Floats(const std::string& s) {
  std::vector<float> out;
  // An empty text is an empty list, but an empty part, as in 1,,2, throws through Float.
  if (s.empty()) return out;
  std::stringstream in(s);
  std::string part;
  while (std::getline(in, part, ',')) out.push_back(Float(part));
  return out;
}

std::vector<int32_t> Ints(const std::string& s) {
  std::vector<int32_t> out;
  if (s.empty()) return out;
  std::stringstream in(s);
  std::string part;
  while (std::getline(in, part, ',')) out.push_back(Int(part));
  return out;
}

// Turns m,10,20;l,30,20;h into three segments with point counts 1, 1 and 0. Each operator demands
// its exact number of coordinates, so a slip in a script stops the parse instead of producing a
// different path.
std::vector<PathSegmentTD> Segments(const std::string& s) {
  std::vector<PathSegmentTD> out;
  std::stringstream in(s);
  std::string part;
  while (std::getline(in, part, ';')) {
    if (part.empty()) continue;
    const size_t comma = part.find(',');
    const std::string op = part.substr(0, comma);
    const std::vector<float> v = comma == std::string::npos ? std::vector<float>() : Floats(part.substr(comma + 1));
    PathSegmentTD seg;
    size_t want = 0;
    if (op == "m") seg.type = SEG_MOVETO, want = 2;
    else if (op == "l") seg.type = SEG_LINETO, want = 2;
    else if (op == "c") seg.type = SEG_CURVETO, want = 6;
    else if (op == "v") seg.type = SEG_CURVE_V, want = 4;
    else if (op == "y") seg.type = SEG_CURVE_Y, want = 4;
    else if (op == "re") seg.type = SEG_RECT, want = 4;
    else if (op == "h") seg.type = SEG_CLOSE, want = 0;
    else throw ParseError("bad segment: " + part);
    if (v.size() != want) throw ParseError("wrong point count: " + part);
    seg.pointCount = static_cast<int32_t>(want / 2);
    float* xy[8] = {&seg.x0, &seg.y0, &seg.x1, &seg.y1, &seg.x2, &seg.y2, &seg.x3, &seg.y3};
    for (size_t k = 0; k < want; ++k) *xy[k] = v[k];
    out.push_back(seg);
  }
  return out;
}

MatrixTD Matrix(const std::string& s) {
  const std::vector<float> v = Floats(s);
  if (v.size() != 6) throw ParseError("a matrix has six numbers");
  return MatrixTD{v[0], v[1], v[2], v[3], v[4], v[5]};
}

ColorValueTD Color(const std::string& s) {
  const std::vector<float> v = Floats(s);
  if (v.size() != 3 && v.size() != 4) throw ParseError("a colour is r,g,b[,family]");
  ColorValueTD c;
  c.red = v[0];
  c.green = v[1];
  c.blue = v[2];
  c.family = v.size() == 4 ? static_cast<int32_t>(v[3]) : CS_DEVICERGB;
  c.componentCount = 3;
  for (int k = 0; k < 3; ++k) c.components[k] = v[static_cast<size_t>(k)];
  return c;
}

template <size_t N>
void PutBytes(char (&field)[N], const std::string& s) {
  std::memset(field, 0, N);
  // At most N - 1 bytes are copied, so the field keeps a terminating zero; longer text is cut
  // without an error.
  std::memcpy(field, s.data(), std::min(s.size(), N - 1));
}

template <size_t N>
void PutWide(char16_t (&field)[N], const std::u16string& s) {
  std::fill_n(field, N, u'\0');
  std::copy_n(s.data(), std::min(s.size(), N - 1), field);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ParseError("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string HexBytes(const std::string& s) {
  if (s.size() % 2 != 0) throw ParseError("odd hex");
  std::string out;
  for (size_t i = 0; i < s.size(); i += 2) {
    const int a = HexDigit(s[i]), b = HexDigit(s[i + 1]);
    if (a < 0 || b < 0) throw ParseError("bad hex");
    out.push_back(static_cast<char>(a * 16 + b));
  }
  return out;
}

// Glyph ends from the fixed width table.
std::vector<float> DefaultEnds(const std::u16string& s, float size, float tc, float tw, float tz) {
  std::vector<float> ends;
  float at = 0.0f;
  for (char16_t u : s) {
    // For "A b" at size 12 with tw 3 and tz 100 the advances are 6, 9 and 6, so the ends are 6, 15
    // and 21. They are running totals from the start of the text, one per UTF-16 unit, so a
    // surrogate pair gets two.
    float advance = (u < 0x80 ? 0.5f : 1.0f) * size + tc;
    if (u == u' ') advance += tw;
    at += advance * tz / 100.0f;
    ends.push_back(at);
  }
  return ends;
}

// Builds one item from a statement and adds it to the page. Options not given fall back to the
// defaults written in each branch, and a key that the branch does not ask for is ignored.
void ParseItem(const std::string& keyword, const std::vector<Token>& tokens, ScriptPage& page) {
  ScriptItem item;
  std::map<std::string, Token> a;
  // A bare word is stored under its own text, which is how has("endtext") sees the word after
  // none. A key given twice keeps its last value.
  for (size_t i = 1; i < tokens.size(); ++i) a[tokens[i].key.empty() ? tokens[i].value : tokens[i].key] = tokens[i];
  auto has = [&](const char* k) { return a.count(k) != 0; };
  auto val = [&](const char* k) { return a.at(k).value; };
  auto num = [&](const char* k, float d) { return has(k) ? Float(val(k)) : d; };
  auto inum = [&](const char* k, int d) { return has(k) ? Int(val(k)) : d; };

  if (keyword == "clip") {
    item.kind = CONTENT_CLIP;
    item.key = inum("key", 0);
    item.clipKind = inum("kind", CLIP_NONZERO);
    item.segs = Segments(has("segs") ? val("segs") : "");
  } else if (keyword == "path") {
    item.kind = CONTENT_PATH;
    item.segs = Segments(has("segs") ? val("segs") : "");
    GraphicGroupTD& g = item.path;
    g.paintCode = inum("paint", PAINT_STROKE);
    g.paint.lineWidth = num("width", 1.0f);
    g.paint.lineCap = inum("cap", 0);
    g.paint.lineJoin = inum("join", 0);
    g.paint.miterLimit = num("miter", 10.0f);
    if (has("stroke")) g.paint.strokeColor = Color(val("stroke"));
    if (has("fill")) g.paint.fillColor = Color(val("fill"));
    if (has("dash")) {
      const std::vector<float> d = Floats(val("dash"));
      // dash=3,6,2 gives phase 3 and the two lengths 6 and 2. The limit of 7 numbers keeps the
      // index k - 1 below at 5 or less.
      if (d.empty() || d.size() > 7) throw ParseError("dash is phase and up to six lengths");
      g.paint.dashPhase = d[0];
      g.paint.dashCount = static_cast<int32_t>(d.size() - 1);
      for (size_t k = 1; k < d.size(); ++k) g.paint.dashLengths[k - 1] = d[k];
    }
    item.clips = Ints(has("clips") ? val("clips") : "");
    g.sequence = inum("seq", 0);
    if (has("name")) PutBytes(g.name, val("name"));
  } else if (keyword == "text") {
    item.kind = CONTENT_TEXT;
    if (!has("str")) throw ParseError("text needs str=");
    item.str = Wide(a.at("str"));
    TxtTD& t = item.text;
    TextItemTD& ti = t.item;
    ti.originX = num("x", 0.0f);
    ti.originY = num("y", 0.0f);
    ti.fontSize = num("size", 12.0f);
    ti.fontIndex = inum("font", 0);
    if (has("lang")) PutBytes(ti.languageName, Bytes(a.at("lang")));
    ti.style = static_cast<uint8_t>(inum("style", 0));
    ti.charSpacing = num("tc", 0.0f);
    ti.wordSpacing = num("tw", 0.0f);
    ti.horizontalScaling = num("tz", 100.0f);
    if (has("matrix")) ti.textMatrix = Matrix(val("matrix"));
    ti.vertical = static_cast<uint8_t>(inum("vertical", 0));
    t.sequence = inum("seq", 0);
    t.words[0] = static_cast<int32_t>(item.str.size());
    t.words[1] = static_cast<int32_t>(std::count(item.str.begin(), item.str.end(), u' '));
    t.trailingWord = 1;
    item.ends = has("ends") ? Floats(val("ends"))
                            : DefaultEnds(item.str, ti.fontSize, ti.charSpacing, ti.wordSpacing, ti.horizontalScaling);
    item.endCount = inum("endcount", -1);
    item.byteCount = inum("bytes", -1);
    // Pdf_PageBegin allocates buffers large enough for these stated counts, so the cap of 1048576
    // keeps a mistyped number from asking for gigabytes.
    if (item.endCount > 1 << 20 || item.byteCount > 1 << 20) throw ParseError("count too large");
  } else if (keyword == "image") {
    item.kind = CONTENT_IMAGE;
    ImgTD& im = item.image;
    im.dataForm = inum("state", IMAGE_PNG);
    im.x = num("x", 0.0f);
    im.y = num("y", 0.0f);
    im.sampleWidth = num("w", 0.0f);
    im.sampleHeight = num("h", 0.0f);
    im.scaleX = num("sx", 1.0f);
    im.scaleY = num("sy", 1.0f);
    im.words[0] = num("g3", 0.0f);
    im.words[1] = num("g4", 0.0f);
    im.objectNumber = inum("res", 0);
    im.id = inum("id", 0);
    if (has("matrix")) im.matrix = Matrix(val("matrix"));
    if (has("name")) PutBytes(im.name, val("name"));
    item.clips = Ints(has("clips") ? val("clips") : "");
    if (has("file")) item.data = ReadFile(Bytes(a.at("file")));
    if (has("hex")) item.data = HexBytes(val("hex"));
  } else if (keyword == "none") {
    item.kind = CONTENT_NONE;
    item.endText = has("endtext");
  } else {
    throw ParseError("unknown statement: " + keyword);
  }
  page.items.push_back(std::move(item));
}

// Reads the script line by line. Item statements go to the most recent page, so they must follow a
// page line; encrypt, info, font, fail and throw may stand anywhere. The first mistake throws
// ParseError, and since Pdf_FileOpen assigns only a finished result, nothing of such a script is
// kept.
Script Parse(const std::string& text) {
  Script script;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<Token> tokens = Tokenize(line);
    if (tokens.empty() || tokens[0].value.empty() || tokens[0].value[0] == '#') continue;
    const std::string& keyword = tokens[0].value;
    std::map<std::string, Token> a;
    for (size_t i = 1; i < tokens.size(); ++i) a[tokens[i].key] = tokens[i];
    auto get = [&](const char* k, const std::string& d) { return a.count(k) != 0 ? a.at(k).value : d; };
    if (keyword == "encrypt") {
      script.encrypted = true;
      script.user = a.count("user") != 0 ? Bytes(a.at("user")) : "";
      script.owner = a.count("owner") != 0 ? Bytes(a.at("owner")) : "";
      script.P = Int(get("P", "-1"));
    } else if (keyword == "info") {
      if (tokens.size() != 3) throw ParseError("info <Key> \"text\"");
      const std::string& key = tokens[1].value;
      InfoDicTD& info = script.info;
      const std::u16string w = Wide(tokens[2]);
      const std::string b = Bytes(tokens[2]);
      if (key == "Author") PutWide(info.Author, w);
      else if (key == "Creator") PutWide(info.Creator, w);
      else if (key == "Producer") PutWide(info.Producer, w);
      else if (key == "Title") PutWide(info.Title, w);
      else if (key == "Subject") PutWide(info.Subject, w);
      else if (key == "Keywords") PutWide(info.Keywords, w);
      else if (key == "CreationDate") PutBytes(info.CreationDate, b);
      else if (key == "ModDate") PutBytes(info.ModDate, b);
      else if (key == "version") PutBytes(info.version, b);
      else if (key == "pageSize") PutBytes(info.pageSize, b);
      else throw ParseError("unknown info key " + key);
    } else if (keyword == "font") {
      ScriptFont f;
      f.row.flags = Int(get("flags", "-1"));
      PutBytes(f.row.baseFont, a.count("base") != 0 ? Bytes(a.at("base")) : "");
      PutBytes(f.row.subtype, a.count("subtype") != 0 ? Bytes(a.at("subtype")) : "Type1");
      f.fromPage = Int(get("from_page", "0"));
      script.fonts.push_back(f);
    } else if (keyword == "fail" || keyword == "throw") {
      ScriptFailure f;
      f.call = get("call", "");
      f.throws = keyword == "throw";
      f.code = f.throws ? 0 : Int(get("code", "0"));
      f.at = Int(get("at", "0"));
      if (f.call.empty()) throw ParseError("fail needs call=");
      script.failures.push_back(f);
    } else if (keyword == "page") {
      ScriptPage page;
      const std::vector<float> box = Floats(get("box", "0,0,612,792"));
      if (box.size() != 4) throw ParseError("box has four numbers");
      page.info.rotation = Int(get("rotate", "0"));
      page.info.pageBox = PdfRectTD{box[0], box[1], box[2], box[3]};
      page.info.mediaBox = page.info.pageBox;
      page.info.cropBox = page.info.pageBox;
      // In C++ the remainder keeps the sign, so -90 % 360 is -90; adding 360 and reducing again
      // gives 270, which counts as not upright.
      const int r = ((page.info.rotation % 360) + 360) % 360;
      page.info.upright = (r == 90 || r == 270) ? 0 : 1;
      page.cut = Int(get("cut", "0"));
      script.pages.push_back(std::move(page));
    } else {
      if (script.pages.empty()) throw ParseError(keyword + " before any page");
      ParseItem(keyword, tokens, script.pages.back());
    }
  }
  return script;
}

// ---- call record ----

std::vector<std::string>& CallLog() {
  // One log for the whole process. It grows across documents until ClearCalls empties it, and
  // nothing locks it, so calls must come from one thread at a time.
  static std::vector<std::string> log;
  return log;
}
// Rises with each opened document and is not reset by ClearCalls, so ids stay unique within the
// process and 0 is left for a null handle in the log.
int g_documents = 0;
int g_open = 0;

}  // namespace

// Defined at global scope because the Pdf_ functions take this type by pointer; the same name
// inside the unnamed namespace would be another type.
struct DocContextTD {
  int id = 0;
  Script script;
  bool keyHeld = false;
  std::map<std::string, int> callCounts;
  int currentPage = 0;
  int maxPageBegun = 0;
  std::unique_ptr<std::vector<LiveItem>> live;  // the open page's storage
  std::vector<FontTblDataTD> fontRows;
};

namespace {

// Each call logs itself even when it then refuses its arguments. Beginning page 2 of document 1
// without flags is logged as Pdf_PageBegin#1 2.
void Record(const DocContextTD* doc, const char* name, const std::string& arg = "") {
  std::string entry = std::string(name) + "#" + std::to_string(doc != nullptr ? doc->id : 0);
  if (!arg.empty()) entry += " " + arg;
  CallLog().push_back(entry);
}

// The scripted failure of this call, when there is one: throws or answers
// its code (0 when the call goes on).
int Injected(DocContextTD* doc, const char* name) {
  // Counted from 1 per document and call name, before the rules are looked at. at=3 for
  // Pdf_GetContent means the third such call on the document, page ends included, not the third on
  // a page. Calls refused for a null argument do not count.
  const int n = ++doc->callCounts[name];
  for (const ScriptFailure& f : doc->script.failures) {
    // The first rule that fits decides. One with code 0 lets the call go on and hides later rules
    // that would also fit.
    if (f.call != name || (f.at != 0 && f.at != n)) continue;
    if (f.throws) throw std::runtime_error(std::string("scripted failure of ") + name);
    return f.code;
  }
  return 0;
}

int RestrictionResult(int32_t p) {
  int mask = 0;
  for (int bit : {RESTRICT_PRINT, RESTRICT_MODIFY, RESTRICT_COPY, RESTRICT_ANNOTATE}) {
    // A bit that is 0 in p goes into the mask, so clearing RESTRICT_COPY alone gives
    // PDF_RESTRICTED + RESTRICT_COPY. If the mask stays 0 but a bit of 0xF00 is missing, the
    // answer is plain PDF_RESTRICTED.
    if ((p & bit) == 0) mask |= bit;
  }
  if (mask != 0 || (p & 0xF00) != 0xF00) return PDF_RESTRICTED + mask;
  return PDF_OK;
}

// Empties the parts of an item but leaves kind, id and page, which Deliver and Pdf_GetContent set.
// The image's data pointer is dropped, not freed, so FreeImageBytes has to run first.
void ClearParts(ContentItemTD* item) {
  item->clip = ClippingPathTD{};
  item->image = ImgTD{};
  std::memset(static_cast<void*>(&item->text), 0, sizeof(item->text));
  item->annotation = nullptr;
  item->widget = nullptr;
  std::memset(static_cast<void*>(&item->path), 0, sizeof(item->path));
  item->recordedClip = ClippingPathTD{};
  item->matrix = MatrixTD{};
}

// Deliver allocates image bytes with malloc, and the next Pdf_GetContent with the same item frees
// them here. Ending the page or closing the document does not. The buffer is reset so that a
// repeated run frees null, which does nothing.
void FreeImageBytes(ContentItemTD* item) {
  std::free(item->image.data.data);
  item->image.data = ByteBufferTD{};
}

// Gives null when no page is open: before the first Pdf_PageBegin, after a failed one, and after
// Pdf_PageEnd or Pdf_FileEnd.
const ScriptPage* OpenPage(const DocContextTD* doc) {
  if (doc->live == nullptr || doc->currentPage < 1 || doc->currentPage > static_cast<int>(doc->script.pages.size())) {
    return nullptr;
  }
  return &doc->script.pages[static_cast<size_t>(doc->currentPage - 1)];
}

// Fills the caller's item from script item i and the live copy with the same index. Pointers to
// segments, clips, text and glyph ends lead into the live storage and end with the page; image
// bytes are a separate block that outlives it.
void Deliver(DocContextTD* doc, const ScriptPage& page, size_t i, ContentItemTD* item) {
  const ScriptItem& s = page.items[i];
  LiveItem& live = (*doc->live)[i];
  // A path that opens a page leaves the caller's item as it was from before, apart from the parts
  // set anew, such as path and clip.
  if (!(s.kind == CONTENT_PATH && i == 0)) ClearParts(item);
  item->kind = s.kind;
  const int32_t segCount = static_cast<int32_t>(live.segs.size());
  PathSegmentTD* segs = live.segs.empty() ? nullptr : live.segs.data();

  // The marks: the last path, and the end of the text section (the last text
  // item unless a "none endtext" item ends it).
  size_t lastPath = SIZE_MAX, lastText = SIZE_MAX, endText = SIZE_MAX;
  for (size_t k = 0; k < page.items.size(); ++k) {
    if (page.items[k].kind == CONTENT_PATH) lastPath = k;
    if (page.items[k].kind == CONTENT_TEXT) lastText = k;
    if (page.items[k].kind == CONTENT_NONE && page.items[k].endText) endText = k;
  }
  // A none endtext item wins even when text items follow it. With neither kind on the page the
  // value stays SIZE_MAX, which no index equals.
  const size_t textEnd = endText != SIZE_MAX ? endText : lastText;

  switch (s.kind) {
    case CONTENT_CLIP:
      item->clip = ClippingPathTD{s.clipKind, segCount, segCount, segs};
      item->path.clipCount = s.key;
      break;
    case CONTENT_PATH: {
      if (!live.clips.empty()) item->clip = ClippingPathTD{CLIP_EVENODD, segCount, segCount, segs};
      GraphicGroupTD& g = item->path;
      g = s.path;
      g.segmentCount = segCount;
      g.segmentCapacity = segCount;
      g.segments = segs;
      g.clipCount = static_cast<int32_t>(live.clips.size());
      g.clipIndices = live.clips.empty() ? nullptr : live.clips.data();
      break;
    }
    case CONTENT_TEXT: {
      TxtTD& t = item->text;
      t = s.text;
      t.item.firstMatrix = t.item.textMatrix;
      // "Hi" gives length 4 and capacity 6, as Pdf_PageBegin adds two zero bytes. With bytes=10
      // the length says 10 and the capacity is 12, so a stated length stays within the buffer.
      t.text.length = s.byteCount >= 0 ? s.byteCount : static_cast<int32_t>(s.str.size() * 2);
      t.text.capacity = static_cast<int32_t>(live.bytes.size());
      t.text.data = live.bytes.data();
      t.glyphEndCount = s.endCount >= 0 ? s.endCount : static_cast<int32_t>(s.ends.size());
      t.trailingBlock = live.ends.empty() ? nullptr : live.ends.data();
      break;
    }
    case CONTENT_IMAGE: {
      ImgTD& im = item->image;
      im = s.image;
      item->id = s.image.id;
      im.clipKeyCount = static_cast<int32_t>(live.clips.size());
      im.clipKeys = live.clips.empty() ? nullptr : live.clips.data();
      if (!s.data.empty()) {
        im.data.data = static_cast<uint8_t*>(std::malloc(s.data.size()));
        std::memcpy(im.data.data, s.data.data(), s.data.size());
        im.data.length = static_cast<int32_t>(s.data.size());
        im.data.capacity = im.data.length;
      }
      break;
    }
    default:
      break;
  }
  // Added to the rotation that Pdf_GetContent stored at cursor 0 and not taken off again, so a
  // page with both marks ends with its rotation plus twice kContentGroupMark. The sum is right
  // only if the caller passes the same item for the whole page.
  if (i == lastPath || i == textEnd) item->page.rotation += kContentGroupMark;
}

}  // namespace

namespace standin {

std::vector<std::string> Calls() { return CallLog(); }
void ClearCalls() { CallLog().clear(); }
int OpenDocuments() { return g_open; }

}  // namespace standin

// ---- the twelve calls ----

int Pdf_FileOpen(std::istream* source, DocContextTD** handle, const FileOpenOptionTD* /*options*/, int* encryptState) {
  if (handle == nullptr) {
    Record(nullptr, "Pdf_FileOpen");
    return PDF_ERR_HANDLE;
  }
  // The document is created and handed over before the source is looked at, so the caller has to
  // close it even after PDF_ERR_READ, PDF_ERR_SYNTAX or a scripted failure. OpenDocuments counts
  // it until then.
  auto* doc = new DocContextTD;
  doc->id = ++g_documents;
  ++g_open;
  *handle = doc;
  Record(doc, "Pdf_FileOpen");
  if (source == nullptr || !*source) return PDF_ERR_READ;
  const std::string text((std::istreambuf_iterator<char>(*source)), std::istreambuf_iterator<char>());
  if (text.empty()) return PDF_ERR_READ;
  try {
    doc->script = Parse(text);
  } catch (const ParseError&) {
    return PDF_ERR_SYNTAX;
  }
  if (const int code = Injected(doc, "Pdf_FileOpen")) return code;
  if (!doc->script.encrypted) return PDF_OK;
  if (encryptState != nullptr) *encryptState = doc->script.user.empty() ? ENCRYPT_OPEN : ENCRYPT_NEEDS_PASSWORD;
  doc->keyHeld = doc->script.user.empty();
  return RestrictionResult(doc->script.P);
}

int Pdf_SetSourcePassword(DocContextTD* handle, const char* password) {
  Record(handle, "Pdf_SetSourcePassword", password != nullptr ? password : "");
  if (handle == nullptr) return PWCLASS_NOT_APPLICABLE;
  if (const int code = Injected(handle, "Pdf_SetSourcePassword")) return code;
  const Script& s = handle->script;
  if (!s.encrypted) return PWCLASS_NOT_APPLICABLE;
  const std::string pw = password != nullptr ? password : "";
  const bool owner = pw == s.owner;
  const bool user = pw == s.user;
  // With user u and owner o, the password o gives PWCLASS_OWNER, u gives PWCLASS_USER and x gives
  // PWCLASS_NEITHER. If the script had no user password, o would give PWCLASS_OWNER_EMPTY_USER and
  // x PWCLASS_NOT_OWNER_EMPTY_USER.
  int answer = PWCLASS_NEITHER;
  if (owner && user) answer = PWCLASS_BOTH;
  else if (owner) answer = s.user.empty() ? PWCLASS_OWNER_EMPTY_USER : PWCLASS_OWNER;
  else if (user) answer = PWCLASS_USER;
  else if (s.user.empty()) answer = PWCLASS_NOT_OWNER_EMPTY_USER;
  // The other answers do not clear keyHeld: a key held since Pdf_FileOpen or through an earlier
  // password stays.
  if (answer == PWCLASS_BOTH || answer == PWCLASS_OWNER || answer == PWCLASS_OWNER_EMPTY_USER ||
      answer == PWCLASS_USER) {
    handle->keyHeld = true;
  }
  return answer;
}

int Pdf_FileBegin(DocContextTD* handle, const char* password) {
  Record(handle, "Pdf_FileBegin", password != nullptr ? password : "");
  if (handle == nullptr) return PDF_ERR_HANDLE;
  if (const int code = Injected(handle, "Pdf_FileBegin")) return code;
  const Script& s = handle->script;
  // A null password is not compared; an encrypted document then begins only if the key is already
  // held.
  if (s.encrypted && password != nullptr && (s.user == password || s.owner == password)) handle->keyHeld = true;
  if (s.encrypted && !handle->keyHeld) return PDF_ERR_PASSWORD;
  return PDF_OK;
}

int Pdf_GetInfoDic(DocContextTD* handle, InfoDicTD* out) {
  Record(handle, "Pdf_GetInfoDic");
  if (handle == nullptr || out == nullptr) return PDF_ERR_HANDLE;
  if (const int code = Injected(handle, "Pdf_GetInfoDic")) return code;
  *out = handle->script.info;
  return PDF_OK;
}

int Pdf_GetPageCount(DocContextTD* handle, int* count) {
  Record(handle, "Pdf_GetPageCount");
  if (handle == nullptr || count == nullptr) return PDF_ERR_HANDLE;
  if (const int code = Injected(handle, "Pdf_GetPageCount")) return code;
  *count = static_cast<int>(handle->script.pages.size());
  return PDF_OK;
}

int Pdf_PageBegin(DocContextTD* handle, int* page, int flags) {
  std::string arg = page != nullptr ? std::to_string(*page) : "";
  if (flags != 0) arg += " flags=" + std::to_string(flags);
  Record(handle, "Pdf_PageBegin", arg);
  if (handle == nullptr || page == nullptr) return PDF_ERR_HANDLE;
  // The old page closes before anything can fail, so after a scripted failure or a bad page number
  // no page is open and Pdf_GetContent reports a page end.
  handle->live.reset();
  if (const int code = Injected(handle, "Pdf_PageBegin")) return code;
  if (*page < 1 || *page > static_cast<int>(handle->script.pages.size())) return PDF_ERR_PAGE;
  handle->currentPage = *page;
  handle->maxPageBegun = std::max(handle->maxPageBegun, *page);
  const ScriptPage& p = handle->script.pages[static_cast<size_t>(*page - 1)];
  auto live = std::make_unique<std::vector<LiveItem>>(p.items.size());
  for (size_t i = 0; i < p.items.size(); ++i) {
    const ScriptItem& s = p.items[i];
    LiveItem& l = (*live)[i];
    l.segs = s.segs;
    l.clips = s.clips;
    if (s.kind == CONTENT_TEXT) {
      const size_t bytes = std::max<size_t>(s.str.size() * 2, s.byteCount > 0 ? static_cast<size_t>(s.byteCount) : 0);
      l.bytes.assign(bytes + 2, 0);
      std::memcpy(l.bytes.data(), s.str.data(), s.str.size() * 2);
      l.ends = s.ends;
      if (s.endCount > static_cast<int>(l.ends.size())) l.ends.resize(static_cast<size_t>(s.endCount), 0.0f);
    }
  }
  handle->live = std::move(live);
  return PDF_OK;
}

int Pdf_GetContent(DocContextTD* handle, ContentItemTD* item, int* cursor) {
  Record(handle, "Pdf_GetContent");
  if (handle == nullptr || item == nullptr || cursor == nullptr) return PDF_ERR_HANDLE;
  // The item must be initialised before its first use: its kind is read here, and CONTENT_IMAGE
  // makes its data pointer be freed.
  if (item->kind == CONTENT_IMAGE) FreeImageBytes(item);
  if (const int code = Injected(handle, "Pdf_GetContent")) return code;
  const ScriptPage* page = OpenPage(handle);
  // Only cursor 0 brings the page info, which also wipes the marks that the previous page added to
  // the rotation.
  if (*cursor == 0 && page != nullptr) item->page = page->info;
  item->clip = ClippingPathTD{};
  const int c = *cursor;
  if (page != nullptr && c >= 0 && c < static_cast<int>(page->items.size())) {
    Deliver(handle, *page, static_cast<size_t>(c), item);
    *cursor += 1;
    return PDF_OK;
  }
  const bool last = handle->currentPage == static_cast<int>(handle->script.pages.size());
  item->kind = last ? CONTENT_LAST_PAGE_END : CONTENT_PAGE_END;
  // With 3 items, cursors 0 to 2 deliver them and 3 reports the end, leaving 4; further calls go
  // on reporting the end. The INT_MAX test keeps the cursor from overflowing.
  if (*cursor >= 0 && *cursor < INT_MAX) *cursor += 1;
  return PDF_OK;
}

int Pdf_GetPageCut(DocContextTD* handle, int* cause) {
  Record(handle, "Pdf_GetPageCut");
  if (handle == nullptr || cause == nullptr) return PDF_ERR_HANDLE;
  if (const int code = Injected(handle, "Pdf_GetPageCut")) return code;
  const ScriptPage* page = OpenPage(handle);
  *cause = page != nullptr ? page->cut : PAGE_CUT_NONE;
  return PDF_OK;
}

int Pdf_PageEnd(DocContextTD* handle) {
  Record(handle, "Pdf_PageEnd");
  if (handle == nullptr) return PDF_ERR_HANDLE;
  // Released before Injected, which may throw, so the pointers handed out for the page end here in
  // any case.
  handle->live.reset();
  return Injected(handle, "Pdf_PageEnd");
}

int Pdf_MakeFontTblData(DocContextTD* handle, FontTblTD* io) {
  Record(handle, "Pdf_MakeFontTblData");
  if (handle == nullptr || io == nullptr) return PDF_ERR_HANDLE;
  if (const int code = Injected(handle, "Pdf_MakeFontTblData")) return code;
  int visible = 0;
  for (const ScriptFont& f : handle->script.fonts) {
    // With from_page 0, 0 and 3, two fonts are visible until page 3 is begun. Stopping here
    // instead of skipping means that rows are only added at the end, so the index of a font does
    // not change.
    if (f.fromPage > handle->maxPageBegun) break;
    ++visible;
  }
  // io->count says how many rows the caller already has; unless there are more, its table is left
  // untouched.
  if (visible <= io->count) return PDF_OK;
  // A fresh array each time: the caller must not keep the old one.
  std::vector<FontTblDataTD> rows;
  rows.reserve(static_cast<size_t>(visible) + 4);
  for (int i = 0; i < visible; ++i) rows.push_back(handle->script.fonts[static_cast<size_t>(i)].row);
  // The new array is built while the old one still exists, so its address differs; the old one is
  // freed on return. The rows belong to the document and last until the table next grows or
  // Pdf_FileClose runs.
  handle->fontRows.swap(rows);
  io->count = visible;
  io->capacity = static_cast<int32_t>(handle->fontRows.capacity());
  io->entries = handle->fontRows.data();
  return PDF_OK;
}

int Pdf_FileEnd(DocContextTD* handle) {
  Record(handle, "Pdf_FileEnd");
  if (handle == nullptr) return PDF_ERR_HANDLE;
  handle->live.reset();
  return Injected(handle, "Pdf_FileEnd");
}

int Pdf_FileClose(DocContextTD* handle) {
  Record(handle, "Pdf_FileClose");
  if (handle == nullptr) return PDF_ERR_HANDLE;
  // The document goes whatever the script says the call answers.
  std::unique_ptr<DocContextTD> doc(handle);
  // The unique_ptr deletes the document after Injected has used it, also when that throws, so the
  // handle must not be used again.
  --g_open;
  return Injected(handle, "Pdf_FileClose");
}
