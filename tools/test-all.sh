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
  tools/check-labels.sh build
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

# Each phase stops the run on its first failure. The closing lines count the
# phases, naming the one that failed, and repeat the summary of that phase's
# last CTest run (or, when all pass, the last phase's).
phases=(native tools/test-windows.sh memcheck sanitized fuzzing)
passed=0
phase_log=$(mktemp)
closing() {
  if [[ $passed -eq ${#phases[@]} ]]; then
    echo "phases: $passed passed, 0 failed"
  else
    echo "phases: $passed passed, 1 failed (${phases[passed]})"
  fi
  grep -E '^[0-9]+% tests passed, ' "$phase_log" | tail -n 1 || true
  rm -f "$phase_log"
}
trap closing EXIT
for phase in "${phases[@]}"; do
  "$phase" | tee "$phase_log"
  passed=$((passed + 1))
done
