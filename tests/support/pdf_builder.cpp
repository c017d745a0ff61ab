/*
 * Assembles PDF files in memory for tests and records the position of each part written, so a test
 * can inspect or damage an exact spot. The builder's calls only queue items, rows and trailer
 * values in the newest section, and Update() opens the next one. BuildFile() then runs Layout(),
 * which turns the queue into bytes and places, and repeats it until the cross-reference offsets
 * agree with those assumed beforehand. Numbering is shared through next_, so the order of calls
 * decides the automatic object numbers. The document helpers at the end drive the same public
 * calls.
 */
#include "support/pdf_builder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <fstream>

namespace testkit {

std::string Str(int64_t v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The minus sign uses up one column of the width: Padded(-5, 10) gives "-000000005". A number
// longer than the width is kept whole, so the field then grows.
std::string Padded(int64_t v, int width) {
  std::string digits = Str(v < 0 ? -v : v);
  int room = width - (v < 0 ? 1 : 0);
  if (static_cast<int>(digits.size()) < room) digits.insert(0, room - digits.size(), '0');
  return v < 0 ? "-" + digits : digits;
}

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Puts keys into a dictionary text: before its final ">>", or wraps bare text.
// *keysAt receives the index of the keys in the result.
std::string ComposeDict(std::string_view dict, const std::string& keys, size_t* keysAt) {
  std::string_view d = TrimView(dict);
  *keysAt = std::string::npos;
  // With no keys to add, the caller's text is returned untrimmed and *keysAt stays npos, which
  // tells the caller there is no position to record.
  if (keys.empty()) return d.empty() ? std::string("<< >>") : std::string(dict);
  std::string head;
  // At least four characters are needed so that the opening and closing brackets cannot overlap.
  // For "<< /A 1 >>" and the key text "/Length 5" the head becomes "<< /A 1 ", *keysAt is 8 and
  // the result is "<< /A 1 /Length 5 >>".
  if (d.size() >= 4 && d.substr(0, 2) == "<<" && d.substr(d.size() - 2) == ">>") {
    head = std::string(TrimView(d.substr(0, d.size() - 2)));
    head += ' ';
  } else {
    head = "<< ";
    if (!d.empty()) head += std::string(d) + " ";
  }
  *keysAt = head.size();
  return head + keys + " >>";
}

// Zero still takes one byte, 255 takes one and 256 takes two. The limit of 8 is tested first, so
// the shift stays below 64 bits.
int BytesFor(uint64_t v) {
  int n = 1;
  while (n < 8 && (v >> (8 * n)) != 0) ++n;
  return n;
}

// High bytes that do not fit the width are dropped, and a width of 0 writes nothing. Positions
// from the ninth byte up are written as zero, because shifting a 64-bit value that far is
// undefined. The value 0x1234 in width 3 becomes 00 12 34.
void PutBE(std::string& out, uint64_t v, int width) {
  for (int i = width - 1; i >= 0; --i) out += static_cast<char>(i >= 8 ? 0 : (v >> (8 * i)) & 0xFF);
}

}  // namespace

std::string Ref::R() const { return Str(num) + " " + Str(gen) + " R"; }

// ---------------------------------------------------------------- zlib

std::string Deflate(std::string_view data) {
  // compressBound gives the worst-case size, so one call is enough. compress2 then replaces cap
  // with the size really used, and the string is cut to it below.
  uLongf cap = compressBound(static_cast<uLong>(data.size()));
  std::string out(cap, '\0');
  int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &cap,
                     reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                     Z_DEFAULT_COMPRESSION);
  if (rc != Z_OK) {
    ADD_FAILURE() << "compress2 failed: " << rc;
    return {};
  }
  out.resize(cap);
  return out;
}

std::string Inflate(std::string_view data, bool* ok) {
  // Cleared first so that every early return reports failure; it turns true only after the
  // stream's end has been reached.
  if (ok) *ok = false;
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return {};
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char buf[4096];
  int rc = Z_OK;
  // Output is collected in pieces of up to 4096 bytes. Data that stop early make inflate report
  // Z_BUF_ERROR once it can make no more progress, which ends the loop.
  while (rc == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    out.append(buf, sizeof buf - zs.avail_out);
    if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;
  }
  inflateEnd(&zs);
  // Partial output is thrown away unless the end of the zlib stream, checksum included, was
  // reached. Bytes after that end are ignored.
  if (rc != Z_STREAM_END) return {};
  if (ok) *ok = true;
  return out;
}

std::string HexOf(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// ---------------------------------------------------------------- PdfFile

const ObjPlace* PdfFile::Find(int num, int gen) const {
  // Searching from the back finds the latest definition, so an object redefined after Update()
  // hides its older form. A negative gen accepts any generation. The pointer refers into objects
  // and is valid only while that vector is unchanged.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it)
    if (it->num == num && (gen < 0 || it->gen == gen)) return &*it;
  return nullptr;
}

const ObjPlace& PdfFile::Obj(int num, int gen) const {
  // A static placeholder gives the reference something to bind to, so the test records a failure
  // and carries on instead of stopping here.
  static const ObjPlace missing;
  const ObjPlace* p = Find(num, gen);
  if (!p) {
    ADD_FAILURE() << "no object " << num << " " << gen << " in the built file";
    return missing;
  }
  return *p;
}

std::string_view PdfFile::At(int64_t pos, size_t n) const {
  // A position outside the file gives an empty view, and a length running past the end is cut
  // there by substr. The view borrows from bytes and must not outlive them.
  if (pos < 0 || pos >= static_cast<int64_t>(bytes.size())) return {};
  return std::string_view(bytes).substr(static_cast<size_t>(pos), n);
}

// Near the end of the file At() returns a shorter view, so the comparison fails instead of reading
// beyond it. Empty text matches at every position.
bool PdfFile::HasAt(int64_t pos, std::string_view text) const { return At(pos, text.size()) == text; }

std::string_view PdfFile::Text(int num, int gen) const {
  const ObjPlace& p = Obj(num, gen);
  if (p.offset < 0 || p.end < p.offset) return {};
  return At(p.offset, static_cast<size_t>(p.end - p.offset));
}

bool PdfFile::Write(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// ---------------------------------------------------------------- PdfBuilder

PdfBuilder::PdfBuilder() { sections_.emplace_back(); }

PdfBuilder& PdfBuilder::Version(std::string_view v) {
  version_ = v;
  return *this;
}
PdfBuilder& PdfBuilder::HeaderLine(std::string_view line) {
  headerLine_ = line;
  return *this;
}
PdfBuilder& PdfBuilder::BinaryComment(std::string_view line) {
  binary_ = line;
  return *this;
}
PdfBuilder& PdfBuilder::Prefix(std::string_view bytes, bool prefixCounts) {
  prefix_ = bytes;
  prefixCounts_ = prefixCounts;
  return *this;
}

// Zero or less asks for the next free number. A chosen number is returned as it is, even if used
// before, which is how an update redefines an object. With next_ at 3, Take(7) moves next_ to 8,
// and a later Take(5) leaves it at 8.
int PdfBuilder::Take(int chosen) {
  if (chosen <= 0) return next_++;
  next_ = std::max(next_, chosen + 1);
  return chosen;
}

Ref PdfBuilder::Reserve() { return Ref{next_++, 0}; }

Ref PdfBuilder::Object(std::string_view body, const ObjOpts& opts) {
  Item it;
  it.kind = Item::kPlain;
  it.num = Take(opts.num);
  it.gen = opts.gen;
  it.inXref = opts.inXref;
  it.header = opts.header;
  it.body = body;
  sections_.back().items.push_back(std::move(it));
  return Ref{sections_.back().items.back().num, opts.gen};
}

Ref PdfBuilder::Object(int num, std::string_view body, int gen) {
  return Object(body, ObjOpts{.num = num, .gen = gen});
}

Ref PdfBuilder::Stream(std::string_view dict, std::string_view data, const StreamOpts& opts) {
  Item it;
  it.kind = Item::kStream;
  it.num = Take(opts.num);
  it.gen = opts.gen;
  it.inXref = opts.inXref;
  it.header = opts.header;
  it.dict = dict;
  // Compression happens when the stream is queued, not at layout, so repeated layout passes write
  // the same bytes.
  it.body = opts.encoding == Flate ? Deflate(data) : std::string(data);
  it.stream = opts;
  // The number of the length object is taken here, right after the stream's own, so objects queued
  // later are numbered after both.
  if (opts.indirectLength) it.lengthNum = Take(0);
  int num = it.num;
  sections_.back().items.push_back(std::move(it));
  return Ref{num, opts.gen};
}

Ref PdfBuilder::Stream(std::string_view dict, std::string_view data, Encoding encoding) {
  return Stream(dict, data, StreamOpts{.encoding = encoding});
}

Ref PdfBuilder::ObjStm(const ObjStmOpts& opts) {
  Item it;
  it.kind = Item::kObjStm;
  it.num = Take(opts.num);
  it.inXref = opts.inXref;
  it.objStm = opts;
  int num = it.num;
  sections_.back().items.push_back(std::move(it));
  return Ref{num, 0};
}

Ref PdfBuilder::Compressed(Ref objStm, std::string_view body, int num) {
  // The newest match wins when a number was used for several object streams. Older sections are
  // searched too, so members can still be added to a stream queued before Update(). The order of
  // calls gives the member's index in the stream.
  for (auto s = sections_.rbegin(); s != sections_.rend(); ++s) {
    for (auto it = s->items.rbegin(); it != s->items.rend(); ++it) {
      if (it->kind == Item::kObjStm && it->num == objStm.num) {
        int n = Take(num);
        it->members.emplace_back(n, std::string(body));
        return Ref{n, 0};
      }
    }
  }
  ADD_FAILURE() << "Compressed: " << objStm.num << " is not an object stream of this builder";
  return Ref{};
}

// Raw bytes land between the neighbouring items in queue order. They get no number, no
// cross-reference row and no entry in objects.
void PdfBuilder::Raw(std::string_view bytes) {
  Item it;
  it.kind = Item::kRaw;
  it.body = bytes;
  sections_.back().items.push_back(std::move(it));
}

// The type is kept twice: the letter for a classic table and the number for a cross-reference
// stream. A digit gives the stream type directly, 'f' gives 0, and other letters count as type 1
// while keeping their letter. Layout() puts these rows over the generated ones, and automatic
// numbering continues above num.
void PdfBuilder::Entry(int num, int gen, int64_t offset, char type) {
  Row r;
  r.letter = type;
  r.f2 = offset;
  r.f3 = gen;
  if (type == 'n') r.type = 1;
  else if (type == 'f') r.type = 0;
  else if (type >= '0' && type <= '9') r.type = type - '0';
  else r.type = 1;
  next_ = std::max(next_, num + 1);
  sections_.back().rows[num] = r;
}

PdfBuilder& PdfBuilder::Root(Ref r) {
  sections_.back().root = r.R();
  return *this;
}
PdfBuilder& PdfBuilder::Info(Ref r) {
  sections_.back().info = r.R();
  return *this;
}
PdfBuilder& PdfBuilder::Info(std::string_view directDict) {
  sections_.back().info = directDict;
  return *this;
}
PdfBuilder& PdfBuilder::Id(std::string_view first, std::string_view second) {
  sections_.back().id = "[<" + HexOf(first) + "><" + HexOf(second) + ">]";
  return *this;
}
PdfBuilder& PdfBuilder::Encrypt(Ref r) {
  sections_.back().encrypt = r.R();
  return *this;
}
PdfBuilder& PdfBuilder::Encrypt(std::string_view directDict) {
  sections_.back().encrypt = directDict;
  return *this;
}
// Pieces gather with a space between them and are written after the standard trailer keys, which
// stay in place even if a piece repeats one.
PdfBuilder& PdfBuilder::Trailer(std::string_view raw) {
  std::string& e = sections_.back().extra;
  if (!e.empty()) e += ' ';
  e += raw;
  return *this;
}
PdfBuilder& PdfBuilder::Xref(const XrefOpts& opts) {
  sections_.back().x = opts;
  return *this;
}
// Later items and trailer settings go to the new section. It starts without Root, Info, Id or
// Encrypt, and its trailer does not copy them from the section before, so they have to be set
// again where wanted.
PdfBuilder& PdfBuilder::Update() {
  sections_.emplace_back();
  return *this;
}

int PdfBuilder::MaxNumber() const {
  // Starting from next_ - 1 also covers numbers reserved but not yet used. Later sections and
  // chosen cross-reference stream numbers count as well, so a number picked above this result
  // collides with none of them.
  int m = next_ - 1;
  for (const auto& s : sections_) {
    for (const auto& it : s.items) {
      m = std::max({m, it.num, it.lengthNum});
      for (const auto& mem : it.members) m = std::max(m, mem.first);
    }
    if (!s.rows.empty()) m = std::max(m, s.rows.rbegin()->first);
    m = std::max(m, s.x.streamNum);
  }
  return m;
}

std::string PdfBuilder::Build(XrefKind kind) const { return BuildFile(kind).bytes; }

bool PdfBuilder::WriteFile(const std::string& path, XrefKind kind) const {
  return BuildFile(kind).Write(path);
}

PdfFile PdfBuilder::BuildFile(XrefKind kind) const {
  // A /Prev that points at the same or a later section needs that section's
  // offset before it is laid out: lay out again until the offsets settle.
  std::vector<int64_t> guess(sections_.size(), 0);
  PdfFile f;
  // A wrong guess can also have the wrong number of digits: a /Prev guessed as 0 that becomes 1234
  // moves everything behind it by three bytes. An ordinary file takes a second pass just to
  // confirm the first. After ten passes the last layout is returned even if it has not settled.
  for (int pass = 0; pass < 10; ++pass) {
    f = Layout(kind, guess);
    std::vector<int64_t> got;
    for (const auto& s : f.sections) got.push_back(s.xref);
    if (got == guess) break;
    guess = std::move(got);
  }
  return f;
}

PdfFile PdfBuilder::Layout(XrefKind defaultKind, const std::vector<int64_t>& guess) const {
  // Recorded positions are indexes into f.bytes, prefix included. Offsets written into the file
  // have base taken off, so the two differ when a prefix is not counted: behind a 10-byte prefix,
  // an object at index 25 is listed at 15.
  PdfFile f;
  std::string& out = f.bytes;
  auto pos = [&] { return static_cast<int64_t>(out.size()); };

  out += prefix_;
  f.headerOffset = pos();
  const int64_t base = prefixCounts_ ? 0 : static_cast<int64_t>(prefix_.size());
  out += headerLine_.empty() ? "%PDF-" + version_ : headerLine_;
  out += '\n';
  if (!binary_.empty()) out += binary_ + "\n";

  int nextXrefNum = MaxNumber() + 1;
  // Follows the numbers written so far, so the default /Size of a section does not count objects
  // that later updates add. Cross-reference stream numbers, in contrast, start above those of the
  // whole builder.
  int maxSoFar = 0;

  // Writes a stream object; /Length (and extra keys) go into dict.
  auto emitStream = [&](ObjPlace& p, const std::string& header, std::string_view dict,
                        std::string keys, const std::string& data, bool writeLength,
                        const std::string& lengthText, const std::string& afterKeyword,
                        const std::string& beforeEnd) {
    p.offset = pos();
    out += header + "\n";
    p.body = pos();
    std::string all;
    if (writeLength) all = "/Length " + lengthText;
    if (!keys.empty()) all += (all.empty() ? "" : " ") + keys;
    size_t at = 0;
    std::string d = ComposeDict(dict, all, &at);
    // "/Length " is 8 characters long and stands first among the added keys, so the digits start 8
    // bytes after them. With an indirect length the digits are in another object, and the caller
    // sets the position.
    if (writeLength && at != std::string::npos && p.lengthNum == 0)
      p.lengthValue = p.body + static_cast<int64_t>(at + 8);
    out += d + "\nstream" + afterKeyword;
    p.data = pos();
    p.dataLength = static_cast<int64_t>(data.size());
    // beforeEnd stands outside dataLength, so the recorded length is that of the real data
    // whatever /Length claims.
    out += data + beforeEnd + "endstream\nendobj\n";
    p.end = pos();
  };

  std::vector<int64_t> xrefAt(sections_.size(), -1);

  for (size_t si = 0; si < sections_.size(); ++si) {
    const SectionData& sec = sections_[si];
    const XrefOpts& x = sec.x;
    SectionPlace sp;
    sp.kind = x.kind.value_or(defaultKind);
    sp.start = pos();
    std::map<int, Row> rows;

    // Rows are keyed by number, so a second item with the same number in one section replaces the
    // first one's row, while both stay in f.objects.
    auto rowFor = [&](const ObjPlace& p) {
      Row r;
      r.f2 = p.offset - base;
      r.f3 = p.gen;
      rows[p.num] = r;
    };

    for (const Item& it : sec.items) {
      if (it.kind == Item::kRaw) {
        out += it.body;
        continue;
      }
      maxSoFar = std::max({maxSoFar, it.num, it.lengthNum});
      ObjPlace p;
      p.num = it.num;
      p.gen = it.gen;
      p.section = static_cast<int>(si);
      std::string header = it.header.empty() ? Str(it.num) + " " + Str(it.gen) + " obj" : it.header;

      if (it.kind == Item::kPlain) {
        p.offset = pos();
        out += header + "\n";
        p.body = pos();
        out += it.body + "\nendobj\n";
        p.end = pos();
        f.objects.push_back(p);
        if (it.inXref) rowFor(p);
        continue;
      }

      if (it.kind == Item::kStream) {
        const StreamOpts& so = it.stream;
        // Changes the written number alone: 100 stored bytes with a delta of -5 give /Length 95,
        // and dataLength remains 100. With an indirect length the changed value goes into the
        // length object.
        int64_t lengthValue = so.length.value_or(static_cast<int64_t>(it.body.size())) + so.lengthDelta;
        std::string keys;
        // An explicit filter replaces the name in the dictionary without changing how the data
        // were encoded.
        if (!so.filter.empty()) keys = "/Filter " + so.filter;
        else if (so.encoding == Flate) keys = "/Filter /FlateDecode";
        if (!so.decodeParms.empty()) keys += (keys.empty() ? "" : " ") + ("/DecodeParms " + so.decodeParms);
        p.lengthNum = it.lengthNum;
        std::string lengthText = it.lengthNum ? Ref{it.lengthNum, 0}.R() : Str(lengthValue);
        emitStream(p, header, it.dict, keys, it.body, so.writeLength, lengthText, so.afterKeyword,
                   so.beforeEnd);
        if (it.lengthNum) {
          ObjPlace lp;
          lp.num = it.lengthNum;
          lp.section = p.section;
          lp.offset = pos();
          out += Str(it.lengthNum) + " 0 obj\n";
          lp.body = pos();
          // Has to be set before p is pushed, because f.objects stores a copy.
          p.lengthValue = lp.body;
          out += Str(lengthValue) + "\nendobj\n";
          lp.end = pos();
          f.objects.push_back(p);
          f.objects.push_back(lp);
          if (it.inXref) {
            rowFor(p);
            rowFor(lp);
          }
        } else {
          f.objects.push_back(p);
          if (it.inXref) rowFor(p);
        }
        continue;
      }

      // Object stream: "num off ..." pairs, then the members.
      const ObjStmOpts& oo = it.objStm;
      std::string pairs, objects;
      std::vector<ObjPlace> members;
      for (size_t i = 0; i < it.members.size(); ++i) {
        ObjPlace m;
        m.num = it.members[i].first;
        m.section = p.section;
        m.objStm = it.num;
        m.index = static_cast<int>(i);
        // Offsets count from the first member, where /First points. Members 7 "<< >>" and 8 "12"
        // with a one-byte separator give the pairs "7 0 8 6" and a newline, so /First is 8.
        m.offsetInObjStm = static_cast<int64_t>(objects.size());
        maxSoFar = std::max(maxSoFar, m.num);
        if (i) pairs += ' ';
        pairs += Str(m.num) + " " + Str(m.offsetInObjStm);
        objects += it.members[i].second + oo.separator;
        members.push_back(m);
      }
      pairs += '\n';
      std::string decoded = pairs + objects;
      std::string data = oo.encoding == Flate ? Deflate(decoded) : decoded;
      std::string dict = "<< /Type /ObjStm /N " + Str(oo.n.value_or(static_cast<int64_t>(members.size()))) +
                         " /First " + Str(oo.first.value_or(static_cast<int64_t>(pairs.size())));
      if (!oo.extra.empty()) dict += " " + oo.extra;
      dict += " >>";
      emitStream(p, header, dict, oo.encoding == Flate ? "/Filter /FlateDecode" : "", data, true,
                 Str(static_cast<int64_t>(data.size())), "\n", "\n");
      f.objects.push_back(p);
      if (it.inXref) rowFor(p);
      // Members get type 2 rows holding the container's number and their index. This happens even
      // when the container itself is kept out of the cross-reference data.
      for (const ObjPlace& m : members) {
        f.objects.push_back(m);
        Row r;
        r.type = 2;
        r.f2 = it.num;
        r.f3 = m.index;
        rows[m.num] = r;
      }
    }

    for (const auto& [num, r] : sec.rows) {
      rows[num] = r;
      maxSoFar = std::max(maxSoFar, num);
    }

    // Such a section ends after its items, without trailer or startxref. Its xrefAt stays -1, so
    // the next section gets no automatic /Prev.
    if (sp.kind == NoXref) {
      sp.end = pos();
      f.sections.push_back(sp);
      continue;
    }

    auto shiftRow = [&](int num, Row& r) {
      // Only type 1 rows hold a byte offset; in the others f2 has another meaning and must not
      // move. The shifts add up: shiftAll 2 with a shift of -1 for object 5 moves that object by
      // 1.
      if (r.type != 1) return;
      r.f2 += x.shiftAll;
      if (auto s = x.shift.find(num); s != x.shift.end()) r.f2 += s->second;
    };
    for (auto& [num, r] : rows) shiftRow(num, r);

    // Trailer keys shared by the classic trailer and the xref stream dictionary.
    // prevAt receives the index of the /Prev number in the returned text.
    auto trailerKeys = [&](int64_t size, int64_t xrefStmValue, size_t* prevAt) {
      std::string k = "/Size " + Str(size);
      *prevAt = std::string::npos;
      // noPrev wins, then a literal prev, then prevSection, then the section just before. A
      // literal value is written as given, even when negative, and without taking off base.
      int64_t prev = -1;
      if (!x.noPrev) {
        if (x.prev) prev = *x.prev;
        else if (x.prevSection) {
          int t = *x.prevSection;
          // Earlier sections already have their offset from this pass; the same or a later one has
          // to use the guess from the pass before. An index outside the sections gives -1 and so
          // no /Prev.
          int64_t at = (t >= 0 && t < static_cast<int>(si)) ? xrefAt[t]
                       : (t >= 0 && t < static_cast<int>(guess.size())) ? guess[t] : -1;
          if (at >= 0) prev = at - base;
        } else if (si > 0 && xrefAt[si - 1] >= 0) {
          prev = xrefAt[si - 1] - base;
        }
      }
      if (prev >= 0 || x.prev) {
        k += " /Prev ";
        *prevAt = k.size();
        k += Str(prev);
        sp.prev = prev;
      }
      if (xrefStmValue >= 0) k += " /XRefStm " + Str(xrefStmValue);
      if (!sec.root.empty()) k += " /Root " + sec.root;
      if (!sec.info.empty()) k += " /Info " + sec.info;
      if (!sec.id.empty()) k += " /ID " + sec.id;
      if (!sec.encrypt.empty()) k += " /Encrypt " + sec.encrypt;
      if (!sec.extra.empty()) k += " " + sec.extra;
      return k;
    };

    // Writes an xref stream holding `streamRows` (its own row added when
    // selfRow); trailer keys go in when withTrailer.
    auto emitXrefStream = [&](std::map<int, Row> streamRows, int num, bool selfRow, bool withTrailer) {
      ObjPlace p;
      p.num = num;
      p.section = static_cast<int>(si);
      int64_t at = pos();
      // The stream starts at the current end of the file, so its own row can be made before its
      // data are encoded. In a hybrid section that row goes into the classic table instead.
      if (selfRow) {
        Row r;
        r.f2 = at - base;
        shiftRow(num, r);
        streamRows[num] = r;
      }
      maxSoFar = std::max(maxSoFar, num);
      // which numbers get rows
      std::vector<int> index;
      // An explicit index alone decides which numbers are written. Those without a row become type
      // 0 rows with zeros as their generation field.
      if (x.index) {
        index = *x.index;
      } else {
        // Joins neighbouring numbers into pairs of first number and count: rows 0, 1, 2 and 5 give
        // 0 3 5 1. prevNum starts at -2 because with -1 the number 0 would look like the
        // continuation of a run.
        int runStart = -1, prevNum = -2;
        for (const auto& [n, r] : streamRows) {
          if (n != prevNum + 1) {
            if (runStart >= 0) index.insert(index.end(), {runStart, prevNum - runStart + 1});
            runStart = n;
          }
          prevNum = n;
        }
        if (runStart >= 0) index.insert(index.end(), {runStart, prevNum - runStart + 1});
      }
      std::vector<std::pair<int, Row>> ordered;
      for (size_t i = 0; i + 1 < index.size(); i += 2) {
        for (int j = 0; j < index[i + 1]; ++j) {
          int n = index[i] + j;
          auto r = streamRows.find(n);
          Row row;
          row.type = 0;
          row.f3 = 0;
          ordered.emplace_back(n, r != streamRows.end() ? r->second : row);
        }
      }
      std::array<int, 3> w = x.w;
      // All-zero widths ask for the narrowest columns that hold the chosen rows. A largest offset
      // of 70000, for example, needs 3 bytes.
      if (w == std::array<int, 3>{0, 0, 0}) {
        uint64_t m1 = 0, m2 = 0, m3 = 0;
        for (const auto& [n, r] : ordered) {
          m1 = std::max<uint64_t>(m1, static_cast<uint64_t>(r.type));
          m2 = std::max<uint64_t>(m2, static_cast<uint64_t>(r.f2));
          m3 = std::max<uint64_t>(m3, static_cast<uint64_t>(r.f3));
        }
        w = {BytesFor(m1), BytesFor(m2), BytesFor(m3)};
      }
      const int cols = w[0] + w[1] + w[2];
      std::string decoded, prevRow(cols, '\0');
      int rowCount = 0;
      for (const auto& [n, r] : ordered) {
        // Cuts the data alone; /Index and /Size still announce the full set of rows.
        if (x.truncateRows >= 0 && rowCount >= x.truncateRows) break;
        ++rowCount;
        std::string row;
        PutBE(row, static_cast<uint64_t>(r.type), w[0]);
        PutBE(row, static_cast<uint64_t>(r.f2), w[1]);
        PutBE(row, static_cast<uint64_t>(r.f3), w[2]);
        // PNG "Up" prediction: a tag byte 2, then the difference of each byte from the one above,
        // modulo 256. The first row is compared with zeros. A byte 0x12 below 0x10 is stored as
        // 0x02. /Columns counts the row without its tag.
        if (x.predictor) {
          decoded += '\x02';
          for (int c = 0; c < cols; ++c) decoded += static_cast<char>(row[c] - prevRow[c]);
          prevRow = row;
        } else {
          decoded += row;
        }
      }
      // A single run from 0 over the whole size needs no /Index.
      bool writeIndex = x.index.has_value() || !(index.size() == 2 && index[0] == 0);
      int64_t size = x.size.value_or(maxSoFar + 1);
      // Without /Index a reader assumes one run from 0 to /Size. Rows 0 to 5 with a /Size of 10
      // would therefore promise four rows that do not exist, so the run is spelled out.
      if (!x.index && index.size() == 2 && index[0] == 0 && index[1] != size) writeIndex = true;
      std::string dict = "<< /Type /XRef";
      size_t prevAt = std::string::npos;
      if (withTrailer) {
        std::string k = trailerKeys(size, -1, &prevAt);
        // Turns an index within the trailer keys into one within the dictionary; the 1 is the
        // space put in front of the keys.
        if (prevAt != std::string::npos) prevAt += dict.size() + 1;
        dict += " " + k;
      } else {
        dict += " /Size " + Str(size);
      }
      dict += " /W [" + Str(w[0]) + " " + Str(w[1]) + " " + Str(w[2]) + "]";
      if (writeIndex) {
        dict += " /Index [";
        for (size_t i = 0; i < index.size(); ++i) dict += (i ? " " : "") + Str(index[i]);
        dict += "]";
      }
      dict += " >>";
      std::string keys;
      if (x.encoding == Flate) keys = "/Filter /FlateDecode";
      if (x.predictor)
        keys += (keys.empty() ? "" : " ") + ("/DecodeParms << /Predictor 12 /Columns " + Str(cols) + " >>");
      std::string data = x.encoding == Flate ? Deflate(decoded) : decoded;
      emitStream(p, Str(num) + " 0 obj", dict, keys, data, true, Str(static_cast<int64_t>(data.size())),
                 "\n", "\n");
      f.objects.push_back(p);
      sp.w = w;
      sp.index = writeIndex ? index : std::vector<int>{};
      sp.size = size;
      sp.xrefStreamNum = num;
      sp.dict = p.body;
      // This holds because ComposeDict puts /Length and the filter keys at the end, leaving the
      // earlier text where it was.
      if (prevAt != std::string::npos) sp.prevValue = p.body + static_cast<int64_t>(prevAt);
      return p;
    };

    auto emitClassic = [&](std::map<int, Row> tableRows, int64_t xrefStmValue) {
      // By default the first section alone gets the head of the free list, and a row already given
      // for object 0 is kept.
      if (x.freeHead.value_or(si == 0) && !tableRows.count(0)) {
        Row r;
        r.type = 0;
        r.f2 = 0;
        r.f3 = 65535;
        r.letter = 'f';
        tableRows[0] = r;
      }
      sp.xref = pos();
      out += "xref\n";
      std::vector<std::pair<int, int>> runs;  // first, count
      // Filling gaps makes a single run from the lowest to the highest number, with free lines for
      // the missing ones. Otherwise each break in the numbering starts a new subsection.
      if (x.fillGaps && !tableRows.empty()) {
        int lo = tableRows.begin()->first, hi = tableRows.rbegin()->first;
        runs.emplace_back(lo, hi - lo + 1);
      } else {
        for (const auto& [n, r] : tableRows) {
          if (!runs.empty() && runs.back().first + runs.back().second == n) ++runs.back().second;
          else runs.emplace_back(n, 1);
        }
      }
      for (const auto& [first, count] : runs) {
        // Changes the heading alone: the lines below and the positions in sp.rows still follow the
        // numbers from 0.
        int headFirst = (first == 0 && x.freeHeadAt1) ? 1 : first;
        out += Str(headFirst) + " " + Str(count) + "\n";
        for (int n = first; n < first + count; ++n) {
          auto r = tableRows.find(n);
          sp.rows[n] = pos();
          if (r == tableRows.end()) {
            out += "0000000000 00000 f" + x.entryEol;
            continue;
          }
          char letter = r->second.letter;
          // A free row that still carries the letter for a used one is printed as 'f'. Other
          // letters given through Entry() are printed unchanged.
          if (r->second.type == 0 && letter == 'n') letter = 'f';
          out += Padded(r->second.f2, 10) + " " + Padded(r->second.f3, 5) + " " + letter + x.entryEol;
        }
      }
      out += x.beforeTrailer;
      sp.xrefEnd = pos();
      sp.trailer = pos();
      out += "trailer\n";
      sp.dict = pos();
      int64_t size = x.size.value_or(maxSoFar + 1);
      sp.size = size;
      size_t prevAt = std::string::npos;
      std::string k = trailerKeys(size, xrefStmValue, &prevAt);
      // The 3 skips "<< ", which is written in front of the keys.
      if (prevAt != std::string::npos) sp.prevValue = sp.dict + 3 + static_cast<int64_t>(prevAt);
      out += "<< " + k + " >>\n";
    };

    if (sp.kind == XrefTable) {
      // A classic table has no form for type 2 rows, so members of object streams are left out of
      // it.
      std::map<int, Row> tableRows;
      for (const auto& [n, r] : rows)
        if (r.type != 2) tableRows[n] = r;
      emitClassic(tableRows, -1);
    } else if (sp.kind == XrefStream) {
      int num = x.streamNum ? x.streamNum : nextXrefNum++;
      if (x.freeHead.value_or(si == 0) && !rows.count(0)) {
        Row r;
        r.type = 0;
        r.f3 = 0;
        rows[0] = r;
      }
      ObjPlace p = emitXrefStream(rows, num, true, true);
      sp.xref = p.offset;
      sp.xrefEnd = p.end;
    } else {  // XrefHybrid: type 2 rows in the /XRefStm stream, the rest in the table
      std::map<int, Row> streamRows, tableRows;
      for (const auto& [n, r] : rows) (r.type >= 2 ? streamRows : tableRows)[n] = r;
      // An explicit index still forces the stream part, even with no compressed objects to list.
      if (streamRows.empty() && !x.index) {
        emitClassic(tableRows, -1);  // nothing compressed: a plain table
      } else {
        // The stream comes before the table because both its row there and /XRefStm need its
        // offset. Writing the table last also leaves sp.dict and sp.size describing the classic
        // trailer.
        int num = x.streamNum ? x.streamNum : nextXrefNum++;
        ObjPlace p = emitXrefStream(streamRows, num, false, false);
        sp.xrefStm = p.offset;
        Row self;
        self.f2 = p.offset - base;
        shiftRow(num, self);
        tableRows[num] = self;
        emitClassic(tableRows, p.offset - base);
      }
    }
    // Later sections take their /Prev from here. For a hybrid section this is the table's offset,
    // not the stream's, and startxref uses the same one.
    xrefAt[si] = sp.xref;

    sp.startxref = pos();
    out += "startxref\n";
    sp.startxrefValue = pos();
    out += Str(sp.xref - base) + "\n";
    sp.eof = x.eof.empty() ? -1 : pos();
    out += x.eof;
    sp.end = pos();
    f.sections.push_back(sp);
  }
  return f;
}

// ---------------------------------------------------------------- documents

DocRefs AddDocument(PdfBuilder& b, const std::vector<PageSpec>& pages, const DocOpts& opts) {
  DocRefs d;
  // All numbers are reserved before anything is written, since the catalog, the page tree and the
  // pages refer to one another. The fixed order, with each page followed by its content, is what
  // MinimalPdf() counts on.
  d.catalog = b.Reserve();
  d.pages = b.Reserve();
  std::string kids;
  for (size_t i = 0; i < pages.size(); ++i) {
    d.page.push_back(b.Reserve());
    // A page without content gets an empty reference so that content and page keep matching
    // indexes. Its number is tested below to leave out /Contents and the stream.
    d.content.push_back(pages[i].content.empty() ? Ref{} : b.Reserve());
    kids += (i ? " " : "") + d.page.back().R();
  }
  std::string cat = "<< /Type /Catalog /Pages " + d.pages.R();
  if (!opts.catalogExtra.empty()) cat += " " + opts.catalogExtra;
  b.Object(d.catalog.num, cat + " >>");
  std::string root = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size());
  if (!opts.pagesExtra.empty()) root += " " + opts.pagesExtra;
  b.Object(d.pages.num, root + " >>");
  for (size_t i = 0; i < pages.size(); ++i) {
    const PageSpec& ps = pages[i];
    std::string page = "<< /Type /Page /Parent " + d.pages.R();
    if (!ps.mediaBox.empty()) page += " /MediaBox " + ps.mediaBox;
    if (!ps.cropBox.empty()) page += " /CropBox " + ps.cropBox;
    if (ps.rotate) page += " /Rotate " + std::to_string(*ps.rotate);
    if (!ps.resources.empty()) page += " /Resources " + ps.resources;
    if (d.content[i].num) page += " /Contents " + d.content[i].R();
    if (!ps.extra.empty()) page += " " + ps.extra;
    b.Object(d.page[i].num, page + " >>");
    if (d.content[i].num)
      b.Stream("<< >>", ps.content, StreamOpts{.encoding = ps.encoding, .num = d.content[i].num});
  }
  if (opts.setRoot) b.Root(d.catalog);
  return d;
}

std::string MinimalPdf(int pageCount, XrefKind kind) {
  PdfBuilder b;
  std::vector<PageSpec> pages(static_cast<size_t>(std::max(pageCount, 0)));
  // Catalog 1, Pages 2, two numbers per page, then the font.
  Ref font{3 + 2 * static_cast<int>(pages.size()), 0};
  // The font number was worked out ahead because the pages name it before the font exists. It
  // relies on every page having content: two pages use 3 to 6, so the font is 7.
  for (size_t i = 0; i < pages.size(); ++i) {
    pages[i].content = "BT /F1 12 Tf 72 720 Td (Page " + std::to_string(i + 1) + ") Tj ET";
    pages[i].resources = "<< /Font << /F1 " + font.R() + " >> >>";
  }
  AddDocument(b, pages);
  b.Object(font.num, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  return b.Build(kind);
}

// The slashes are added here, so names are passed without them. An empty encoding leaves out the
// key, and the font's built-in encoding then applies.
Ref AddStandardFont(PdfBuilder& b, std::string_view baseFont, std::string_view encoding) {
  std::string body = "<< /Type /Font /Subtype /Type1 /BaseFont /" + std::string(baseFont);
  if (!encoding.empty()) body += " /Encoding /" + std::string(encoding);
  return b.Object(body + " >>");
}

}  // namespace testkit
