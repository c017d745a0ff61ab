#include "sheetwright/xw_interface.h"

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "sheetwright/package_step.h"
#include "sheetwright/record_reader.h"
#include "sheetwright/save_file.h"
#include "sheetwright/sheet_model.h"
#include "sheetwright/workbook_build.h"
#include "sheetwright/writer_libraries.h"

namespace IXWCpp {

struct IXWCppInterface::State {
  dynload::BackgroundTask libraries;  // joined before a save, or with the state
  bool documentOpen = false;
  std::optional<sheetwright::DocumentModel> properties;
  std::vector<sheetwright::SheetModel> sheets;
};

IXWCppInterface::IXWCppInterface() : state_(std::make_unique<State>()) {}

IXWCppInterface::~IXWCppInterface() = default;

dynload::BackgroundTask IXWCppInterface::PrepareLibraries() { return sheetwright::StartOpeningWriterLibraries(); }

void IXWCppInterface::init() { *state_ = State{}; }

XWErr IXWCppInterface::createNewDocument() {
  // The workbook libraries are needed when the document is saved: open them
  // meanwhile.
  *state_ = State{};
  state_->libraries = sheetwright::StartOpeningWriterLibraries();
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

XWErr IXWCppInterface::writeExcelSheet(const CXWSheet* sheet) {
  if (sheet == nullptr) return XW_BAD_ARGUMENT;
  if (!state_->documentOpen) return XW_NO_DOCUMENT;
  try {
    std::vector<std::string> taken;
    taken.reserve(state_->sheets.size());
    for (const auto& written : state_->sheets) taken.push_back(written.name);
    sheetwright::SheetModel model;
    if (XWErr err = sheetwright::ReadSheet(*sheet, taken, model); err != XW_OK) return err;
    state_->sheets.push_back(std::move(model));
    return XW_OK;
  } catch (const std::bad_alloc&) {
    return XW_NO_MEMORY;
  } catch (const std::length_error&) {
    return XW_NO_MEMORY;
  }
}

XWErr IXWCppInterface::saveDocument(const char* path) { return Save(path, false); }

XWErr IXWCppInterface::saveFinalDocument(const char* path) {
  const XWErr result = Save(path, true);
  *state_ = State{};
  return result;
}

XWErr IXWCppInterface::Save(const char* path, bool final) {
  if (!state_->documentOpen) return XW_NO_DOCUMENT;
  state_->libraries.Wait();
  State& state = *state_;
  try {
    return sheetwright::ReplaceFile(path, [&state, final](const std::string& contentPath) -> XWErr {
      bool packaged = false;
      for (const auto& sheet : state.sheets) packaged |= sheet.NeedsPackageStep();
      const sheetwright::DocumentModel* properties = state.properties ? &*state.properties : nullptr;
      const char* tmpdir = sheetwright::TemporaryFolderVariable();
      const auto build = [&](const std::string& builtPath) {
        return final ? sheetwright::BuildWorkbookReleasingCells(builtPath, tmpdir, properties, state.sheets)
                     : sheetwright::BuildWorkbook(builtPath, tmpdir, properties, state.sheets);
      };
      if (!packaged) return build(contentPath);
      // The drawing parts are added to a plain workbook built aside.
      sheetwright::ScratchFolder scratch;
      if (!scratch.Create()) return XW_IO;
      const std::string built = scratch.File("plain.xlsx");
      XWErr err = build(built);
      if (err != XW_OK) return err;
      return sheetwright::AddDrawingParts(built, contentPath, state.sheets);
    });
  } catch (const std::bad_alloc&) {
    return XW_NO_MEMORY;
  }
}

}  // namespace IXWCpp
