# Checks a package against its guide's list of what it holds:
#   cmake -DARCHIVE=wuk-1.2.3-win32.zip -DGUIDE=build/guide.txt
#         -DEOL=CRLF|LF -DSCRATCH=folder -P check_package.cmake
# The guide (as the build filled it in for this package) lists the package
# as an indented block under its top folder, "    wuk-1.2.3-win32\", one
# file an indented line below. The archive must hold exactly those files,
# under one top folder named as the archive, and its SITE.txt must be the
# guide with the platform's line ends. SCRATCH is emptied, used to unpack
# and removed.
cmake_minimum_required(VERSION 3.16)
foreach(var ARCHIVE GUIDE EOL SCRATCH)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()

get_filename_component(name "${ARCHIVE}" NAME)
string(REGEX REPLACE "\\.(zip|tar\\.gz)$" "" top "${name}")

# Backslashes become slashes before the text is split into a list of lines
# (a backslash would escape the list's separator).
file(READ "${GUIDE}" text)
string(REPLACE "\\" "/" text "${text}")
string(REPLACE ";" "," text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(listed "")
set(in_list FALSE)
foreach(line IN LISTS lines)
  if(line STREQUAL "    ${top}/")
    set(in_list TRUE)
  elseif(in_list AND line MATCHES "^        ([^ ].*)$")
    list(APPEND listed "${top}/${CMAKE_MATCH_1}")
  else()
    set(in_list FALSE)
  endif()
endforeach()
if(NOT listed)
  message(FATAL_ERROR "${GUIDE} lists no files under ${top}")
endif()

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${ARCHIVE}" WORKING_DIRECTORY "${SCRATCH}"
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  file(REMOVE_RECURSE "${SCRATCH}")
  message(FATAL_ERROR "cannot unpack ${ARCHIVE}: ${errors}")
endif()
file(GLOB_RECURSE held RELATIVE "${SCRATCH}" "${SCRATCH}/*")

set(failures "")
foreach(file IN LISTS listed)
  if(NOT file IN_LIST held)
    string(APPEND failures "  listed in the guide, not in the package: ${file}\n")
  endif()
endforeach()
foreach(file IN LISTS held)
  if(NOT file IN_LIST listed)
    string(APPEND failures "  in the package, not listed in the guide: ${file}\n")
  endif()
endforeach()

set(site "${SCRATCH}/${top}/SITE.txt")
if(EXISTS "${site}")
  # Compared as bytes: file(READ) as text drops carriage returns.
  file(READ "${GUIDE}" expected HEX)
  string(REGEX REPLACE "(..)" "\\1 " expected "${expected}")
  if(EOL STREQUAL "CRLF")
    string(REPLACE "0a " "0d 0a " expected "${expected}")
  endif()
  file(READ "${site}" shipped HEX)
  string(REGEX REPLACE "(..)" "\\1 " shipped "${shipped}")
  if(NOT shipped STREQUAL expected)
    string(APPEND failures "  SITE.txt is not the guide with ${EOL} line ends\n")
  endif()
endif()
file(REMOVE_RECURSE "${SCRATCH}")

if(failures)
  message(FATAL_ERROR "${ARCHIVE}:\n${failures}")
endif()
list(LENGTH held count)
message(STATUS "${ARCHIVE}: the ${count} files the guide lists")
