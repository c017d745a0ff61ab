cmake_minimum_required(VERSION 3.25)
# Fails when a unit of a lower layer includes a header of a higher one: the
# link check of each layer catches calls upwards, this catches the headers
# (types and inline code) that a link would never see. The order, lowest
# first:
#   bytes <- decode <- object <- state <- graphics <- text <- content
#         <- interactive <- document
# state: what content, text and images all write (graphics state, drawing
# order, the page's work budget); graphics: colour spaces, functions,
# shadings, device colour; text: fonts and runs; content: the interpreter,
# built on its part of the document context; interactive: forms,
# annotations, outlines, reading through its own record; document alone
# knows the whole document context. A layer written with commas would be
# folders not yet apart, which may include one another.
set(_order bytes decode object state graphics text content interactive document)
set(_faults "")
set(_known include)
set(_below "")
foreach(_layer IN LISTS _order)
  string(REPLACE "," ";" _folders "${_layer}")
  list(APPEND _known ${_folders})
  list(APPEND _below ${_folders})
  foreach(_folder IN LISTS _folders)
    file(GLOB_RECURSE _files ${ROOT}/${_folder}/*.h ${ROOT}/${_folder}/*.cpp)
    foreach(_file IN LISTS _files)
      file(STRINGS ${_file} _includes REGEX "^#include \"[a-z_]+/")
      foreach(_line IN LISTS _includes)
        string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" _their "${_line}")
        if(IS_DIRECTORY ${ROOT}/${_their} AND NOT _their IN_LIST _below)
          list(APPEND _faults "${_file}: ${_line}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
# A folder outside the order would escape the check.
file(GLOB _present LIST_DIRECTORIES true RELATIVE ${ROOT} ${ROOT}/*)
foreach(_entry IN LISTS _present)
  if(IS_DIRECTORY ${ROOT}/${_entry} AND NOT _entry IN_LIST _known)
    list(APPEND _faults "${_entry}/: a folder without a place in the layer order")
  endif()
endforeach()
if(_faults)
  string(REPLACE ";" "\n" _text "${_faults}")
  message(FATAL_ERROR "Includes against the layer order:\n${_text}")
endif()
