/*
 * Serves two separate blocks, a borrowed body and a nine-byte trailer held in the buffer object,
 * as one seekable sequence. The get area covers one block at a time, and its start is the only
 * record of which one that is. Reading past the body makes underflow switch to the trailer, while
 * seeks go through seekpos, which checks the range before SetPosition moves the area.
 */
#include "object/object_body_stream.h"

#include <cstring>

namespace {

using Traits = std::char_traits<char>;

constexpr char kTrailer[] = "\r\nendobj ";
constexpr int64_t kTrailerLength = 9;

}  // namespace

CObjectBodyBuf::CObjectBodyBuf(const uint8_t* body, int32_t size)
    // The get area never writes: the data stay the object stream's.
    : body_(const_cast<char*>(reinterpret_cast<const char*>(body))), size_(size > 0 && body != nullptr ? size : 0) {
  std::memcpy(trailer_, kTrailer, kTrailerLength);
  SetPosition(0);
}

void CObjectBodyBuf::SetPosition(int64_t position) {
  // The body's end already belongs to the trailer: with a body of 20 bytes, position 20 is trailer
  // byte 0 and 29 is the end. An empty body therefore starts on the trailer.
  if (position < size_) {
    setg(body_, body_ + position, body_ + size_);
  } else {
    setg(trailer_, trailer_ + (position - size_), trailer_ + kTrailerLength);
  }
}

int64_t CObjectBodyBuf::Position() const {
  if (eback() == trailer_) return size_ + (gptr() - trailer_);
  return gptr() - eback();
}

CObjectBodyBuf::int_type CObjectBodyBuf::underflow() {
  if (gptr() < egptr()) return Traits::to_int_type(*gptr());
  if (eback() != trailer_) {
    SetPosition(size_);
    return Traits::to_int_type(*gptr());
  }
  return Traits::eof();
}

CObjectBodyBuf::int_type CObjectBodyBuf::pbackfail(int_type c) {
  // Only a step back from the trailer's first byte into the body lands here
  // (a step within one part needs no call); nothing is written.
  if (eback() != trailer_ || gptr() != trailer_ || size_ == 0) return Traits::eof();
  SetPosition(size_ - 1);
  // sungetc passes eof, which would read as failure if returned, so the byte stepped back to is
  // answered instead.
  return Traits::eq_int_type(c, Traits::eof()) ? Traits::to_int_type(*gptr()) : c;
}

CObjectBodyBuf::pos_type CObjectBodyBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                 std::ios_base::openmode which) {
  int64_t base = 0;
  if (dir == std::ios_base::cur) base = Position();
  else if (dir == std::ios_base::end) base = size_ + kTrailerLength;
  else if (dir != std::ios_base::beg) return pos_type(off_type(-1));
  int64_t target = 0;
  if (__builtin_add_overflow(base, static_cast<int64_t>(off), &target)) return pos_type(off_type(-1));
  return seekpos(pos_type(off_type(target)), which);
}

CObjectBodyBuf::pos_type CObjectBodyBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
  const int64_t target = static_cast<off_type>(pos);
  if ((which & std::ios_base::in) == 0 || target < 0 || target > size_ + kTrailerLength) return pos_type(off_type(-1));
  SetPosition(target);
  return pos;
}

std::streamsize CObjectBodyBuf::showmanyc() {
  const int64_t left = size_ + kTrailerLength - Position();
  return left > 0 ? left : -1;
}

CObjectBodyStream::CObjectBodyStream(std::shared_ptr<const CDecodedObjectStream> holder, const uint8_t* body,
                                     int32_t size)
    : std::istream(nullptr), holder_(std::move(holder)), buf_(body, size) {
  // The istream base is built before buf_, so it starts with a null buffer; attaching buf_ here
  // also clears the badbit that null set.
  rdbuf(&buf_);
}
