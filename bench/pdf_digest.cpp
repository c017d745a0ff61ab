// pdf_digest: prints what the document library delivers for a PDF, through
// its exported calls only, as text that two builds can be compared by:
// the open and begin results, the page count, every item of every page,
// the font table, the info record and the embedded files.
//
//   pdf_digest [--password-stdin | --password-file FILE] [--no-font-programs] FILE.pdf
//
// The password is never an argument (it would show in process listings).
// Floats are printed with four decimals, byte blocks as their length and a
// 64-bit FNV-1a hash, so the output is the same on every run.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>

#include <dovrel/pdf_api.h>

namespace {

// A page count or an item count beyond these is a damaged file's word;
// the digest stops there rather than walking for hours.
constexpr int kMaxPages = 100000;
constexpr int kMaxItemsPerPage = 2000000;

// The digest goes through this stream, while usage and password errors go to stderr and so never
// mix with the text being compared.
FILE* out = stdout;

uint64_t Fnv1a(const uint8_t* data, size_t length) {
  uint64_t hash = 1469598103934665603ULL;
  for (size_t i = 0; i < length; ++i) {
    hash ^= data[i];
    hash *= 1099511628211ULL;
  }
  return hash;
}

// Fixed precision; -0 prints as 0 so a sign of zero is no difference.
std::string F(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%.4f", value);
  // Compares the formatted text, not the value, so a small negative such as -0.00003, which rounds
  // to "-0.0000", is caught as well as a true negative zero.
  if (std::strcmp(buffer, "-0.0000") == 0) return "0.0000";
  return buffer;
}

// Two lower-case digits per byte, high half first: 0x4F gives "4f". An empty block gives an empty
// string.
std::string Hex(const uint8_t* data, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0xF];
  }
  return text;
}

// A zero-terminated char array of known size.
std::string Cstr(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// A zero-terminated UTF-16 array: as it is when it is printable ASCII
// (names, most info texts), else "hex:" and its units.
std::string U16(const char16_t* text, size_t size) {
  std::string plain;
  std::string hex = "hex:";
  bool printable = true;
  char unit[8];
  // Builds both forms in one pass and picks one at the end. A single unit outside 0x20 to 0x7E
  // turns the whole text to hex: 'A' followed by 0x3042 gives "hex:00413042". The 0x7F mask
  // changes only such units, and plain is then dropped. Without a terminator the loop stops at
  // size.
  for (size_t i = 0; i < size && text[i] != 0; ++i) {
    if (text[i] < 0x20 || text[i] > 0x7E) printable = false;
    plain += static_cast<char>(text[i] & 0x7F);
    std::snprintf(unit, sizeof(unit), "%04x", static_cast<unsigned>(text[i]));
    hex += unit;
  }
  return printable ? plain : hex;
}

std::string Blob(const uint8_t* data, int64_t length) {
  char buffer[64];
  // A null pointer or a length of zero or less prints the length without a hash. The test also
  // keeps a negative length from becoming a huge size_t in the call below.
  if (data == nullptr || length <= 0) {
    std::snprintf(buffer, sizeof(buffer), "len=%lld", static_cast<long long>(length));
  } else {
    std::snprintf(buffer, sizeof(buffer), "len=%lld fnv=%016llx", static_cast<long long>(length),
                  static_cast<unsigned long long>(Fnv1a(data, static_cast<size_t>(length))));
  }
  return buffer;
}

// Values separated by spaces; built by appending (GCC 12 warns falsely on
// chains of literal + temporary string).
std::string Floats(std::initializer_list<double> values) {
  std::string text;
  for (double v : values) {
    if (!text.empty()) text += ' ';
    text += F(v);
  }
  return text;
}

std::string Matrix(const MatrixTD& m) {
  std::string text = "[";
  text += Floats({m.a, m.b, m.c, m.d, m.e, m.f});
  text += ']';
  return text;
}

std::string Rect(const PdfRectTD& r) {
  std::string text = "[";
  text += Floats({r.llx, r.lly, r.urx, r.ury});
  text += ']';
  return text;
}

std::string Colour(const ColorValueTD& c) {
  char head[96];
  std::snprintf(head, sizeof(head), " fam %d cs %d n %d comp ", c.family, c.colorSpaceId, c.componentCount);
  std::string text = "{rgb ";
  text += Floats({c.red, c.green, c.blue});
  text += head;
  // Four components are printed whatever componentCount says; further ones are not, and " more"
  // only records that their pointer is set.
  text += Floats({c.components[0], c.components[1], c.components[2], c.components[3]});
  text += c.moreComponents != nullptr ? " more}" : "}";
  return text;
}

// A null list and a count of zero or less both print "[]".
std::string Ints(const int32_t* values, int32_t count) {
  std::string text = "[";
  if (values != nullptr) {
    for (int32_t i = 0; i < count; ++i) {
      if (i != 0) text += ' ';
      text += std::to_string(values[i]);
    }
  }
  text += ']';
  return text;
}

// The tag brings its own indent. DigestPage uses this for the boxes from Pdf_GetPaperInfo and for
// those carried by the first content item, so the two lines can be compared field by field.
void PrintPaper(const char* tag, const PaperInfoTD& p) {
  std::fprintf(out, "%s rot=%d upright=%d page=%s media=%s crop=%s bleed=%s trim=%s art=%s\n", tag, p.rotation,
               p.upright, Rect(p.pageBox).c_str(), Rect(p.mediaBox).c_str(), Rect(p.cropBox).c_str(),
               Rect(p.bleedBox).c_str(), Rect(p.trimBox).c_str(), Rect(p.artBox).c_str());
}

void PrintSegments(const char* indent, const PathSegmentTD* segments, int32_t count) {
  if (segments == nullptr || count <= 0) return;
  for (int32_t i = 0; i < count; ++i) {
    const PathSegmentTD& s = segments[i];
    // All four points are printed whatever pointCount says, so a change in coordinates the segment
    // type does not use shows up as a difference too.
    std::fprintf(out, "%sseg %d n=%d %s %s %s %s %s %s %s %s\n", indent, s.type, s.pointCount, F(s.x0).c_str(),
                 F(s.y0).c_str(), F(s.x1).c_str(), F(s.y1).c_str(), F(s.x2).c_str(), F(s.y2).c_str(), F(s.x3).c_str(),
                 F(s.y3).c_str());
  }
}

void PrintClip(const char* tag, const ClippingPathTD& clip) {
  // The count is printed before PrintSegments checks the pointer, so a null list with a positive
  // count shows as a count with no seg lines after it.
  std::fprintf(out, "  %s kind=%d segs=%d\n", tag, clip.kind, clip.segmentCount);
  PrintSegments("    ", clip.segments, clip.segmentCount);
}

void PrintText(const TxtTD& t) {
  const TextItemTD& i = t.item;
  std::fprintf(out, "  text seq=%d words=%d,%d,%d font=%d size=%s origin=%s,%s advance=%s\n", t.sequence, t.words[0],
               t.words[1], t.words[2], i.fontIndex, F(i.fontSize).c_str(), F(i.originX).c_str(), F(i.originY).c_str(),
               F(i.advance).c_str());
  // U16 takes its limit in char16_t units, hence the plain 64, while Cstr takes bytes and can use
  // sizeof.
  std::fprintf(out, "    names display=%s base=%s conv=%s lang=%s\n", U16(i.displayFontName, 64).c_str(),
               U16(i.baseFontName, 64).c_str(), Cstr(i.converterName, sizeof(i.converterName)).c_str(),
               Cstr(i.languageName, sizeof(i.languageName)).c_str());
  std::fprintf(out, "    tm=%s first=%s clip=%d obj=%d vertical=%d\n", Matrix(i.textMatrix).c_str(),
               Matrix(i.firstMatrix).c_str(), i.clipPathIndex, i.textObject, i.vertical);
  std::fprintf(out,
               "    state tc=%s tw=%s tz=%s tl=%s ts=%s tr=%d lw=%s cap=%d join=%d miter=%s CA=%s ca=%s ko=%d deco=%d "
               "style=%d\n",
               F(i.charSpacing).c_str(), F(i.wordSpacing).c_str(), F(i.horizontalScaling).c_str(),
               F(i.leading).c_str(), F(i.rise).c_str(), i.renderingMode, F(i.lineWidth).c_str(), i.lineCap,
               i.lineJoin, F(i.miterLimit).c_str(), F(i.strokeAlpha).c_str(), F(i.fillAlpha).c_str(), i.knockout,
               i.decoration, i.style);
  std::fprintf(out, "    colours fill=%s stroke=%s deco=%s\n", Colour(i.fillColor).c_str(),
               Colour(i.strokeColor).c_str(), Colour(i.decorationColor).c_str());
  // A length counts only when its data pointer is set; otherwise it is taken as 0 and the field
  // prints empty. Both lengths are byte counts, as Hex uses them.
  const int32_t textLength = t.text.data != nullptr ? t.text.length : 0;
  const int32_t otherLength = t.other.data != nullptr ? t.other.length : 0;
  std::fprintf(out, "    utf16=%s\n", textLength > 0 ? Hex(t.text.data, textLength).c_str() : "");
  std::fprintf(out, "    shown=%s trailing=%d\n", otherLength > 0 ? Hex(t.other.data, otherLength).c_str() : "",
               t.trailingWord);
  std::string ends;
  // The count is printed even when the block is null, so "n=5" with no values after it means that
  // the ends were not delivered.
  if (t.trailingBlock != nullptr) {
    for (int32_t k = 0; k < t.glyphEndCount; ++k) {
      ends += ' ';
      ends += F(t.trailingBlock[k]);
    }
  }
  std::fprintf(out, "    ends n=%d%s\n", t.glyphEndCount, ends.c_str());
}

void PrintImage(const ImgTD& m) {
  std::fprintf(out, "  image id=%d obj=%d name=%s cs=%d fam=%d mask=%d maskobj=%d form=%d data=%s\n", m.id,
               m.objectNumber, Cstr(m.name, sizeof(m.name)).c_str(), m.colorSpaceId, m.family, m.maskFlag,
               m.maskObject, m.dataForm, Blob(m.data.data, m.data.length).c_str());
  std::fprintf(out, "    size=%sx%s at=%s,%s words=%s,%s scale=%s,%s matrix=%s\n", F(m.sampleWidth).c_str(),
               F(m.sampleHeight).c_str(), F(m.x).c_str(), F(m.y).c_str(), F(m.words[0]).c_str(),
               F(m.words[1]).c_str(), F(m.scaleX).c_str(), F(m.scaleY).c_str(), Matrix(m.matrix).c_str());
  std::fprintf(out, "    clips=%s ht=%d blend=%s smask=%d CA=%s ca=%s ais=%d fill=%s\n",
               Ints(m.clipKeys, m.clipKeyCount).c_str(), m.halftoneId, Ints(m.blendModes, m.blendModeCount).c_str(),
               m.softMaskId, F(m.strokeAlpha).c_str(), F(m.fillAlpha).c_str(), m.alphaIsShape,
               Colour(m.fillColor).c_str());
}

void PrintPath(const GraphicGroupTD& g) {
  const PathPaintTD& p = g.paint;
  std::fprintf(out, "  path seq=%d paint=%d segs=%d clips=%s name=%s\n", g.sequence, g.paintCode, g.segmentCount,
               Ints(g.clipIndices, g.clipCount).c_str(), Cstr(g.name, sizeof(g.name)).c_str());
  std::string dash;
  // All six slots are printed whatever dashCount says. The output reads count, slash, phase, then
  // the six lengths.
  for (int32_t k = 0; k < 6; ++k) {
    dash += ' ';
    dash += F(p.dashLengths[k]);
  }
  std::fprintf(out,
               "    paint rule=%d lw=%s cap=%d join=%d miter=%s flat=%s smooth=%s sa=%d fcs=%s scs=%s ht=%d blend=%s "
               "smask=%d CA=%s ca=%s ais=%d tl=%s sh=%d dash=%d/%s%s\n",
               p.fillRule, F(p.lineWidth).c_str(), p.lineCap, p.lineJoin, F(p.miterLimit).c_str(),
               F(p.flatness).c_str(), F(p.smoothness).c_str(), p.strokeAdjust,
               Cstr(p.fillColorSpace, sizeof(p.fillColorSpace)).c_str(),
               Cstr(p.strokeColorSpace, sizeof(p.strokeColorSpace)).c_str(), p.halftoneId,
               Ints(p.blendModes, p.blendModeCount).c_str(), p.softMaskId, F(p.strokeAlpha).c_str(),
               F(p.fillAlpha).c_str(), p.alphaIsShape, F(p.leading).c_str(), p.shadingId, p.dashCount,
               F(p.dashPhase).c_str(), dash.c_str());
  std::fprintf(out, "    colours fill=%s stroke=%s\n", Colour(p.fillColor).c_str(), Colour(p.strokeColor).c_str());
  PrintSegments("    ", g.segments, g.segmentCount);
}

// The kind decides which members are read, so members that do not belong to it stay out of the
// digest. Other kinds, the two page-end kinds among them, print just the header line.
void PrintItem(const ContentItemTD& item, int cursor) {
  std::fprintf(out, " item %d kind=%d id=%d rot=%d\n", cursor, item.kind, item.id, item.page.rotation);
  switch (item.kind) {
    case CONTENT_TEXT:
      PrintText(item.text);
      break;
    case CONTENT_IMAGE:
      PrintImage(item.image);
      PrintClip("clip", item.clip);
      break;
    case CONTENT_PATH:
      PrintPath(item.path);
      PrintClip("clip", item.clip);
      break;
    case CONTENT_CLIP:
      // For this kind the value in path.clipCount is printed as the key of the clip, not as a
      // number of clips.
      std::fprintf(out, "  clipkey=%d\n", item.path.clipCount);
      PrintClip("clippath", item.clip);
      break;
    case CONTENT_ANNOTATION:
    case CONTENT_WIDGET:
      // Prints only whether each pointer is set, as 0 or 1; the addresses themselves could differ
      // from run to run.
      std::fprintf(out, "  annotation=%d widget=%d\n", item.annotation != nullptr, item.widget != nullptr);
      break;
    default:
      break;
  }
}

// Prints the paper info, then begins the page, walks its items and ends it. Result codes are
// printed but do not steer the walk: only an end item, a cursor that stands still or the item
// limit leaves the loop, and each of these ways out reaches Pdf_PageEnd.
void DigestPage(DocContextTD* doc, int number) {
  PaperInfoTD paper;
  const int paperResult = Pdf_GetPaperInfo(doc, number, &paper);
  std::fprintf(out, "page %d paperinfo=%d\n", number, paperResult);
  PrintPaper(" paper", paper);
  int page = number;
  const int begun = Pdf_PageBegin(doc, &page, 0);
  std::fprintf(out, " begin=%d\n", begun);
  ContentItemTD item;
  int cursor = 0;
  for (int count = 0;; ++count) {
    // Tested before the fetch, so at most kMaxItemsPerPage items are printed.
    if (count >= kMaxItemsPerPage) {
      std::fprintf(out, " stopped: too many items\n");
      break;
    }
    // Pdf_GetContent moves the cursor, so the old value is kept to label the item and to check for
    // progress.
    const int before = cursor;
    const int result = Pdf_GetContent(doc, &item, &cursor);
    if (result != 0) std::fprintf(out, " getcontent=%d\n", result);
    // True on the first pass only, because the check at the end of the loop lets it go on only
    // with a larger cursor.
    if (before == 0) PrintPaper(" itempage", item.page);
    PrintItem(item, before);
    // Comes after PrintItem, so the end item appears in the digest, and before the cursor test, so
    // an end item that leaves the cursor where it was is not reported as a stall.
    if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
    // The cursor must grow strictly. Without this test a call that left it at 7 would print item 7
    // again and again up to the item limit.
    if (cursor <= before) {
      std::fprintf(out, " stopped: cursor did not advance\n");
      break;
    }
  }
  std::fprintf(out, " end=%d\n", Pdf_PageEnd(doc));
}

void DigestFonts(DocContextTD* doc) {
  FontTblTD table{0, 0, nullptr};
  const int result = Pdf_MakeFontTblData(doc, &table);
  std::fprintf(out, "fonts result=%d count=%d\n", result, table.count);
  // The line above is already written, so a failed or empty table still shows its result and
  // count.
  if (result != 0 || table.entries == nullptr) return;
  for (int32_t i = 0; i < table.count; ++i) {
    const FontTblDataTD& f = table.entries[i];
    std::fprintf(out, "font %d flags=%d base=%s subtype=%s enc=%s\n", i, f.flags,
                 Cstr(f.baseFont, sizeof(f.baseFont)).c_str(), Cstr(f.subtype, sizeof(f.subtype)).c_str(),
                 Cstr(f.encodingName, sizeof(f.encodingName)).c_str());
    std::fprintf(out, " ascent=%s descent=%s weight=%d italic=%d dw2=%d,%d file=%d progsub=%d decod=%d\n",
                 F(f.ascent).c_str(), F(f.descent).c_str(), f.fontWeight, f.italicAngle, f.dw2[0], f.dw2[1],
                 f.fontFileKind, f.programSubtype, f.decodability);
    std::fprintf(out, " bbox=[%s %s %s %s] matrix=%s\n", F(f.fontBBox[0]).c_str(), F(f.fontBBox[1]).c_str(),
                 F(f.fontBBox[2]).c_str(), F(f.fontBBox[3]).c_str(), Matrix(f.fontMatrix).c_str());
    std::fprintf(out, " program %s pos=%d cidtogid %s pos=%d\n", Blob(f.program, f.programLength).c_str(),
                 f.programPosition, Blob(f.cidToGid, f.cidToGidLength).c_str(), f.cidToGidPosition);
    for (int k = 0; k < 256; ++k) {
      const GlyphSlotTD& g = f.glyphs[k];
      // Leaves out slots with neither a name nor a code, which keeps 256 slots per font readable.
      // One of the two is enough to print: code 65 without a name gives "code=65 name=".
      if (g.glyphName[0] == 0 && g.code == -1) continue;
      std::fprintf(out, " glyph %d code=%d name=%s\n", k, g.code, Cstr(g.glyphName, sizeof(g.glyphName)).c_str());
    }
  }
}

// The fields are printed whatever the result is, so a failing call shows both its code and what it
// left in info. The six texts are limited by kInfoTextSize units, the dates and the page size by
// their array sizes.
void DigestInfo(DocContextTD* doc) {
  InfoDicTD info;
  const int result = Pdf_GetInfoDic(doc, &info);
  std::fprintf(out, "info result=%d version=%s P=%d\n", result, Cstr(info.version, sizeof(info.version)).c_str(),
               info.P);
  std::fprintf(out, " Author=%s\n", U16(info.Author, kInfoTextSize).c_str());
  std::fprintf(out, " Creator=%s\n", U16(info.Creator, kInfoTextSize).c_str());
  std::fprintf(out, " Producer=%s\n", U16(info.Producer, kInfoTextSize).c_str());
  std::fprintf(out, " Title=%s\n", U16(info.Title, kInfoTextSize).c_str());
  std::fprintf(out, " Subject=%s\n", U16(info.Subject, kInfoTextSize).c_str());
  std::fprintf(out, " Keywords=%s\n", U16(info.Keywords, kInfoTextSize).c_str());
  std::fprintf(out, " CreationDate=%s\n", Cstr(info.CreationDate, sizeof(info.CreationDate)).c_str());
  std::fprintf(out, " ModDate=%s\n", Cstr(info.ModDate, sizeof(info.ModDate)).c_str());
  std::fprintf(out, " pageSize=%s\n", Cstr(info.pageSize, sizeof(info.pageSize)).c_str());
  int length = 0;
  const char* base = Pdf_GetBaseURI(doc, &length);
  // Hex keeps odd bytes in the address from breaking the line format. A null pointer or a length
  // of zero or less prints "-".
  std::fprintf(out, "baseuri %s\n",
               base != nullptr && length > 0 ? Hex(reinterpret_cast<const uint8_t*>(base), length).c_str() : "-");
}

// Lists the keys first, then uses each key to fetch its file into memory, where only the length
// and hash are taken from it. As with the fonts, the count line comes out before an early return.
void DigestEmbeddedFiles(DocContextTD* doc) {
  EmbeddedFileListTD list;
  const int result = Pdf_GetEmbedFilesList(doc, &list);
  std::fprintf(out, "embedded result=%d count=%d\n", result, list.count);
  if (result != 0 || list.keys == nullptr) return;
  for (int32_t i = 0; i < list.count; ++i) {
    const EmbeddedFileKeyTD key = list.keys[i];
    std::ostringstream bytes;
    const int got = Pdf_GetEmbedFileStream(doc, &key, bytes);
    const std::string data = bytes.str();
    // The bytes received are measured even when the stream result reports a failure, so partly
    // delivered data still shows up with its length and hash.
    std::fprintf(out, " file %d key=%s index=%d stream=%d %s\n", i,
                 key.key != nullptr && key.length > 0 ? Hex(key.key, key.length).c_str() : "",
                 key.index, got, Blob(reinterpret_cast<const uint8_t*>(data.data()), data.size()).c_str());
  }
}

// Takes the first line only. getline drops the newline and the '\r' of a Windows line end is
// removed here, so "abc\r\n" gives "abc". An empty first line is accepted as an empty password;
// false means that nothing could be read.
bool ReadPassword(std::istream& in, std::string& password) {
  if (!std::getline(in, password)) return false;
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return true;
}

// Returns the exit code so that main can write "return Usage()"; it is the same 2 that a failed
// password read gives.
int Usage() {
  std::fprintf(stderr,
               "usage: pdf_digest [--password-stdin | --password-file FILE] [--no-font-programs] FILE.pdf\n");
  return 2;
}

}  // namespace

// Exit code 2 means a bad command line or an unreadable password. Once the file is tried the
// result is 0 even if it does not open, because that outcome is part of the digest. A document
// that opens runs through open, begin, pages, fonts, info, embedded files, end and close, in this
// order.
int main(int argc, char** argv) {
  std::string path;
  std::string password;
  bool havePassword = false;
  bool noFontPrograms = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--password-stdin") {
      if (!ReadPassword(std::cin, password)) {
        std::fprintf(stderr, "pdf_digest: no password on standard input\n");
        return 2;
      }
      havePassword = true;
    } else if (arg == "--password-file" && i + 1 < argc) {
      // The increment consumes the file name so that the loop does not take it for the PDF path.
      // Binary mode leaves line ends as they are, and ReadPassword deals with the '\r'.
      std::ifstream file(argv[++i], std::ios::binary);
      if (!file || !ReadPassword(file, password)) {
        std::fprintf(stderr, "pdf_digest: cannot read the password file\n");
        return 2;
      }
      havePassword = true;
    } else if (arg == "--no-font-programs") {
      noFontPrograms = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // Reached by unknown options and by --password-file as the last argument, which fails the i
      // + 1 test above. A lone "-" is too short for this branch and is taken as the path.
      return Usage();
    } else if (path.empty()) {
      path = arg;
    } else {
      // A second path is refused rather than replacing the first.
      return Usage();
    }
  }
  if (path.empty()) return Usage();

  // Static because stdio may use the buffer until the stream is closed at exit, after the locals
  // of main are gone. setvbuf has to come before the first output on the stream.
  static char buffer[1 << 16];
  std::setvbuf(out, buffer, _IOFBF, sizeof(buffer));

  // The converter's text settings, so runs carry the text it reads.
  FileOpenOptionTD options;
  // The options must be complete before the open call below, which is where they are handed over.
  options.optionBits = noFontPrograms ? static_cast<uint32_t>(OPENOPT_NO_FONT_PROGRAMS) : 0u;
  std::snprintf(options.encodingName, sizeof(options.encodingName), "UTF-16");
  std::snprintf(options.languageName, sizeof(options.languageName), "Japanese");
  options.converterWord2 = 0x40000001;
  options.converterWord3 = 1;
  options.converterShort = 44;

  DocContextTD* doc = nullptr;
  // Starts at -1 so that an open call that does not set it shows as "encrypt=-1".
  int encryptState = -1;
  const int opened = Pdf_FileOpenFilename(path.c_str(), &doc, &options, &encryptState);
  std::fprintf(out, "open=%d encrypt=%d\n", opened, encryptState);
  // Any code from PDF_RESTRICTED to PDF_RESTRICTED_LAST, both included, counts as opened, and the
  // digest goes on with Pdf_FileBegin.
  const bool openOk = opened == PDF_OK || (opened >= PDF_RESTRICTED && opened <= PDF_RESTRICTED_LAST);
  if (!openOk) {
    // A failed open can still have set doc, which is then closed. Pdf_FileEnd is left out because
    // Pdf_FileBegin has not run.
    if (doc != nullptr) std::fprintf(out, "close=%d\n", Pdf_FileClose(doc));
    return 0;
  }
  int header = 0;
  // Printed in two calls on purpose: the order in which arguments are evaluated is unspecified, so
  // in a single call header could be read before Pdf_CheckHeaderComment fills it. The permission
  // lines below are split for the same reason.
  std::fprintf(out, "headercomment=%d", Pdf_CheckHeaderComment(doc, &header));
  std::fprintf(out, " length=%d\n", header);
  const int begun = Pdf_FileBegin(doc, havePassword ? password.c_str() : "");
  std::fprintf(out, "begin=%d\n", begun);
  // The contents are read only after a successful begin, but end and close run in either case.
  if (begun == PDF_OK) {
    int permissions = 0;
    std::fprintf(out, "permission=%d", Pdf_CheckPermission(doc, &permissions));
    std::fprintf(out, " P=%d\n", permissions);
    int pages = 0;
    const int counted = Pdf_GetPageCount(doc, &pages);
    std::fprintf(out, "pages=%d result=%d\n", pages, counted);
    // The line above keeps the reported count, and only the walk is cut: 250,000 pages print as
    // such while 100,000 are visited. Pages are numbered from 1, so a count of zero or less visits
    // none.
    const int walk = pages > kMaxPages ? kMaxPages : pages;
    for (int number = 1; number <= walk; ++number) DigestPage(doc, number);
    DigestFonts(doc);
    DigestInfo(doc);
    DigestEmbeddedFiles(doc);
  }
  std::fprintf(out, "end=%d\n", Pdf_FileEnd(doc));
  std::fprintf(out, "close=%d\n", Pdf_FileClose(doc));
  std::fflush(out);
  return 0;
}
