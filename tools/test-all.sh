#!/usr/bin/env bash
# Builds everything and runs every test suite; the one command for a fresh
# machine. Installs what it needs (as root, from Debian's packages).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

tools/install-deps.sh windows

# Each phase picks its tests by label (ctest --print-labels lists them).
native() {
  echo "== native build and tests"
  cmake -S . -B build -DWUK_WERROR=ON >/dev/null
  cmake --build build -j"$jobs"
  ctest --test-dir build --output-on-failure -j"$jobs" -LE memcheck
}

memcheck() {
  echo "== memcheck: one start-up run under valgrind"
  ctest --test-dir build --output-on-failure -L memcheck
}

sanitized() {
  echo "== sanitized build (AddressSanitizer, UndefinedBehaviorSanitizer) and tests"
  # clang: GCC reports false maybe-uninitialized warnings in sanitized builds.
  CC=clang CXX=clang++ cmake -S . -B build-asan -DWUK_WERROR=ON -DWUK_SANITIZE=ON >/dev/null
  cmake --build build-asan -j"$jobs"
  # Valgrind cannot run sanitized programs: no memcheck here.
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE memcheck
}

fuzzing() {
  echo "== fuzzing"
  tools/fuzz.sh "${WUK_FUZZ_SECONDS:-60}"
}

# Each phase stops the run on its first failure; the last line counts them.
phases=(native tools/test-windows.sh memcheck sanitized fuzzing)
passed=0
trap '[[ $passed -eq ${#phases[@]} ]] || echo "phases: $passed passed, 1 failed (${phases[passed]})"' EXIT
for phase in "${phases[@]}"; do
  "$phase"
  passed=$((passed + 1))
done
echo "phases: $passed passed, 0 failed"
