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
