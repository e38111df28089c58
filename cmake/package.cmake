# What ships, as one folder: install() places each piece, CPack packs the
# folder (a .zip for Windows, a .tar.gz for Linux). The guide of each
# package (docs/site-windows.txt, docs/site-linux.txt, plain text) lists the
# same files for the person who unpacks it; a test holds the two together.
#
#   wuk[.exe]                        the program; the place beside it is the
#                                    vendor's library's, so none ships there
#   stand-in/, trace/, replay/       the three builds of the controller library
#                                    (on Windows rehearse/ holds the stand-in)
#   wuk-sim                          the unit simulator (Linux; on Windows
#                                    rehearse/wuk-sim.exe)
#   wuk-log[.exe]                    compares logs and tabulates their runs
#   run.cmd, trace-on.cmd,           the guide's site run, tracing, replaying
#   trace-off.cmd, replay.cmd,       and rehearsing steps as scripts (Windows;
#   rehearse.cmd                     kit/)
#   examples/                        a traced run for rehearsing the desk
#                                    steps (Windows; traced by the build)
#   wireshark/wuketc.lua             the Wireshark plugin, for reading a log,
#   wireshark/wuketc.colorfilters    and its coloring rule of a failed step
#   SITE.txt, NOTICE.txt,            the site guide, the notice and the
#   CHANGES.txt                      version's changes
#
# Every text has the line ends of its platform. In the Windows packages the
# top folder is wuk-<version>-win32 (or -win32-stdcall), in the Linux one
# wuk-<version>-linux-<processor>.

# Every file of the package is of the component kit; a Windows build's
# debug information is of the component debug, packed apart.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME kit)
# The shipped binaries: target, folder, and the name it ships as. On Windows
# the stand-in ships beside the simulator, what a rehearsal on the site PC
# needs in one folder.
if(WIN32)
  set(stand_in_folder rehearse)
else()
  set(stand_in_folder stand-in)
endif()
set(binaries wuk:.:wuk.exe wuk-log:.:wuk-log.exe wuketc_gen:${stand_in_folder}:wuketc_gen.dll
             wuketc_gen_trace:trace:wuketc_gen.dll wuketc_gen_replay:replay:wuketc_gen.dll)
if(WIN32)
  list(APPEND binaries wuk-sim:rehearse:wuk-sim.exe)
endif()
if(WIN32)
  # The program's application manifest (resource type 24, ID 1).
  set(manifest_rc ${PROJECT_BINARY_DIR}/wuk_manifest.rc)
  # Written only when it changes: a new one would relink wuk.exe, and trace
  # the sample log again, at every configure.
  file(CONFIGURE OUTPUT ${manifest_rc}
       CONTENT "1 24 \"${PROJECT_SOURCE_DIR}/cmake/wuk.exe.manifest\"\n" @ONLY)
  set_source_files_properties(${manifest_rc} PROPERTIES
                              OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/wuk.exe.manifest)
  target_sources(wuk PRIVATE ${manifest_rc})
  # Each binary ships stripped; its debug information goes into the debug
  # package, in a file of the binary's name and ".debug", in the same
  # folder, which the binary names by its debug link (so that a debugger
  # given both finds it).
  set(stripped "")
  foreach(binary ${binaries})
    string(REPLACE ":" ";" binary "${binary}")
    list(GET binary 0 target)
    list(GET binary 1 folder)
    list(GET binary 2 name)
    set(kit_file ${PROJECT_BINARY_DIR}/kit/${folder}/${name})
    set(debug_file ${PROJECT_BINARY_DIR}/debug/${folder}/${name}.debug)
    add_custom_command(OUTPUT ${kit_file} ${debug_file}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/kit/${folder}
                               ${PROJECT_BINARY_DIR}/debug/${folder}
                       COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${debug_file}
                       COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${debug_file}
                               $<TARGET_FILE:${target}> ${kit_file}
                       DEPENDS ${target} VERBATIM)
    # The linker's map: what the binary took from which library (NOTICE.txt
    # names each; a package test checks).
    target_link_options(${target} PRIVATE "-Wl,-Map=$<TARGET_FILE:${target}>.map")
    list(APPEND stripped ${kit_file} ${debug_file})
    install(PROGRAMS ${kit_file} DESTINATION ${folder})
    install(FILES ${debug_file} DESTINATION ${folder} COMPONENT debug)
  endforeach()
  add_custom_target(package_binaries ALL DEPENDS ${stripped})
else()
  # The program finds the library beside itself, as on Windows.
  set_target_properties(wuk PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS wuk RUNTIME DESTINATION .)
  foreach(binary ${binaries})
    string(REPLACE ":" ";" binary "${binary}")
    list(GET binary 0 target)
    list(GET binary 1 folder)
    if(target STREQUAL wuk-log)
      install(TARGETS wuk-log RUNTIME DESTINATION .)
    elseif(NOT target STREQUAL wuk)
      install(TARGETS ${target} LIBRARY DESTINATION ${folder})
    endif()
  endforeach()
endif()
if(NOT WIN32)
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
# in, and its tables of the code written in at build time (docs/): what the
# package test holds SITE.txt to.
set(WUK_FOLDER ${WUK_PACKAGE_FOLDER})
set(WUK_VERSION ${PROJECT_VERSION})
set(WUK_CONVENTION ${WUKETC_CALLING_CONVENTION})
configure_file(${guide} ${PROJECT_BINARY_DIR}/guide.in.txt @ONLY)
add_subdirectory(docs)
set(WUK_PACKAGE_GUIDE ${PROJECT_BINARY_DIR}/guide.txt)
list(GET WUK_FILL_GUIDE 0 fill_guide)
add_custom_command(OUTPUT ${WUK_PACKAGE_GUIDE}
                   COMMAND ${fill_guide} ${PROJECT_BINARY_DIR}/guide.in.txt ${WUK_PACKAGE_GUIDE}
                   DEPENDS ${WUK_FILL_GUIDE} ${PROJECT_BINARY_DIR}/guide.in.txt
                   COMMENT "Writing the site guide's tables" VERBATIM)

# Every text of the package passes through text-file.cmake, which gives it
# the platform's line ends: source:shipped-path pairs.
set(texts ${WUK_PACKAGE_GUIDE}:SITE.txt ${PROJECT_SOURCE_DIR}/NOTICE:NOTICE.txt
          ${PROJECT_SOURCE_DIR}/CHANGES:CHANGES.txt ${WUKETC_LUA_FILE}:wireshark/wuketc.lua
          ${WUKETC_COLORING_RULES_FILE}:wireshark/wuketc.colorfilters)
if(WIN32)
  foreach(script run trace-on trace-off replay rehearse)
    list(APPEND texts ${PROJECT_SOURCE_DIR}/kit/${script}.cmd:${script}.cmd)
  endforeach()
  # The sample log and its run's output: this build's wuk.exe traced under
  # Wine against its wuk-sim.exe, by tools/sample-log.sh, in a network of
  # its own. A build step, so that cpack of a built tree packs them.
  set(sample_dir ${PROJECT_BINARY_DIR}/examples)
  add_custom_command(OUTPUT ${sample_dir}/site.log ${sample_dir}/run.txt
                     COMMAND ${PROJECT_SOURCE_DIR}/tools/sample-log.sh ${sample_dir}
                             $<TARGET_FILE:wuk> $<TARGET_FILE:wuketc_gen_trace> $<TARGET_FILE:wuketc_gen>
                             $<TARGET_FILE:wuk-sim>
                     DEPENDS wuk wuketc_gen_trace wuketc_gen wuk-sim ${PROJECT_SOURCE_DIR}/tools/sample-log.sh
                     COMMENT "Tracing the sample log under Wine" VERBATIM)
  list(APPEND texts ${sample_dir}/site.log:examples/site.log ${sample_dir}/run.txt:examples/run.txt)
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
if(WIN32)
  # Two zips: the kit, and its debug information beside it.
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_COMPONENTS_ALL kit debug)
  set(CPACK_ARCHIVE_KIT_FILE_NAME ${WUK_PACKAGE_FOLDER})
  set(CPACK_ARCHIVE_DEBUG_FILE_NAME ${WUK_PACKAGE_FOLDER}-debug)
  set(WUK_DEBUG_PACKAGE ${PROJECT_BINARY_DIR}/package/${WUK_PACKAGE_FOLDER}-debug.zip)
endif()
# Beside the packages, their SHA-256 sums, as sha256sum writes them.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package-sums.cmake)
# cpack packs what the build made, and builds nothing itself: a build of
# only the program and its libraries can be packed.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
