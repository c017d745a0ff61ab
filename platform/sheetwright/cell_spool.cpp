/*
 * Packs batches of cells into one scratch file and rebuilds them on request. Append encodes a
 * batch into a reused buffer, writes it out and hands back its offset, byte length and cell count;
 * Read fetches those bytes and decodes that many cells. The stream has no tags or version, so
 * EncodeCell and DecodeCell must walk the fields in the same order and agree on which are left
 * out. Encoding runs unchecked in room sized beforehand, while decoding checks lengths, cell
 * positions and enum values and reports a mismatch as a scratch error.
 */
#include "sheetwright/cell_spool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "sheetwright/save_file.h"

namespace sheetwright {
namespace {

using IXWCpp::XWErr;

// Writes a cell's bytes through a cursor into room reserved once: a byte at
// a time through std::string cost more than the rest of the spooling.
class Writer {
 public:
  // The cursor has no end to check against: the caller provides the room that MostBytes asks for
  // and must not resize the string while the writer is in use.
  explicit Writer(char* at) : at_(at) {}
  char* At() const { return at_; }

  void Byte(std::uint8_t value) { *at_++ = static_cast<char>(value); }
  // Seven bits per byte, lowest group first, with the top bit set while more follow. 300 becomes
  // 0xAC 0x02: the low seven bits 0x2C with 0x80 added, then 300 >> 7 = 2. Zero still takes one
  // byte.
  void Varint(std::uint64_t value) {
    while (value >= 0x80) {
      Byte(static_cast<std::uint8_t>((value & 0x7F) | 0x80));
      value >>= 7;
    }
    Byte(static_cast<std::uint8_t>(value));
  }
  template <typename T>
  void Fixed(T value) {
    // Copied rather than assigned through a cast, because the cursor is at no particular
    // alignment. The bytes keep the machine's own order, so they suit a reader on the same
    // machine.
    std::memcpy(at_, &value, sizeof(T));
    at_ += sizeof(T);
  }
  void Text(const std::string& text) {
    Varint(text.size());
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
  }
  void Font(const FontModel& font) {
    Text(font.name);
    Fixed(font.size);
    Fixed(font.rgb);
    Byte(static_cast<std::uint8_t>((font.bold ? 1 : 0) | (font.italic ? 2 : 0)));
  }
  // The colour is left out for None, so a side without a border costs one byte. Reader::Border
  // skips it under the same condition.
  void Border(const BorderModel& border) {
    Byte(static_cast<std::uint8_t>(border.style));
    if (border.style != BorderStyle::None) Fixed(border.rgb);
  }

 private:
  char* at_;
};

// Nine groups of seven bits hold 63 bits, so a full 64-bit value needs a tenth byte.
constexpr std::size_t kVarintBytes = 10;
constexpr std::size_t kFontBytes = kVarintBytes + sizeof(double) + sizeof(std::uint32_t) + 1;  // and the name
constexpr std::size_t kBorderBytes = 1 + sizeof(std::uint32_t);

// The most bytes EncodeCell writes for the cell.
std::size_t MostBytes(const CellModel& cell) {
  // Term by term: varints for the four positions and the run count, four single bytes (value kind,
  // flags, two alignments), the number, the number format with its length, the cell's font, the
  // fill colour, then the sides and the diagonal. A field added to EncodeCell must be added here
  // as well, or the writer runs past its room.
  std::size_t most = 5 * kVarintBytes + 4 + sizeof(double) + kVarintBytes + cell.numberFormat.size() + kFontBytes +
                     cell.font.name.size() + sizeof(std::uint32_t) + 5 * kBorderBytes;
  for (const TextRun& run : cell.runs) most += kVarintBytes + run.text.size() + kFontBytes + run.font.name.size();
  return most;
}

// Reads what the spool wrote; every length is checked against the batch.
class Reader {
 public:
  // The cursor is held by reference, so the caller's pointer moves with each read and stays where
  // reading stopped on a failure.
  Reader(const unsigned char*& at, const unsigned char* end) : at_(at), end_(end) {}

  bool Varint(std::uint64_t& value) {
    value = 0;
    // Shifts run from 0 to 63, which allows ten bytes; a tenth byte that still announces another
    // one fails.
    for (int shift = 0; shift < 64; shift += 7) {
      if (at_ == end_) return false;
      const unsigned char byte = *at_++;
      value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) return true;
    }
    return false;
  }
  bool Row(std::int64_t& value) {
    std::uint64_t raw = 0;
    // A negative number cast to unsigned by EncodeCell comes back as 2^63 or more and is refused
    // here, so the value handed out is not negative.
    if (!Varint(raw) || raw >= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    value = static_cast<std::int64_t>(raw);
    return true;
  }
  template <typename Fixed>
  bool Get(Fixed& value) {
    // Compares the bytes left with the size needed instead of moving the pointer first, which
    // could form an address beyond the batch.
    if (static_cast<std::size_t>(end_ - at_) < sizeof(Fixed)) return false;
    std::memcpy(&value, at_, sizeof(Fixed));
    at_ += sizeof(Fixed);
    return true;
  }
  bool Byte(std::uint8_t& value) { return Get(value); }
  bool Text(std::string& text) {
    std::uint64_t size = 0;
    // The size is held against the bytes left before the string is assigned, so a damaged length
    // cannot ask for more memory than the batch itself.
    if (!Varint(size) || size > static_cast<std::uint64_t>(end_ - at_)) return false;
    text.assign(reinterpret_cast<const char*>(at_), static_cast<std::size_t>(size));
    at_ += size;
    return true;
  }
  bool Font(FontModel& font) {
    std::uint8_t flags = 0;
    if (!Text(font.name) || !Get(font.size) || !Get(font.rgb) || !Byte(flags)) return false;
    font.bold = (flags & 1) != 0;
    font.italic = (flags & 2) != 0;
    return true;
  }
  bool Border(BorderModel& border) {
    std::uint8_t style = 0;
    if (!Byte(style) || style > static_cast<std::uint8_t>(BorderStyle::Thick)) return false;
    border.style = static_cast<BorderStyle>(style);
    // The model may be reused from an earlier read, and None carries no colour in the stream, so
    // the old one is cleared.
    border.rgb = 0;
    return border.style == BorderStyle::None || Get(border.rgb);
  }

 private:
  const unsigned char*& at_;
  const unsigned char* end_;
};

// One write may take just part of the data, so the loop goes on from where it stopped. An
// interrupted call is repeated; a result of 0 counts as failure, as it would otherwise loop for
// ever.
[[nodiscard]] bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

void EncodeCell(const CellModel& cell, std::string& out) {
  const std::size_t start = out.size();
  // Grown to the upper bound first and cut back to the bytes written at the end. The writer's
  // pointer is taken after this, since growing may move the string.
  out.resize(start + MostBytes(cell));
  Writer put(out.data() + start);
  put.Varint(static_cast<std::uint64_t>(cell.firstRow));
  // Extents are stored as differences because these are mostly tiny: a cell in row 5000 alone
  // takes two bytes for the row and one for the extent 0. The last row must not lie before the
  // first, or decoding refuses the cell.
  put.Varint(static_cast<std::uint64_t>(cell.lastRow - cell.firstRow));
  put.Varint(static_cast<std::uint64_t>(cell.firstColumn));
  put.Varint(static_cast<std::uint64_t>(cell.lastColumn - cell.firstColumn));
  put.Byte(static_cast<std::uint8_t>(cell.value));
  put.Byte(static_cast<std::uint8_t>((cell.filled ? 1 : 0) | (cell.diagonalDown ? 2 : 0) | (cell.diagonalUp ? 4 : 0)));
  put.Byte(static_cast<std::uint8_t>(cell.horizontalAlign));
  put.Byte(static_cast<std::uint8_t>(cell.verticalAlign));
  if (cell.value == CellValue::Number) put.Fixed(cell.number);
  put.Varint(cell.runs.size());
  for (const TextRun& run : cell.runs) {
    put.Text(run.text);
    put.Font(run.font);
  }
  put.Text(cell.numberFormat);
  put.Font(cell.font);
  if (cell.filled) put.Fixed(cell.fillRgb);
  for (const BorderModel& side : cell.sides) put.Border(side);
  put.Border(cell.diagonal);
  out.resize(static_cast<std::size_t>(put.At() - out.data()));
}

// On false the cell may be partly filled and the cursor somewhere inside it, so neither is fit for
// further use.
bool DecodeCell(const unsigned char*& at, const unsigned char* end, CellModel& cell) {
  Reader in(at, end);
  std::int64_t rows = 0, columns = 0;
  std::uint8_t value = 0, flags = 0, horizontal = 0, vertical = 0;
  if (!in.Row(cell.firstRow) || !in.Row(rows) || !in.Row(cell.firstColumn) || !in.Row(columns)) return false;
  // Each extent is compared with the room left after the first index, so no sum can overflow. With
  // firstRow at kMaxRows - 1, an extent of 0 is the one value that passes, and lastRow stays below
  // kMaxRows.
  if (cell.firstRow >= kMaxRows || rows >= kMaxRows - cell.firstRow || cell.firstColumn >= kMaxColumns ||
      columns >= kMaxColumns - cell.firstColumn) {
    return false;
  }
  cell.lastRow = cell.firstRow + rows;
  cell.lastColumn = cell.firstColumn + columns;
  if (!in.Byte(value) || value > static_cast<std::uint8_t>(CellValue::Number)) return false;
  if (!in.Byte(flags) || !in.Byte(horizontal) || !in.Byte(vertical)) return false;
  cell.value = static_cast<CellValue>(value);
  cell.filled = (flags & 1) != 0;
  cell.diagonalDown = (flags & 2) != 0;
  cell.diagonalUp = (flags & 4) != 0;
  cell.horizontalAlign = horizontal;
  cell.verticalAlign = vertical;
  // Cleared for cells that carry no number, as the model may hold one from an earlier read.
  cell.number = 0.0;
  if (cell.value == CellValue::Number && !in.Get(cell.number)) return false;
  std::uint64_t runs = 0;
  // Each run takes several bytes, so a count above the bytes left must be wrong; checking it here
  // keeps the resize below in bounds. The reader moves this same cursor, so the difference is
  // current.
  if (!in.Varint(runs) || runs > static_cast<std::uint64_t>(end - at)) return false;
  cell.runs.resize(static_cast<std::size_t>(runs));
  for (TextRun& run : cell.runs) {
    if (!in.Text(run.text) || !in.Font(run.font)) return false;
  }
  if (!in.Text(cell.numberFormat) || !in.Font(cell.font)) return false;
  cell.fillRgb = 0;
  if (cell.filled && !in.Get(cell.fillRgb)) return false;
  for (BorderModel& side : cell.sides) {
    if (!in.Border(side)) return false;
  }
  return in.Border(cell.diagonal);
}

CellSpool::~CellSpool() {
  if (fd_ >= 0) ::close(fd_);
}

// Opens on first use and does nothing when already open. OpenNamelessScratch is tried first; a
// named file in a scratch folder is the fallback.
XWErr CellSpool::Open() {
  if (fd_ >= 0) return IXWCpp::XW_OK;
  fd_ = OpenNamelessScratch();
  if (fd_ >= 0) return IXWCpp::XW_OK;
  ScratchFolder folder;
  if (!folder.Create()) return IXWCpp::XW_SCRATCH;
  const std::string path = folder.File("cells");
  // O_EXCL refuses a file that exists already, O_NOFOLLOW a symbolic link, and O_CLOEXEC keeps the
  // descriptor from programs started later.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return IXWCpp::XW_SCRATCH;
  // Nameless from here on; the folder goes with the ScratchFolder.
  ::unlink(path.c_str());
  fd_ = fd;
  return IXWCpp::XW_OK;
}

XWErr CellSpool::Append(const std::vector<CellModel>& cells, CellBatch& out) {
  // Filled in before anything can fail; an empty batch is complete with this and needs no file,
  // and Read answers it without one too.
  out = CellBatch{size_, 0, cells.size()};
  if (cells.empty()) return IXWCpp::XW_OK;
  if (XWErr err = Open(); err != IXWCpp::XW_OK) return err;
  buffer_.clear();
  for (const CellModel& cell : cells) EncodeCell(cell, buffer_);
  if (!WriteAll(fd_, buffer_.data(), buffer_.size())) return IXWCpp::XW_SCRATCH;
  out.bytes = buffer_.size();
  size_ += buffer_.size();
  // A page's worth at most is kept between batches.
  if (buffer_.capacity() > (std::size_t{4} << 20)) std::string().swap(buffer_);
  return IXWCpp::XW_OK;
}

XWErr CellSpool::Read(const CellBatch& batch, std::vector<CellModel>& cells) const {
  cells.resize(batch.count);
  if (batch.count == 0) return IXWCpp::XW_OK;
  // Written as a subtraction after the offset check, since offset + bytes could wrap around and
  // pass.
  if (fd_ < 0 || batch.offset > size_ || batch.bytes > size_ - batch.offset) return IXWCpp::XW_SCRATCH;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(batch.bytes));
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A positioned read leaves the file position alone, so reading a batch between two Appends
    // does not disturb where the next one writes.
    const ssize_t got = ::pread(fd_, bytes.data() + done, bytes.size() - done,
                                static_cast<off_t>(batch.offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return IXWCpp::XW_SCRATCH;
    done += static_cast<std::size_t>(got);
  }
  const unsigned char* at = bytes.data();
  const unsigned char* end = at + bytes.size();
  for (CellModel& cell : cells) {
    if (!DecodeCell(at, end, cell)) return IXWCpp::XW_SCRATCH;
  }
  // Bytes left over mean that the batch's count and length do not belong together, which is as
  // much an error as running short.
  return at == end ? IXWCpp::XW_OK : IXWCpp::XW_SCRATCH;
}

}  // namespace sheetwright
