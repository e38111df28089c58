# What ships, as one folder: install() places each piece, CPack packs the
# folder (a .zip for Windows, a .tar.gz for Linux). The guide of each
# package (docs/site-windows.txt, docs/site-linux.txt, plain text) lists the
# same files for the person who unpacks it; a test holds the two together.
#
#   wuk[.exe]                        the program; the place beside it is the
#                                    vendor's library's, so none ships there
#   stand-in/, trace/, replay/       the three builds of the controller library
#   wuk-sim                          the unit simulator (Linux)
#   trace-on.cmd, trace-off.cmd,     the guide's tracing and replaying steps
#   replay.cmd                       as scripts (Windows; kit/)
#   examples/                        a traced run for rehearsing the desk
#                                    steps (Windows; tools/sample-log.sh)
#   wireshark/wuketc.lua             the Wireshark plugin, for reading a log
#   SITE.txt, NOTICE.txt,            the site guide, the notice and the
#   CHANGES.txt                      version's changes
#
# Every text has the line ends of its platform. In the Windows packages the
# top folder is wuk-<version>-win32 (or -win32-stdcall), in the Linux one
# wuk-<version>-linux-<processor>.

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
if(TARGET wuk-sim)
  install(TARGETS wuk-sim RUNTIME DESTINATION .)
endif()
if(WIN32)
  set(WUK_PACKAGE_EOL CRLF)
  set(system win32)
  if(WUKETC_CALLING_CONVENTION STREQUAL stdcall)
    string(APPEND system -stdcall)
  endif()
  set(guide docs/site-windows.txt)
else()
  set(WUK_PACKAGE_EOL LF)
  set(system linux-${CMAKE_SYSTEM_PROCESSOR})
  set(guide docs/site-linux.txt)
endif()
# The package's one top folder, which the guide names.
set(WUK_PACKAGE_FOLDER wuk-${PROJECT_VERSION}-${system})

# The guide of this package, with its folder, version and convention filled
# in: what the package test holds SITE.txt to.
set(WUK_FOLDER ${WUK_PACKAGE_FOLDER})
set(WUK_VERSION ${PROJECT_VERSION})
set(WUK_CONVENTION ${WUKETC_CALLING_CONVENTION})
set(WUK_PACKAGE_GUIDE ${PROJECT_BINARY_DIR}/guide.txt)
configure_file(${guide} ${WUK_PACKAGE_GUIDE} @ONLY)

# Every text of the package passes through text-file.cmake, which gives it
# the platform's line ends: source:shipped-path pairs.
set(texts ${WUK_PACKAGE_GUIDE}:SITE.txt ${PROJECT_SOURCE_DIR}/NOTICE:NOTICE.txt
          ${PROJECT_SOURCE_DIR}/CHANGES:CHANGES.txt ${WUKETC_LUA_FILE}:wireshark/wuketc.lua)
if(WIN32)
  foreach(script trace-on trace-off replay)
    list(APPEND texts ${PROJECT_SOURCE_DIR}/kit/${script}.cmd:${script}.cmd)
  endforeach()
endif()
set(shipped_texts "")
foreach(text ${texts})
  string(REPLACE ":" ";" text "${text}")
  list(GET text 0 source)
  list(GET text 1 shipped)
  set(out ${PROJECT_BINARY_DIR}/kit/${shipped})
  add_custom_command(OUTPUT ${out}
                     COMMAND ${CMAKE_COMMAND} -DIN=${source} -DOUT=${out} -DEOL=${WUK_PACKAGE_EOL}
                             -P ${PROJECT_SOURCE_DIR}/cmake/text-file.cmake
                     DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/text-file.cmake
                     VERBATIM)
  list(APPEND shipped_texts ${out})
  get_filename_component(folder ${shipped} DIRECTORY)
  if(NOT folder)
    set(folder .)
  endif()
  install(FILES ${out} DESTINATION ${folder})
endforeach()
add_custom_target(package_texts ALL DEPENDS ${shipped_texts})
if(WIN32)
  # The sample log and its run's output, made at test time by
  # tools/sample-log.sh (the Package.SampleLog test) under Wine, against a
  # wuk-sim of the build machine.
  set(WUK_NATIVE_SIM ${PROJECT_SOURCE_DIR}/build/sim/wuk-sim CACHE FILEPATH
      "The build machine's wuk-sim, for the sample log of the Windows kit")
  set(WUK_SAMPLE_DIR ${PROJECT_BINARY_DIR}/examples)
  install(FILES ${WUK_SAMPLE_DIR}/site.log ${WUK_SAMPLE_DIR}/run.txt DESTINATION examples)
endif()
add_dependencies(package_texts wuketc_lua)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(WUK_PACKAGE ${PROJECT_BINARY_DIR}/package/${WUK_PACKAGE_FOLDER}.zip)
else()
  set(CPACK_GENERATOR TGZ)
  set(WUK_PACKAGE ${PROJECT_BINARY_DIR}/package/${WUK_PACKAGE_FOLDER}.tar.gz)
endif()
set(CPACK_PACKAGE_NAME wuk)
set(CPACK_PACKAGE_VENDOR wuk)
set(CPACK_PACKAGE_FILE_NAME ${WUK_PACKAGE_FOLDER})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_SOURCE_GENERATOR "")
# cpack packs what the build made, and builds nothing itself: a build of
# only the program and its libraries can be packed.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
