# Copies a text file with the line ends of the platform it is for:
#   cmake -DIN=build/guide.txt -DOUT=SITE.txt -DEOL=CRLF|LF -P text-file.cmake
cmake_minimum_required(VERSION 3.16)
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
if(EOL STREQUAL "CRLF")
  string(REPLACE "\n" "\r\n" text "${text}")
endif()
file(WRITE "${OUT}" "${text}")
