#!/usr/bin/env bash
# Moves the converter's units into its layer folders (git mv) and rewrites
# the include paths that name them. Run from the repository root on a clean
# tree; it changes nothing else. A file that no longer exists is reported
# and skipped, a new file under frontend/, analysis/ or compose/ is reported
# for a decision by hand.
#   1_model     the shared vocabulary: CGRDXMeta and the error, counted
#               pointer, fuzzy float, tolerance key, path shapes, regions
#   2_gate      the document-library gate and outside adapters (CUtility,
#               Pdf_ calls, temporary files, image conversion, EMF pictures),
#               fonts, images, the settings file and its header definitions
#   3_analysis  rulings, text runs, lines, blocks, number recognition
#   4_reader    the page content reader
#   5_compose   composer, grid composer, worksheet model, export
#   6_driver    the converter object, the conversion driver, page queries,
#               header matching
set -euo pipefail
cd "$(git rev-parse --show-toplevel)"

declare -A layer_of=(
  [frontend/CCountedPtr.h]=1_model [frontend/CFuzzyFloat.h]=1_model [frontend/CToleranceKey.h]=1_model
  [frontend/CGRDXMeta.h]=1_model [frontend/CGRDXMeta.cpp]=1_model
  [frontend/CPathShape.h]=1_model [frontend/CPathShape.cpp]=1_model
  [frontend/CPageRegion.h]=1_model [frontend/CGRDXTableRegion.h]=1_model

  [frontend/CUtility.h]=2_gate [frontend/CUtility.cpp]=2_gate [frontend/PdfCalls.cpp]=2_gate
  [frontend/TempFiles.cpp]=2_gate [frontend/CTempFileLog.h]=2_gate
  [frontend/ConvertImageFile.h]=2_gate [frontend/ConvertImageFile.cpp]=2_gate
  [frontend/CEmfPicture.h]=2_gate [frontend/CEmfPicture.cpp]=2_gate
  [frontend/CGRDXFont.h]=2_gate [frontend/CGRDXFont.cpp]=2_gate
  [frontend/CGRDXImage.h]=2_gate [frontend/CGRDXImage.cpp]=2_gate
  [frontend/CGRDXHeaderDef.h]=2_gate [frontend/CGRDXHeaderDef.cpp]=2_gate
  [frontend/CGRDXSettingFile.h]=2_gate [frontend/CGRDXSettingFile.cpp]=2_gate [frontend/SettingStream.h]=2_gate

  [compose/CGRDXNumberFormat.h]=3_analysis [compose/CGRDXNumberFormat.cpp]=3_analysis

  [frontend/CGRDXReader.h]=4_reader [frontend/CGRDXReader.cpp]=4_reader [frontend/CGRDXReaderImages.cpp]=4_reader

  [frontend/CGRDXConverterImp.h]=6_driver [frontend/CGRDXConverterImp.cpp]=6_driver
  [frontend/CGRDXConvertDriver.cpp]=6_driver [frontend/CGRDXConverter.cpp]=6_driver
  [frontend/CGRDXPageQueries.cpp]=6_driver [frontend/ReadPageContent.cpp]=6_driver
  [frontend/CGRDXHeaderMatcher.h]=6_driver [frontend/CGRDXHeaderMatcher.cpp]=6_driver
)
# Whole folders: what the table above does not name.
declare -A folder_layer=([analysis]=3_analysis [compose]=5_compose)

moves=()
for f in $(git ls-files cellark/frontend cellark/analysis cellark/compose); do
  rel=${f#cellark/}
  folder=${rel%%/*}
  if [[ -n "${layer_of[$rel]:-}" ]]; then
    moves+=("$rel ${layer_of[$rel]}")
  elif [[ -n "${folder_layer[$folder]:-}" ]]; then
    moves+=("$rel ${folder_layer[$folder]}")
  else
    echo "not placed: cellark/$rel (add it to layer_of)" >&2
    exit 1
  fi
done
for rel in "${!layer_of[@]}"; do
  [[ -e cellark/$rel ]] || echo "listed but missing, skipped: cellark/$rel" >&2
done

sed_script=$(mktemp)
trap 'rm -f "$sed_script"' EXIT
for m in "${moves[@]}"; do
  read -r rel layer <<<"$m"
  mkdir -p "cellark/$layer"
  git mv "cellark/$rel" "cellark/$layer/${rel#*/}"
  if [[ $rel == *.h ]]; then
    # "frontend/CUtility.h" -> "2_gate/CUtility.h" wherever it is included.
    printf 's|#include "%s"|#include "%s/%s"|\n' "$rel" "$layer" "${rel#*/}" >>"$sed_script"
  fi
done
rmdir cellark/frontend cellark/analysis cellark/compose 2>/dev/null || true

git ls-files -z -- 'cellark/*.h' 'cellark/*.cpp' 'tests/*.h' 'tests/*.cpp' 'bench/*.h' 'bench/*.cpp' \
  'fuzz/*.h' 'fuzz/*.cpp' 'tools/*.h' 'tools/*.cpp' | xargs -0 sed -i -f "$sed_script"
# The layer libraries, their link check and the include check.
cat >cellark/CMakeLists.txt <<'CMAKE'
# The converter is built in layers, each a static library that links only the
# layers below it, so a unit that reaches upwards fails to link (the same
# check as the document library's):
#   cellark_model     1_model/     the shared vocabulary: CGRDXMeta and the
#                                  error, counted pointer, fuzzy float,
#                                  tolerance key, path shapes, page regions
#   cellark_gate      2_gate/      the document-library gate and outside
#                                  adapters (CUtility), fonts, images, the
#                                  settings file
#   cellark_analysis  3_analysis/  rulings, text runs, lines, blocks, numbers
#   cellark_reader    4_reader/    the page content reader
#   cellark_compose   5_compose/   composer, grid composer, worksheet model,
#                                  export
#   cellark_driver    6_driver/    the converter object, the conversion
#                                  driver, page queries, header matching
# The converter's code reaches the document library only through its
# exported calls: the layers take the library's headers and leave the choice
# of what provides the calls to whoever links them (the shared library links
# libdovrel.so; scripted tests link a stand-in).
function(cellark_layer name dir)
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC
    ${CMAKE_CURRENT_SOURCE_DIR}
    ${CMAKE_CURRENT_SOURCE_DIR}/include
    ${CMAKE_SOURCE_DIR}/dovrel/include)
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

cellark_layer(cellark_model 1_model)
cellark_layer(cellark_gate 2_gate cellark_model)
foreach(_p sheetwright metaquill imagent commlet)
  if(TARGET platform_${_p})
    target_link_libraries(cellark_gate PUBLIC platform_${_p})
  endif()
endforeach()
cellark_layer(cellark_analysis 3_analysis cellark_gate)
cellark_layer(cellark_reader 4_reader cellark_analysis)
cellark_layer(cellark_compose 5_compose cellark_reader)
cellark_layer(cellark_driver 6_driver cellark_compose)

# Each layer linked alone, whole, with undefined references refused: a call
# into a higher layer breaks the build here (the document library's check,
# defined in dovrel/CMakeLists.txt). The document library's calls are left to
# whoever links the converter: the checks take them from libdovrel.so.
foreach(_layer cellark_model cellark_gate cellark_analysis cellark_reader cellark_compose cellark_driver)
  dovrel_layer_check(${_layer})
  target_link_libraries(${_layer}_check PRIVATE dovrel)
endforeach()

# What the tests link: every layer.
add_library(cellark_core INTERFACE)
target_link_libraries(cellark_core INTERFACE cellark_driver)

file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/cellark_shared.cpp "// the shared library is the layers as a whole\n")
add_library(cellark SHARED ${CMAKE_CURRENT_BINARY_DIR}/cellark_shared.cpp)
set(_whole)
foreach(_layer cellark_driver cellark_compose cellark_reader cellark_analysis cellark_gate cellark_model)
  list(APPEND _whole $<TARGET_FILE:${_layer}>)
endforeach()
target_link_libraries(cellark PRIVATE -Wl,--whole-archive ${_whole} -Wl,--no-whole-archive cellark_driver)
target_link_libraries(cellark PRIVATE dovrel)
target_include_directories(cellark PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
set_target_properties(cellark PROPERTIES LINKER_LANGUAGE CXX
  LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cellark.map)
target_link_options(cellark PRIVATE "LINKER:--version-script=${CMAKE_CURRENT_SOURCE_DIR}/cellark.map")
CMAKE
cat >tests/numbered_layer_includes.cmake <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
# Fails when a unit of the converter includes a header of a higher layer. Its
# layer folders are numbered in their order (1_model ... 6_driver): a unit
# may include headers of its own folder or of a lower-numbered one. The link
# check of each layer catches calls upwards; this catches the headers.
file(GLOB _layers LIST_DIRECTORIES true RELATIVE ${ROOT} ${ROOT}/[0-9]_*)
set(_faults "")
foreach(_layer IN LISTS _layers)
  string(REGEX REPLACE "^([0-9])_.*" "\\1" _own "${_layer}")
  file(GLOB_RECURSE _files ${ROOT}/${_layer}/*.h ${ROOT}/${_layer}/*.cpp)
  foreach(_file IN LISTS _files)
    file(STRINGS ${_file} _includes REGEX "^#include \"[0-9]_[a-z]+/")
    foreach(_line IN LISTS _includes)
      string(REGEX REPLACE "^#include \"([0-9])_.*" "\\1" _their "${_line}")
      if(_their GREATER _own)
        list(APPEND _faults "${_file}: ${_line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(_faults)
  string(REPLACE ";" "\n" _text "${_faults}")
  message(FATAL_ERROR "Includes against the layer order:\n${_text}")
endif()
CMAKE
if ! grep -q CellarkLayerIncludes tests/CMakeLists.txt; then
  cat >>tests/CMakeLists.txt <<'CMAKE'

# The converter's layers include only downwards.
add_test(NAME CellarkLayerIncludes
         COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR}/cellark -P ${CMAKE_CURRENT_SOURCE_DIR}/numbered_layer_includes.cmake)
CMAKE
fi
git add cellark/CMakeLists.txt tests/numbered_layer_includes.cmake tests/CMakeLists.txt
echo "moved ${#moves[@]} files"
