#include "document/export_guard.h"
#include "document/header_comment.h"

#include <cstring>
#include <ostream>
#include <string>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "bytes/status.h"
#include "object/stream_position_guard.h"
#include "object/tokenizer.h"

namespace {

// Reads the comment from offset 8, handing every byte of it to sink.
// kOk at the first object, kRead when the input ends first.
template <typename Sink>
Status WalkHeaderComment(std::istream* in, Sink sink) {
  SeekStream(in, kHeaderCommentStart, 0);
  char c = 0;
  do {
    if (!Ok(ReadStreamChar(in, &c))) return Status::kRead;
  } while (c != '%');
  for (;;) {
    sink(c);
    if (c == '\r' || c == '\n') {
      // Line ends and spaces after them belong to the comment; the next
      // byte decides whether the comment goes on.
      do {
        if (!Ok(ReadStreamChar(in, &c))) return Status::kRead;
        if (c == '\r' || c == '\n' || c == ' ') sink(c);
      } while (c == '\r' || c == '\n' || c == ' ');
      if (c >= '1' && c <= '9') return Status::kOk;
      continue;
    }
    if (!Ok(ReadStreamChar(in, &c))) return Status::kRead;
  }
}

}  // namespace

int Pdf_CheckHeaderComment(DocContextTD* handle, int* length) try {
  if (length != nullptr) *length = 0;
  if (handle == nullptr || length == nullptr) return PDF_ERR_HANDLE;
  std::istream* in = handle->reading.input;
  if (in == nullptr) return PDF_ERR_READ;
  StreamPositionGuard back(handle);
  int count = 0;
  const Status r = WalkHeaderComment(in, [&count](char) {
    if (count < INT32_MAX) ++count;
  });
  *length = count;
  if (!Ok(r)) back.Dismiss();  // the position stays where the reading stopped
  return ToPdfResult(r);
} catch (...) {
  return CaughtExportResult();
}

int Pdf_GetHeaderComment(DocContextTD* handle, uint8_t* buffer, int length) try {
  if (handle == nullptr || buffer == nullptr || length <= 0) return PDF_ERR_HANDLE;
  std::istream* in = handle->reading.input;
  if (in == nullptr) return PDF_ERR_READ;
  StreamPositionGuard back(handle);
  std::memset(buffer, 0, static_cast<size_t>(length));
  SeekStream(in, kHeaderCommentStart, 0);
  char c = 0;
  do {
    if (!Ok(ReadStreamChar(in, &c))) {
      back.Dismiss();  // the position stays where the reading stopped
      return PDF_ERR_READ;
    }
  } while (c != '%');
  UnreadStreamChar(in);
  in->read(reinterpret_cast<char*>(buffer), length);  // a short read is not reported
  return PDF_OK;
} catch (...) {
  return CaughtExportResult();
}

int Pdf_GetHeaderCommentStream(DocContextTD* handle, std::ostream* out) try {
  if (handle == nullptr || out == nullptr) return PDF_ERR_HANDLE;
  std::istream* in = handle->reading.input;
  if (in == nullptr) return PDF_ERR_READ;
  StreamPositionGuard back(handle);
  std::string comment;
  const Status r = WalkHeaderComment(in, [&comment](char c) { comment.push_back(c); });
  if (!Ok(r)) {
    back.Dismiss();  // the position stays where the reading stopped
    return ToPdfResult(r);
  }
  back.Restore();
  if (comment.empty()) return PDF_ERR_HANDLE;
  out->write(comment.data(), static_cast<std::streamsize>(comment.size()));
  return PDF_OK;
} catch (...) {
  return CaughtExportResult();
}
