#pragma once
// The converter's one exception type. Exported methods catch it and answer its
// code; the page queries let it reach the host, so its type information is
// exported with the class.

#include <string>

#include <cellark/export.h>

namespace TABULON_NAMESPACE {

class CELLARK_API CErrException {
 public:
  // code: a GRDXErr value; unit: the source unit that raised it.
  CErrException(int code, std::string unit, int line);
  CErrException(const CErrException& other);
  CErrException& operator=(const CErrException& other);
  ~CErrException();

  int Code() const { return code_; }
  const std::string& Unit() const { return unit_; }
  int Line() const { return line_; }

 private:
  int code_;
  std::string unit_;
  int line_;
};

}  // namespace TABULON_NAMESPACE
