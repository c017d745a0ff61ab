#pragma once
// A compressed object as the readers read it: its bytes where its decoded
// object stream holds them, then CR LF "endobj" and a space, so that
// "endobj" ends it as in a file. Nothing is copied; the stream keeps the
// decoded object stream alive while it is read.

#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>

class CDecodedObjectStream;

class CObjectBodyBuf : public std::streambuf {
 public:
  CObjectBodyBuf(const uint8_t* body, int32_t size);
  CObjectBodyBuf(const CObjectBodyBuf&) = delete;
  CObjectBodyBuf& operator=(const CObjectBodyBuf&) = delete;

 protected:
  int_type underflow() override;
  int_type pbackfail(int_type c) override;
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
  std::streamsize showmanyc() override;

 private:
  // Puts the get area on the part holding position (0 <= position <= total).
  void SetPosition(int64_t position);
  [[nodiscard]] int64_t Position() const;

  char* body_;
  int64_t size_;
  char trailer_[9];
};

class CObjectBodyStream : public std::istream {
 public:
  CObjectBodyStream(std::shared_ptr<const CDecodedObjectStream> holder, const uint8_t* body, int32_t size);

 private:
  std::shared_ptr<const CDecodedObjectStream> holder_;
  CObjectBodyBuf buf_;
};
