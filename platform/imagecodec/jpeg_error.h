#pragma once
// The error path of every libjpeg call: the library's error exit jumps back
// to the caller's setjmp, its messages are dropped. A function that calls
// libjpeg under this manager must own nothing with a destructor.

#include <csetjmp>

#include "dynload/libjpeg_entries.h"

namespace imagecodec {

struct JpegErrorTD {
  jpeg_error_mgr manager;
  std::jmp_buf back;
};

// Fills the manager; the caller points its structure's err at the result.
jpeg_error_mgr* UseJpegError(const dynload::LibJpegEntries& jpeg, JpegErrorTD& error);

// Ends the current libjpeg call as a failure (the error exit itself).
[[noreturn]] void FailJpeg(j_common_ptr info);

}  // namespace imagecodec
