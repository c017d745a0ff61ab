#pragma once
// Failure codes of the JBIG2 decoder. Inside the decoder they travel as a
// thrown Jbig2Error, so a reader deep in a region needs no result plumbing;
// the segment loop catches them and the front answers one int.

namespace jbig2 {

enum JBIG2_RESULT : int {
  JBIG2_OK = 0,
  JBIG2_ERR_REFERENCE_COUNT = 2,  // a halftone or refinement region refers to more than one segment
  JBIG2_ERR_REFERENCE_TYPE = 3,   // it refers to a segment of a type it cannot use
  JBIG2_ERR_MEMORY = 5,           // an allocation failed or passed the output limit
  JBIG2_ERR_DATA = 6,             // bad or truncated data, a missing reference, no page
};

struct Jbig2Error {
  JBIG2_RESULT code;
};

[[noreturn]] inline void Fail(JBIG2_RESULT code) { throw Jbig2Error{code}; }

}  // namespace jbig2
