/*
 * Reads an EMF file into a list of record views and turns that list into text a test can compare.
 * Parse walks the records from the start, checks the header's totals against what it finds and
 * stops at the first broken rule. Listing and CountOf then work from the records it stored, so
 * Parse has to succeed before their answers mean anything. The views hold offsets into the copy of
 * the bytes kept in EmfFile, from which all fields are read.
 */
#include "emf_reader.h"

#include <cstring>
#include <map>
#include <sstream>

namespace emfcheck {
namespace {

// Built on the first call and shared afterwards. Types not in the table are still listed, under
// the name RECORD with their number.
const std::map<uint32_t, const char*>& Names() {
  static const std::map<uint32_t, const char*> names = {
      {1, "HEADER"},        {5, "POLYBEZIERTO"},        {9, "SETWINDOWEXTEX"},
      {10, "SETWINDOWORGEX"}, {11, "SETVIEWPORTEXTEX"},  {12, "SETVIEWPORTORGEX"},
      {14, "EOF"},          {17, "SETMAPMODE"},         {18, "SETBKMODE"},
      {19, "SETPOLYFILLMODE"}, {22, "SETTEXTALIGN"},    {24, "SETTEXTCOLOR"},
      {27, "MOVETOEX"},     {33, "SAVEDC"},             {34, "RESTOREDC"},
      {35, "SETWORLDTRANSFORM"}, {36, "MODIFYWORLDTRANSFORM"}, {37, "SELECTOBJECT"},
      {39, "CREATEBRUSHINDIRECT"}, {40, "DELETEOBJECT"}, {54, "LINETO"},
      {58, "SETMITERLIMIT"}, {59, "BEGINPATH"},         {60, "ENDPATH"},
      {61, "CLOSEFIGURE"},  {62, "FILLPATH"},           {63, "STROKEANDFILLPATH"},
      {64, "STROKEPATH"},   {67, "SELECTCLIPPATH"},     {81, "STRETCHDIBITS"},
      {82, "EXTCREATEFONTINDIRECTW"}, {84, "EXTTEXTOUTW"}, {95, "EXTCREATEPEN"},
  };
  return names;
}

// These records begin with the handle they define, right after type and size, which is where Parse
// looks for it. Type 38 has no entry in Names.
bool CreatesObject(uint32_t type) { return type == 38 || type == 39 || type == 82 || type == 95; }

std::string Utf16ToAscii(const EmfFile& f, size_t at, size_t units) {
  std::string s;
  // Stops at the first zero unit, so a fixed field such as the 32-unit face name ends where its
  // text does. A surrogate pair becomes two question marks.
  for (size_t i = 0; i < units; ++i) {
    const uint32_t c = f.bytes[at + 2 * i] | f.bytes[at + 2 * i + 1] << 8;
    if (c == 0) break;
    s += c < 128 ? char(c) : '?';
  }
  return s;
}

}  // namespace

uint32_t EmfFile::U32(size_t at) const {
  // Past the end the answer is 0, which a caller cannot tell from a stored zero.
  if (at + 4 > bytes.size()) return 0;
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

float EmfFile::F32(size_t at) const {
  const uint32_t bits = U32(at);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

size_t EmfFile::CountOf(uint32_t type) const {
  size_t n = 0;
  for (const auto& r : records) n += r.type == type;
  return n;
}

// Returns an empty string on success and otherwise the first rule broken; out then keeps what was
// read up to that point.
std::string Parse(const std::vector<uint8_t>& bytes, EmfFile& out) {
  out = EmfFile{};
  out.bytes = bytes;
  if (bytes.size() < 108) return "shorter than a header";
  if (out.U32(0) != 1) return "first record is not a header";
  if (out.U32(40) != 0x464D4520) return "no EMF signature";
  if (out.U32(48) != bytes.size()) return "header byte count differs from the file";
  // The handle count is a 16-bit field; the mask drops the two bytes that follow it.
  out.handles = out.U32(56) & 0xFFFF;
  for (int i = 0; i < 4; ++i) {
    out.bounds[i] = out.I32(8 + 4 * i);
    out.frame[i] = out.I32(24 + 4 * i);
  }
  const uint32_t nDesc = out.U32(60), offDesc = out.U32(64);
  if (nDesc > 0) {
    // Summed in 64 bits: in 32 bits, a count of 0x80000000 doubled would wrap to 0 and pass.
    if (uint64_t(offDesc) + 2ull * nDesc > out.U32(4)) return "description outside the header";
    for (uint32_t i = 0; i < nDesc; ++i) out.description += char16_t(out.U32(offDesc + 2 * i) & 0xFFFF);
  }
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 8) return "record header past the end";
    EmfRecordView r{out.U32(at), out.U32(at + 4), at};
    // A minimum of 8 also keeps the loop moving, since a size of 0 would leave it at the same
    // record for good.
    if (r.size < 8 || r.size % 4 != 0) return "record size not a multiple of 4";
    if (r.size > bytes.size() - at) return "record past the end";
    if (!out.records.empty() && out.records.back().type == 14) return "records after EOF";
    if (CreatesObject(r.type) || r.type == 37 || r.type == 40) {
      const uint32_t handle = out.U32(at + 8);
      // The high bit marks a stock object, which may be selected or deleted but not created. Other
      // handles start at 1, as entry 0 is reserved and included in the count: with a count of 3,
      // handles 1 and 2 are valid.
      const bool stock = (handle & 0x80000000u) != 0 && (r.type == 37 || r.type == 40);
      if (!stock && (handle == 0 || handle >= out.handles)) return "object handle outside the header's count";
    }
    out.records.push_back(r);
    at += r.size;
  }
  if (out.records.size() != out.U32(52)) return "header record count differs from the file";
  // The list cannot be empty here: the file has at least 108 bytes, and each pass of the loop
  // stores a record or returns.
  if (out.records.back().type != 14) return "last record is not EOF";
  return "";
}

std::string Listing(const EmfFile& f) {
  std::ostringstream s;
  for (const EmfRecordView& r : f.records) {
    const auto name = Names().find(r.type);
    s << (name != Names().end() ? name->second : "RECORD") << " " << r.type;
    // Field positions below count from p, 8 bytes into the record, but offsets stored inside a
    // record count from its start and are added to r.offset.
    const size_t p = r.offset + 8;
    auto words = [&](size_t first, size_t count) {
      // Stops at the end of the record: a 20-byte record has three words after its header, so
      // asking for five prints three.
      for (size_t i = 0; i < count && p + 4 * (first + i) + 4 <= r.offset + r.size; ++i) {
        s << " " << f.I32(p + 4 * (first + i));
      }
    };
    auto floats = [&](size_t first, size_t count) {
      for (size_t i = 0; i < count; ++i) s << " " << f.F32(p + 4 * (first + i));
    };
    switch (r.type) {
      case 1:  // bounds, frame, counts, device
        words(0, 8);
        s << " bytes " << f.U32(p + 40) << " records " << f.U32(p + 44) << " handles " << f.handles
          << " desc \"" << Utf16ToAscii(f, r.offset + f.U32(p + 56), f.U32(p + 52)) << "\"";
        words(16, 4);
        break;
      case 35:
        floats(0, 6);
        break;
      case 36:
        floats(0, 6);
        words(6, 1);
        break;
      case 81:  // fixed fields, then the BITMAPINFOHEADER
        words(0, 18);
        s << " bmi";
        // Ten words cover the 40-byte header. Planes and bit depth share the fourth, so 1 plane at
        // 24 bits prints as 24 * 65536 + 1 = 1572865.
        for (size_t i = 0; i < 10; ++i) s << " " << f.I32(r.offset + f.U32(p + 40) + 4 * i);
        break;
      case 82:  // LOGFONTW
        words(0, 6);
        s << " italic " << int(f.bytes[p + 24]) << " charset " << int(f.bytes[p + 27]) << " face \""
          << Utf16ToAscii(f, p + 32, 32) << "\"";
        break;
      case 84: {  // bounds, mode, reference, text, dx
        words(0, 5);
        const uint32_t n = f.U32(p + 36);
        s << " at " << f.I32(p + 28) << " " << f.I32(p + 32) << " n " << n << " \""
          << Utf16ToAscii(f, r.offset + f.U32(p + 40), n) << "\" dx";
        // At most 64 advances are printed, while n above shows the full count.
        for (uint32_t i = 0; i < n && i < 64; ++i) s << " " << f.I32(r.offset + f.U32(p + 64) + 4 * i);
        break;
      }
      default:
        // The subtraction cannot wrap, as Parse refuses sizes under 8. Long records are cut at 24
        // words.
        words(0, std::min<size_t>((r.size - 8) / 4, 24));
        break;
    }
    s << "\n";
  }
  return s.str();
}

}  // namespace emfcheck
