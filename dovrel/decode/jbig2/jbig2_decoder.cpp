/*
 * Decodes the first page of a JBIG2 stream into a block of its bitmap bytes, or finds the size of
 * that page without decoding it. Both entry points step over an optional file header; one then
 * hands the rest to CJbig2Document, the other walks the segment headers up to the first page
 * information segment. They return 0 on success and 1 on failure, with JBIG2 errors caught here.
 */
#include "decode/jbig2/jbig2_decoder.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "decode/codec_buffer.h"
#include "decode/jbig2/document.h"
#include "decode/jbig2/segment_header.h"
#include "imagecodec/image_size.h"

namespace {

// Counts decodes started, including those that fail after the header check.
std::atomic<int64_t> jbig2Decodes{0};

constexpr unsigned char kFileId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};

// Bytes of a file header to skip (0 without one), or -1 for a file whose
// organisation is not the sequential one.
int64_t FileHeaderLength(const unsigned char* bytes, int64_t length) {
  // Data without the file ID is taken as bare segments.
  if (length < 9 || std::memcmp(bytes, kFileId, sizeof(kFileId)) != 0) return 0;
  const unsigned char flags = bytes[8];
  if ((flags & 1) == 0) return -1;              // random-access organisation
  // 8 ID bytes and the flags make 9; the page count adds 4.
  return (flags & 2) != 0 ? 9 : 13;             // bit 1 clear: a page count follows
}

}  // namespace

int DecodeJbig2(const unsigned char* bytes, int64_t length, unsigned char** block, int64_t* blockLength) {
  *block = nullptr;
  *blockLength = 0;
  if (bytes == nullptr || length <= 0) return 1;
  const int64_t skip = FileHeaderLength(bytes, length);
  if (skip < 0 || skip > length) return 1;
  jbig2Decodes.fetch_add(1, std::memory_order_relaxed);
  try {
    jbig2::CJbig2Document document;
    if (document.ReadStream(bytes + skip, length - skip) != jbig2::JBIG2_OK) return 1;
    if (document.Pages().empty()) return 1;
    const auto& pixels = document.Pages().front()->bitmap.Bytes();
    // malloc(0) may return null, which would look like a failure. The caller owns the block and
    // releases it with free.
    auto* out = static_cast<unsigned char*>(std::malloc(pixels.empty() ? 1 : pixels.size()));
    if (out == nullptr) return 1;
    if (!pixels.empty()) std::memcpy(out, pixels.data(), pixels.size());
    *block = out;
    *blockLength = static_cast<int64_t>(pixels.size());
    return 0;
  } catch (const std::bad_alloc&) {
    return 1;
  } catch (const jbig2::Jbig2Error&) {
    return 1;
  }
}

int64_t DecodedJbig2Count() { return jbig2Decodes.load(std::memory_order_relaxed); }

int ReadJbig2PageBytes(const unsigned char* bytes, int64_t length, int64_t* pageBytes) {
  *pageBytes = 0;
  if (bytes == nullptr || length <= 0) return 1;
  const int64_t skip = FileHeaderLength(bytes, length);
  if (skip < 0 || skip > length) return 1;
  try {
    jbig2::CJbig2DataView view(bytes + skip, length - skip);
    for (;;) {
      jbig2::CJbig2SegmentHeader header;
      // No segment header is shorter than 11 bytes.
      if (view.Remaining() < 11 || !jbig2::ReadSegmentHeader(view, header)) return 1;
      if (header.dataLength == jbig2::kUnknownDataLength || header.dataLength > view.Remaining()) return 1;
      if (header.type == 48) {
        const uint32_t width = view.ReadUInt32();
        const uint32_t height = view.ReadUInt32();
        imagecodec::ImageSizeTD size;
        // This height means unknown, so no size can be given.
        if (height == 0xFFFFFFFFu ||
            !imagecodec::CheckedImageSize(width, height, 1, 1, GetCodecOutputLimit(), &size))
          return 1;
        *pageBytes = size.bytes;
        return 0;
      }
      view.Skip(header.dataLength);
    }
  } catch (const jbig2::Jbig2Error&) {
    return 1;
  }
}
