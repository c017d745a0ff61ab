// The page queries: one page read and composed as a conversion does, with
// nothing written; the answers stay with the converter until released.

#include "6_driver/CGRDXConverterImp.h"
#include "2_gate/CUtility.h"

namespace {

constexpr const char* kUnit = "CGRDXConverterImp";
constexpr int kErrRotation = 9;
constexpr size_t kHeaderUnits = 32;

// Ends the reader's and the composer's page on every way out.
class QueryPageScope {
 public:
  QueryPageScope(CGRDXReader& reader, CGRDXCompose& composer) : reader_(reader), composer_(composer) {}
  QueryPageScope(const QueryPageScope&) = delete;
  QueryPageScope& operator=(const QueryPageScope&) = delete;
  ~QueryPageScope() {
    reader_.ClearPage();
    composer_.Clear();
  }

 private:
  CGRDXReader& reader_;
  CGRDXCompose& composer_;
};

float Twips(CFuzzyFloat points) { return FuzzySnapZero(points).Value() * 20.0f; }

}  // namespace

int CGRDXConverterImp::GetTableHeaderString(int page, QORPDF_RANGE range, unsigned short** out) {
  RequireBegun();
  if (range.flag == 0) return 0;
  const int top = range.top / 20;
  const int bottom = range.bottom / 20;
  QueryPageScope scope(reader_, *composer_);
  CGRDXSheetPtr sheet = ReadAndCompose(page);
  if (sheet) sheet->CollectRowTexts(top, bottom, headerStrings_);
  if (headerStrings_.empty()) return 0;
  // Rebuilt over every kept string: earlier calls' answers come first and
  // the addresses stay valid until the next query or release.
  headerStringArray_.clear();
  for (std::u16string& s : headerStrings_) {
    TrimControlChars(s);
    if (s.empty()) continue;
    if (s.size() > kHeaderUnits) s.resize(kHeaderUnits);
    headerStringArray_.push_back(s.c_str());
  }
  if (out != nullptr) *out = reinterpret_cast<unsigned short*>(headerStringArray_.data());
  return static_cast<int>(headerStringArray_.size());
}

void CGRDXConverterImp::ReleaseTableHeaderString() {
  if (headerStrings_.empty()) return;
  headerStringArray_.clear();
  headerStringArray_.shrink_to_fit();
  headerStrings_.clear();
}

int CGRDXConverterImp::GetCellxs(int page, long** out, int rotation) {
  RequireBegun();
  if (page < 1 || out == nullptr) return 0;
  if (rotation % 90 != 0) GRDX_THROW_IN(kErrRotation, kUnit);
  // 450 counts as 90 and -90 as 270.
  rotation %= 360;
  if (rotation < 0) rotation += 360;
  QueryPageScope scope(reader_, *composer_);
  reader_.SetExtraRotation(rotation);
  CGRDXSheetPtr sheet = ReadAndCompose(page);
  if (!sheet) return 0;
  FitSheetToPage(*sheet);
  if (sheet->columns.empty()) return 0;
  columnBoundaries_.push_back(Twips(sheet->columns.front()->GetLeft()));
  for (const CGRDXSheetColumnPtr& column : sheet->columns) columnBoundaries_.push_back(Twips(column->GetRight()));
  *out = reinterpret_cast<long*>(columnBoundaries_.data());
  return static_cast<int>(sheet->columns.size()) + 1;
}

void CGRDXConverterImp::ReleaseCellxs() { columnBoundaries_.clear(); }
