/*
 * Drives the JPEG and PNG codecs with pictures and files held in vectors, so no disk is involved.
 * GreyJpeg encodes a small grey picture that the decoder test reads back, as one block and again
 * through Reader, at three depths and under tightened limits. Sink stands at the other end: it
 * gathers the PNG bytes it is handed and can turn down a write past a set size. Both helpers get
 * their state back from the void context pointer, so the object behind it must outlive the codec
 * call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dynload/libjpeg_entries.h"

#include "imagecodec/jpeg_decoder.h"
#include "imagecodec/jpeg_encoder.h"
#include "imagecodec/png_encoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes GreyJpeg(uint32_t w, uint32_t h) {
  Bytes px(size_t(w) * h);
  // The cast keeps the low byte, so the ramp restarts unevenly: pixel 36 is 252 and pixel 37 is
  // 259 - 256 = 3.
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 7);
  imagecodec::JpegEncodeRequestTD request;
  request.samples = px.data();
  request.width = w;
  request.height = h;
  request.components = 1;
  request.space = JCS_GRAYSCALE;
  Bytes file;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and do not
  // compile in a function that returns one.
  EXPECT_TRUE(imagecodec::EncodeJpeg(request, &file));
  return file;
}

struct Reader {
  const Bytes* data;
  size_t at = 0;
  static int32_t Read(void* context, uint8_t* buffer, int32_t n) {
    auto* r = static_cast<Reader*>(context);
    const size_t take = std::min<size_t>(size_t(n), r->data->size() - r->at);
    // An empty vector may answer null from data(), which memcpy must not be given even for zero
    // bytes.
    if (take > 0) std::memcpy(buffer, r->data->data() + r->at, take);
    r->at += take;
    return int32_t(take);
  }
};

// Both sources, every depth of reading and each cap answer the same way.
TEST(ImageCodecs, JpegDecoderAnswersAlikeFromBlockAndReader) {
  const Bytes file = GreyJpeg(40, 30);
  for (bool viaReader : {false, true}) {
    for (auto readTo : {imagecodec::JpegReadTo::kHeader, imagecodec::JpegReadTo::kLayout,
                        imagecodec::JpegReadTo::kSamples}) {
      SCOPED_TRACE(testing::Message() << "reader " << viaReader << " depth " << int(readTo));
      Reader reader{&file};
      imagecodec::JpegDecodeRequestTD request;
      if (viaReader) {
        request.reader = Reader::Read;
        request.readerContext = &reader;
      } else {
        request.data = file.data();
        request.size = file.size();
      }
      request.readTo = readTo;
      imagecodec::JpegDecodedTD out;
      ASSERT_EQ(imagecodec::DecodeJpeg(request, &out), imagecodec::kJpegDecoded);
      EXPECT_EQ(out.imageWidth, 40u);
      EXPECT_EQ(out.imageHeight, 30u);
      EXPECT_TRUE(out.hasFirstQuant);
      // Layout depth already hands back a buffer; header depth leaves the pointer null.
      EXPECT_EQ(out.samples != nullptr, readTo != imagecodec::JpegReadTo::kHeader);
      if (readTo != imagecodec::JpegReadTo::kHeader) {
        EXPECT_EQ(out.size, 40 * 30);
      }
      // The caller owns the buffer and releases it with free; at header depth this is
      // free(nullptr), which does nothing.
      std::free(out.samples);

      // One below the 1200 pixels of the picture, so the cap is missed by the smallest possible
      // step.
      request.pixelCap = 40 * 30 - 1;
      // The previous decode moved the reader forward. Without the rewind the next one would start
      // in mid-file and could fail for that instead of for the cap.
      reader.at = 0;
      if (readTo != imagecodec::JpegReadTo::kHeader) {
        EXPECT_EQ(imagecodec::DecodeJpeg(request, &out), imagecodec::kJpegTooLarge);
      }
      request.pixelCap = 0;
      request.sampleLimit = 40 * 30 - 1;
      reader.at = 0;
      if (readTo != imagecodec::JpegReadTo::kHeader) {
        EXPECT_EQ(imagecodec::DecodeJpeg(request, &out), imagecodec::kJpegTooLarge);
      }
    }
  }
  // A reader with nothing, and damaged bytes, fail without an abort.
  const Bytes empty;
  Reader none{&empty};
  imagecodec::JpegDecodeRequestTD request;
  request.reader = Reader::Read;
  request.readerContext = &none;
  imagecodec::JpegDecodedTD out;
  EXPECT_EQ(imagecodec::DecodeJpeg(request, &out), imagecodec::kJpegBadData);
  Bytes damaged = file;
  // The first two bytes, the JPEG start marker, stay whole, so the damage begins only after the
  // data have announced themselves as a JPEG.
  for (size_t i = 2; i < 60 && i < damaged.size(); ++i) damaged[i] = 0x5A;
  request = imagecodec::JpegDecodeRequestTD();
  request.data = damaged.data();
  request.size = damaged.size();
  EXPECT_EQ(imagecodec::DecodeJpeg(request, &out), imagecodec::kJpegBadData);
  EXPECT_EQ(out.samples, nullptr);
}

struct Sink {
  Bytes bytes;
  size_t refuseAfter = SIZE_MAX;
  static bool Write(void* context, const uint8_t* data, size_t n) {
    auto* s = static_cast<Sink*>(context);
    // The test comes before the insert, so a refused write leaves nothing behind: with a limit of
    // 20 and 18 bytes held, 4 more are turned down whole.
    if (s->bytes.size() + n > s->refuseAfter) return false;
    s->bytes.insert(s->bytes.end(), data, data + n);
    return true;
  }
};

// A writer that refuses ends the encoding as failed through libpng's error
// path; one that accepts gets a whole file with the chunks asked for.
TEST(ImageCodecs, PngEncoderStopsWhenItsWriterRefuses) {
  Bytes pixels(8 * 5 * 3, 0x80);
  std::vector<uint8_t*> rows;
  // The row pointers lead into pixels, 24 bytes apart, so that vector must not be resized while
  // they are in use.
  for (int y = 0; y < 5; ++y) rows.push_back(pixels.data() + y * 8 * 3);
  imagecodec::PngEncodeRequestTD request;
  request.width = 8;
  request.height = 5;
  request.rows = rows.data();
  request.resX = request.resY = 2835;
  request.srgb = true;
  Sink whole;
  ASSERT_TRUE(imagecodec::EncodePng(request, Sink::Write, &whole));
  const std::string text(whole.bytes.begin(), whole.bytes.end());
  EXPECT_EQ(text.compare(1, 3, "PNG"), 0);
  EXPECT_NE(text.find("pHYs"), std::string::npos);
  EXPECT_NE(text.find("sRGB"), std::string::npos);
  EXPECT_NE(text.find("IEND"), std::string::npos);
  // The cuts refuse the first write, one inside the opening chunks (signature and IHDR take 33
  // bytes), and the last four bytes, which are the checksum of IEND.
  for (size_t cut : {size_t(0), size_t(20), whole.bytes.size() - 4}) {
    Sink refusing;
    refusing.refuseAfter = cut;
    EXPECT_FALSE(imagecodec::EncodePng(request, Sink::Write, &refusing)) << cut;
  }
}

}  // namespace
