#!/usr/bin/env bash
# Builds everything and runs every test suite; the one command for a fresh
# machine. Installs what it needs (as root, from Debian's packages).
#
# Phases that share no build tree run side by side (tools/phases.sh), each
# printed whole when it ends: the native build (build/) first, beside it the
# sanitized build and tests (build-asan/) and the fuzzers (build-fuzz/);
# once build/ is built, its tests, the memcheck run and the Windows phase,
# whose simulator and end-to-end suite are build/'s. The closing lines give
# each phase's result and time; the exit status is 1 when one failed.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

tools/install-deps.sh windows

# Each phase picks its tests by label (ctest --print-labels lists them).
build() {
  cmake -S . -B build -DWUK_WERROR=ON >/dev/null
  cmake --build build -j"$jobs"
  # Also finds each program's tests, once, before the phases that share
  # build/ list them side by side.
  tools/check-labels.sh build
}

native() {
  ctest --test-dir build --output-on-failure -j"$jobs" -LE memcheck
}

# One start-up run under valgrind.
memcheck() {
  ctest --test-dir build --output-on-failure -L memcheck
}

# AddressSanitizer and UndefinedBehaviorSanitizer.
sanitized() {
  # clang: GCC reports false maybe-uninitialized warnings in sanitized builds.
  CC=clang CXX=clang++ cmake -S . -B build-asan -DWUK_WERROR=ON -DWUK_SANITIZE=ON >/dev/null
  cmake --build build-asan -j"$jobs"
  # Valgrind cannot run sanitized programs: no memcheck here.
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE memcheck
}

source tools/phases.sh
phase build -- build
phase native build -- native
if tools/own-network.sh --check; then
  phase memcheck build -- memcheck
  phase windows build -- tools/test-windows.sh
  phase sanitized -- sanitized
else
  # The unit's ports are the machine's: the phases that open them take turns.
  phase memcheck native -- memcheck
  phase windows memcheck -- tools/test-windows.sh
  phase sanitized windows -- sanitized
fi
# Niced: the fuzzers take what the tests leave of the cores.
phase fuzzing -- nice tools/fuzz.sh "${WUK_FUZZ_SECONDS:-60}"
phases_run
