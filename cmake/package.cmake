# What ships, as one folder: install() places each piece, CPack packs the
# folder (a .zip for Windows, a .tar.gz for Linux). docs/site.md lists the
# same files for the person who unpacks it; a test holds the two together.
#
#   wuk[.exe]                        the program; the place beside it is the
#                                    vendor's library's, so none ships there
#   stand-in/, trace/, replay/       the three builds of the controller library
#   wuk-sim                          the unit simulator (Linux)
#   wireshark/wuketc.lua             the Wireshark plugin, for reading a log
#   SITE.txt, NOTICE.txt             the site guide and the notice, as text of
#                                    the platform
#
# In the Windows packages the top folder is wuk-<version>-win32 (or
# -win32-stdcall), in the Linux one wuk-<version>-linux-<processor>.

# The program finds the library beside itself, as on Windows.
set_target_properties(wuk PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS wuk RUNTIME DESTINATION .)
foreach(library wuketc_gen:stand-in wuketc_gen_trace:trace wuketc_gen_replay:replay)
  string(REPLACE ":" ";" library "${library}")
  list(GET library 0 target)
  list(GET library 1 folder)
  # A DLL is a runtime file, a .so a library file; the import library of a
  # DLL is for linking and stays out.
  install(TARGETS ${target} RUNTIME DESTINATION ${folder} LIBRARY DESTINATION ${folder}
          ARCHIVE DESTINATION lib COMPONENT linking EXCLUDE_FROM_ALL)
endforeach()
if(TARGET wuk-sim AND NOT WIN32)
  install(TARGETS wuk-sim RUNTIME DESTINATION .)
endif()
install(FILES ${WUKETC_LUA_FILE} DESTINATION wireshark)

if(WIN32)
  set(WUK_PACKAGE_EOL CRLF)
else()
  set(WUK_PACKAGE_EOL LF)
endif()
set(texts "")
foreach(text docs/site.md:SITE.txt NOTICE:NOTICE.txt)
  string(REPLACE ":" ";" text "${text}")
  list(GET text 0 source)
  list(GET text 1 shipped)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${shipped}
                     COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${source}
                             -DOUT=${PROJECT_BINARY_DIR}/${shipped} -DEOL=${WUK_PACKAGE_EOL}
                             -P ${PROJECT_SOURCE_DIR}/cmake/text-file.cmake
                     DEPENDS ${PROJECT_SOURCE_DIR}/${source} ${PROJECT_SOURCE_DIR}/cmake/text-file.cmake
                     VERBATIM)
  list(APPEND texts ${PROJECT_BINARY_DIR}/${shipped})
endforeach()
add_custom_target(package_texts ALL DEPENDS ${texts})
install(FILES ${texts} DESTINATION .)

# WUK_PACKAGE_LISTED_AS: the name under which the site guide lists the
# package's files (the two Windows packages hold the same files).
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(WUK_PACKAGE_LISTED_AS win32)
  set(system win32)
  if(WUKETC_CALLING_CONVENTION STREQUAL stdcall)
    string(APPEND system -stdcall)
  endif()
  set(WUK_PACKAGE ${PROJECT_BINARY_DIR}/package/wuk-${PROJECT_VERSION}-${system}.zip)
else()
  set(CPACK_GENERATOR TGZ)
  set(system linux-${CMAKE_SYSTEM_PROCESSOR})
  set(WUK_PACKAGE_LISTED_AS ${system})
  set(WUK_PACKAGE ${PROJECT_BINARY_DIR}/package/wuk-${PROJECT_VERSION}-${system}.tar.gz)
endif()
set(CPACK_PACKAGE_NAME wuk)
set(CPACK_PACKAGE_VENDOR wuk)
set(CPACK_PACKAGE_FILE_NAME wuk-${PROJECT_VERSION}-${system})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_SOURCE_GENERATOR "")
# cpack packs what the build made, and builds nothing itself: a build of
# only the program and its libraries can be packed.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
