#pragma once
// The page content reader: takes one page's content items as the document
// library delivers them and turns them into the page's material for the
// composer: text runs in the text collector, rulings and filled rectangles
// in the line store, clipping paths by key, image elements with their
// picture files, and the paths and texts of the user table regions. It also
// keeps what the settings file gave (regions and header definitions).

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <dovrel/pdf_content.h>

#include "3_analysis/CGRDXGraphic.h"
#include "3_analysis/CGRDXLineStore.h"
#include "3_analysis/CGRDXTextCollector.h"
#include "4_reader/reader_bounds.h"
#include "3_analysis/CGRDXTextRun.h"
#include "3_analysis/CTextRunPool.h"
#include "3_analysis/CTextStyleCache.h"
#include "2_gate/CGRDXImage.h"
#include "2_gate/CGRDXSettingFile.h"
#include "1_model/CPageRegion.h"
#include "1_model/CPathShape.h"

class CGRDXReader {
 public:
  // A rotation word this large carries the end-of-group mark (1800 added).
  static constexpr int kMarkedWord = 1440;
  static constexpr int kGroupMark = 1800;
  static constexpr int64_t kMaxPageItems = kReaderPageItems;

  // Brings an item's counts and lengths within its buffers: negative counts
  // and counts without an array become 0, counts beyond an array's
  // capacity are cut to it, and a text keeps whole UTF-16 units only.
  static void SanitizeItem(ContentItemTD& item);

  CGRDXReader() = default;
  CGRDXReader(const CGRDXReader&) = delete;
  CGRDXReader& operator=(const CGRDXReader&) = delete;
  // Deletes every picture file in the removal set.
  ~CGRDXReader();

  // ---- the image files of earlier pages ----
  void SetImageFileMap(const std::map<int, std::string>& files) { imageFileMap_ = files; }
  void GetImageFileMap(std::map<int, std::string>& files) const { files = imageFileMap_; }
  void SetImageFileList(const std::vector<std::string>& files) { imageFileList_ = files; }
  void GetImageFileList(std::vector<std::string>& files) const { files = imageFileList_; }

  // ---- one page ----
  // One current page region per user table region of the page; none
  // without picture files, when no region's picture would be shown.
  void PreparePage(int page);
  void SetPageBox(const PaperInfoTD& paper);
  // Handles one item by kind; kinds other than 0, 1, 2 and 6 are ignored,
  // and so is every item past kMaxPageItems. Counts and lengths the item
  // carries are checked against its buffers first.
  void DispatchContent(ContentItemTD& item);
  // Passed over past kMaxPageItems, as DispatchContent.
  void AddClipPath(const ClippingPathTD& clip, int key);
  void AddTextItem(ContentItemTD& item);
  void AddPathItem(ContentItemTD& item);
  void AddImageItem(ContentItemTD& item);
  // After the page's last item: the rulings of the grouped solid boxes.
  void FinishPage() { lineStore_.ExtractGroupedLines(); }
  // Empties the page's material; the settings, the image files, the removal
  // set and the path sequence list stay.
  void ClearPage();

  // ---- steps, open for the page queries and tests ----
  [[nodiscard]] bool FindRegionOfPath(const GraphicGroupTD& path, int& index) const;
  [[nodiscard]] bool FindRegionOfText(const CTextRunPtr& run, int& index) const;
  [[nodiscard]] static CGRDXBox GetPathBox(const GraphicGroupTD& path);
  [[nodiscard]] static bool AddNarrowFilledRect(CGRDXLineStore& store, const GraphicGroupTD& path,
                                                const CGRDXGraphic& graphic);
  [[nodiscard]] bool IsNewPathRun(int sequence) const;
  [[nodiscard]] static std::shared_ptr<TxtTD> CopyTextForRegion(const TxtTD& text, const CGRDXTextRun& run);
  // The picture file of an image, in its file name; false when none could be
  // made and the image goes. Without picture files nothing is written: the
  // image is kept exactly when its file could have been made, and its file
  // name stays empty.
  [[nodiscard]] bool WriteImageFile(int resourceId, CGRDXImage& image, const ImgTD& record);
  bool ConvertImageToEmf(CGRDXImage& image, const ImgTD& record, std::string& name);

  // ---- settings ----
  void ReadSettingFile(const std::string& path) { settings_.Read(path); }
  const CHeaderDefList& GetHeaderDefs() const { return settings_.HeaderDefs(); }
  bool HeaderMode() const { return settings_.HeaderMode(); }
  const CGRDXSettingFile& Settings() const { return settings_; }
  void ClearSettings() { settings_.Clear(); }

  // ---- options ----
  void SetSkipFilter(bool skip) { skipFilter_ = skip; }
  // Whether images need their picture files (PNG, JPEG, BMP); not when no
  // picture or image will be placed in a sheet. EMF pictures of clipped
  // images are drawn either way: their drawn box is the image's. Without
  // them user table regions take nothing from the page (PreparePage).
  void SetPictureFilesNeeded(bool needed) { pictureFilesNeeded_ = needed; }
  bool PictureFilesNeeded() const { return pictureFilesNeeded_; }
  // Any multiple of 360 is taken off (450 counts as 90).
  void SetExtraRotation(int degrees);
  int ExtraRotation() const { return extraRotation_; }

  // ---- the page's material ----
  int PageWidth() const { return pageWidth_; }
  int PageHeight() const { return pageHeight_; }
  int PageRotation() const { return pageRotation_; }
  int& Landscape() { return landscape_; }
  CClipPathTable& ClipTable() { return clipTable_; }
  CGRDXLineStore& LineStore() { return lineStore_; }
  CGRDXTextCollector& TextCollector() { return textCollector_; }
  const std::vector<CGRDXImagePtr>& Images() const { return images_; }
  const std::vector<CPageRegionPtr>& PageRegions() const { return pageRegions_; }
  const std::set<std::string>& RemovalSet() const { return removalSet_; }

 private:
  // Turns a point by the extra rotation on the unswapped page.
  void RotateByExtra(float& x, float& y) const;
  // Records a picture file under its resource id, or in the list without id;
  // an empty name records a resource kept without a file.
  void RecordImageFile(int resourceId, const std::string& name);
  // WriteImageFile without files: the checks of writing and converting.
  [[nodiscard]] bool AcceptImageBytes(int resourceId, CGRDXImage& image, const ImgTD& record);

  // The page's last path sequence number; a path not following it starts a run.
  std::optional<int> lastPathSequence_;
  int64_t pageItems_ = 0;  // items taken on the page (kMaxPageItems)
  int pageWidth_ = 0;
  int pageHeight_ = 0;
  int pageRotation_ = 0;
  int landscape_ = 0;
  CClipPathTable clipTable_;
  CGRDXLineStore lineStore_;
  CTextRunPool::Handle runPool_;  // the blocks of the runs the reader makes
  CGRDXTextCollector textCollector_;
  CTextStyleCache textStyles_;
  std::map<int, std::string> imageFileMap_;
  std::vector<std::string> imageFileList_;
  std::vector<CGRDXImagePtr> images_;
  std::set<std::string> removalSet_;
  bool skipFilter_ = false;
  bool pictureFilesNeeded_ = true;
  CGRDXSettingFile settings_;
  std::vector<CPageRegionPtr> pageRegions_;
  int extraRotation_ = 0;
};
