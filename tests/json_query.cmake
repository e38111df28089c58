# Reads a JSON document with CMake's own parser and prints, one a line, the
# value at each path of QUERY (members and indices separated by dots,
# "runs.0.steps_ok"), or NOTFOUND; "length:PATH" prints an array's length.
#   cmake -DIN=FILE "-DQUERY=PATH;PATH..." -P json_query.cmake
file(READ "${IN}" document)
foreach(query IN LISTS QUERY)
  set(what GET)
  if(query MATCHES "^length:(.*)")
    set(what LENGTH)
    set(query "${CMAKE_MATCH_1}")
  endif()
  string(REPLACE "." ";" path "${query}")
  string(JSON value ERROR_VARIABLE error ${what} "${document}" ${path})
  if(error)
    set(value NOTFOUND)
  endif()
  message(NOTICE "${value}")
endforeach()
