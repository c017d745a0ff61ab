// The page reader's images: image elements and their picture files.
#include <unistd.h>

#include <cmath>
#include <utility>

#include "4_reader/CGRDXReader.h"
#include "2_gate/CUtility.h"
#include "2_gate/ConvertImageFile.h"
#include "metaquill/metaquill.h"

namespace {

constexpr float kMinEmfExtent = 0.5f;
constexpr float kMaxEmfExtent = 65535.0f;

// Deletes a file made here unless the caller keeps it; a throw from below
// leaves nothing behind.
class PendingFile {
 public:
  PendingFile() = default;
  explicit PendingFile(std::string path) : path_(std::move(path)) {}
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  const std::string& Path() const { return path_; }
  std::string Keep() { return std::exchange(path_, std::string()); }

 private:
  std::string path_;
};

// A bitmap's file is turned against the page: by 360 less the image's
// rotation.
int TurnForFile(const CGRDXImage& image) { return image.rotation == 0 ? 0 : 360 - image.rotation; }

}  // namespace

void CGRDXReader::RecordImageFile(int resourceId, const std::string& name) {
  // An image kept without a file is remembered by its resource id only.
  if (resourceId <= 0) {
    if (!name.empty()) imageFileList_.push_back(name);
  } else {
    imageFileMap_[resourceId] = name;
  }
  if (!name.empty()) removalSet_.insert(name);
}

void CGRDXReader::AddImageItem(ContentItemTD& item) {
  ImgTD& record = item.image;
  CGRDXImagePtr image(new CGRDXImage);
  image->rotation = ((item.page.rotation % 360) + 360) % 360;
  image->LoadFromImgTD(record);
  if (!image->IsOnPage(pageWidth_, pageHeight_)) return;

  const MatrixTD& m = record.matrix;
  const bool emfRoute = (record.clipKeyCount > 0 && item.page.rotation == 0 && record.dataForm < IMAGE_PNG) ||
                        m.a < -1.0f || std::fabs(m.c * m.b) > 1.0f;
  bool drawn = false;
  std::string name;
  if (emfRoute) {
    drawn = ConvertImageToEmf(*image, record, name);
    record.clipKeyCount = 0;
  }
  if (!drawn) {
    if (!name.empty()) unlink(name.c_str());
    if (!WriteImageFile(record.objectNumber, *image, record)) return;
  }
  images_.push_back(image);
}

bool CGRDXReader::WriteImageFile(int resourceId, CGRDXImage& image, const ImgTD& record) {
  if (resourceId > 0) {
    const auto known = imageFileMap_.find(resourceId);
    // A resource kept without a file gets one when files are wanted now.
    if (known != imageFileMap_.end() && (!known->second.empty() || !pictureFilesNeeded_)) {
      for (const CGRDXImagePtr& other : images_) {
        if (other->resourceId == resourceId) {
          image.imageType = other->imageType;
          break;
        }
      }
      image.fileName = known->second;
      return true;
    }
  }
  if (!pictureFilesNeeded_) return AcceptImageBytes(resourceId, image, record);

  const char* extension = image.imageType == CGRDXImage::kJpeg  ? ".jpeg"
                          : image.imageType == CGRDXImage::kPng ? ".png"
                                                                : ".bmp";
  PendingFile written(MakeTempFileName(extension));
  image.fileName = written.Path();
  // A picture that is not there whole shows nothing: the image goes.
  if (!image.WriteData(record)) {
    image.fileName.clear();
    return false;
  }

  if (image.imageType == CGRDXImage::kBmp || image.imageType == CGRDXImage::kJpeg) {
    const bool bitmap = image.imageType == CGRDXImage::kBmp;
    if (bitmap || !IsJfifJpeg(written.Path())) {
      PendingFile converted(MakeTempFileName(bitmap ? ".png" : ".jpg"));
      try {
        if (bitmap) {
          ConvertImageFile(written.Path(), converted.Path(), TurnForFile(image), 0, 2);
        } else {
          ConvertImageFile(written.Path(), converted.Path(), 0, 4, 4);
        }
      } catch (const CErrException& e) {
        if (e.Code() != TABULON_NAMESPACE::GRDX_ERR_IMAGE) throw;
        image.fileName.clear();
        return false;  // both files go with their guards
      }
      image.fileName = converted.Keep();
      if (bitmap) image.imageType = CGRDXImage::kPng;
      RecordImageFile(resourceId, image.fileName);
      return true;  // the first file goes with its guard
    }
  }
  image.fileName = written.Keep();
  RecordImageFile(resourceId, image.fileName);
  return true;
}

bool CGRDXReader::AcceptImageBytes(int resourceId, CGRDXImage& image, const ImgTD& record) {
  // The tests of writing and converting the file, on the bytes (a JPEG's
  // from its headers).
  image.fileName.clear();
  const ByteBufferTD& data = record.data;
  if (data.length <= 0 || data.length > data.capacity || data.data == nullptr) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data);
  const size_t size = static_cast<size_t>(data.length);
  const bool bitmap = image.imageType == CGRDXImage::kBmp;
  if (bitmap || (image.imageType == CGRDXImage::kJpeg && !IsJfifJpeg(bytes, size))) {
    try {
      if (bitmap) {
        CheckImageConversion(bytes, size, TurnForFile(image), 0, 2);
      } else {
        // The picture is never shown: its headers decide, and a JPEG damaged
        // past them is kept where writing its file would drop it.
        CheckImageHeaders(bytes, size, 0, 4, 4);
      }
    } catch (const CErrException& e) {
      if (e.Code() != TABULON_NAMESPACE::GRDX_ERR_IMAGE) throw;
      return false;
    }
    if (bitmap) image.imageType = CGRDXImage::kPng;
  }
  RecordImageFile(resourceId, std::string());
  return true;
}

bool CGRDXReader::ConvertImageToEmf(CGRDXImage& image, const ImgTD& record, std::string& name) {
  name.clear();
  std::vector<std::unique_ptr<ClippingPathTD, ClippingPathDeleter>> owned;
  std::vector<ClippingPathTD*> clips;
  const int32_t keys = record.clipKeys != nullptr ? std::max(record.clipKeyCount, 0) : 0;
  for (int32_t i = 0; i < keys; ++i) {
    const std::shared_ptr<CPathShape> shape = clipTable_.FindClipPath(record.clipKeys[i]);
    if (!shape) continue;
    std::unique_ptr<ClippingPathTD, ClippingPathDeleter> clip(new ClippingPathTD);
    shape->ToClippingPathTD(*clip);
    clips.push_back(clip.get());
    owned.push_back(std::move(clip));
  }

  // Without picture files the picture is only measured: the same records
  // and limits decide, and no file is made.
  if (pictureFilesNeeded_) name = MakeTempFileName(".emf");
  image.fileName = name;
  bool drawn = false;
  RectTD box{};
  {
    CMetaquill writer;
    const RectTD page{0.0f, 0.0f, static_cast<float>(pageWidth_), static_cast<float>(pageHeight_)};
    const bool begun = pictureFilesNeeded_ ? writer.metaquillFile(ToWideString(name).c_str(), page, u"sss")
                                           : writer.metaquillMeasure(page, u"sss");
    if (begun) {
      ImgTD copy = record;  // the writer takes a mutable record
      drawn = writer.outPutImages(&copy, clips, 0);
      // A file not closed whole is no picture either.
      if (!writer.closeEMFFile()) drawn = false;
      if (drawn) drawn = writer.getEmfRect(box);
    }
  }
  if (!drawn) return false;
  const float width = std::fabs(box.right - box.left);
  const float height = std::fabs(box.bottom - box.top);
  if (!(width >= kMinEmfExtent && height >= kMinEmfExtent && width < kMaxEmfExtent && height < kMaxEmfExtent)) {
    return false;
  }
  const float divisor = record.scaleY * record.sampleHeight;
  if (divisor != 0.0f) {
    image.scaleX = image.scaleY = (box.bottom - box.top) / divisor;
  }
  image.left = box.left;
  image.top = box.top;
  image.right = box.right;
  image.bottom = box.bottom;
  image.imageType = CGRDXImage::kEmf;
  RecordImageFile(record.objectNumber, name);
  return true;
}
