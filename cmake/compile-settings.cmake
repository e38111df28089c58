# wuk_compile_settings: the warnings, the build's own definitions, the
# sanitizers and the symbols' visibility of every target built here, as one
# INTERFACE target that each of them links PRIVATE. Nothing is set for a
# whole directory, so a library brought in from outside (GoogleTest in a
# cross build) keeps its own.
# wuk_check_compile_settings() fails the configuration on a target that
# does not link it.
add_library(wuk_compile_settings INTERFACE)

# Compiler options are for the C and C++ compilers only, not the resource
# compiler.
set(code "$<COMPILE_LANGUAGE:C,CXX>")
target_compile_options(wuk_compile_settings INTERFACE "$<${code}:-Wall;-Wextra;-Wpedantic>")
# No path of the build machine in a binary: the source and build folders,
# as debug information and __FILE__ name them, are written relative (src/...).
target_compile_options(wuk_compile_settings INTERFACE
                       "$<${code}:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=;-ffile-prefix-map=${PROJECT_BINARY_DIR}/=>")
# Sanitized builds stop at the first report.
if(WUK_SANITIZE OR WUK_FUZZ)
  target_compile_options(wuk_compile_settings INTERFACE
                         "$<${code}:-fsanitize=address,undefined;-fno-sanitize-recover=all;-fno-omit-frame-pointer>")
  target_link_options(wuk_compile_settings INTERFACE -fsanitize=address,undefined)
endif()
# The fuzzers' coverage, on top of both sanitizers.
if(WUK_FUZZ)
  target_compile_options(wuk_compile_settings INTERFACE "$<${code}:-fsanitize=fuzzer-no-link>")
endif()
if(WUK_WERROR)
  target_compile_options(wuk_compile_settings INTERFACE "$<${code}:-Werror>")
endif()
# Position-independent code, and nothing visible outside a shared object
# but what it exports by name: the controller libraries link the static
# ones and let out only their three functions. (A DLL exports only what is
# marked for export.)
set_property(TARGET wuk_compile_settings PROPERTY INTERFACE_POSITION_INDEPENDENT_CODE ON)
if(NOT WIN32)
  target_compile_options(wuk_compile_settings INTERFACE "$<${code}:-fvisibility=hidden>"
                         "$<$<COMPILE_LANGUAGE:CXX>:-fvisibility-inlines-hidden>")
endif()

if(WIN32)
  # Windows 7 SP1 is the oldest Windows the binaries run on: the system
  # headers then declare nothing newer, so a newer call does not compile
  # unnoticed.
  target_compile_definitions(wuk_compile_settings INTERFACE _WIN32_WINNT=0x0601 WINVER=0x0601)
  # windows.h without the parts of it that nothing here uses (Winsock 1,
  # the multimedia and shell headers among them).
  target_compile_definitions(wuk_compile_settings INTERFACE WIN32_LEAN_AND_MEAN)
  # How the controller library's three functions are called.
  target_compile_definitions(wuk_compile_settings INTERFACE WUKETC_CALL=__${WUKETC_CALLING_CONVENTION})
else()
  target_compile_definitions(wuk_compile_settings INTERFACE WUKETC_CALL=)
endif()

# A part's sources of one platform each: for every NAME, NAME_windows.cpp
# in a Windows build and NAME_posix.cpp in any other, added to `target`.
function(wuk_platform_sources target)
  set(platform posix)
  if(WIN32)
    set(platform windows)
  endif()
  list(TRANSFORM ARGN APPEND _${platform}.cpp OUTPUT_VARIABLE sources)
  target_sources(${target} PRIVATE ${sources})
endfunction()

# Every target that compiles code, in the folders from here down whose
# sources lie under `root`, links wuk_compile_settings.
function(wuk_check_compile_settings root)
  set(folders ${CMAKE_CURRENT_SOURCE_DIR})
  set(missing "")
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(subfolder ${subfolders})
      get_property(source DIRECTORY ${subfolder} PROPERTY SOURCE_DIR)
      cmake_path(IS_PREFIX root "${source}" ours)
      if(ours)
        list(APPEND folders ${subfolder})
      endif()
    endforeach()
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        get_target_property(links ${target} LINK_LIBRARIES)
        if(NOT wuk_compile_settings IN_LIST links)
          list(APPEND missing ${target})
        endif()
      endif()
    endforeach()
  endwhile()
  if(missing)
    list(JOIN missing ", " missing)
    message(FATAL_ERROR "these targets do not link wuk_compile_settings: ${missing}")
  endif()
endfunction()
