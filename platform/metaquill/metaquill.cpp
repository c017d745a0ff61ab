/*
 * Records page items as an EMF file, or only counts the records when no path is given. Begin
 * writes a provisional header and the mapping records. Each outPut call then builds its item in
 * its own EmfRecordList, so an unusable item fails before it reaches the file, and State::Write
 * appends the list and keeps the totals. closeEMFFile adds the EOF record and writes the header
 * again over the first one, now with the final totals. The outPut calls fail before a successful
 * Begin, and closeEMFFile succeeds at most once.
 */
#include "metaquill/metaquill.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "imagent/file_bytes.h"
#include "metaquill/emf_geometry.h"
#include "metaquill/emf_image.h"
#include "metaquill/emf_objects.h"
#include "metaquill/emf_path.h"
#include "metaquill/emf_records.h"
#include "metaquill/emf_text.h"

using metaquill::Box;
using metaquill::EmfRecordList;
using metaquill::PointL;
using metaquill::RectL;
namespace mq = metaquill;

namespace {

constexpr size_t kMaxDescriptionUnits = 4096;
// Size of what Header writes ahead of the description, type and size words included. It is also
// the description's offset, so it must follow any change to those fields.
constexpr size_t kHeaderFixedBytes = 108;
// The 96-dpi reference device: 1920 x 1440 pixels on 508 x 381 mm.
constexpr int32_t kDevicePixelsX = 1920, kDevicePixelsY = 1440;
constexpr int32_t kDeviceMmX = 508, kDeviceMmY = 381;

// UTF-16 to UTF-8 for the file system; unpaired surrogates become U+FFFD.
std::string ToUtf8(const char16_t* s) {
  std::string out;
  for (size_t i = 0; s[i] != 0; ++i) {
    uint32_t c = s[i];
    // Reading s[i + 1] stays inside the string, since s[i] is not the terminator. The pair D83D
    // DE00 gives 0x1F600 and comes out as F0 9F 98 80.
    if (c >= 0xD800 && c < 0xDC00 && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | c >> 6);
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | c >> 12);
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | c >> 18);
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A picture size in points to a whole number of device pixels, at least 1.
int32_t PixelsFor(float points) {
  // Rounding up keeps a last partial pixel, and the minimum of 1 keeps the extents written by
  // Begin from being zero.
  const double px = std::ceil(double(points) * mq::kLogicalPerPoint / mq::kLogicalPerPixel);
  return px < 1.0 ? 1 : int32_t(px);
}

// Does the drawn item show at all once its clips are applied?
bool Visible(const Box& item, bool clipped, const Box& clipBox) {
  if (item.empty) return false;
  return !clipped || !clipBox.empty;
}

}  // namespace

struct CMetaquill::State {
  int fd = -1;
  bool measureOnly = false;  // no file: records are counted, not written
  bool failed = false;  // a write failed: the file cannot be finished
  bool closed = false;
  RectTD frame{};
  std::vector<char16_t> description;
  uint64_t bytes = 0;      // written so far, header included
  uint32_t records = 0;    // written so far, header included
  uint32_t maxHandle = 0;  // highest object slot used
  Box drawn;

  ~State() {
    if (fd >= 0) ::close(fd);
  }

  bool Write(const EmfRecordList& list) {
    if (failed || closed || list.Failed()) return false;
    // An item refused for its size leaves failed unset, so a smaller one may still be taken.
    if (bytes + list.Size() + 20 > mq::kMaxEmfBytes) return false;  // keep room for EOF
    if (!measureOnly) {
      const auto& b = list.Bytes();
      if (!list.Complete() || !imagent::WriteAll(fd, b.data(), b.size())) {
        // Part of the list may already be in the file, so nothing can follow it: later Write calls
        // and closeEMFFile fail too.
        failed = true;
        return false;
      }
    }
    bytes += list.Size();
    records += list.Count();
    return true;
  }

  void UseHandle(uint32_t handle) { maxHandle = std::max(maxHandle, handle); }

  // Called once for the placeholder and again with the final totals. Both results have the same
  // length because description does not change after Begin, which lets the second overwrite the
  // first exactly.
  std::vector<uint8_t> Header() const {
    EmfRecordList h;
    h.Begin(mq::EMR_HEADER);
    h.Rect(drawn.DeviceBounds());
    // The frame is in 0.01 mm: a width of 612 points gives 612 * 2540 / 72 = 21590.
    h.Rect(RectL{0, 0, static_cast<int32_t>(std::lround(frame.right * 2540.0 / 72.0)),
                 static_cast<int32_t>(std::lround(frame.bottom * 2540.0 / 72.0))});
    h.U32(mq::kEmfSignature);
    h.U32(mq::kEmfVersion);
    h.U32(uint32_t(bytes));
    h.U32(records);
    // Slot 0 of an EMF handle table is reserved, so the count is one above the highest slot used:
    // 2 with the pen alone, 4 once the font is used.
    h.U16(uint16_t(maxHandle + 1));
    h.U16(0);
    h.U32(uint32_t(description.size()));
    h.U32(description.empty() ? 0 : uint32_t(kHeaderFixedBytes));
    h.U32(0);  // palette entries
    h.I32(kDevicePixelsX);
    h.I32(kDevicePixelsY);
    h.I32(kDeviceMmX);
    h.I32(kDeviceMmY);
    h.U32(0);  // no pixel format
    h.U32(0);
    h.U32(0);  // not OpenGL
    h.I32(kDeviceMmX * 1000);
    h.I32(kDeviceMmY * 1000);
    for (char16_t c : description) h.U16(uint16_t(c));
    (void)h.End();
    return h.Bytes();
  }
};

CMetaquill::CMetaquill() = default;
CMetaquill::~CMetaquill() = default;

bool CMetaquill::metaquillFile(const char16_t* path, const RectTD& rect, const char16_t* description) {
  // Begin takes a null path as a request to measure, so one must not get through from here.
  if (path == nullptr || path[0] == 0) return false;
  return Begin(path, rect, description);
}

bool CMetaquill::metaquillMeasure(const RectTD& rect, const char16_t* description) {
  return Begin(nullptr, rect, description);
}

bool CMetaquill::Begin(const char16_t* path, const RectTD& rect, const char16_t* description) {
  if (state_) return false;
  for (float v : {rect.left, rect.top, rect.right, rect.bottom}) {
    if (!std::isfinite(v) || std::fabs(v) > mq::kMaxPointMagnitude) return false;
  }
  auto state = std::make_unique<State>();
  // Only the size is kept: 10, 20, 110, 220 becomes 0, 0, 100, 200, and an inverted rectangle
  // becomes zero wide or high.
  state->frame = RectTD{0.0f, 0.0f, std::max(0.0f, rect.right - rect.left), std::max(0.0f, rect.bottom - rect.top)};
  if (description != nullptr) {
    for (size_t i = 0; description[i] != 0 && i < kMaxDescriptionUnits; ++i) {
      state->description.push_back(description[i]);
    }
    state->description.push_back(0);
  }
  // Room for the header, written last when the counts are known.
  const std::vector<uint8_t> header = state->Header();
  if (path == nullptr) {
    state->measureOnly = true;
  } else {
    state->fd = imagent::OpenForWriting(ToUtf8(path));
    if (state->fd < 0) return false;
    // On failure the local state goes out of scope and its destructor closes the file.
    if (!imagent::WriteAll(state->fd, header.data(), header.size())) return false;
  }
  state->bytes = header.size();
  state->records = 1;

  // Logical units of 1/20 point, y down, on pixels of the reference device.
  const int32_t pxX = PixelsFor(state->frame.right), pxY = PixelsFor(state->frame.bottom);
  EmfRecordList map;
  // The mode comes first because the extents have no effect in GDI's fixed-scale modes.
  map.OneWord(mq::EMR_SETMAPMODE, mq::MM_ANISOTROPIC);
  // Window and viewport extents start from the same pixel counts, so rounding up does not alter
  // the scale: one pixel is kLogicalPerPixel units on either axis.
  map.PointRecord(mq::EMR_SETWINDOWEXTEX, PointL{pxX * mq::kLogicalPerPixel, pxY * mq::kLogicalPerPixel});
  map.PointRecord(mq::EMR_SETWINDOWORGEX, PointL{0, 0});
  map.PointRecord(mq::EMR_SETVIEWPORTEXTEX, PointL{pxX, pxY});
  map.PointRecord(mq::EMR_SETVIEWPORTORGEX, PointL{0, 0});
  if (!state->Write(map)) return false;
  state_ = std::move(state);
  return true;
}

bool CMetaquill::outPutGraphics(GraphicGroupTD* graphic, std::vector<ClippingPathTD*>& clips) {
  if (!state_ || graphic == nullptr) return false;
  const int32_t code = graphic->paintCode;
  // These ranges lean on the numeric order of the paint codes: the fill-and-stroke codes lie
  // inside the fill range as well and so set both flags.
  const bool stroke = code == PAINT_STROKE || code == PAINT_CLOSE_STROKE || (code >= PAINT_FILL_STROKE &&
                                                                             code <= PAINT_CLOSE_FILL_STROKE_EVENODD);
  const bool fill = (code >= PAINT_FILL && code <= PAINT_CLOSE_FILL_STROKE_EVENODD) || code == PAINT_SHADING;
  const bool close = code == PAINT_CLOSE_STROKE || code == PAINT_CLOSE_FILL_STROKE ||
                     code == PAINT_CLOSE_FILL_STROKE_EVENODD;
  if (code == PAINT_NONE || code == PAINT_END || code == PAINT_CLIP || code == PAINT_CLIP_EVENODD) return true;
  if (!stroke && !fill) return false;  // not a paint code
  if (code == PAINT_SHADING && graphic->segmentCount == 0) return true;  // a shading without a path
  const bool evenOdd = code == PAINT_FILL_EVENODD || code == PAINT_FILL_STROKE_EVENODD ||
                       code == PAINT_CLOSE_FILL_STROKE_EVENODD ||
                       (code == PAINT_SHADING && graphic->paint.fillRule == FILL_EVENODD);

  EmfRecordList out;
  out.Simple(mq::EMR_SAVEDC);
  Box clipBox;
  bool clipped = false;
  if (!mq::AppendClips(out, clips, clipBox, clipped)) return false;
  if (stroke) {
    if (!mq::AppendPen(out, graphic->paint)) return false;
    out.OneWord(mq::EMR_SELECTOBJECT, mq::kPenHandle);
    const float limit = graphic->paint.miterLimit;
    // A limit of 0.4 rounds to 0 and is raised to 1, 2.5 becomes 3, and a non-finite one falls
    // back to 10.
    const double rounded = std::isfinite(limit) ? std::round(limit) : 10.0;
    out.OneWord(mq::EMR_SETMITERLIMIT, uint32_t(std::clamp(rounded, 1.0, 1000.0)));
  } else {
    out.OneWord(mq::EMR_SELECTOBJECT, mq::NULL_PEN_STOCK);
  }
  if (fill) {
    mq::AppendBrush(out, mq::kBrushHandle, mq::ColorRef(graphic->paint.fillColor));
    out.OneWord(mq::EMR_SELECTOBJECT, mq::kBrushHandle);
  } else {
    out.OneWord(mq::EMR_SELECTOBJECT, mq::NULL_BRUSH_STOCK);
  }
  // Set after the clips because AppendClips leaves the last clip's mode in force.
  out.OneWord(mq::EMR_SETPOLYFILLMODE, evenOdd ? mq::ALTERNATE : mq::WINDING);
  Box box;
  if (!mq::AppendPath(out, graphic->segments, graphic->segmentCount, close, box)) return false;
  if (stroke) {
    const float width = graphic->paint.lineWidth;
    box.Widen(std::isfinite(width) ? width / 2.0f : 0.0f);
  }
  if (clipped) box.Intersect(clipBox);
  if (!Visible(box, clipped, clipBox)) return true;  // nothing shows: nothing written

  out.Begin(stroke && fill ? mq::EMR_STROKEANDFILLPATH : stroke ? mq::EMR_STROKEPATH : mq::EMR_FILLPATH);
  out.Rect(box.DeviceBounds());
  if (!out.End()) return false;
  // Goes back to the SAVEDC at the start of the list, dropping the item's clip and selections. The
  // pen and brush are therefore no longer selected when they are deleted, and their slots are free
  // for the next item.
  out.OneWord(mq::EMR_RESTOREDC, uint32_t(-1));
  if (stroke) out.OneWord(mq::EMR_DELETEOBJECT, mq::kPenHandle);
  if (fill) out.OneWord(mq::EMR_DELETEOBJECT, mq::kBrushHandle);
  if (!state_->Write(out)) return false;
  // Done only after a successful Write, so a refused item changes neither the header's handle
  // count nor the drawn bounds.
  if (stroke) state_->UseHandle(mq::kPenHandle);
  if (fill) state_->UseHandle(mq::kBrushHandle);
  state_->drawn.Unite(box);
  return true;
}

bool CMetaquill::outPutText(const TxtTD* text) {
  if (!state_ || text == nullptr) return false;
  EmfRecordList out;
  out.Simple(mq::EMR_SAVEDC);
  Box box;
  bool drawn = false;
  if (!mq::AppendTextRun(out, *text, box, drawn)) return false;
  if (!drawn) return true;
  out.OneWord(mq::EMR_RESTOREDC, uint32_t(-1));
  out.OneWord(mq::EMR_DELETEOBJECT, mq::kFontHandle);
  if (!state_->Write(out)) return false;
  state_->UseHandle(mq::kFontHandle);
  state_->drawn.Unite(box);
  return true;
}

bool CMetaquill::outPutImages(ImgTD* image, std::vector<ClippingPathTD*>& clips, int /*flags*/) {
  if (!state_ || image == nullptr) return false;
  EmfRecordList out;
  out.Simple(mq::EMR_SAVEDC);
  Box clipBox;
  bool clipped = false;
  if (!mq::AppendClips(out, clips, clipBox, clipped)) return false;
  Box box;
  // The flag goes along because Write takes a list with unheld bytes only when measuring.
  if (!mq::AppendImage(out, *image, box, state_->measureOnly)) return false;
  if (clipped) box.Intersect(clipBox);
  if (!Visible(box, clipped, clipBox)) return true;
  const bool stencil = image->dataForm == IMAGE_MASK_PNG;
  out.OneWord(mq::EMR_RESTOREDC, uint32_t(-1));
  if (stencil) out.OneWord(mq::EMR_DELETEOBJECT, mq::kBrushHandle);
  if (!state_->Write(out)) return false;
  if (stencil) state_->UseHandle(mq::kBrushHandle);
  state_->drawn.Unite(box);
  return true;
}

bool CMetaquill::closeEMFFile() {
  if (!state_ || state_->closed) return false;
  State& s = *state_;
  EmfRecordList eof;
  eof.Begin(mq::EMR_EOF);
  // Type, size and these three words make up the 20 bytes that the last word repeats. Offset 16 is
  // where that word itself sits, as there are no palette entries.
  eof.U32(0);   // palette entries
  eof.U32(16);  // where they would start
  eof.U32(20);  // this record's size
  (void)eof.End();
  if (!s.Write(eof)) return false;
  s.closed = true;
  if (s.measureOnly) return !s.failed;
  const std::vector<uint8_t> header = s.Header();
  const bool written = ::pwrite(s.fd, header.data(), header.size(), 0) == ssize_t(header.size());
  const int fd = s.fd;
  // Cleared before closing so that the destructor does not close the same descriptor number again,
  // even when close reports an error.
  s.fd = -1;
  const bool closedOk = ::close(fd) == 0;
  return written && closedOk && !s.failed;
}

// Gives the union of the written items' boxes in page points, after closeEMFFile as well. With
// nothing drawn it still answers true, with a zero rectangle.
bool CMetaquill::getEmfRect(RectTD& rect) const {
  rect = RectTD{};
  if (!state_) return false;
  const Box& d = state_->drawn;
  if (!d.empty) rect = RectTD{d.left, d.top, d.right, d.bottom};
  return true;
}
