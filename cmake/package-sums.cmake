# Run by cpack once the packages are made (CPACK_POST_BUILD_SCRIPTS): writes
# SHA256SUMS.txt beside them, one line per package as sha256sum writes it
# ("<hash>  <name>"), so that "sha256sum -c SHA256SUMS.txt" checks them.
cmake_minimum_required(VERSION 3.19)
set(sums "")
list(SORT CPACK_PACKAGE_FILES)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(SHA256 "${package}" hash)
  get_filename_component(name "${package}" NAME)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS.txt" "${sums}")
