# Which way the includes go: run as cmake -DSRC=<source dir> -P layers.cmake.
# Each folder of src/ may include only the folders listed for it; a quoted
# include is resolved against the including file.
#   text/      text/ only (and the generated tables)
#   formats/   formats/, text/
#   dos/       dos/, formats/, text/
#   host/      host/, dos/, formats/, text/; core/ only where the program starts
#   adapters/  adapters/, host/, dos/, formats/, text/
#   vskls/     vskls/, host/, dos/, formats/, text/
#   core/      anything but host/, adapters/, vskls/
set(allowed_text text)
set(allowed_formats formats text)
set(allowed_dos dos formats text)
set(allowed_host host dos formats text)
set(allowed_adapters adapters host dos formats text)
set(allowed_vskls vskls host dos formats text)
set(allowed_core core dos formats text)
# Where the host starts the program.
set(host_core_ok host/main.cpp)

set(bad "")
foreach(area text formats dos host adapters vskls core)
  file(GLOB_RECURSE files ${SRC}/src/${area}/*.cpp ${SRC}/src/${area}/*.h)
  foreach(f ${files})
    file(RELATIVE_PATH rel ${SRC}/src ${f})
    get_filename_component(dir ${f} DIRECTORY)
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" inc "${line}")
      if(inc MATCHES "\\.inc$")
        continue()
      endif()
      get_filename_component(target ${dir}/${inc} ABSOLUTE)
      file(RELATIVE_PATH trel ${SRC}/src ${target})
      string(REGEX REPLACE "/.*$" "" tarea "${trel}")
      list(FIND allowed_${area} ${tarea} ok)
      if(tarea STREQUAL "core" AND area STREQUAL "host")
        list(FIND host_core_ok ${rel} ok)
      endif()
      if(ok EQUAL -1)
        string(APPEND bad "  ${rel} includes ${trel}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "includes against the direction of the layers:\n${bad}")
endif()
