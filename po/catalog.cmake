# The message catalogs: the template made from the sources (build/po/
# velsko.pot), each po/<language>.po compiled to
# build/locale/<language>/LC_MESSAGES/velsko.mo, beside the program as the
# adapters are, and installed under share/locale.
find_program(XGETTEXT xgettext REQUIRED)
find_program(MSGFMT msgfmt REQUIRED)
find_program(MSGCMP msgcmp REQUIRED)

# Every source may mark a text: TR("...") where it is shown, MSG("...") in
# a table.
file(GLOB_RECURSE VSK_TEXT_SOURCES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
     ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
set(VSK_POT ${CMAKE_BINARY_DIR}/po/velsko.pot)
set(VSK_XGETTEXT_ARGS --from-code=UTF-8 --language=C++ -k -kTR -kMSG --no-wrap --sort-by-file
    --package-name=velsko --msgid-bugs-address=velsko@localhost)
add_custom_command(OUTPUT ${VSK_POT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/po
  COMMAND ${XGETTEXT} ${VSK_XGETTEXT_ARGS} -o ${VSK_POT} ${VSK_TEXT_SOURCES}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  DEPENDS ${VSK_TEXT_SOURCES}
  COMMENT "Collecting the program's texts into velsko.pot" VERBATIM)

file(GLOB VSK_PO_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
set(VSK_MO_FILES)
foreach(po ${VSK_PO_FILES})
  get_filename_component(lang ${po} NAME_WE)
  set(dir ${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES)
  add_custom_command(OUTPUT ${dir}/velsko.mo
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${MSGFMT} --check -o ${dir}/velsko.mo ${po}
    DEPENDS ${po} VERBATIM)
  list(APPEND VSK_MO_FILES ${dir}/velsko.mo)
  install(FILES ${dir}/velsko.mo DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES)
endforeach()
add_custom_target(catalogs ALL DEPENDS ${VSK_POT} ${VSK_MO_FILES})

# Every text of the template has a translation in every catalog: none
# missing, none fuzzy, none left empty (msgcmp counts those as missing).
foreach(po ${VSK_PO_FILES})
  get_filename_component(lang ${po} NAME_WE)
  add_test(NAME catalog_${lang}_complete COMMAND ${MSGCMP} ${po} ${VSK_POT})
endforeach()

# Every Japanese text of the sources goes through the catalog: a string
# literal holding non-ASCII bytes outside TR() and MSG() is named.
add_test(NAME catalog_every_text_marked
  COMMAND sh -c "! grep -rnP '\"[^\"]*[^\\x00-\\x7F][^\"]*\"' src | grep -vP '^[^:]+:[0-9]+:\\s*//' | grep -v 'TR(\\|MSG('"
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
