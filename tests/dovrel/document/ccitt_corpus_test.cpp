// The fax-coded images of the corpus against poppler's pdfimages
// (ccitt_corpus.inc, made by make_ccitt_corpus.py): each stream decodes to
// the bitmap pdfimages gives, each image item arrives with its size and,
// with Decode and BlackIs1 applied, its pixels; and the streams cut short or
// with bits flipped still decode to whole bitmaps.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <dovrel/pdf_api.h>

#include "../graphics/png_test_util.h"
#include "bytes/byte_buffer.h"
#include "decode/codec_dispatch.h"
#include "decode/filter_list.h"
#include "document/doc_context.h"
#include "object/filter_reader.h"
#include "object/graphics_stream_reader.h"
#include "object/length_slot_guard.h"
#include "object/object_resolver.h"
#include "pictorin/raster_decode.h"
#include "support/test_paths.h"

namespace {

struct ListedFaxTD {
  const char* path;
  int page;
  int item;
  int object;
  int width;
  int height;
  const char* kind;  // "image", "stencil" or "mask"
  uint32_t crc;
};

const ListedFaxTD kListed[] = {
#include "ccitt_corpus.inc"
};

using Bytes = std::vector<uint8_t>;

// Packed rows, 1 for black (`black` says which pixels are), padding 0: the
// form whose CRC the listing holds.
template <typename IsBlack>
uint32_t BitmapCrc(int width, int height, IsBlack black) {
  const size_t stride = (static_cast<size_t>(width) + 7) / 8;
  Bytes rows(stride * height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (black(x, y)) rows[y * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  return static_cast<uint32_t>(crc32(0L, rows.data(), static_cast<uInt>(rows.size())));
}

// Decoder output (1 white) in the listed form, and inverted.
void DecodedCrcs(const Bytes& rows, int width, int height, uint32_t* asIs, uint32_t* inverted) {
  const size_t stride = (static_cast<size_t>(width) + 7) / 8;
  auto white = [&](int x, int y) { return ((rows[y * stride + x / 8] >> (7 - x % 8)) & 1) != 0; };
  *asIs = BitmapCrc(width, height, [&](int x, int y) { return !white(x, y); });
  *inverted = BitmapCrc(width, height, white);
}

class Document {
 public:
  explicit Document(const std::string& path) {
    FileOpenOptionTD options;
    int state = 0;
    open_ = Pdf_FileOpenFilename(testkit::CorpusFile(path).c_str(), &handle_, &options, &state);
    if (open_ == PDF_OK || (open_ >= PDF_RESTRICTED && open_ <= PDF_RESTRICTED_LAST)) begin_ = Pdf_FileBegin(handle_, "");
    opened_ = begin_ == PDF_OK;
  }
  ~Document() {
    if (handle_ == nullptr) return;
    Pdf_FileEnd(handle_);
    Pdf_FileClose(handle_);
  }
  bool opened() const { return opened_; }
  std::string codes() const { return "open " + std::to_string(open_) + ", begin " + std::to_string(begin_); }
  DocContextTD* get() { return handle_; }

 private:
  DocContextTD* handle_ = nullptr;
  bool opened_ = false;
  int open_ = -1;
  int begin_ = -1;
};

// The bytes a stream object's CCITT step receives (decrypted, earlier
// filters applied) and that step's parameters.
bool FaxInput(DocContextTD* ctx, int object, Bytes* data, FilterParamsTD* params) {
  const ResolvedValue stream = ResolveReference(ctx, ObjRefTD{object, 0});
  if (!stream->IsStream()) return false;
  LengthSlotGuard lengthSlot(ctx);
  FilterListTD list;
  (void)ReadStreamDictEntries(ctx, *stream, &list);
  size_t fax = 0;
  while (fax < list.entries.size() && list.entries[fax].kind != FILTER_CCITTFAX) ++fax;
  bool found = fax < list.entries.size();
  if (found) {
    *params = list.entries[fax];
    for (size_t i = fax; i < list.entries.size(); ++i) list.entries[i].kind = FILTER_NONE;
    ByteBufferTD out{};
    const ObjRefTD self{object, 0};
    found = Ok(ReadStreamValueData(ctx, *stream, &out, &list, &self));
    data->assign(out.data, out.data + out.length);
    FreeByteBuffer(&out);
  }
  ReleaseFilterList(&list);
  return found;
}

struct FaxResult {
  int rc;
  Bytes rows;
};

FaxResult DecodeFax(const Bytes& data, FilterParamsTD params, int width, int height) {
  params.columns = width;  // as the image chain sets them
  params.rows = height;
  CodecBufferTD in{};
  CodecBufferTD out{};
  if (!data.empty()) AppendCodecData(&in, data.data(), static_cast<int32_t>(data.size()));
  FaxResult r;
  r.rc = DecodeFilterData(&in, &out, &params);
  if (out.data != nullptr) r.rows.assign(out.data, out.data + out.length);
  ReleaseCodecBuffer(&in);
  ReleaseCodecBuffer(&out);
  return r;
}

std::map<std::string, std::vector<const ListedFaxTD*>> ByFile() {
  std::map<std::string, std::vector<const ListedFaxTD*>> files;
  for (const ListedFaxTD& l : kListed) files[l.path].push_back(&l);
  return files;
}

// The corpus lives beside the repository: without it the tests skip, but
// not under CI.
class CcittCorpusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string dir = testkit::CorpusFile("robustness/filter-ccitt");
    if (std::filesystem::is_directory(dir)) return;
    if (std::getenv("CI") != nullptr) FAIL() << "no corpus at " << dir;
    GTEST_SKIP() << "no corpus at " << dir;
  }
};

TEST_F(CcittCorpusTest, StreamsDecodeToThePdfimagesBitmaps) {
  ASSERT_EQ(ByFile().size(), 8u);
  for (const auto& [path, rows] : ByFile()) {
    SCOPED_TRACE(path);
    Document doc(path);
    ASSERT_TRUE(doc.opened()) << doc.codes();
    for (const ListedFaxTD* l : rows) {
      SCOPED_TRACE("object " + std::to_string(l->object));
      Bytes data;
      FilterParamsTD params;
      ASSERT_TRUE(FaxInput(doc.get(), l->object, &data, &params));
      const FaxResult r = DecodeFax(data, params, l->width, l->height);
      ASSERT_EQ(r.rc, CODEC_OK);
      ASSERT_EQ(r.rows.size(), static_cast<size_t>((l->width + 7) / 8) * l->height);
      uint32_t asIs = 0;
      uint32_t inverted = 0;
      DecodedCrcs(r.rows, l->width, l->height, &asIs, &inverted);
      // pdfimages writes a picture's pixels and a mask's samples: the
      // decoder's 1-for-white matches one of the two.
      EXPECT_TRUE(asIs == l->crc || inverted == l->crc);
    }
  }
}

// Whether an item's pixel is black (pictures) or painted (masks: opaque).
struct ItemPixels {
  int width = 0;
  int height = 0;
  int channels = 0;
  Bytes pixels;
  bool flipped = false;
  bool Dark(int x, int y) const {
    if (flipped) y = height - 1 - y;
    const uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width + x) * channels;
    if (channels == 4) return p[3] >= 128;  // alpha
    return p[0] < 128;
  }
};

bool DecodeItem(const ImgTD& image, ItemPixels* out) {
  if (image.data.data == nullptr || image.data.length <= 0) return false;
  const Bytes file(image.data.data, image.data.data + image.data.length);
  if (image.dataForm == IMAGE_PNG || image.dataForm == IMAGE_MASK_PNG) {
    pngtest::PngImage png = pngtest::ReadPngRgba(file);
    if (!png.parsed) return false;
    out->width = png.width;
    out->height = png.height;
    out->channels = 4;
    out->pixels = std::move(png.rgba);
    return true;
  }
  qvgs::RasterTD raster;
  if (qvgs::DecodeRaster(file.data(), file.size(), qvgs::RasterRequestTD(), &raster) != qvgs::RASTER_OK) return false;
  out->width = raster.width;
  out->height = raster.height;
  out->channels = raster.components;
  out->pixels = std::move(raster.pixels);
  return true;
}

TEST_F(CcittCorpusTest, ImageItemsArriveWithThePdfimagesSizesAndPixels) {
  for (const auto& [path, rows] : ByFile()) {
    SCOPED_TRACE(path);
    Document doc(path);
    ASSERT_TRUE(doc.opened()) << doc.codes();
    std::map<int, const ListedFaxTD*> byItem;
    for (const ListedFaxTD* l : rows) byItem[l->item] = l;
    int number = 1;
    ASSERT_EQ(Pdf_PageBegin(doc.get(), &number, 0), PDF_OK);
    ContentItemTD item{};
    int cursor = 0;
    int seen = 0;
    for (int i = 0; i < 100000; ++i) {
      if (Pdf_GetContent(doc.get(), &item, &cursor) != PDF_OK) break;
      if (item.kind == CONTENT_IMAGE) {
        const auto listed = byItem.find(seen++);
        if (listed != byItem.end()) {
          const ListedFaxTD& l = *listed->second;
          SCOPED_TRACE("item " + std::to_string(l.item));
          EXPECT_EQ(item.image.sampleWidth, l.width);
          EXPECT_EQ(item.image.sampleHeight, l.height);
          ItemPixels p;
          ASSERT_TRUE(DecodeItem(item.image, &p));
          ASSERT_EQ(p.width, l.width);
          ASSERT_EQ(p.height, l.height);
          // An image drawn upside down arrives with its rows as drawn.
          if (item.image.scaleY < 0.0f) p.flipped = true;
          const std::string kind = l.kind;
          if (kind == "image") {
            // A picture: black where pdfimages shows black.
            EXPECT_EQ(BitmapCrc(l.width, l.height, [&](int x, int y) { return p.Dark(x, y); }), l.crc);
          } else {
            // A mask: painted or kept where pdfimages has one of its values.
            const uint32_t a = BitmapCrc(l.width, l.height, [&](int x, int y) { return p.Dark(x, y); });
            const uint32_t b = BitmapCrc(l.width, l.height, [&](int x, int y) { return !p.Dark(x, y); });
            EXPECT_TRUE(a == l.crc || b == l.crc);
          }
        }
        FreeByteBuffer(&item.image.data);
      }
      if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
    }
    EXPECT_GT(seen, byItem.rbegin()->first) << "image items on the page";
    Pdf_PageEnd(doc.get());
  }
}

// Each distinct stream cut at many points and with bits flipped: whole
// bitmaps, no read past the data (ASan), no hang.
TEST_F(CcittCorpusTest, DamagedStreamsStillGiveWholeBitmaps) {
  for (const auto& [path, rows] : ByFile()) {
    SCOPED_TRACE(path);
    Document doc(path);
    ASSERT_TRUE(doc.opened()) << doc.codes();
    std::map<int, const ListedFaxTD*> streams;
    for (const ListedFaxTD* l : rows) streams[l->object] = l;
    for (const auto& [object, l] : streams) {
      SCOPED_TRACE("object " + std::to_string(object));
      Bytes data;
      FilterParamsTD params;
      ASSERT_TRUE(FaxInput(doc.get(), object, &data, &params));
      const size_t expected = static_cast<size_t>((l->width + 7) / 8) * l->height;
      const size_t step = std::max<size_t>(1, data.size() / 23);
      for (size_t cut = 0; cut < data.size(); cut += step) {
        const FaxResult r = DecodeFax(Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(cut)), params,
                                      l->width, l->height);
        EXPECT_EQ(r.rc, CODEC_OK);
        EXPECT_EQ(r.rows.size(), expected);
      }
      uint32_t seed = static_cast<uint32_t>(object);
      for (int round = 0; round < 12 && !data.empty(); ++round) {
        Bytes damaged = data;
        for (int flip = 0; flip < 1 + round * 3; ++flip) {
          seed = seed * 1664525u + 1013904223u;
          damaged[(seed >> 8) % damaged.size()] ^= static_cast<uint8_t>(1u << (seed & 7));
        }
        const FaxResult r = DecodeFax(damaged, params, l->width, l->height);
        EXPECT_EQ(r.rc, CODEC_OK);
        EXPECT_EQ(r.rows.size(), expected);
      }
      // Other forms read over the same bytes.
      for (int32_t k : {-1, 0, 1}) {
        FilterParamsTD other = params;
        other.k = k;
        other.encodedByteAlign ^= 1;
        EXPECT_EQ(DecodeFax(data, other, l->width, l->height).rows.size(), expected);
      }
    }
  }
}

}  // namespace
