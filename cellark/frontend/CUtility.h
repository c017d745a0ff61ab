#pragma once
// Shared helpers of the converter.


// The converter's one exception: a result code with where it was raised.
class CErrException {
 public:
  CErrException(int code, const char* unit, int line) : code_(code), unit_(unit), line_(line) {}
  int Code() const { return code_; }
  const char* Unit() const { return unit_; }
  int Line() const { return line_; }

 private:
  int code_;
  const char* unit_;
  int line_;
};

// Throws CErrException with the calling unit's file name and line.
[[noreturn]] void ThrowErr(int code, const char* unit, int line);
#define GRDX_THROW(code) ThrowErr((code), __FILE__, __LINE__)
