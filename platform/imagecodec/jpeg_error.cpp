/*
 * Routes libjpeg's fatal errors to the setjmp of the calling function and silences its messages.
 */
#include "imagecodec/jpeg_error.h"

namespace imagecodec {
namespace {

void DropWarning(j_common_ptr, int) {}
void DropMessage(j_common_ptr) {}

}  // namespace

// The cast from err to JpegErrorTD holds only while manager is the structure's first member.
void FailJpeg(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrorTD*>(info->err)->back, 1); }

jpeg_error_mgr* UseJpegError(const dynload::LibJpegEntries& jpeg, JpegErrorTD& error) {
  // This fills every handler, so the overrides must follow it.
  jpeg.jpeg_std_error(&error.manager);
  error.manager.error_exit = FailJpeg;
  error.manager.emit_message = DropWarning;
  error.manager.output_message = DropMessage;
  return &error.manager;
}

}  // namespace imagecodec
