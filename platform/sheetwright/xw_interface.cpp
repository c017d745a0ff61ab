#include "sheetwright/xw_interface.h"

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "sheetwright/cell_spool.h"
#include "sheetwright/package_step.h"
#include "sheetwright/record_reader.h"
#include "sheetwright/save_file.h"
#include "sheetwright/sheet_model.h"
#include "sheetwright/sheet_names.h"
#include "sheetwright/workbook_build.h"
#include "sheetwright/writer_libraries.h"

namespace IXWCpp {

struct IXWCppInterface::State {
  bool documentOpen = false;
  std::optional<sheetwright::DocumentModel> properties;
  std::vector<sheetwright::SheetModel> sheets;
  sheetwright::SheetNames names;  // of sheets
  // The sheet whose rows are coming, begun by writeExcelSheetRows.
  std::optional<sheetwright::SheetModel> open;
  std::unique_ptr<sheetwright::CellSpool> spool = std::make_unique<sheetwright::CellSpool>();
  // The cells last read, spooled since: their storage serves the next
  // record's (see ReadSheet).
  std::vector<sheetwright::CellModel> usedCells;
  // Cells kept in their sheets' models instead of the spool, and whether
  // the spool has taken over for good (see SpoolCells).
  std::size_t heldCells = 0;
  bool spooling = false;
};

namespace {

// A page's worth of cells is kept for reuse between records; a whole large
// sheet's is not.
constexpr std::size_t kReusedCells = 4096;
// A workbook's first cells stay in memory, a few megabytes at most: a small
// workbook, the usual one, is then written without encoding every cell to
// the spool and decoding it back.
constexpr std::size_t kHeldCells = 8192;

// Appends cells to the list of those kept in memory.
void Keep(std::vector<sheetwright::CellModel>& kept, std::vector<sheetwright::CellModel>& cells) {
  if (kept.empty()) {
    kept = std::move(cells);
  } else {
    kept.insert(kept.end(), std::make_move_iterator(cells.begin()), std::make_move_iterator(cells.end()));
  }
  std::vector<sheetwright::CellModel>().swap(cells);
}

// Moves the batch into the spool, after the sheet's earlier cells.
XWErr Spool(sheetwright::CellSpool& spool, sheetwright::SheetModel& sheet, const std::vector<sheetwright::CellModel>& cells) {
  sheetwright::CellBatch batch;
  if (XWErr err = spool.Append(cells, batch); err != XW_OK) return err;
  sheet.spooled.push_back(batch);
  sheet.spooledCells += batch.count;
  return XW_OK;
}

// Where read cells go: the document's spool, the storage kept for reuse,
// the count of cells kept in memory, and whether the spool took over.
struct CellStore {
  sheetwright::CellSpool& spool;
  std::vector<sheetwright::CellModel>& used;
  std::size_t& held;
  bool& spooling;
};

// Moves the cells of the model read from a record after the sheet's earlier
// ones: kept in the sheet's model while the workbook's first kHeldCells
// last, else into the spool, the emptied list then kept in used. Once the
// spool takes a batch it takes every later one, and the sheet's kept cells
// go before it, so that a sheet's spooled cells always come first.
XWErr SpoolCells(const CellStore& store, sheetwright::SheetModel& sheet, std::vector<sheetwright::CellModel>& cells) {
  if (cells.empty()) return XW_OK;
  sheet.NoteOrder(cells);
  if (!store.spooling && cells.size() <= kHeldCells - store.held) {
    store.held += cells.size();
    Keep(sheet.cells, cells);
    return XW_OK;
  }
  store.spooling = true;
  if (!sheet.cells.empty()) {
    if (XWErr err = Spool(store.spool, sheet, sheet.cells); err != XW_OK) return err;
    std::vector<sheetwright::CellModel>().swap(sheet.cells);
  }
  if (XWErr err = Spool(store.spool, sheet, cells); err != XW_OK) return err;
  if (cells.size() <= kReusedCells) {
    store.used = std::move(cells);
  } else {
    store.used.clear();
  }
  std::vector<sheetwright::CellModel>().swap(cells);
  return XW_OK;
}

// The folder of a path.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

IXWCppInterface::IXWCppInterface() : state_(std::make_unique<State>()) {}

IXWCppInterface::~IXWCppInterface() = default;

void IXWCppInterface::init() { *state_ = State{}; }

XWErr IXWCppInterface::createNewDocument() {
  *state_ = State{};
  state_->documentOpen = true;
  return XW_OK;
}

XWErr IXWCppInterface::setDocumentProperty(const CXWDocProperty* property) {
  if (property == nullptr) return XW_BAD_ARGUMENT;
  if (!state_->documentOpen) return XW_NO_DOCUMENT;
  try {
    sheetwright::DocumentModel model;
    if (XWErr err = sheetwright::ReadDocProperty(*property, model); err != XW_OK) return err;
    state_->properties = std::move(model);
    return XW_OK;
  } catch (const std::bad_alloc&) {
    return XW_NO_MEMORY;
  }
}

XWErr IXWCppInterface::writeExcelSheetRows(const CXWSheet* part) {
  if (part == nullptr) return XW_BAD_ARGUMENT;
  if (!state_->documentOpen) return XW_NO_DOCUMENT;
  try {
    sheetwright::SheetModel model;
    model.cells = std::move(state_->usedCells);
    if (XWErr err = sheetwright::ReadSheet(*part, model); err != XW_OK) return err;
    if (!state_->open) state_->open.emplace();
    sheetwright::SheetModel& open = *state_->open;
    if (model.rowHeights.size() > static_cast<std::size_t>(sheetwright::kMaxRows) - open.rowHeights.size()) {
      return XW_BAD_ARGUMENT;
    }
    open.rowHeights.insert(open.rowHeights.end(), model.rowHeights.begin(), model.rowHeights.end());
    return SpoolCells(CellStore{*state_->spool, state_->usedCells, state_->heldCells, state_->spooling}, open, model.cells);
  } catch (const std::bad_alloc&) {
    return XW_NO_MEMORY;
  } catch (const std::length_error&) {
    return XW_NO_MEMORY;
  }
}

XWErr IXWCppInterface::writeExcelSheet(const CXWSheet* sheet) {
  if (sheet == nullptr) return XW_BAD_ARGUMENT;
  if (!state_->documentOpen) return XW_NO_DOCUMENT;
  try {
    std::u16string_view wantedName;
    if (XWErr err = sheetwright::ReadSheetName(*sheet, wantedName); err != XW_OK) return err;
    sheetwright::SheetModel model;
    model.cells = std::move(state_->usedCells);
    if (XWErr err = sheetwright::ReadSheet(*sheet, model); err != XW_OK) return err;
    std::vector<sheetwright::CellModel> cells = std::move(model.cells);
    model.cells.clear();
    if (state_->open) {
      // The rows written before come first.
      sheetwright::SheetModel& open = *state_->open;
      if (model.rowHeights.size() > static_cast<std::size_t>(sheetwright::kMaxRows) - open.rowHeights.size()) {
        state_->open.reset();
        return XW_BAD_ARGUMENT;
      }
      open.rowHeights.insert(open.rowHeights.end(), model.rowHeights.begin(), model.rowHeights.end());
      model.rowHeights = std::move(open.rowHeights);
      model.spooled = std::move(open.spooled);
      model.spooledCells = open.spooledCells;
      model.cells = std::move(open.cells);
      model.rowsInOrder = open.rowsInOrder;
      model.lastFirstRow = open.lastFirstRow;
      state_->open.reset();
    }
    if (XWErr err = SpoolCells(CellStore{*state_->spool, state_->usedCells, state_->heldCells, state_->spooling}, model, cells); err != XW_OK) return err;
    model.name = state_->names.Take(wantedName);
    state_->sheets.push_back(std::move(model));
    return XW_OK;
  } catch (const std::bad_alloc&) {
    return XW_NO_MEMORY;
  } catch (const std::length_error&) {
    return XW_NO_MEMORY;
  }
}

XWErr IXWCppInterface::saveDocument(const char* path) { return Save(path); }

XWErr IXWCppInterface::saveFinalDocument(const char* path) {
  const XWErr result = Save(path);
  *state_ = State{};
  return result;
}

XWErr IXWCppInterface::Save(const char* path) {
  if (!state_->documentOpen) return XW_NO_DOCUMENT;
  if (path == nullptr) return XW_BAD_ARGUMENT;
  State& state = *state_;
  try {
    return sheetwright::ReplaceFile(path, [&state, path](const std::string& contentPath) -> XWErr {
      bool packaged = false;
      for (const auto& sheet : state.sheets) packaged |= sheet.NeedsPackageStep();
      const sheetwright::DocumentModel* properties = state.properties ? &*state.properties : nullptr;
      // libxlsxwriter's scratch files (unlinked as soon as it makes them)
      // go beside the output, on a disk that takes the workbook anyway,
      // rather than in a /tmp that may be memory.
      const std::string folder = FolderOf(path);
      const auto build = [&](const std::string& builtPath) {
        return sheetwright::BuildWorkbook(builtPath, folder.c_str(), properties, state.sheets, state.spool.get());
      };
      if (!packaged) return build(contentPath);
      // The drawing parts are added to a plain workbook built aside.
      sheetwright::ScratchFile scratch;
      if (!scratch.Create("plain.xlsx")) return XW_SCRATCH;
      const std::string& built = scratch.Path();
      XWErr err = build(built);
      if (err != XW_OK) return err;
      return sheetwright::AddDrawingParts(built, contentPath, state.sheets);
    });
  } catch (const std::bad_alloc&) {
    return XW_NO_MEMORY;
  }
}

}  // namespace IXWCpp
