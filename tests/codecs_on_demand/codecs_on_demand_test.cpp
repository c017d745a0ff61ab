// Every codec call over an outside library, and the workbook save, run twice
// by CTest: once with the libraries there, when each call does its work, and
// once with stand-ins by the libraries' names that hold none of their
// entries, when each call fails as it does for damaged data (and none
// crashes).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bytes/byte_buffer.h"
#include "bytes/memory_stream.h"
#include "decode/codec_dispatch.h"
#include "decode/jpeg_glue.h"
#include "decode/jpx_glue.h"
#include "dynload/lcms2_entries.h"
#include "dynload/libjpeg_entries.h"
#include "dynload/libpng_entries.h"
#include "dynload/openjpeg_entries.h"
#include "graphics/image_files.h"
#include "imagent/jpeg_codec.h"
#include "imagent/png_codec.h"
#include "lcms/icc_engine.h"
#include "pictorin/raster_decode.h"
#include "sheetwright/xw_interface.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Gives the expected side of both tests, so the variable has to agree with the libraries the
// process really finds. Just the first character counts: "1" and "10" both answer true, while an
// unset variable, an empty value or "0" answers false.
bool LibrariesReplaced() {
  const char* value = std::getenv("TABULON_CODECS_REPLACED");
  return value != nullptr && value[0] == '1';
}

// An 8 x 8 grey gradient, as JPEG and as a JPEG 2000 code stream.
const Bytes kGreyJpeg = {
    0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x10, 0x0B, 0x0C, 0x0E, 0x0C, 0x0A, 0x10, 0x0E, 0x0D, 0x0E, 0x12,
    0x11, 0x10, 0x13, 0x18, 0x28, 0x1A, 0x18, 0x16, 0x16, 0x18, 0x31, 0x23, 0x25, 0x1D, 0x28, 0x3A, 0x33, 0x3D,
    0x3C, 0x39, 0x33, 0x38, 0x37, 0x40, 0x48, 0x5C, 0x4E, 0x40, 0x44, 0x57, 0x45, 0x37, 0x38, 0x50, 0x6D, 0x51,
    0x57, 0x5F, 0x62, 0x67, 0x68, 0x67, 0x3E, 0x4D, 0x71, 0x79, 0x70, 0x64, 0x78, 0x5C, 0x65, 0x67, 0x63, 0xFF,
    0xC0, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xC4, 0x00, 0x14, 0x00, 0x01,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
    0xFF, 0xC4, 0x00, 0x18, 0x10, 0x00, 0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x06, 0x63, 0xA1, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00,
    0x3F, 0x00, 0x11, 0x0E, 0xAF, 0x0F, 0xFF, 0xD9};
const Bytes kGreyJ2k = {
    0xFF, 0x4F, 0xFF, 0x51, 0x00, 0x29, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x07, 0x01, 0x01, 0xFF, 0x52, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x01, 0x00,
    0x01, 0x04, 0x04, 0x00, 0x01, 0xFF, 0x5C, 0x00, 0x07, 0x40, 0x40, 0x48, 0x48, 0x50, 0xFF, 0x90, 0x00, 0x0A,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x2E, 0x00, 0x01, 0xFF, 0x93, 0xDF, 0x80, 0x80, 0x12, 0x0F, 0x84, 0x96, 0x44,
    0x8C, 0x74, 0x12, 0xCC, 0x48, 0x8F, 0xA0, 0x5D, 0xF8, 0x2A, 0x3F, 0xC0, 0x7C, 0x21, 0xC3, 0xEA, 0x03, 0x00,
    0x22, 0x1A, 0x0F, 0x03, 0x7F, 0xEB, 0xFF, 0xD9};

// Steps of 4 fill a byte exactly over 64 samples, 0 up to 252. Beyond that the cast wraps: sample
// 64 would be 256 and becomes 0, so the 192 bytes asked for by the three-channel raster hold the
// same ramp three times.
Bytes Gradient(size_t n) {
  Bytes px(n);
  for (size_t i = 0; i < n; ++i) px[i] = static_cast<uint8_t>(i * 4);
  return px;
}

// Owns one memory stream for the length of a helper. The handle is opened by the member's
// initializer, so it exists before either constructor body runs, and the destructor closes it on
// every way out.
struct MemFile {
  void* s = MemFileOpen();
  MemFile() = default;
  explicit MemFile(const Bytes& bytes) {
    MemFileWrite(bytes.data(), 1, static_cast<int32_t>(bytes.size()), s);
    // Writing leaves the position behind the last byte; without going back to the start a decoder
    // would find nothing to read.
    MemFileSeek(s, 0, 0);
  }
  ~MemFile() { MemFileClose(s); }
  // A copy would hold the same handle, and both destructors would then close it.
  MemFile(const MemFile&) = delete;
  MemFile& operator=(const MemFile&) = delete;
};

// Each answers whether the call did its work.
bool GlueDecodesJpeg() {
  MemFile in(kGreyJpeg);
  unsigned char* block = nullptr;
  // The block starts as null so that the free below is harmless when the decoder fails before it
  // allocates anything. On success the caller owns the block. The expected length of 64 is 8 x 8
  // pixels at one byte each.
  int space = 0, length = 0, quality = 0;
  const int rc = DecodeJpeg(in.s, &space, &block, &length, &quality);
  std::free(block);
  return rc == 0 && length == 64;
}

bool GlueEncodesJpeg() {
  MemFile out;
  const Bytes px = Gradient(64);
  // Success is judged by the return code alone; the bytes written to the stream are not looked at.
  return EncodeJpegBasic(px.data(), 8, 8, 1, JPEG_CS_GRAY, 75, out.s, 0) == 0;
}

bool GlueDecodesJpx() {
  MemFile in(kGreyJ2k);
  unsigned char* block = nullptr;
  int length = 0, mode = 0;
  const int rc = DecodeJpeg2000(in.s, static_cast<int>(kGreyJ2k.size()), &block, &length, &mode);
  std::free(block);
  return rc == 0 && length == 64;
}

bool GlueEncodesJpx() {
  const Bytes px = Gradient(64);
  unsigned char* block = nullptr;
  int length = 0;
  // The size of the compressed result is not fixed in advance, so any positive length counts,
  // unlike the exact 64 expected from the decoders.
  const int rc = EncodeJpeg2000(8, 8, 8, 8, CODEC_MODE_GRAY, px.data(), 0, 0, &block, &length, 1, 100, 0, 0);
  std::free(block);
  return rc == 0 && length > 0;
}

bool RasterDecodesJpeg() {
  qvgs::RasterTD raster;
  // The comparison with RASTER_OK comes first, so the width is read only after a decode that
  // reported success.
  return qvgs::DecodeRaster(kGreyJpeg.data(), kGreyJpeg.size(), qvgs::RasterRequestTD(), &raster) ==
             qvgs::RASTER_OK &&
         raster.width == 8;
}

bool WritesMaskPng() {
  const Bytes rows(8 * 4, 0x0F);  // 8 rows of 8 bits, padded to 4 bytes
  PngSizeTD size;
  size.width = 8;
  size.height = 8;
  ByteBufferTD out{};
  const Status rc = WriteMaskPng(rows.data(), static_cast<int64_t>(rows.size()), size, 10, 20, 30, 0, &out);
  // A PNG signature takes 8 bytes, so a longer output shows that something follows it. The answer
  // is worked out before the buffer is freed, because freeing sets the length back to 0.
  const bool written = Ok(rc) && out.length > 8;
  FreeByteBuffer(&out);
  return written;
}

bool MakesIccTransform() {
  const icc::Profile source = icc::Profile::Srgb();
  const icc::Profile target = icc::Profile::Srgb();
  // No pixels are converted: the answer is only whether a transform between the two profiles could
  // be created.
  return icc::Transform::Create(source, target).valid();
}

bool ImagentDecodesJpeg() {
  imagent::Raster raster;
  uint32_t width = 0, height = 0;
  // The steps run in order and stop at the first failure. The layout's width and height are
  // received but not compared; the width checked is that of the decoded raster.
  return imagent::ReadJpegLayout(kGreyJpeg.data(), kGreyJpeg.size(), width, height) &&
         imagent::DecodeJpeg(kGreyJpeg.data(), kGreyJpeg.size(), raster) && raster.width == 8;
}

bool ImagentEncodesJpegAndPng() {
  imagent::Raster raster;
  raster.width = raster.height = 8;
  raster.channels = 3;
  raster.pixels = Gradient(8 * 8 * 3);
  std::vector<uint8_t> jpeg, png;
  // Both encoders run before their results are combined, so a failed JPEG does not skip the PNG.
  // Only the PNG is decoded again, and a failure in any of these steps makes the whole answer
  // false.
  const bool jpegMade = imagent::EncodeJpeg(raster, 75, jpeg);
  const bool pngMade = imagent::EncodePng(raster, png);
  imagent::Raster back;
  return jpegMade && pngMade && imagent::DecodePng(png.data(), png.size(), back) && back.width == 8;
}

TEST(CodecsOnDemand, EachCallWorksWithItsLibraryAndFailsCleanlyWithout) {
  const bool replaced = LibrariesReplaced();
  EXPECT_EQ(dynload::LibJpeg() == nullptr, replaced);
  EXPECT_EQ(dynload::LibPng() == nullptr, replaced);
  EXPECT_EQ(dynload::Lcms2() == nullptr, replaced);
  EXPECT_EQ(dynload::OpenJpeg() == nullptr, replaced);

  const struct {
    const char* call;
    bool (*works)();
  } calls[] = {
      {"DecodeJpeg", GlueDecodesJpeg},          {"EncodeJpegBasic", GlueEncodesJpeg},
      {"DecodeJpeg2000", GlueDecodesJpx},       {"EncodeJpeg2000", GlueEncodesJpx},
      {"DecodeRaster", RasterDecodesJpeg},      {"WriteMaskPng", WritesMaskPng},
      {"Transform::Create", MakesIccTransform}, {"imagent::DecodeJpeg", ImagentDecodesJpeg},
      {"imagent::Encode*", ImagentEncodesJpegAndPng},
  };
  // EXPECT lets the remaining calls run after a mismatch, and the name streamed in tells which one
  // failed.
  for (const auto& c : calls) EXPECT_EQ(c.works(), !replaced) << c.call;
}

// libxlsxwriter (and minizip) are opened in the background when a document
// is begun; without them the save is a writer error and leaves no file.
TEST(CodecsOnDemand, TheWorkbookSaveWorksWithItsLibraryAndFailsCleanlyWithout) {
  const bool replaced = LibrariesReplaced();
  // The process id keeps runs that share the temporary folder from using the same file, and the
  // unlink removes any leftover of that name, which could otherwise pass for a fresh save.
  const std::string path = ::testing::TempDir() + "on-demand-" + std::to_string(::getpid()) + ".xlsx";
  ::unlink(path.c_str());
  IXWCpp::IXWCppInterface writer;
  // Beginning a document must succeed in both runs; a missing library shows up only at the save.
  ASSERT_EQ(writer.createNewDocument(), IXWCpp::XW_OK);
  EXPECT_EQ(writer.saveFinalDocument(path.c_str()), replaced ? IXWCpp::XW_WRITER : IXWCpp::XW_OK);
  std::ifstream saved(path, std::ios::binary);
  char magic[2] = {};
  saved.read(magic, 2);
  // A workbook is a ZIP archive, which starts with "PK". When the file cannot be opened, the read
  // delivers nothing, gcount is 0 and the string is empty.
  EXPECT_EQ(std::string(magic, static_cast<size_t>(saved.gcount())), replaced ? "" : "PK");
  ::unlink(path.c_str());
}

}  // namespace
