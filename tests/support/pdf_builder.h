#pragma once
// Test kit: builds byte-exact PDF files in memory and records where every
// object, table and keyword landed, so tests can assert on positions or damage
// the file precisely (see pdf_damage.h).
//
//   testkit::PdfBuilder b;                                  // "%PDF-1.7" + binary comment
//   auto cat   = b.Object("<< /Type /Catalog /Pages 2 0 R >>");           // 1 0 obj
//   auto pages = b.Object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");   // 2 0 obj
//   b.Object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
//   b.Stream("<< >>", "BT /F1 12 Tf (Hi) Tj ET", testkit::Flate);          // 4 0 obj
//   b.Root(cat);                                            // or b.Trailer("/Root 1 0 R")
//   std::string pdf = b.Build(testkit::XrefTable);          // or XrefStream, XrefHybrid
//   testkit::PdfFile f = b.BuildFile(testkit::XrefStream);   // bytes + positions
//   f.Obj(4).data, f.sections.back().startxref, ...
//
// Shape of the output (all line ends "\n"):
//   [prefix] %PDF-<v> \n <binary comment> \n
//   per section: its objects in call order, then
//     XrefTable:  "xref\n" subsections "trailer\n<< ... >>\n"
//     XrefStream: "N 0 obj\n<< /Type /XRef ... >>\nstream\n...\nendstream\nendobj\n"
//     XrefHybrid: the /XRefStm stream (type 2 rows), then the classic table whose
//                 trailer carries /XRefStm
//     then "startxref\n<offset>\n%%EOF\n"            (NoXref: nothing after the objects)
//   plain object:  "N G obj\n<body>\nendobj\n"
//   stream object: "N G obj\n<dict + /Length ...>\nstream\n<data>\nendstream\nendobj\n"
//
// Numbers: auto numbers run 1, 2, 3, ... past every number used so far
// (chosen numbers included). A section's xref stream takes the next number after
// every object of the whole file (one more per section that writes one), unless
// XrefOpts::streamNum chooses it. Members of object streams get rows only in
// xref streams (XrefStream, XrefHybrid); a classic table leaves them out.
// Trailer keys (Root, Info, Id, Encrypt, Trailer) belong to the current
// section; an update section does not inherit them. /Size and /Prev are
// written by the builder (XrefOpts changes them).
// Offsets written into the file (xref rows, startxref, /Prev, /XRefStm) count
// from "%PDF-", like a file with junk glued in front, unless Prefix() says the
// prefix counts. Positions recorded in PdfFile are always absolute.
//
// Damage at build time: StreamOpts::length / lengthDelta (bad /Length),
// XrefOpts::shift / shiftAll (wrong offsets, any xref kind), XrefOpts::prev /
// prevSection (/Prev anywhere, loops), ObjOpts::header / inXref.
// Damage after building: pdf_damage.h.
//
// Document helpers at the end: AddDocument (Catalog + Pages + pages with
// content streams), MinimalPdf, AddStandardFont.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testkit {

enum Encoding { Raw, Flate };
enum XrefKind { XrefTable, XrefStream, XrefHybrid, NoXref };

struct Ref {
  int num = 0;
  int gen = 0;
  std::string R() const;  // "5 0 R"
  bool operator==(const Ref&) const = default;
};

// Rare options of a plain object. Designated initializers keep field order.
struct ObjOpts {
  int num = 0;          // 0: next auto number
  int gen = 0;
  bool inXref = true;   // false: written, but no xref row lists it
  std::string header{};   // replaces "N G obj" (e.g. "12 5 obj" to mismatch the row)
};

struct StreamOpts {
  Encoding encoding = Raw;         // Flate: data deflated, /Filter /FlateDecode written
  std::string filter{};              // raw /Filter value written instead (data as given, or
                                   // deflated first when encoding is Flate)
  std::string decodeParms{};         // raw /DecodeParms value
  bool indirectLength = false;     // "/Length M 0 R"; object M follows the stream
  std::optional<int64_t> length{};   // /Length value written instead of the true one
  int64_t lengthDelta = 0;         // added to the written /Length (too short / too long)
  bool writeLength = true;         // false: the dictionary text brings its own /Length
  std::string afterKeyword = "\n"; // bytes between "stream" and the data
  std::string beforeEnd = "\n";    // bytes between the data and "endstream"
  int num = 0;                     // 0: next auto number
  int gen = 0;
  bool inXref = true;
  std::string header{};              // replaces "N G obj"
};

struct ObjStmOpts {
  Encoding encoding = Flate;
  std::string extra{};               // more dictionary entries, e.g. "/Extends 9 0 R"
  std::string separator = "\n";    // written after each member's text
  std::optional<int64_t> n{};        // /N written instead of the member count
  std::optional<int64_t> first{};    // /First written instead of the true one
  int num = 0;                     // 0: next auto number
  bool inXref = true;
};

// Options of one section's cross-reference data (PdfBuilder::Xref).
struct XrefOpts {
  std::optional<XrefKind> kind{};        // default: the kind given to Build
  // classic tables
  std::string entryEol = " \n";        // the two bytes ending each 20-byte row
  bool fillGaps = false;               // false: one subsection per run of numbers;
                                       // true: one subsection, gaps as free rows
  std::optional<bool> freeHead{};        // row 0 "0000000000 65535 f" (default: first section)
  bool freeHeadAt1 = false;            // the subsection holding row 0 is headed "1 n"
  std::string beforeTrailer{};           // raw text between the rows and "trailer"
  // xref streams (also the /XRefStm stream of XrefHybrid)
  int streamNum = 0;                   // 0: see "Numbers" above
  std::array<int, 3> w{0, 0, 0};       // all 0: the smallest widths that fit
  std::optional<std::vector<int>> index{}; // flat (first, count) pairs; rows for numbers
                                       // without an entry are written as type 0
  Encoding encoding = Flate;
  bool predictor = false;              // PNG Up rows, /DecodeParms << /Predictor 12 ... >>
  int truncateRows = -1;               // >= 0: only that many rows go into the data
  // both
  std::optional<int64_t> size{};         // /Size instead of highest number + 1
  std::optional<int64_t> prev{};         // /Prev value instead of the previous section's xref
  std::optional<int> prevSection{};      // /Prev = xref offset of that section (itself or a
                                       // later one makes a loop)
  bool noPrev = false;
  std::map<int, int64_t> shift{};        // object number -> added to its written offset
  int64_t shiftAll = 0;                // added to every written type-1 offset
  std::string eof = "%%EOF\n";         // after the startxref number
};

// Where one object landed.
struct ObjPlace {
  int num = 0;
  int gen = 0;
  int section = 0;
  int64_t offset = -1;       // "N G obj"; -1 for a member of an object stream
  int64_t body = -1;         // first byte after "obj\n"
  int64_t end = -1;          // just after "endobj\n"
  int64_t data = -1;         // streams: first data byte
  int64_t dataLength = 0;    // streams: encoded data bytes
  int64_t lengthValue = -1;  // streams: the /Length number (in the length object when indirect)
  int lengthNum = 0;         // streams: number of the indirect length object, else 0
  int objStm = 0;            // members: number of their object stream
  int index = -1;            // members: index in it
  int64_t offsetInObjStm = -1;  // members: offset relative to /First
};

// Where one section's cross-reference data landed (-1: not written).
struct SectionPlace {
  XrefKind kind = XrefTable;
  int64_t start = -1;           // first byte of the section
  int64_t xref = -1;            // "xref", or "N 0 obj" of the xref stream
  int64_t xrefEnd = -1;         // end of the rows ("trailer"), or end of the xref stream object
  int64_t trailer = -1;         // "trailer"
  int64_t dict = -1;            // "<<" of the trailer / xref stream dictionary
  int64_t xrefStm = -1;         // XrefHybrid: "N 0 obj" of the /XRefStm stream
  int xrefStreamNum = 0;        // number of the xref (or /XRefStm) stream
  int64_t size = -1;            // /Size written
  int64_t prev = -1;            // /Prev written
  int64_t prevValue = -1;       // position of the /Prev number
  int64_t startxref = -1;       // "startxref"
  int64_t startxrefValue = -1;  // its number
  int64_t eof = -1;             // "%%EOF" (or whatever XrefOpts::eof holds)
  int64_t end = -1;
  std::map<int, int64_t> rows{};  // classic: object number -> position of its 20-byte row
  std::array<int, 3> w{0, 0, 0};  // xref stream: widths written
  std::vector<int> index;       // xref stream: /Index pairs written (empty: none)
};

struct PdfFile {
  std::string bytes{};
  int64_t headerOffset = 0;      // position of "%PDF-"
  std::vector<ObjPlace> objects;  // file order; members right after their object stream
  std::vector<SectionPlace> sections;

  // Newest object with that number (and generation, unless -1); fails the
  // test and answers a dummy when missing.
  const ObjPlace& Obj(int num, int gen = -1) const;
  const ObjPlace* Find(int num, int gen = -1) const;
  const SectionPlace& Last() const { return sections.back(); }
  // Up to n bytes at pos (clipped to the file).
  std::string_view At(int64_t pos, size_t n) const;
  bool HasAt(int64_t pos, std::string_view text) const;
  // "N G obj ... endobj\n" of a plainly stored object.
  std::string_view Text(int num, int gen = -1) const;
  size_t size() const { return bytes.size(); }
  bool Write(const std::string& path) const;
};

class PdfBuilder {
 public:
  PdfBuilder();

  // ---- header ----
  PdfBuilder& Version(std::string_view v);           // "1.7" by default
  PdfBuilder& HeaderLine(std::string_view line);     // the whole first line, no EOL
  PdfBuilder& BinaryComment(std::string_view line);  // "" drops it
  // Bytes before "%PDF-". Offsets in the file count from "%PDF-" unless
  // prefixCounts is true.
  PdfBuilder& Prefix(std::string_view bytes, bool prefixCounts = false);

  // ---- objects (in the current section, in call order) ----
  Ref Reserve();  // takes the next auto number without writing anything
  Ref Object(std::string_view body, const ObjOpts& opts = {});
  Ref Object(int num, std::string_view body, int gen = 0);
  // dict: "<< ... >>" text (or its inside, or ""); /Length and /Filter are added.
  Ref Stream(std::string_view dict, std::string_view data, const StreamOpts& opts = {});
  Ref Stream(std::string_view dict, std::string_view data, Encoding encoding);
  // An object stream written at this point; members added later still go in.
  Ref ObjStm(const ObjStmOpts& opts = {});
  // A member of an object stream (generation 0). num 0: next auto number.
  Ref Compressed(Ref objStm, std::string_view body, int num = 0);
  // Bytes written as they are among the objects.
  void Raw(std::string_view bytes);

  // ---- explicit xref rows of the current section (override object rows) ----
  // type 'n' in use, 'f' free, any other letter as written in a classic table;
  // in an xref stream: 'n' type 1, 'f' type 0, a digit d type d (field 2 =
  // offset, field 3 = gen).
  void Entry(int num, int gen, int64_t offset, char type = 'n');
  void Free(int num, int gen = 0, int64_t next = 0) { Entry(num, gen, next, 'f'); }

  // ---- trailer of the current section (written after /Size /Prev /XRefStm) ----
  PdfBuilder& Root(Ref r);
  PdfBuilder& Info(Ref r);
  PdfBuilder& Info(std::string_view directDict);
  PdfBuilder& Id(std::string_view first, std::string_view second);  // raw bytes, written as hex
  PdfBuilder& Encrypt(Ref r);
  PdfBuilder& Encrypt(std::string_view directDict);
  PdfBuilder& Trailer(std::string_view raw);  // appended as it stands
  PdfBuilder& Xref(const XrefOpts& opts);     // options of the current section

  // ---- incremental updates ----
  PdfBuilder& Update();  // starts a new section (body + xref + trailer with /Prev)
  int Section() const { return static_cast<int>(sections_.size()) - 1; }

  // ---- output ----
  std::string Build(XrefKind kind = XrefTable) const;
  PdfFile BuildFile(XrefKind kind = XrefTable) const;
  bool WriteFile(const std::string& path, XrefKind kind = XrefTable) const;

 private:
  struct Item {
    enum Kind { kPlain, kStream, kObjStm, kRaw } kind = kPlain;
    int num = 0;
    int gen = 0;
    bool inXref = true;
    std::string header;
    std::string dict;
    std::string body;  // plain body, raw bytes, or encoded stream data
    StreamOpts stream;
    int lengthNum = 0;
    ObjStmOpts objStm;
    std::vector<std::pair<int, std::string>> members;
  };
  struct Row {
    int type = 1;        // xref stream type
    int64_t f2 = 0;      // offset / next free / object stream number
    int64_t f3 = 0;      // generation / index
    char letter = 'n';   // classic type letter
  };
  struct SectionData {
    std::vector<Item> items;
    std::map<int, Row> rows;  // explicit rows
    XrefOpts x;
    std::string root, info, id, encrypt, extra;
  };

  PdfFile Layout(XrefKind kind, const std::vector<int64_t>& guess) const;
  int Take(int chosen);
  int MaxNumber() const;

  std::string version_ = "1.7";
  std::string headerLine_{};
  std::string binary_ = "%\xE2\xE3\xCF\xD3";
  std::string prefix_{};
  bool prefixCounts_ = false;
  int next_ = 1;
  std::vector<SectionData> sections_;
};

// ---- zlib ----
std::string Deflate(std::string_view data);
// Empty and *ok false when the data are not a complete zlib stream.
std::string Inflate(std::string_view data, bool* ok = nullptr);
std::string HexOf(std::string_view bytes);  // "<48656C6C6F>" without the brackets

// ---- document helper ----
struct PageSpec {
  std::string content{};                     // content stream text; "" = no /Contents
  std::string resources{};                   // raw /Resources value; "" = none
  std::string mediaBox = "[0 0 612 792]";  // "" = none (inherited or missing)
  std::string cropBox{};                     // "" = none
  std::optional<int> rotate{};
  std::string extra{};                       // more raw page entries
  Encoding encoding = Raw;                 // of the content stream
};
struct DocOpts {
  std::string catalogExtra{};  // more raw catalog entries
  std::string pagesExtra{};    // more raw entries of the page tree root
  bool setRoot = true;       // write /Root into the current section's trailer
};
struct DocRefs {
  Ref catalog, pages;
  std::vector<Ref> page, content;  // content[i].num == 0 when page i has none
};
// Catalog, Pages, then per page its page object and content stream. On a fresh
// builder: 1 Catalog, 2 Pages, 3 page 1, 4 its content, 5 page 2, 6 ...
DocRefs AddDocument(PdfBuilder& b, const std::vector<PageSpec>& pages, const DocOpts& opts = {});
// A valid document of pageCount empty-ish pages (each shows one text line).
std::string MinimalPdf(int pageCount = 1, XrefKind kind = XrefTable);
// << /Type /Font /Subtype /Type1 /BaseFont /<baseFont> [/Encoding /<encoding>] >>
Ref AddStandardFont(PdfBuilder& b, std::string_view baseFont, std::string_view encoding = "");

// Decimal text of v, locale-independent.
std::string Str(int64_t v);
// The same zero-padded to width characters (a minus sign takes one of them).
std::string Padded(int64_t v, int width);

}  // namespace testkit
