// What the tests run and read beside their own code: the programs and
// libraries built here, tshark and dumpcap, the Wireshark plugin. CTest
// names each in an environment entry of the tests (tests/CMakeLists.txt); a
// test run without the entry fails, naming it.
#ifndef WUK_TESTS_TEST_PATHS_H
#define WUK_TESTS_TEST_PATHS_H

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace paths {

inline std::string from_environment(const char* entry) {
    const char* path = std::getenv(entry);
    if (path == nullptr || *path == '\0')
        throw std::runtime_error(std::string("no ") + entry + " in the environment (ctest sets it)");
    return path;
}

inline std::string wuk() { return from_environment("WUK_PROGRAM"); }
inline std::string sim() { return from_environment("WUK_SIM"); }
inline std::string wuk_log() { return from_environment("WUK_LOG"); }
// CMake, whose JSON parser reads wuk-log's documents (tests/json_query.cmake).
inline std::string cmake() { return from_environment("WUK_CMAKE"); }
inline std::string json_query() { return from_environment("WUK_JSON_QUERY"); }
// The controller library's builds here.
inline std::string stand_in_library() { return from_environment("WUK_STAND_IN_LIBRARY"); }
inline std::string trace_library() { return from_environment("WUK_TRACE_LIBRARY"); }
inline std::string replay_library() { return from_environment("WUK_REPLAY_LIBRARY"); }
// The tests' own libraries and the driver of a library's three functions
// (tests/support/).
inline std::string vendor_library() { return from_environment("WUK_VENDOR_LIBRARY"); }
inline std::string partial_library() { return from_environment("WUK_PARTIAL_LIBRARY"); }
inline std::string refusing_library() { return from_environment("WUK_REFUSING_LIBRARY"); }
inline std::string link_driver() { return from_environment("WUK_LINK_DRIVER"); }
// The Wireshark plugin and its coloring rules as generated, and the field's
// tools.
inline std::string plugin() { return from_environment("WUKETC_LUA"); }
inline std::string coloring_rules() { return from_environment("WUKETC_COLORING_RULES"); }
inline std::string tshark() { return from_environment("WUK_TSHARK"); }
inline std::string dumpcap() { return from_environment("WUK_DUMPCAP"); }
inline std::string valgrind() { return from_environment("WUK_VALGRIND"); }

}  // namespace paths

#endif
