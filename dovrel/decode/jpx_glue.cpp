/*
 * Converts JPEG 2000 data in memory streams to interleaved 8-bit samples, and packed samples back
 * to JPEG 2000, through an OpenJPEG library obtained at run time. A decode tells a JP2 file from a
 * raw code stream by its leading bytes, lets OpenJPEG pull data through callbacks on the stream,
 * and flattens the components into one block. A layout read stops at the header or decodes a small
 * corner, and gives blank samples or sizes. An encode fills an OpenJPEG image and collects the
 * output in a growable sink. Session objects release the library's objects on every return.
 */
#include "decode/jpx_glue.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "bytes/memory_stream.h"
#include "decode/codec_buffer.h"
#include "decode/codec_dispatch.h"
#include "dynload/openjpeg_entries.h"
#include "imagecodec/image_size.h"

namespace {

constexpr int32_t kMaxJp2Components = 64;

// Full decodes that succeeded in this process; layout reads are not counted. Atomic, so decodes on
// several threads can add to it.
std::atomic<int64_t> jpxDecodes{0};

// Reads at most what is left: a read past the end would leave the memory
// stream failed, refusing every later seek.
int32_t ReadAvailable(void* stream, void* out, int64_t n) {
  const int64_t size = MemStreamSize(static_cast<CMemoryStream*>(stream));
  const int64_t at = MemFileTell(stream);
  if (size < 0 || at < 0 || at >= size || n <= 0) return 0;
  const int32_t want = static_cast<int32_t>(std::min<int64_t>(n, size - at));
  return MemFileRead(out, 1, want, stream);
}

// All or nothing in its answer: 0 for exactly n bytes, -1 for fewer. A short read still moves the
// stream by what it got.
int ReadStreamBytes(void* stream, uint8_t* out, int32_t n) { return ReadAvailable(stream, out, n) == n ? 0 : -1; }

// Returned as 64 bits so that -1 for a short read stays distinct from the value 0xFFFFFFFF.
int64_t ReadStreamUInt32BE(void* stream) {
  uint8_t b[4];
  if (ReadStreamBytes(stream, b, 4) != 0) return -1;
  return (static_cast<int64_t>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
}

// Values above INT64_MAX give -1 as a short read does, so a caller has one failure to test.
int64_t ReadStreamUInt64BE(void* stream) {
  uint8_t b[8];
  if (ReadStreamBytes(stream, b, 8) != 0) return -1;
  uint64_t v = 0;
  for (uint8_t x : b) v = (v << 8) | x;
  return v > static_cast<uint64_t>(INT64_MAX) ? -1 : static_cast<int64_t>(v);
}

// Swallows the library's messages; failures reach the callers through return values.
void Silent(const char*, void*) {}

// OpenJPEG takes (OPJ_SIZE_T)-1, not 0, as the end of the data, so an empty read is turned into
// it. The request is capped at 0x7FFFFFFF to fit the 32-bit count of the stream's read.
OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T n, void* user) {
  const int32_t got = ReadAvailable(user, buffer, static_cast<int64_t>(std::min<OPJ_SIZE_T>(n, 0x7FFFFFFF)));
  return got > 0 ? static_cast<OPJ_SIZE_T>(got) : static_cast<OPJ_SIZE_T>(-1);
}

// Clamps the target to the stream and reports the distance really moved: at 90 of 100 bytes, a
// skip of 50 ends at 100 and returns 10.
OPJ_OFF_T StreamSkip(OPJ_OFF_T n, void* user) {
  const int64_t from = MemFileTell(user);
  const int64_t size = MemStreamSize(static_cast<CMemoryStream*>(user));
  int64_t to = from + n;
  if (to < 0) to = 0;
  if (to > size) to = size;
  MemFileSeek(user, static_cast<int32_t>(to), 0);
  return static_cast<OPJ_OFF_T>(to - from);
}

// The end itself is a valid target, anything past it is not. The position is read back to confirm
// that the seek took effect.
OPJ_BOOL StreamSeek(OPJ_OFF_T pos, void* user) {
  if (pos < 0 || pos > MemStreamSize(static_cast<CMemoryStream*>(user))) return OPJ_FALSE;
  MemFileSeek(user, static_cast<int32_t>(pos), 0);
  return MemFileTell(user) == pos ? OPJ_TRUE : OPJ_FALSE;
}

// Owns the library objects of one call.
struct DecodeSession {
  const dynload::OpenJpegEntries& opj;
  opj_stream_t* stream = nullptr;
  opj_codec_t* codec = nullptr;
  opj_image_t* image = nullptr;
  // Runs on every return of the decode, so its early exits need no cleanup of their own. Pointers
  // still null were never created and are passed over.
  ~DecodeSession() {
    if (image) opj.opj_image_destroy(image);
    if (codec) opj.opj_destroy_codec(codec);
    if (stream) opj.opj_stream_destroy(stream);
  }
};

// One decoded sample as a byte by its precision.
uint8_t SampleByte(int32_t value, const opj_image_comp_t& c, bool keepIndices) {
  // A precision of 0 or above 31 is treated as 8, which keeps the shifts below in range.
  const uint32_t prec = c.prec == 0 || c.prec > 31 ? 8 : c.prec;
  int64_t v = value;
  // Signed samples are centred on zero; half the range moves them up to start at 0, so 8-bit -128
  // becomes 0 and 127 becomes 255.
  if (c.sgnd) v += int64_t{1} << (prec - 1);
  const int64_t maxv = (int64_t{1} << prec) - 1;
  v = std::clamp<int64_t>(v, 0, maxv);
  // An index must keep its value: a 4-bit 5 stays 5 here, where the scaling below would make it
  // 85. Indices above 255 saturate.
  if (keepIndices) return static_cast<uint8_t>(v > 255 ? 255 : v);
  if (prec == 8) return static_cast<uint8_t>(v);
  if (prec > 8) return static_cast<uint8_t>(v >> (prec - 8));  // 16 bits give the high byte, 12 bits / 16
  return static_cast<uint8_t>((v * 255 + maxv / 2) / maxv);    // 4 bits give x 17
}

// The colour space the image declares is believed if its component count equals the number kept;
// otherwise the count decides. An sRGB image cut down to one component is thus reported as grey,
// and one with four kept as CMYK.
int ModeOfImage(const opj_image_t* image, int32_t kept) {
  int mode = 0;
  switch (image->color_space) {
    case OPJ_CLRSPC_SRGB: mode = CODEC_MODE_RGB; break;
    case OPJ_CLRSPC_GRAY: mode = CODEC_MODE_GRAY; break;
    case OPJ_CLRSPC_SYCC:
    case OPJ_CLRSPC_EYCC: mode = CODEC_MODE_YCBCR; break;
    case OPJ_CLRSPC_CMYK: mode = CODEC_MODE_CMYK; break;
    default: break;
  }
  const int32_t need = mode == CODEC_MODE_GRAY ? 1 : mode == CODEC_MODE_CMYK ? 4 : 3;
  if (mode != 0 && need == kept) return mode;
  return kept == 1 ? CODEC_MODE_GRAY : kept == 4 ? CODEC_MODE_CMYK : CODEC_MODE_RGB;
}

// The image's extents before a layout-only read narrows them.
struct Extents {
  OPJ_UINT32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Rounds up; expects a non-negative a and a positive b.
int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

// Narrows the decode to the image's corner, just wide and high enough to
// hold one sample of every component whatever its subsampling.
bool DecodeCornerOnly(const dynload::OpenJpegEntries& opj, opj_codec_t* codec, opj_image_t* image) {
  OPJ_UINT32 dx = 1, dy = 1;
  for (OPJ_UINT32 c = 0; c < image->numcomps; ++c) {
    dx = std::max(dx, image->comps[c].dx);
    dy = std::max(dy, image->comps[c].dy);
  }
  // A window dx wide holds exactly one multiple of dx wherever it starts, hence one sample of the
  // coarsest component. The minimum keeps it inside a smaller image. The subtraction is unsigned
  // and relies on the caller having checked x1 > x0.
  const OPJ_UINT32 x1 = image->x0 + std::min(dx, image->x1 - image->x0);
  const OPJ_UINT32 y1 = image->y0 + std::min(dy, image->y1 - image->y0);
  return opj.opj_set_decode_area(codec, image, static_cast<OPJ_INT32>(image->x0), static_cast<OPJ_INT32>(image->y0),
                             static_cast<OPJ_INT32>(x1), static_cast<OPJ_INT32>(y1)) != 0;
}

uint32_t Big32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Whether a JP2 file's header holds a palette or channel boxes, which a
// decode applies to the components and a header read does not. The boxes
// before the code stream are walked (into the header box); the stream's
// position is kept.
bool HeaderMapsChannels(void* stream) {
  const int32_t at = MemFileTell(stream);
  const int64_t size = MemStreamSize(static_cast<CMemoryStream*>(stream));
  bool maps = false;
  int64_t pos = 0;
  // The cap of 256 boxes bounds the walk through a file made of many tiny boxes.
  for (int boxes = 0; boxes < 256 && pos >= 0 && pos + 8 <= size; ++boxes) {
    uint8_t b[16];
    if (MemFileSeek(stream, static_cast<int32_t>(pos), 0) != 0 || ReadAvailable(stream, b, 8) != 8) break;
    int64_t length = Big32(b);
    int64_t header = 8;
    // A length of 1 means that the real one follows as 64 bits, making the box header 16 bytes; a
    // length of 0 means that the box runs to the end of the file.
    if (length == 1) {
      if (ReadAvailable(stream, b + 8, 8) != 8) break;
      length = static_cast<int64_t>(Big32(b + 8)) << 32 | Big32(b + 12);
      header = 16;
    } else if (length == 0) {
      length = size - pos;
    }
    const std::string_view type(reinterpret_cast<const char*>(b + 4), 4);
    // The code stream ends the search, since the boxes of interest come before it. A length
    // shorter than its own header would keep the walk from moving on properly, so it ends the
    // search too.
    if (type == "jp2c" || length < header) break;
    if (type == "pclr" || type == "cmap" || type == "cdef") {
      maps = true;
      break;
    }
    // With a header box at 32, the next position is 40, its first inner box; any other box of 20
    // bytes at 12 is skipped whole, to 32.
    pos += type == "jp2h" ? header : length;  // the header box's own boxes are read in turn
  }
  MemFileSeek(stream, at, 0);
  return maps;
}

// A component's size in a full decode of the whole image.
void FullComponentSize(const Extents& e, const opj_image_comp_t& c, int64_t* w, int64_t* h) {
  // Samples lie on the multiples of dx and dy inside the image, so the size is a difference of
  // rounded-up quotients. From x0 = 1 to x1 = 5 with dx = 2 it is 3 - 1 = 2, at positions 2 and 4.
  // A step of 0 is read as 1.
  const int64_t dx = c.dx == 0 ? 1 : c.dx, dy = c.dy == 0 ? 1 : c.dy;
  *w = CeilDiv(e.x1, dx) - CeilDiv(e.x0, dx);
  *h = CeilDiv(e.y1, dy) - CeilDiv(e.y0, dy);
}

}  // namespace

// Relaxed order is enough, because the count guards no other data.
int64_t DecodedJpeg2000Count() { return jpxDecodes.load(std::memory_order_relaxed); }

// Sets *kind to 0 for a JP2 file or 1 for a raw code stream and returns 0; returns 1 with *kind
// untouched for anything else. The stream's position is put back, so it can be called at any
// point.
int ReadJp2SignatureBox(void* stream, int* kind) {
  const int32_t at = MemFileTell(stream);
  uint8_t b[6] = {};
  MemFileSeek(stream, 0, 0);
  const int32_t got = ReadAvailable(stream, b, 6);
  MemFileSeek(stream, at, 0);
  static const uint8_t kBox[6] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50};
  if (got == 6 && std::memcmp(b, kBox, 6) == 0) {
    *kind = 0;
    return 0;
  }
  if (got >= 2 && b[0] == 0xFF && b[1] == 0x4F) {
    *kind = 1;
    return 0;
  }
  return 1;
}

// Returns 0 for data that are not usable, 4 for a raw code stream, and otherwise the lowest number
// among the brands found, or 5 if none is known. Unlike the signature check it leaves the stream
// where reading stopped, so a caller must seek before reading on.
int ReadJp2FileType(void* stream) {
  int kind = 0;
  if (ReadJp2SignatureBox(stream, &kind) != 0) return 0;
  if (kind == 1) return 4;
  MemFileSeek(stream, 0, 0);
  uint8_t box[12];
  if (ReadStreamBytes(stream, box, 12) != 0) return 0;
  static const uint8_t kBox[6] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50};
  if (std::memcmp(box, kBox, 6) != 0) return 0;
  int64_t boxLength = ReadStreamUInt32BE(stream);
  uint8_t type[4];
  if (boxLength < 0 || ReadStreamBytes(stream, type, 4) != 0 || std::memcmp(type, "ftyp", 4) != 0) return 0;
  int64_t content;
  if (boxLength == 1) {
    boxLength = ReadStreamUInt64BE(stream);
    // If the 64-bit length could not be read, boxLength is -1 and content -17, which the check
    // below rejects. A plain length of 0 is rejected in the same way, with content -8.
    content = boxLength - 16;
  } else {
    content = boxLength - 8;
  }
  if (content < 0 || content % 4 != 0) return 0;
  int answer = 5;
  // Every word is compared, the minor version among them. A box of 20 bytes has 12 bytes of
  // content, so 3 words. A length beyond the data ends at the first short read with 0.
  for (int64_t i = 0; i < content / 4; ++i) {
    uint8_t word[4];
    if (ReadStreamBytes(stream, word, 4) != 0) return 0;
    if (std::memcmp(word, "jpx ", 4) == 0) answer = std::min(answer, 3);
    else if (std::memcmp(word, "jp2 ", 4) == 0) answer = std::min(answer, 2);
    else if (std::memcmp(word, "jpxb", 4) == 0) answer = std::min(answer, 1);
  }
  return answer;
}

int DecodeJpeg2000(void* stream, int inputLength, unsigned char** block, int* length, int* colourMode) {
  (void)inputLength;
  // The sizes are required by the call below but not passed on here.
  int32_t w = 0, h = 0;
  return DecodeJpeg2000WithRules(stream, Jp2SampleRulesTD(), block, length, colourMode, &w, &h);
}

// Returns 0, or -1 with the outputs unwritten. *block comes from malloc or calloc and belongs to
// the caller; width and height must not be null, colourMode may be.
int DecodeJpeg2000WithRules(void* stream, const Jp2SampleRulesTD& rules, unsigned char** block, int* length,
                            int* colourMode, int32_t* width, int32_t* height) {
  int kind = 0;
  if (ReadJp2SignatureBox(stream, &kind) != 0) return -1;
  if (kind == 0 && ReadJp2FileType(stream) == 0) return -1;
  // Looked up just for layout reads, as a full decode applies the boxes by itself.
  const bool mapsChannels = kind == 0 && rules.layoutOnly != 0 && HeaderMapsChannels(stream);
  // The file type check leaves the stream inside the file, while OpenJPEG has to start at the
  // first byte.
  MemFileSeek(stream, 0, 0);
  const int64_t size = MemStreamSize(static_cast<CMemoryStream*>(stream));
  const dynload::OpenJpegEntries* library = dynload::OpenJpeg();
  if (library == nullptr) return -1;
  const dynload::OpenJpegEntries& opj = *library;
  DecodeSession s{opj};
  s.stream = opj.opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  s.codec = opj.opj_create_decompress(kind == 0 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  if (s.stream == nullptr || s.codec == nullptr) return -1;
  opj.opj_stream_set_user_data(s.stream, stream, nullptr);
  // OpenJPEG judges from this length how much data is left, which its callbacks cannot tell it.
  opj.opj_stream_set_user_data_length(s.stream, static_cast<OPJ_UINT64>(size));
  opj.opj_stream_set_read_function(s.stream, StreamRead);
  opj.opj_stream_set_skip_function(s.stream, StreamSkip);
  opj.opj_stream_set_seek_function(s.stream, StreamSeek);
  opj.opj_set_info_handler(s.codec, Silent, nullptr);
  opj.opj_set_warning_handler(s.codec, Silent, nullptr);
  opj.opj_set_error_handler(s.codec, Silent, nullptr);
  opj_dparameters_t params;
  opj.opj_set_default_decoder_parameters(&params);
  // Palette indices stay indices: the PDF's own lookup table colours them,
  // and a JP2 palette applied here would hand on its colours as indices.
  if (rules.keepIndices != 0) params.flags |= OPJ_DPARAMETERS_IGNORE_PCLR_CMAP_CDEF_FLAG;
  if (!opj.opj_setup_decoder(s.codec, &params)) return -1;
  if (!opj.opj_read_header(s.stream, s.codec, &s.image) || s.image == nullptr) return -1;
  const opj_image_t* im = s.image;
  // Rejecting empty or reversed extents here is what lets the unsigned differences below, and
  // those in the corner decode, stand without wrapping.
  if (im->numcomps == 0 || im->numcomps > kMaxJp2Components || im->x1 <= im->x0 || im->y1 <= im->y0) return -1;
  // The decoder holds every component as 32-bit samples: bound that first
  // (each side may be near 2^32, so their product is checked too).
  imagecodec::ImageSizeTD area;
  if (!imagecodec::CheckedImageSize(im->x1 - im->x0, im->y1 - im->y0, 1, 8, GetCodecOutputLimit(), &area) ||
      area.pixels * im->numcomps > GetCodecOutputLimit())
    return -1;
  // Copied now because setting a decode area rewrites the extents in the image itself.
  const Extents full{im->x0, im->y0, im->x1, im->y1};
  // A layout is the main header's, nothing of the code stream decoded;
  // but palette and channel boxes take a decode (of the corner) to apply.
  const bool layoutOnly = rules.layoutOnly != 0;
  // A raw code stream has no boxes, and kept indices ignore them, so in both cases the header
  // already tells the final components.
  const bool headerOnly = layoutOnly && (kind != 0 || rules.keepIndices != 0 || !mapsChannels);
  if (!headerOnly) {
    if (layoutOnly && !DecodeCornerOnly(opj, s.codec, s.image)) return -1;
    if (!opj.opj_decode(s.codec, s.stream, s.image) || !opj.opj_end_decompress(s.codec, s.stream)) return -1;
    if (!layoutOnly) jpxDecodes.fetch_add(1, std::memory_order_relaxed);
  }

  // Read after the decode, since applying a palette can change the number of components.
  const int32_t total = static_cast<int32_t>(im->numcomps);
  int32_t kept = total;
  // An explicit count is an upper bound, not a demand: asking for 3 of a 1-component image keeps
  // 1.
  if (rules.components > 0) kept = std::min(total, rules.components);
  else if (total == 2) kept = 1;  // grey with alpha
  else if (total > 4) kept = 4;
  int64_t w = 0, h = 0;
  for (int32_t c = 0; c < kept; ++c) {
    // After a header read no component has data yet, so the pointer is tested just when something
    // was decoded.
    if ((!headerOnly && im->comps[c].data == nullptr) || im->comps[c].w == 0 || im->comps[c].h == 0) return -1;
    int64_t cw = im->comps[c].w, ch = im->comps[c].h;
    // After a corner decode the component's own size covers the corner, so the full size is worked
    // out from the saved extents.
    if (layoutOnly) FullComponentSize(full, im->comps[c], &cw, &ch);
    if (cw <= 0 || ch <= 0) return -1;
    // The largest width and height among the kept components set the output size; smaller
    // components are stretched to it.
    w = std::max<int64_t>(w, cw);
    h = std::max<int64_t>(h, ch);
  }
  const int64_t bytes = w * h * kept;
  if (bytes <= 0 || bytes > GetCodecOutputLimit()) return -1;
  // The length is still that of the samples a decode would give, though no block is made.
  if (layoutOnly && rules.sizeOnly != 0) {
    *block = nullptr;
    *length = static_cast<int>(bytes);
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    if (colourMode != nullptr) *colourMode = ModeOfImage(im, kept);
    return 0;
  }
  // A layout needs zeroed samples. A decode writes every byte in the loop below, so its block can
  // start uninitialised.
  auto* out = static_cast<unsigned char*>(layoutOnly ? std::calloc(static_cast<size_t>(bytes), 1)
                                                     : std::malloc(static_cast<size_t>(bytes)));
  if (out == nullptr) return -1;
  for (int32_t c = 0; c < kept && !layoutOnly; ++c) {
    const opj_image_comp_t& comp = im->comps[c];
    // Components on a coarser grid are stretched to the finest (nearest).
    for (int64_t y = 0; y < h; ++y) {
      // Nearest row by integer division: with 2 rows stretched to 4, y = 0, 1, 2, 3 read rows 0,
      // 0, 1, 1. Columns work alike.
      const int64_t sy = comp.h == h ? y : y * comp.h / h;
      const OPJ_INT32* row = comp.data + sy * comp.w;
      unsigned char* dst = out + (y * w) * kept + c;
      for (int64_t x = 0; x < w; ++x) {
        const int64_t sx = comp.w == w ? x : x * comp.w / w;
        dst[x * kept] = SampleByte(row[sx], comp, rules.keepIndices != 0);
      }
    }
  }
  *block = out;
  *length = static_cast<int>(bytes);
  *width = static_cast<int32_t>(w);
  *height = static_cast<int32_t>(h);
  if (colourMode != nullptr) *colourMode = ModeOfImage(im, kept);
  return 0;
}

// Gives the compressed size as a fraction of the raw size, in steps. A quality of 100, or one
// outside 0 to 99, gives 1, which the encoder takes as lossless.
float JpxRateForQuality(int q) {
  if (q >= 85 && q <= 99) return 0.1f;
  if (q >= 75 && q <= 84) return 0.05f;
  if (q >= 65 && q <= 74) return 0.033f;
  if (q >= 55 && q <= 64) return 0.025f;
  if (q >= 45 && q <= 54) return 0.01f;
  if (q >= 35 && q <= 44) return 0.005f;
  if (q >= 25 && q <= 34) return 0.0033f;
  if (q >= 15 && q <= 24) return 0.0025f;
  if (q >= 0 && q <= 14) return 0.001f;
  return 1.0f;
}

namespace {

// A growable, seekable byte sink for the encoder.
struct ByteSink {
  std::vector<uint8_t> bytes;
  // May lie before the end, when the encoder goes back to fill in a length, or past it after a
  // skip or seek.
  size_t pos = 0;
};

OPJ_SIZE_T SinkWrite(void* buffer, OPJ_SIZE_T n, void* user) {
  auto* sink = static_cast<ByteSink*>(user);
  try {
    // Grows just when the write passes the end, so a write after seeking back overwrites in place.
    // A gap left by a forward seek is filled with zeros.
    if (sink->pos + n > sink->bytes.size()) sink->bytes.resize(sink->pos + n);
  } catch (...) {
    // The caller is a C library, which an exception must not cross; running out of memory becomes
    // its write error value.
    return static_cast<OPJ_SIZE_T>(-1);
  }
  std::memcpy(sink->bytes.data() + sink->pos, buffer, n);
  sink->pos += n;
  return n;
}

OPJ_OFF_T SinkSkip(OPJ_OFF_T n, void* user) {
  auto* sink = static_cast<ByteSink*>(user);
  // A move to before the first byte is refused with the position unchanged.
  if (n < 0 && static_cast<size_t>(-n) > sink->pos) return -1;
  sink->pos = static_cast<size_t>(static_cast<OPJ_OFF_T>(sink->pos) + n);
  return n;
}

OPJ_BOOL SinkSeek(OPJ_OFF_T pos, void* user) {
  if (pos < 0) return OPJ_FALSE;
  static_cast<ByteSink*>(user)->pos = static_cast<size_t>(pos);
  return OPJ_TRUE;
}

struct EncodeSession {
  const dynload::OpenJpegEntries& opj;
  opj_stream_t* stream = nullptr;
  opj_codec_t* codec = nullptr;
  opj_image_t* image = nullptr;
  // Releases whatever was created by the time the encode returns, on success as well as failure.
  ~EncodeSession() {
    if (stream) opj.opj_stream_destroy(stream);
    if (codec) opj.opj_destroy_codec(codec);
    if (image) opj.opj_image_destroy(image);
  }
};

// Sample i of a row of 8, 4 or 1-bit samples; 0 for other sizes.
int GetPackedSample(const unsigned char* row, int64_t i, int bits) {
  // Samples are packed from the high bits down: at 4 bits an even i is the upper half of its byte,
  // and at 1 bit i = 10 is bit 5 of byte 1.
  if (bits == 8) return row[i];
  if (bits == 4) return (row[i / 2] >> ((i & 1) ? 0 : 4)) & 0x0F;
  if (bits == 1) return (row[i / 8] >> (7 - (i & 7))) & 1;
  return 0;
}

}  // namespace

int EncodeJpeg2000(int width, int height, int bitsPerPixel, int bitsPerComponent, int colourMode,
                   const unsigned char* samples, int unused1, int unused2, unsigned char** block, int* length,
                   int codeStreamFlag, int quality, int option1, int option2) {
  (void)unused1;
  (void)unused2;
  (void)option1;  // OpenJPEG has no place for these
  (void)option2;
  if (quality < 0 || quality > 100 || samples == nullptr || width <= 0 || height <= 0 || bitsPerComponent <= 0)
    return -1;
  // 8 bits per pixel is one component whatever bitsPerComponent says; otherwise 24 bits at 8 each
  // give 3.
  int comps = bitsPerPixel == 8 ? 1 : bitsPerPixel / bitsPerComponent;
  if (comps < 1 || comps > 4) return -1;
  const int64_t area = static_cast<int64_t>(width) * height;
  if (area * comps > GetCodecOutputLimit()) return -1;
  OPJ_COLOR_SPACE space = OPJ_CLRSPC_UNSPECIFIED;
  switch (colourMode) {
    case CODEC_MODE_GRAY: space = OPJ_CLRSPC_GRAY; break;
    case CODEC_MODE_RGB: space = OPJ_CLRSPC_SRGB; break;
    case CODEC_MODE_CMYK: space = OPJ_CLRSPC_CMYK; break;
    case CODEC_MODE_YCBCR: space = OPJ_CLRSPC_SYCC; break;
    default: break;
  }
  std::vector<opj_image_cmptparm_t> parms(static_cast<size_t>(comps));
  for (auto& p : parms) {
    std::memset(&p, 0, sizeof(p));
    // A step of 1 in both directions puts every component at full resolution, which the fill loop
    // below relies on when it indexes with y * width + x.
    p.dx = p.dy = 1;
    p.w = static_cast<OPJ_UINT32>(width);
    p.h = static_cast<OPJ_UINT32>(height);
    p.prec = 8;
    p.sgnd = 0;
  }
  const dynload::OpenJpegEntries* library = dynload::OpenJpeg();
  if (library == nullptr) return -1;
  const dynload::OpenJpegEntries& opj = *library;
  EncodeSession s{opj};
  s.image = opj.opj_image_create(static_cast<OPJ_UINT32>(comps), parms.data(), space);
  if (s.image == nullptr) return -1;
  // Creating the image sizes the components but not the image area, which has to be set
  // separately; its origin stays 0.
  s.image->x1 = static_cast<OPJ_UINT32>(width);
  s.image->y1 = static_cast<OPJ_UINT32>(height);
  // Rows are padded to a whole byte and no further: 10 pixels of 1 bit take (10 + 7) / 8 = 2
  // bytes.
  const int64_t packedRow = bitsPerPixel == 32 || bitsPerPixel == 24
                                ? static_cast<int64_t>(width) * (bitsPerPixel / 8)
                                : (static_cast<int64_t>(width) * bitsPerPixel + 7) / 8;
  for (int64_t y = 0; y < height; ++y) {
    const unsigned char* row = samples + y * packedRow;
    for (int64_t x = 0; x < width; ++x) {
      for (int c = 0; c < comps; ++c) {
        int v;
        if (bitsPerPixel == 32 || bitsPerPixel == 24) v = row[x * (bitsPerPixel / 8) + c];
        else v = GetPackedSample(row, x * comps + c, bitsPerComponent);
        s.image->comps[c].data[y * width + x] = v;
      }
    }
  }
  opj_cparameters_t cp;
  opj.opj_set_default_encoder_parameters(&cp);
  const float rate = JpxRateForQuality(quality);
  cp.tcp_numlayers = 1;
  // Makes the encoder allocate data by the rates in tcp_rates, which are compression ratios:
  // quality 80 has the fraction 0.05 and so a ratio of about 20.
  cp.cp_disto_alloc = 1;
  if (rate < 1.0f) {
    cp.tcp_rates[0] = 1.0f / rate;
    // Selects the lossy wavelet; the lossless branch leaves the default reversible one in place.
    cp.irreversible = 1;
  } else {
    cp.tcp_rates[0] = 0;  // lossless
  }
  // Each further resolution halves the image, so levels stop before the shorter side would reach
  // 0, and at 6 at most. A shorter side of 3 gives 2 levels, one of 100 gives 6.
  int levels = 1;
  while (levels < 6 && (std::min(width, height) >> levels) >= 1) ++levels;
  cp.numresolution = levels;
  s.codec = opj.opj_create_compress(codeStreamFlag != 0 ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
  if (s.codec == nullptr) return -1;
  opj.opj_set_info_handler(s.codec, Silent, nullptr);
  opj.opj_set_warning_handler(s.codec, Silent, nullptr);
  opj.opj_set_error_handler(s.codec, Silent, nullptr);
  if (!opj.opj_setup_encoder(s.codec, &cp, s.image)) return -1;
  ByteSink sink;
  s.stream = opj.opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
  if (s.stream == nullptr) return -1;
  // The sink is destroyed before the session closes the stream, so the stream is given no free
  // function that would touch it.
  opj.opj_stream_set_user_data(s.stream, &sink, nullptr);
  opj.opj_stream_set_write_function(s.stream, SinkWrite);
  opj.opj_stream_set_skip_function(s.stream, SinkSkip);
  opj.opj_stream_set_seek_function(s.stream, SinkSeek);
  // The order is fixed: start writes the headers, encode the image data, and end completes the
  // file. The sink's content is usable after all three succeed.
  if (!opj.opj_start_compress(s.codec, s.image, s.stream) || !opj.opj_encode(s.codec, s.stream) ||
      !opj.opj_end_compress(s.codec, s.stream))
    return -1;
  // The length is handed back as an int, so larger output is refused.
  if (sink.bytes.empty() || sink.bytes.size() > 0x7FFFFFFF) return -1;
  // Copied out of the sink, whose memory goes away on return, into a malloc block that the caller
  // frees.
  auto* out = static_cast<unsigned char*>(std::malloc(sink.bytes.size()));
  if (out == nullptr) return -1;
  std::memcpy(out, sink.bytes.data(), sink.bytes.size());
  *block = out;
  *length = static_cast<int>(sink.bytes.size());
  return 0;
}
