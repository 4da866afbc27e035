# What `cmake --install` puts where (see the layout at the top of the main
# build file), the man pages, and the Debian package CPack builds from it.

target_compile_definitions(kv PRIVATE KP_PROGRAMS_FROM_BIN="${KP_PROGRAMS_FROM_BIN}")

# Commands a user types.
install(TARGETS kv glpost glexport glimport kpdefaults glcustom payimport
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The programs the menu starts by name, and the menu itself.
install(TARGETS menu clearkv finrpt fincus ledreg ledytd ledexp payset payemp
        RUNTIME DESTINATION ${KP_INSTALL_PROGRAM_DIR})
install(FILES ${KP_PROGRAM_DIR}/CLN.GL3 ${KP_PROGRAM_DIR}/CRG.GL3 DESTINATION ${KP_INSTALL_PROGRAM_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/demo/demo.journal DESTINATION ${KP_INSTALL_DATA_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/journal-format.md
              ${PROJECT_SOURCE_DIR}/docs/service-calls.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kestrovan-plus)

# Man pages: scdoc sources in docs/man, roff built beside the programs.
find_program(SCDOC scdoc REQUIRED)
find_program(GZIP gzip REQUIRED)
set(kp_man_pages)
foreach(page glexport.1 glimport.1 glpost.1 kestrovan.7 kv.1)
  set(source ${PROJECT_SOURCE_DIR}/docs/man/${page}.scd)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
  set(output ${CMAKE_BINARY_DIR}/man/${page})
  # Installed compressed, as Debian keeps man pages; `man -l` reads both.
  add_custom_command(
    OUTPUT ${output} ${output}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${SCDOC} < ${source} > ${output}
    COMMAND ${GZIP} -9nkf ${output}
    DEPENDS ${source}
    COMMENT "Man page ${page}"
    VERBATIM)
  list(APPEND kp_man_pages ${output} ${output}.gz)
  install(FILES ${output}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(kp_man_pages ALL DEPENDS ${kp_man_pages})

# The Debian package: `cpack -G DEB` in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrovan-plus)
set(CPACK_PACKAGE_VENDOR "Kestrovan Plus")
set(CPACK_PACKAGE_CONTACT "Kestrovan Plus maintainers <maintainers@kestrovan.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "character-mode accounting programs for a bookkeeping practice")
set(CPACK_PACKAGE_DESCRIPTION
    "Financial statements, ledger registers, the year-to-date ledger and a trial-balance export \
for the clients of a bookkeeping practice, in an 80x25 terminal; client files keep their \
fixed-length record formats. glpost and glexport move the books to and from plain-text \
accounting journals.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The PDF reports draw in DejaVu Sans Mono; the libraries come from shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "hledger, libreoffice-calc")
include(CPack)
