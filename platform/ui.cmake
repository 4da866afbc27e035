# The terminal layer of the KV service: the console (ncurses and virtual) and
# the service's screens drawn on it.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(NCURSESW IMPORTED_TARGET ncursesw)
endif()

add_library(kp_platform_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/console_ncurses.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_virtual.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_viewer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_client_dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_entry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_pick.cpp
)
target_link_libraries(kp_platform_ui PUBLIC kp_core)
if(NCURSESW_FOUND)
  target_link_libraries(kp_platform_ui PRIVATE PkgConfig::NCURSESW)
else()
  set(CURSES_NEED_WIDE TRUE)
  find_package(Curses REQUIRED)
  target_include_directories(kp_platform_ui PRIVATE ${CURSES_INCLUDE_DIRS})
  target_compile_options(kp_platform_ui PRIVATE ${CURSES_CFLAGS})
  target_link_libraries(kp_platform_ui PRIVATE ${CURSES_LIBRARIES})
endif()
