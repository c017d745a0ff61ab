/*
 * Turns an image record of the document library into a placed picture and describes it to the
 * sheet writer. LoadFromImgTD comes first: it derives the rotation, the picture type and the edges
 * that IsOnPage and FillSheetImage read. The object keeps no image bytes, so WriteData takes the
 * record again; it and FillSheetImage both use fileName, which is set from outside. Edges grow
 * downward, so top is the smaller value.
 */
#include "2_gate/CGRDXImage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "2_gate/CUtility.h"
#include "sheetwright/writer_records.h"

namespace {

constexpr float kTol = 0.01f;
// 180 over the single-precision value of 3.14.
constexpr double kDegreesPerRadian = 57.32483884916722;

float Snap(float v) { return std::fabs(v) < kTol ? 0.0f : v; }
double SnapDouble(double v) { return std::fabs(v) < kTol ? 0.0 : v; }

// The image's own angle in whole degrees (rounded half up); none when the
// sine cannot be formed.
int AngleOf(float g3, float width, float scaleX) {
  // The negated tests here and on q also turn away NaN, and the one on q keeps asin within its
  // domain. With g3 100, width 200 and scaleX 0.5, q is 1 and asin gives about 90.05 degrees,
  // returned as 90.
  if (!(g3 >= kTol)) return 0;
  const float v = Snap(width * scaleX);
  if (v == 0.0f) return 0;
  const float q = Snap(g3 / v);
  if (!(q >= -1.0f && q <= 1.0f)) return 0;
  const double angle = std::asin(static_cast<double>(q)) * kDegreesPerRadian;
  if (!std::isfinite(angle)) return 0;
  int whole = static_cast<int>(std::trunc(angle));
  if (static_cast<int>(std::trunc(angle - 0.5)) == whole) whole += 1;
  return whole;
}

}  // namespace

int CGRDXImage::TypeOfState(int state) {
  switch (state) {
    case IMAGE_JPEG:
      return kJpeg;
    case IMAGE_PNG:
    case IMAGE_MASK_PNG:
      return kPng;
    default:
      return kBmp;
  }
}

void CGRDXImage::LoadFromImgTD(const ImgTD& record) {
  sampleWidth = record.sampleWidth;
  sampleHeight = record.sampleHeight;
  skewB = record.words[0];
  skewC = record.words[1];
  scaleX = record.scaleX;
  scaleY = record.scaleY;
  imageType = TypeOfState(record.dataForm);
  imageId = record.id;
  clipKeys.clear();
  if (record.clipKeyCount > 0 && record.clipKeys != nullptr) {
    clipKeys.assign(record.clipKeys, record.clipKeys + record.clipKeyCount);
  }
  resourceId = record.objectNumber;
  family = record.family;
  name.assign(record.name, strnlen(record.name, sizeof(record.name)));

  // The angle is taken off whatever rotation already holds, so the preset must be in place before
  // each load. The remainder of a negative number stays negative, hence the added 360: 0 less 90
  // ends as 270.
  rotation -= AngleOf(skewB, sampleWidth, scaleX);
  rotation %= 360;
  if (rotation < 0) rotation += 360;

  const float p = record.x;
  const float q = record.y;
  const float w = sampleWidth;
  const float h = sampleHeight;
  const float sx = scaleX;
  const float sy = scaleY;
  y = sy >= 0.0f ? std::fabs(q - h) * sy : q;
  x = sx < 0.0f ? std::fabs(p - w) * sx : p;

  const float across = std::fabs(Snap(w * sx));  // |W x sx|
  const float down = std::fabs(Snap(h * sy));    // |H x sy|
  const int rot = rotation;
  const bool flipped = rot == 0 && skewB < -kTol && skewC < -kTol && Snap(sx * sy) < -kTol;
  const bool sxPos = sx > kTol, sxNeg = sx < -kTol, syPos = sy > kTol, syNeg = sy < -kTol;
  const bool g4Neg90 = skewC < -kTol && rot == 90;

  // Here the extents change places: with p 100, q 200, across 30 and down 20, the picture spans 80
  // to 100 sideways and 200 to 230 downward.
  if (flipped) {
    left = p - down;
    right = p;
    bottom = q + across;
    top = q;
    return;
  }
  // The same cases decide rightAcross, so exactly one side edge stands at p; change both together.
  // Upright with positive scales, p 50, q 300, across 100 and down 50 give left 50, right 150, top
  // 250, bottom 300.
  const bool leftAtP = (sxPos && rot == 0) || (sxPos && syNeg && rot == 90) || (sxNeg && rot == 180) ||
                       (sxNeg && rot == 270) || g4Neg90;
  if (leftAtP) left = p;
  else if (syPos && rot == 270) left = p - down;
  else left = p - across;

  const bool rightAcross = (sxPos && rot == 0) || (sxNeg && rot == 180) || (sxPos && syNeg && rot == 90) ||
                           (sxNeg && rot == 270) || g4Neg90;
  right = rightAcross ? p + across : p;

  const bool bottomAtQ =
      (syPos && rot == 0) || (syNeg && rot == 180) || (syNeg && rot == 270) || g4Neg90 || (sxPos && rot == 270);
  bottom = bottomAtQ ? q : q + down;

  const bool topDown = (syPos && rot == 0) || (syNeg && rot == 180) || (syNeg && rot == 270) || g4Neg90;
  if (topDown) top = q - down;
  else if (sxPos && rot == 270) top = q - across;
  else top = q;
}

bool CGRDXImage::IsOnPage(int width, int height) const {
  return right >= -kTol && left - static_cast<float>(width) <= kTol && bottom >= -kTol &&
         top - static_cast<float>(height) <= kTol;
}

bool CGRDXImage::WriteData(const ImgTD& record) const {
  const ByteBufferTD& data = record.data;
  // An image without bytes has no picture to show.
  if (fileName.empty() || data.length <= 0 || data.length > data.capacity || data.data == nullptr) return false;
  const int fd = OpenTempFileForWriting(fileName);
  if (fd < 0) return false;
  size_t done = 0;
  const size_t total = static_cast<size_t>(data.length);
  bool ok = true;
  while (done < total) {
    // A write may take fewer bytes than asked, so the next one resumes at done; a result of 0
    // counts as failure, or the loop might never end.
    const ssize_t n = write(fd, data.data + done, total - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0) ok = false;
  return ok;
}

bool CGRDXImage::FillSheetImage(IXWCpp::CXWDrawing& drawing) const {
  drawing.kind = IXWCpp::XW_DRAWING_PICTURE;
  drawing.left = SnapDouble(left);
  drawing.top = SnapDouble(top);
  drawing.right = SnapDouble(right);
  drawing.bottom = SnapDouble(bottom);
  // The writer's numbers are one lower: kPng (2) is stored as 1. A type outside 1..8 leaves the
  // drawing's own value.
  if (imageType >= 1 && imageType <= 8) drawing.pictureType = imageType - 1;
  const std::u16string wide = ToWideString(fileName);
  return IXWCpp::SetFieldText(drawing.fileName, wide.c_str(), wide.size());
}
