#include "object/headerless_file.h"

#include <cctype>
#include <istream>
#include <string>

#include "object/tokenizer.h"

namespace {

// Bytes a file without a header is looked at: its start for an object,
// its end for "startxref".
constexpr int64_t kHeaderlessWindow = 1024;

bool IsWhiteByte(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool IsDigitByte(char c) { return c >= '0' && c <= '9'; }

// Whether "N G obj" stands somewhere in the bytes.
bool HoldsObjectHeader(const std::string& bytes) {
  for (size_t at = bytes.find("obj"); at != std::string::npos; at = bytes.find("obj", at + 1)) {
    if (at + 3 < bytes.size() && (IsDigitByte(bytes[at + 3]) || std::isalpha(static_cast<unsigned char>(bytes[at + 3])))) {
      continue;
    }
    size_t k = at;
    bool matched = true;
    for (int number = 0; number < 2 && matched; ++number) {
      const size_t white = k;
      while (k > 0 && IsWhiteByte(bytes[k - 1])) --k;
      const size_t digits = k;
      while (k > 0 && IsDigitByte(bytes[k - 1])) --k;
      matched = white > digits && digits > k;
    }
    if (matched) return true;
  }
  return false;
}

// The bytes [from, from + count) of the stream, fewer at its end.
std::string ReadWindow(std::istream* stream, int64_t from, int64_t count) {
  std::string bytes(static_cast<size_t>(count), '\0');
  SeekStream(stream, from, 0);
  stream->read(bytes.data(), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<size_t>(stream->gcount()));
  stream->clear();
  return bytes;
}

}  // namespace

bool ReadsAsHeaderlessPdf(std::istream* stream, int64_t start) {
  if (stream == nullptr || start < 0) return false;
  bool ends = false;
  if (HoldsObjectHeader(ReadWindow(stream, start, kHeaderlessWindow))) {
    SeekStream(stream, 0, 2);
    const int64_t end = TellStream(stream);
    if (end > start) {
      const int64_t tail = end - start > kHeaderlessWindow ? end - kHeaderlessWindow : start;
      ends = ReadWindow(stream, tail, end - tail).find("startxref") != std::string::npos;
    }
  }
  // The reader goes on from where the scan began, whatever the answer.
  SeekStream(stream, start, 0);
  return ends;
}
