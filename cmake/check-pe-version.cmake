# Checks a Windows binary's version resource, from what llvm-readobj reads
# of it:
#   cmake -DREADOBJ=llvm-readobj -DBINARY=... -DVERSION=1.2.3 -DFILENAME=wuk.exe
#         -DDESCRIPTION="..." -P check-pe-version.cmake
# It must hold one VERSIONINFO resource whose fixed part carries VERSION as
# file and product version (a missing fourth number is 0), and whose strings
# carry FileDescription, FileVersion, ProductVersion and OriginalFilename.
cmake_minimum_required(VERSION 3.18)
foreach(var READOBJ BINARY VERSION FILENAME DESCRIPTION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()

execute_process(COMMAND ${READOBJ} --coff-resources ${BINARY}
                OUTPUT_VARIABLE dump ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READOBJ} ${BINARY} failed (${status}): ${errors}")
endif()

string(REGEX MATCHALL "\n  Type: VERSIONINFO \\(ID 16\\)" types "${dump}")
list(LENGTH types count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "${BINARY}: ${count} VERSIONINFO resources, not 1")
endif()

# The resource's bytes, from the dump's rows "  0000: A4023400 ...  |text|",
# as lowercase hex, each byte followed by a blank so that a match starts on a
# byte.
string(REGEX MATCH "Type: VERSIONINFO.*" version_part "${dump}")
string(REGEX MATCH "Data \\(\n[^)]*\n *\\)" rows "${version_part}")
string(REGEX MATCHALL "\n *[0-9A-F]+: [0-9A-F ]+ \\|" rows "${rows}")
set(bytes "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^\n *[0-9A-F]+: " "" row "${row}")
  string(REGEX REPLACE "[ |]" "" row "${row}")
  string(APPEND bytes "${row}")
endforeach()
string(TOLOWER "${bytes}" bytes)
string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")

# Little-endian hex bytes of a 32-bit value.
function(le32 out value)
  math(EXPR value "${value}" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x" "" value "${value}")
  string(LENGTH "${value}" n)
  while(n LESS 8)
    string(PREPEND value 0)
    math(EXPR n "${n} + 1")
  endwhile()
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4 \\3 \\2 \\1 " value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Hex bytes of ASCII text in UTF-16LE.
function(utf16 out text)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\1 00 " hex "${hex}")
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

set(failures "")
string(REPLACE "." ";" numbers "${VERSION}")
list(APPEND numbers 0 0 0)
list(GET numbers 0 major)
list(GET numbers 1 minor)
list(GET numbers 2 patch)
list(GET numbers 3 tweak)
math(EXPR most "(${major} << 16) | ${minor}")
math(EXPR least "(${patch} << 16) | ${tweak}")
le32(signature 0xFEEF04BD)
le32(struct_version 0x00010000)
le32(most "${most}")
le32(least "${least}")
# VS_FIXEDFILEINFO: signature, structure version, file version (most and
# least significant halves), product version likewise.
set(fixed "${signature}${struct_version}${most}${least}${most}${least}")
string(FIND "${bytes}" "${fixed}" at)
if(at EQUAL -1)
  string(APPEND failures "  fixed file and product version are not ${major}.${minor}.${patch}.${tweak}\n")
endif()

# A string entry: its key, the zero ending it, padding to a 32-bit boundary,
# its value and the value's zero.
foreach(entry "FileDescription=${DESCRIPTION}" "FileVersion=${VERSION}"
              "ProductVersion=${VERSION}" "OriginalFilename=${FILENAME}")
  string(REGEX MATCH "^([^=]+)=(.*)$" _ "${entry}")
  set(key "${CMAKE_MATCH_1}")
  set(value "${CMAKE_MATCH_2}")
  utf16(key16 "${key}")
  utf16(value16 "${value}")
  string(REGEX MATCH "${key16}(00 00 )+${value16}00 00 " found "${bytes}")
  if(NOT found)
    string(APPEND failures "  ${key} is not \"${value}\"\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${BINARY}:\n${failures}")
endif()
message(STATUS "${BINARY}: version ${VERSION}, \"${DESCRIPTION}\"")
