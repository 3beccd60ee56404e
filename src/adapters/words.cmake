# Reads words.list: the DOS words the adapters answer to, the program
# serving each, its entry function and the Debian packages of its tools.
#   VSK_ADAPTER_WORDS             every word, in the list's order
#   VSK_ADAPTER_PROGRAMS          every program, once
#   VSK_ADAPTER_PROGRAM_<word>    the program serving the word
#   VSK_ADAPTER_ENTRY_<word>      its entry function
#   VSK_ADAPTER_PACKAGES          the Debian packages, once each
include_guard(GLOBAL)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/words.list)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/words.list _vsk_lines REGEX "^[A-Z]")
set(VSK_ADAPTER_WORDS "")
set(VSK_ADAPTER_PROGRAMS "")
set(VSK_ADAPTER_PACKAGES "")
foreach(_line ${_vsk_lines})
  string(STRIP "${_line}" _line)
  string(REGEX REPLACE "[ \t]+" ";" _f "${_line}")
  list(GET _f 0 _word)
  list(GET _f 1 _program)
  list(GET _f 2 _entry)
  set(_packages "")
  list(LENGTH _f _n)
  if(_n GREATER 3)
    list(SUBLIST _f 3 -1 _packages)
  endif()
  list(APPEND VSK_ADAPTER_WORDS ${_word})
  list(APPEND VSK_ADAPTER_PROGRAMS ${_program})
  list(APPEND VSK_ADAPTER_PACKAGES ${_packages})
  set(VSK_ADAPTER_PROGRAM_${_word} ${_program})
  set(VSK_ADAPTER_ENTRY_${_word} ${_entry})
endforeach()
list(REMOVE_DUPLICATES VSK_ADAPTER_PROGRAMS)
list(REMOVE_DUPLICATES VSK_ADAPTER_PACKAGES)
