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

void PutVarint(std::uint64_t value, std::string& out) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

template <typename Fixed>
void PutFixed(Fixed value, std::string& out) {
  char bytes[sizeof(Fixed)];
  std::memcpy(bytes, &value, sizeof(Fixed));
  out.append(bytes, sizeof(Fixed));
}

void PutText(const std::string& text, std::string& out) {
  PutVarint(text.size(), out);
  out.append(text);
}

void PutFont(const FontModel& font, std::string& out) {
  PutText(font.name, out);
  PutFixed(font.size, out);
  PutFixed(font.rgb, out);
  out.push_back(static_cast<char>((font.bold ? 1 : 0) | (font.italic ? 2 : 0)));
}

void PutBorder(const BorderModel& border, std::string& out) {
  out.push_back(static_cast<char>(border.style));
  if (border.style != BorderStyle::None) PutFixed(border.rgb, out);
}

// Reads what the spool wrote; every length is checked against the batch.
class Reader {
 public:
  Reader(const unsigned char*& at, const unsigned char* end) : at_(at), end_(end) {}

  bool Varint(std::uint64_t& value) {
    value = 0;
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
    if (!Varint(raw) || raw >= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    value = static_cast<std::int64_t>(raw);
    return true;
  }
  template <typename Fixed>
  bool Get(Fixed& value) {
    if (static_cast<std::size_t>(end_ - at_) < sizeof(Fixed)) return false;
    std::memcpy(&value, at_, sizeof(Fixed));
    at_ += sizeof(Fixed);
    return true;
  }
  bool Byte(std::uint8_t& value) { return Get(value); }
  bool Text(std::string& text) {
    std::uint64_t size = 0;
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
    border.rgb = 0;
    return border.style == BorderStyle::None || Get(border.rgb);
  }

 private:
  const unsigned char*& at_;
  const unsigned char* end_;
};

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
  PutVarint(static_cast<std::uint64_t>(cell.firstRow), out);
  PutVarint(static_cast<std::uint64_t>(cell.lastRow - cell.firstRow), out);
  PutVarint(static_cast<std::uint64_t>(cell.firstColumn), out);
  PutVarint(static_cast<std::uint64_t>(cell.lastColumn - cell.firstColumn), out);
  out.push_back(static_cast<char>(cell.value));
  out.push_back(static_cast<char>((cell.filled ? 1 : 0) | (cell.diagonalDown ? 2 : 0) | (cell.diagonalUp ? 4 : 0)));
  out.push_back(static_cast<char>(cell.horizontalAlign));
  out.push_back(static_cast<char>(cell.verticalAlign));
  if (cell.value == CellValue::Number) PutFixed(cell.number, out);
  PutVarint(cell.runs.size(), out);
  for (const TextRun& run : cell.runs) {
    PutText(run.text, out);
    PutFont(run.font, out);
  }
  PutText(cell.numberFormat, out);
  PutFont(cell.font, out);
  if (cell.filled) PutFixed(cell.fillRgb, out);
  for (const BorderModel& side : cell.sides) PutBorder(side, out);
  PutBorder(cell.diagonal, out);
}

bool DecodeCell(const unsigned char*& at, const unsigned char* end, CellModel& cell) {
  Reader in(at, end);
  std::int64_t rows = 0, columns = 0;
  std::uint8_t value = 0, flags = 0, horizontal = 0, vertical = 0;
  if (!in.Row(cell.firstRow) || !in.Row(rows) || !in.Row(cell.firstColumn) || !in.Row(columns)) return false;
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
  cell.number = 0.0;
  if (cell.value == CellValue::Number && !in.Get(cell.number)) return false;
  std::uint64_t runs = 0;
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

XWErr CellSpool::Open() {
  if (fd_ >= 0) return IXWCpp::XW_OK;
  fd_ = OpenNamelessScratch();
  if (fd_ >= 0) return IXWCpp::XW_OK;
  ScratchFolder folder;
  if (!folder.Create()) return IXWCpp::XW_SCRATCH;
  const std::string path = folder.File("cells");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return IXWCpp::XW_SCRATCH;
  // Nameless from here on; the folder goes with the ScratchFolder.
  ::unlink(path.c_str());
  fd_ = fd;
  return IXWCpp::XW_OK;
}

XWErr CellSpool::Append(const std::vector<CellModel>& cells, CellBatch& out) {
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
  if (fd_ < 0 || batch.offset > size_ || batch.bytes > size_ - batch.offset) return IXWCpp::XW_SCRATCH;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(batch.bytes));
  std::size_t done = 0;
  while (done < bytes.size()) {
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
  return at == end ? IXWCpp::XW_OK : IXWCpp::XW_SCRATCH;
}

}  // namespace sheetwright
